#include "temp_output.h"

#include <errno.h>
#include <fcntl.h>

#include <random>

#include "byte_order.h"
#include "wipe.h"

namespace lockmere {
namespace {

constexpr std::size_t kTempSuffixLength = 6;

std::string RandomTempName(const std::string& dir) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::string name = dir + kTempPrefix;
  for (std::size_t i = 0; i < kTempSuffixLength; ++i)
    name += kChars[device() % (sizeof kChars - 1)];
  return name;
}

}  // namespace

bool IsTempOutputName(const std::string& name) {
  const std::string prefix = kTempPrefix;
  return name.size() == prefix.size() + kTempSuffixLength &&
         name.compare(0, prefix.size(), prefix) == 0;
}

bool TempOutput::Create(const std::string& target) {
  target_ = target;
  path_.clear();
  fd_ = io_.CreateUnnamed(DirectoryOf(target));
  if (fd_ >= 0) return true;
  fd_ = io_.CreateTemp(DirectoryOf(target), &path_);
  if (fd_ < 0) path_.clear();
  return fd_ >= 0;
}

bool TempOutput::PatchLE32(off_t offset, uint32_t value) {
  unsigned char bytes[4];
  PutLE32(bytes, value);
  return fd_ >= 0 && io_.PWrite(fd_, bytes, 4, offset) == 4;
}

bool TempOutput::LinkIntoPlace() {
  if (!path_.empty()) {
    if (io_.RenameReplace(path_, target_) != 0) return false;
    path_.clear();
    return true;
  }
  // A new target: the complete file gets its name in one step.
  if (io_.LinkFd(fd_, target_) == 0) return true;
  if (errno != EEXIST) return false;
  // An existing target (the person agreed to replace it): a hidden name
  // first, then a rename over the target, which readers see in one step.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RandomTempName(DirectoryOf(target_));
    if (io_.LinkFd(fd_, name) == 0) {
      if (io_.RenameReplace(name, target_) == 0) return true;
      io_.Unlink(name);
      return false;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool TempOutput::Commit(int mode) {
  if (fd_ < 0) return false;
  if (io_.Fsync(fd_) != 0) return false;
  if (mode >= 0 && io_.Fchmod(fd_, static_cast<mode_t>(mode)) != 0) return false;
  if (!LinkIntoPlace()) return false;
  io_.Close(fd_);
  fd_ = -1;
  SyncDirectory(io_, DirectoryOf(target_));
  return true;
}

void TempOutput::Discard(bool wipe) {
  if (fd_ >= 0) {
    if (wipe) {
      // A second descriptor starts at offset 0, wherever the writes stopped.
      const ScopedFd again(io_, io_.Reopen(fd_, O_WRONLY));
      if (again.get() >= 0) OverwriteOpenFile(io_, again.get());
    }
    io_.Close(fd_);
    fd_ = -1;
  }
  if (path_.empty()) return;
  io_.Unlink(path_);
  path_.clear();
}

}  // namespace lockmere
