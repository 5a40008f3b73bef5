// UTC times as the sidecar writes them: milliseconds since 1970 and the text
// "2026-12-17T09:15:02.125Z" (ISO 8601, milliseconds, Z).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qp {

// The wall clock now, in milliseconds since 1970 UTC.
std::int64_t UtcMsNow();

// Milliseconds since 1970 UTC as text, and back (nullopt for text of any
// other form).
std::string FormatUtc(std::int64_t utcMs);
std::optional<std::int64_t> ParseUtc(const std::string& text);

}  // namespace qp
