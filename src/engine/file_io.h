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
  virtual int Chmod(const std::string& path, mode_t mode);
  virtual int Unlink(const std::string& path);
  // Renames, failing with EEXIST instead of replacing an existing `to`.
  virtual int RenameNoReplace(const std::string& from, const std::string& to);
  // Renames, replacing an existing `to` (never following it if it is a link).
  virtual int RenameReplace(const std::string& from, const std::string& to);
  // Creates a new owner-only file with a unique name in `dir` (which ends in
  // "/" or is empty for the current directory); returns the descriptor and
  // stores its path.
  virtual int CreateTemp(const std::string& dir, std::string* path);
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

// "/a/b" -> "/a/", "/b" -> "/", "b" -> "": the directory part with its separator.
std::string DirectoryOf(const std::string& path);

}  // namespace lockmere
