// Files that may not become a recording target although they are regular
// files the tool could write: a sidecar of this tool. Appending samples to
// one would break it, and the recording it describes would lose its
// description. The recorder refuses one whichever way it is chosen.
#pragma once

#include <string>

#include "platform/file/sample_writer.h"

namespace qp {

// Whether the file at path is a sidecar of this tool (for any sample file):
// the whole file parses as a JSON object whose "SoftwareName" is this tool's
// name. Read as a stream, without holding the document; anything that is not
// a regular file, or cannot be read, is not one. Opens nothing but for
// reading and changes nothing.
bool IsSidecarOfThisTool(const std::string& path);

// Path refused as a recording target (SampleFileError::Kind::Refused, the
// message naming it) when it is a sidecar of this tool; nullopt otherwise.
SampleWriter::Error RefuseSidecarAsTarget(const std::string& path);

// Everything a target is checked for before the program has a window
// (--output), creating and changing nothing: what the sample writer would
// refuse (SampleWriter::Check), then a sidecar of this tool.
SampleWriter::Error CheckTarget(const std::string& path);

}  // namespace qp
