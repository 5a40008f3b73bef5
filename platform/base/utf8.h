// UTF-8 to code points and back: the one decoder, used for drawing text,
// for typed text and for text that comes in over a socket.
#pragma once

#include <string>
#include <string_view>

// What becomes of a byte that does not start a well-formed sequence (a stray
// continuation byte, a cut-short or overlong sequence, a surrogate, a value
// beyond U+10FFFF): U+FFFD in its place (text that is drawn shows that
// something was there), or nothing (typed text).
enum class MalformedBytes { Replace, Skip };

std::u32string DecodeUtf8(std::string_view text, MalformedBytes malformed = MalformedBytes::Replace);

// Code points as UTF-8 (each is taken to be a valid scalar value).
std::string EncodeUtf8(std::u32string_view text);

// The text with every byte that does not start a well-formed sequence
// replaced by U+FFFD (as DecodeUtf8 replaces them); well-formed text comes
// back unchanged.
std::string RepairUtf8(std::string_view text);
