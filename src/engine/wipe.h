// Destroys a file's name and contents before removing it.
#pragma once

#include <string>

#include "file_io.h"

namespace lockmere {

// Gives the owner read and write permission, renames the file to
// "~~~~~~~~.~~~" and then "~" in its directory (never replacing an existing
// file of those names), overwrites it once with 1024 bytes from the program's
// generator repeated, flushes, truncates and deletes it. Returns 0, or -2 when
// any step failed; a symbolic link or anything but a regular file is refused
// with -2 and left as it is, and so is a file with other hard links, whose
// contents those names still need. When a step after the renames fails, the
// file is given its own name back so that the caller's fallback delete finds it.
int WipeFile(const std::string& path, FileIo& io = DefaultFileIo());

}  // namespace lockmere
