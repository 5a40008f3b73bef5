// File names as the tool takes them from its users (the command line, the
// control channel): relative to the folder the tool was started in.
#pragma once

#include <string>

namespace qp {

// A file name made absolute: a relative name joined to `currentDir` (an
// absolute folder), "." parts and doubled slashes dropped, ".." kept (the
// folder before it may be a link). A name that ends in a slash keeps it.
std::string AbsolutePath(const std::string& name, const std::string& currentDir);

// The process's current folder; "/" when it is gone or unreadable, so that
// names joined to it stay rooted.
std::string CurrentDirectory();

}  // namespace qp
