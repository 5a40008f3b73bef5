// UTF-8 to code points: the one decoder, used for drawing text and for
// typed text.
#pragma once

#include <string>
#include <string_view>

// What becomes of a byte that does not start a well-formed sequence (a stray
// continuation byte, a cut-short or overlong sequence, a surrogate, a value
// beyond U+10FFFF): U+FFFD in its place (text that is drawn shows that
// something was there), or nothing (typed text).
enum class MalformedBytes { Replace, Skip };

std::u32string DecodeUtf8(std::string_view text, MalformedBytes malformed = MalformedBytes::Replace);
