// Files that may not become a recording target although they are regular
// files the tool could write: a sidecar of this tool. Appending samples to
// one would break it, and the recording it describes would lose its
// description.
#pragma once

#include <optional>
#include <string>

namespace qp {

// Whether the file at path is a sidecar of this tool (for any sample file):
// the whole file parses as a JSON object whose "SoftwareName" is this tool's
// name. Read as a stream, without holding the document; anything that is not
// a regular file, or cannot be read, is not one. Opens nothing but for
// reading and changes nothing.
bool IsSidecarOfThisTool(const std::string& path);

// The message refusing path as a recording target when it is a sidecar of
// this tool; nullopt when it may be one.
std::optional<std::string> RefuseSidecarAsTarget(const std::string& path);

}  // namespace qp
