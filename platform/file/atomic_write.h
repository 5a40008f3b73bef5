// Replacing a small file whole: a reader, even after a crash or a kill, finds
// either the old content or the new one, never a mix or a cut.
#pragma once

#include <string>

// Writes content to a hidden temporary file in path's folder (so that the
// rename stays on one file system), syncs it, renames it over path and syncs
// the folder, which carries the rename to the disk. On failure returns false,
// leaves path as it was, removes the temporary file and sets *error to the
// failing file's name and the system's reason.
bool WriteFileAtomically(const std::string& path, const std::string& content,
                         std::string* error = nullptr);
