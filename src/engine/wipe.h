// Destroys a file's name and contents before removing it.
#pragma once

#include <string>

#include "file_io.h"

namespace lockmere {

// WipeFile results besides 0.
inline constexpr int kWipeFailed = -2;
// The name no longer holds the file that was read: it was left alone.
inline constexpr int kWipeNotSameFile = -3;

// Wipes the file at `path`: gives the owner read and write permission, renames
// it to "~~~~~~~~.~~~" and then "~" in its directory (never replacing an
// existing file of those names; when they are taken it stays under the name
// it has), overwrites it once with 1024 bytes from the program's generator
// repeated (written in large pieces), flushes, truncates and deletes it. Everything after the first
// look goes through a descriptor of that inode, and every rename is checked
// to have moved that inode.
//
// When `expected` is given, the file must still be that file (same inode,
// size and last change), or it is left as it is and kWipeNotSameFile comes
// back. A symbolic link or anything but a regular file is refused with
// kWipeFailed and left as it is, and so is a file with other hard links,
// whose contents those names still need. When a step after the renames fails,
// the file is given its own name back so that the caller's fallback delete
// finds it.
int WipeFile(const std::string& path, FileIo& io = DefaultFileIo(),
             const FileIdentity* expected = nullptr);

// Overwrites the whole of a file open for writing at offset 0 with the
// generator's noise, flushes it and truncates it to nothing. False when a
// step failed.
bool OverwriteOpenFile(FileIo& io, int fd);

// Removes the name `path` only while it still holds the inode of `expected`
// (any inode when null). 0, kWipeNotSameFile, or kWipeFailed.
int UnlinkIfSame(const std::string& path, FileIo& io, const FileIdentity* expected);

}  // namespace lockmere
