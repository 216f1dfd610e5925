// Checks made on a file before any work is done on it, so that a file that
// cannot be processed is refused at once and not after a whole pass.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "file_io.h"

namespace lockmere {

// The length of the data that hold `size` plain bytes: the size padded to
// whole 8-byte blocks with at least one padding byte. -1 when the size is
// negative or a data area of `dataArea` bytes cannot hold that length (a
// damaged file, or a forged size). Bytes after the padded length, such as a
// newline or the ^Z filler that transfer tools append, even when they do not
// make a whole block, are never written out and do not count.
inline int64_t PaddedDataLength(int32_t size, int64_t dataArea) noexcept {
  if (size < 0) return -1;
  const int64_t padded = int64_t{size} + 8 - size % 8;
  return padded <= dataArea ? padded : -1;
}

// True when `path` is an existing directory (not a link to one): no output
// file can be put in place under that name.
inline bool IsDirectoryAt(FileIo& io, const std::string& path) {
  struct stat st;
  return io.Lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace lockmere
