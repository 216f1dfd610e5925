#include "wipe.h"

#include <fcntl.h>

#include <algorithm>

#include "random.h"
#include "secure_memory.h"

namespace lockmere {

int WipeFile(const std::string& path, FileIo& io) {
  constexpr int kFailed = -2;
  struct stat st;
  if (io.Lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return kFailed;
  // The contents are shared with another name (a hard link): overwriting them
  // would destroy that file too. The caller removes this name only.
  if (st.st_nlink > 1) return kFailed;
  if (io.Chmod(path, (st.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0) return kFailed;

  const std::string dir = DirectoryOf(path);
  const std::string first = dir + "~~~~~~~~.~~~";
  const std::string last = dir + "~";
  if (io.RenameNoReplace(path, first) != 0) return kFailed;
  if (io.RenameNoReplace(first, last) != 0) {
    io.RenameNoReplace(first, path);
    return kFailed;
  }
  auto fail = [&](int fd) {
    if (fd >= 0) io.Close(fd);
    io.RenameNoReplace(last, path);
    return kFailed;
  };

  unsigned char noise[1024];
  for (unsigned char& b : noise) b = RandomByte();

  const int fd = io.Open(last, O_WRONLY | O_NOFOLLOW);
  if (fd < 0) return fail(fd);
  struct stat now;
  if (io.Fstat(fd, &now) != 0) return fail(fd);
  off_t left = now.st_size;
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<off_t>(left, sizeof noise));
    if (!WriteFull(io, fd, noise, n)) return fail(fd);
    left -= static_cast<off_t>(n);
  }
  // The overwrite must reach the disk before the blocks are released, or the
  // old contents would stay there untouched.
  if (io.Fsync(fd) != 0 || io.Ftruncate(fd, 0) != 0) return fail(fd);
  io.Close(fd);
  if (io.Unlink(last) != 0) {
    io.RenameNoReplace(last, path);
    return kFailed;
  }
  return 0;
}

}  // namespace lockmere
