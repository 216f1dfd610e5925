/*
 * Wraps POSIX and Linux file calls in FileIo so the engine reaches the file system through one
 * object; most methods pass straight through, and every call that opens a descriptor adds
 * O_CLOEXEC. RenameNoReplace falls back to link then unlink, LinkFd to linking by descriptor, and
 * Fchmod to chmod through /proc. The free helpers built on it retry interrupted reads and writes,
 * sync a directory, change a mode without following links, and record or compare a file's
 * identity. DefaultFileIo hands out one shared static instance.
 */
#include "file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace lockmere {

int FileIo::Open(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}
ssize_t FileIo::Read(int fd, void* buf, size_t n) {
  return ::read(fd, buf, n);
}
ssize_t FileIo::Write(int fd, const void* buf, size_t n) {
  return ::write(fd, buf, n);
}
ssize_t FileIo::PWrite(int fd, const void* buf, size_t n, off_t offset) {
  return ::pwrite(fd, buf, n, offset);
}
int FileIo::Fsync(int fd) {
  return ::fsync(fd);
}
int FileIo::Ftruncate(int fd, off_t length) {
  return ::ftruncate(fd, length);
}
int FileIo::Fstat(int fd, struct stat* st) {
  return ::fstat(fd, st);
}
int FileIo::Close(int fd) {
  return ::close(fd);
}
int FileIo::Lstat(const std::string& path, struct stat* st) {
  return ::lstat(path.c_str(), st);
}
int FileIo::Unlink(const std::string& path) {
  return ::unlink(path.c_str());
}

int FileIo::RenameNoReplace(const std::string& from, const std::string& to) {
  // RENAME_NOREPLACE fails with EEXIST when `to` exists, so an existing file is never overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only EINVAL and ENOSYS mean the flag or call is unsupported; any other error, EEXIST included,
  // is returned as is.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // File systems without RENAME_NOREPLACE: link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  // If the old name cannot be removed, the new link is removed again so `from` stays the only
  // name, and errno is restored for the caller.
  if (::unlink(from.c_str()) != 0) {
    const int saved = errno;
    ::unlink(to.c_str());
    errno = saved;
    return -1;
  }
  return 0;
}

int FileIo::RenameReplace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

int FileIo::CreateTemp(const std::string& dir, std::string* path) {
  // dir is used as a prefix, so it must be empty or end in '/', as DirectoryOf returns: "docs/"
  // gives "docs/.lockmere-XXXXXX".
  std::string pattern = dir + ".lockmere-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkostemp rewrites the X's in place, hence the writable copy; path is set only on success.
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);  // mode 0600
  if (fd >= 0) path->assign(buf.data());
  return fd;
}

int FileIo::CreateUnnamed(const std::string& dir) {
  // O_TMPFILE makes a file with no name in the directory; it gets one only through LinkFd. An
  // empty dir means the current directory.
  return ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

namespace {
std::string ProcFdPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}
}  // namespace

int FileIo::LinkFd(int fd, const std::string& to) {
  // AT_SYMLINK_FOLLOW makes linkat follow the /proc link to the open file itself, which lets an
  // unnamed file get a name.
  if (::linkat(AT_FDCWD, ProcFdPath(fd).c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  // The name is taken; the fallback would fail the same way.
  if (errno == EEXIST) return -1;
  // Without /proc: linking by the descriptor itself needs CAP_DAC_READ_SEARCH.
  return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH);
}

int FileIo::OpenPathOnly(const std::string& path) {
  // O_NOFOLLOW makes the descriptor name a symlink itself rather than its target, so the S_ISREG
  // check in SetModeNoFollow refuses links.
  return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

int FileIo::Reopen(int fd, int flags) {
  // Opening through /proc gives a new open file with new flags, for example a readable one from an
  // O_PATH descriptor.
  return ::open(ProcFdPath(fd).c_str(), flags | O_CLOEXEC);
}

int FileIo::Fchmod(int fd, mode_t mode) {
  if (::fchmod(fd, mode) == 0) return 0;
  if (errno != EBADF) return -1;
  // A descriptor of OpenPathOnly: change the inode it names, never a link.
  return ::chmod(ProcFdPath(fd).c_str(), mode);
}

// known marks a filled identity, unlike a default-constructed one.
FileIdentity FileIdentity::Of(const struct stat& st) {
  FileIdentity id;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime = st.st_mtim;
  id.known = true;
  return id;
}

bool FileIdentity::Matches(const struct stat& st) const {
  // A file rewritten in place keeps its inode, so size and the nanosecond mtime are compared as
  // well.
  return SameInode(st) && st.st_size == size && st.st_mtim.tv_sec == mtime.tv_sec &&
         st.st_mtim.tv_nsec == mtime.tv_nsec;
}

FileIo& DefaultFileIo() {
  // Constructed on first call; C++ makes that initialisation thread-safe.
  static FileIo io;
  return io;
}

ssize_t ReadFull(FileIo& io, int fd, void* buf, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  size_t done = 0;
  // Returns fewer bytes than asked only at end of file: 10 bytes left and 16 asked gives 10.
  while (done < n) {
    const ssize_t r = io.Read(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

bool WriteFull(FileIo& io, int fd, const void* buf, size_t n) {
  const auto* p = static_cast<const unsigned char*>(buf);
  while (n > 0) {
    const ssize_t w = io.Write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A zero-byte write for n > 0 counts as failure so the loop cannot spin forever.
    if (w == 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool SyncDirectory(FileIo& io, const std::string& dir) {
  // An empty dir means the current directory, matching what DirectoryOf returns for a bare name.
  const int fd = io.Open(dir.empty() ? std::string(".") : dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  // Some file systems cannot sync a directory (EINVAL); their renames are
  // as durable as they get.
  const bool ok = io.Fsync(fd) == 0 || errno == EINVAL;
  io.Close(fd);
  return ok;
}

int SetModeNoFollow(FileIo& io, const std::string& path, mode_t mode,
                    const FileIdentity* expected) {
  const ScopedFd handle(io, io.OpenPathOnly(path));
  struct stat st;
  if (handle.get() < 0 || io.Fstat(handle.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // Refuses when the name now points to another inode than the one recorded.
  if (expected && !expected->SameInode(st)) return -1;
  return io.Fchmod(handle.get(), mode);
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  // Keeps the trailing slash: "a/b.txt" gives "a/", "b.txt" gives "".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace lockmere
