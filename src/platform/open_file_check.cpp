/*
 * Answers whether any process holds a file by walking /proc: each numeric entry is checked first
 * through the descriptor links in fd, then through the lines of maps, and the walk ends at the
 * first hit. Both checks match the file by the device and inode from one stat of the path, so a
 * hard link or a renamed file counts.
 */
#include "platform/open_file_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <string>

namespace lockmere {

namespace {

// canonical is empty when realpath fails; then a maps line on another device can never match by
// path.
struct Target {
  struct stat st;
  std::string canonical;  // for mappings on file systems whose maps show another device
};

// Non-empty and all digits: entries such as "self" or "sys" are not process directories.
bool IsPid(const char* name) {
  if (!*name) return false;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

// One of the descriptors in /proc/<pid>/fd refers to the file.
bool HasOpen(int procFd, const char* pid, const Target& target) {
  const int fd =
      openat(procFd, (std::string(pid) + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A process that has exited meanwhile, or whose fd directory may not be read, counts as not
  // holding the file.
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  bool found = false;
  while (!found) {
    const dirent* e = readdir(dir);
    if (!e) break;
    if (e->d_name[0] == '.') continue;
    struct stat st;
    // The link leads to the open file itself, even one since renamed or removed.
    found = fstatat(dirfd(dir), e->d_name, &st, 0) == 0 && st.st_dev == target.st.st_dev &&
            st.st_ino == target.st.st_ino;
  }
  closedir(dir);
  return found;
}

// One of the mappings in /proc/<pid>/maps is of the file: a program may map a
// document and close its descriptor.
bool HasMapped(int procFd, const char* pid, const Target& target) {
  const int fd = openat(procFd, (std::string(pid) + "/maps").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  FILE* maps = fdopen(fd, "r");
  if (!maps) {
    close(fd);
    return false;
  }
  bool found = false;
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length;
  while (!found && (length = getline(&line, &capacity, maps)) > 0) {
    // address perms offset major:minor inode [path]
    unsigned int major_ = 0, minor_ = 0;
    unsigned long long inode = 0;
    int pathAt = 0;
    // Lines with fewer than three converted fields are skipped; %n is not counted among them.
    if (sscanf(line, "%*s %*s %*s %x:%x %llu %n", &major_, &minor_, &inode, &pathAt) < 3) {
      continue;
    }
    // Inode 0 marks a mapping with no file behind it.
    if (inode == 0 || inode != static_cast<unsigned long long>(target.st.st_ino)) continue;
    if (major_ == major(target.st.st_dev) && minor_ == minor(target.st.st_dev)) {
      found = true;
      continue;
    }
    // Same inode on a different reported device: fall back to the mapped path, with the newline
    // and trailing spaces trimmed.
    std::string path(line + pathAt, static_cast<size_t>(length) - pathAt);
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    found = !target.canonical.empty() && path == target.canonical;
  }
  free(line);
  fclose(maps);
  return found;
}

}  // namespace

bool IsFileOpenByAnyProcess(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  Target target;
  if (name.isEmpty() || stat(name.constData(), &target.st) != 0) return false;
  if (char* real = realpath(name.constData(), nullptr)) {
    target.canonical = real;
    free(real);
  }

  // Without a readable /proc nothing can be inspected, so the answer is false.
  const int procFd = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (procFd < 0) return false;
  DIR* proc = fdopendir(procFd);
  if (!proc) {
    close(procFd);
    return false;
  }
  bool found = false;
  while (!found) {
    const dirent* e = readdir(proc);
    if (!e) break;
    if (!IsPid(e->d_name)) continue;
    found = HasOpen(dirfd(proc), e->d_name, target) || HasMapped(dirfd(proc), e->d_name, target);
  }
  closedir(proc);
  return found;
}

qint64 MsSinceLastWrite(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return -1;
  const qint64 ms = info.lastModified().msecsTo(QDateTime::currentDateTime());
  return ms < 0 ? 0 : ms;
}

}  // namespace lockmere
