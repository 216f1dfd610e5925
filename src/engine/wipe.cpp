#include "wipe.h"

#include <errno.h>
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "random.h"
#include "secure_memory.h"

namespace lockmere {
namespace {

// The overwrite goes out in writes of this size, a multiple of the noise.
constexpr size_t kWipeWriteSize = size_t{1} << 20;

// True while `name` holds the inode of `st`.
bool NameHolds(FileIo& io, const std::string& name, const struct stat& st) {
  struct stat now;
  return io.Lstat(name, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Moves the file from `from` to `to` unless `to` is taken. True when it moved;
// a rename that moved another file (swapped in meanwhile) is undone and
// reported through *swapped.
bool MoveChecked(FileIo& io, const std::string& from, const std::string& to, const struct stat& st,
                 bool* swapped) {
  if (io.RenameNoReplace(from, to) != 0) return false;
  if (NameHolds(io, to, st)) return true;
  io.RenameNoReplace(to, from);
  *swapped = true;
  return false;
}

}  // namespace

bool OverwriteOpenFile(FileIo& io, int fd) {
  unsigned char noise[1024];
  for (unsigned char& b : noise) b = RandomByte();
  // The same 1024 bytes repeated over the whole file; they go out in large
  // writes of that repetition, since a system call per kilobyte costs far more
  // than the overwrite itself. Without room for the large buffer the noise goes
  // out a kilobyte at a time: the bytes on disk are the same.
  std::unique_ptr<unsigned char[]> repeated(new (std::nothrow) unsigned char[kWipeWriteSize]);
  const unsigned char* pattern = noise;
  size_t patternSize = sizeof noise;
  if (repeated) {
    for (size_t off = 0; off < kWipeWriteSize; off += sizeof noise) {
      std::memcpy(repeated.get() + off, noise, sizeof noise);
    }
    pattern = repeated.get();
    patternSize = kWipeWriteSize;
  }
  struct stat st;
  if (io.Fstat(fd, &st) != 0) return false;
  off_t left = st.st_size;
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(patternSize)));
    if (!WriteFull(io, fd, pattern, n)) return false;
    left -= static_cast<off_t>(n);
  }
  // The overwrite must reach the disk before the blocks are released, or the
  // old contents would stay there untouched.
  return io.Fsync(fd) == 0 && io.Ftruncate(fd, 0) == 0;
}

int WipeFile(const std::string& path, FileIo& io, const FileIdentity* expected) {
  ScopedFd handle(io, io.OpenPathOnly(path));
  struct stat st;
  if (handle.get() < 0) return kWipeFailed;
  if (io.Fstat(handle.get(), &st) != 0 || !S_ISREG(st.st_mode)) return kWipeFailed;
  if (expected && !expected->Matches(st)) return kWipeNotSameFile;
  // The contents are shared with another name (a hard link): overwriting them
  // would destroy that file too. The caller removes this name only.
  if (st.st_nlink > 1) return kWipeFailed;
  if (io.Fchmod(handle.get(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0) return kWipeFailed;
  ScopedFd file(io, io.Reopen(handle.get(), O_WRONLY | O_NONBLOCK));
  if (file.get() < 0) return kWipeFailed;

  const std::string dir = DirectoryOf(path);
  const std::string first = dir + "~~~~~~~~.~~~";
  const std::string last = dir + "~";
  // The file leaves its name first, so that nothing opens it by that name
  // while it is overwritten. When the wipe names are taken (a leftover is
  // enough), it is overwritten under the name it has.
  std::string current = path;
  bool swapped = false;
  if (MoveChecked(io, path, first, st, &swapped)) {
    current = first;
    if (MoveChecked(io, first, last, st, &swapped)) current = last;
  }
  if (swapped && current == path) return kWipeNotSameFile;

  auto giveNameBack = [&] {
    if (current != path) io.RenameNoReplace(current, path);
    return kWipeFailed;
  };
  if (!OverwriteOpenFile(io, file.get())) return giveNameBack();
  if (!NameHolds(io, current, st) || io.Unlink(current) != 0) return giveNameBack();
  return 0;
}

int UnlinkIfSame(const std::string& path, FileIo& io, const FileIdentity* expected) {
  struct stat st;
  if (io.Lstat(path, &st) != 0) return kWipeFailed;
  if (expected && !expected->SameInode(st)) return kWipeNotSameFile;
  return io.Unlink(path) == 0 ? 0 : kWipeFailed;
}

}  // namespace lockmere
