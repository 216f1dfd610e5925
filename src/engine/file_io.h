// The engine's one seam to the file system. Every file operation of the engine
// goes through a FileIo, so tests can make a chosen read or write fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace lockmere {

class FileIo {
 public:
  virtual ~FileIo() = default;

  // POSIX semantics: results and errno as the system calls give them.
  virtual int Open(const std::string& path, int flags, mode_t mode = 0);
  virtual ssize_t Read(int fd, void* buf, size_t n);
  virtual ssize_t Write(int fd, const void* buf, size_t n);
  virtual ssize_t PWrite(int fd, const void* buf, size_t n, off_t offset);
  virtual int Fsync(int fd);
  virtual int Ftruncate(int fd, off_t length);
  virtual int Fstat(int fd, struct stat* st);
  virtual int Close(int fd);
  virtual int Lstat(const std::string& path, struct stat* st);
  virtual int Unlink(const std::string& path);
  // Renames, failing with EEXIST instead of replacing an existing `to`.
  virtual int RenameNoReplace(const std::string& from, const std::string& to);
  // Renames, replacing an existing `to` (never following it if it is a link).
  virtual int RenameReplace(const std::string& from, const std::string& to);
  // Creates a new owner-only file with a unique name in `dir` (which ends in
  // "/" or is empty for the current directory); returns the descriptor and
  // stores its path.
  virtual int CreateTemp(const std::string& dir, std::string* path);
  // Creates an unnamed owner-only file in `dir` (as CreateTemp's `dir`) that
  // vanishes with its last descriptor unless it is linked into the directory:
  // -1 with errno when the file system cannot (EOPNOTSUPP, EISDIR, EINVAL).
  virtual int CreateUnnamed(const std::string& dir);
  // Gives the file of `fd` the name `to`; fails with EEXIST when `to` exists.
  virtual int LinkFd(int fd, const std::string& to);
  // Opens a path without following a final symbolic link and without access
  // to the data (O_PATH): for checks and mode changes before any access.
  virtual int OpenPathOnly(const std::string& path);
  // Opens the file of `fd` again with other flags (through /proc/self/fd).
  virtual int Reopen(int fd, int flags);
  // Sets the mode of the file of `fd`; works on descriptors of OpenPathOnly.
  virtual int Fchmod(int fd, mode_t mode);
};

// What makes a file the one that was read: its inode, and its size and last
// change while it was read. A name that no longer matches it holds another
// file (saved over it, renamed into its place) or a changed one.
struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  struct timespec mtime = {};
  bool known = false;

  static FileIdentity Of(const struct stat& st);
  bool SameInode(const struct stat& st) const {
    return known && st.st_dev == dev && st.st_ino == ino;
  }
  bool Matches(const struct stat& st) const;
};

// The plain POSIX implementation.
FileIo& DefaultFileIo();

// Closes a descriptor of a FileIo when it goes out of scope.
class ScopedFd {
 public:
  ScopedFd(FileIo& io, int fd) : io_(io), fd_(fd) {}
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ~ScopedFd() {
    if (fd_ >= 0) io_.Close(fd_);
  }
  int get() const { return fd_; }

 private:
  FileIo& io_;
  int fd_;
};

// Helpers on top of a FileIo.
// Reads exactly n bytes unless the file ends; returns the count, or -1 on error.
ssize_t ReadFull(FileIo& io, int fd, void* buf, size_t n);
// Writes all n bytes; false on error (including no space).
bool WriteFull(FileIo& io, int fd, const void* buf, size_t n);
// Flushes the directory entry of a rename or creation to disk.
bool SyncDirectory(FileIo& io, const std::string& dir);

// Sets the mode of the regular file at `path` through a descriptor, never
// through a symbolic link, and only while the name holds the inode of
// `expected` (any inode when null). 0, or -1.
int SetModeNoFollow(FileIo& io, const std::string& path, mode_t mode,
                    const FileIdentity* expected = nullptr);

// "/a/b" -> "/a/", "/b" -> "/", "b" -> "": the directory part with its separator.
std::string DirectoryOf(const std::string& path);

}  // namespace lockmere
