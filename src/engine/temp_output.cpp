#include "temp_output.h"

#include "byte_order.h"
#include "wipe.h"

namespace lockmere {

bool TempOutput::Create(const std::string& target) {
  target_ = target;
  fd_ = io_.CreateTemp(DirectoryOf(target), &path_);
  if (fd_ < 0) path_.clear();
  return fd_ >= 0;
}

bool TempOutput::PatchLE32(off_t offset, uint32_t value) {
  unsigned char bytes[4];
  PutLE32(bytes, value);
  return fd_ >= 0 && io_.PWrite(fd_, bytes, 4, offset) == 4;
}

bool TempOutput::Commit() {
  if (fd_ < 0) return false;
  const bool synced = io_.Fsync(fd_) == 0;
  const bool closed = io_.Close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed || io_.RenameReplace(path_, target_) != 0) return false;
  path_.clear();
  SyncDirectory(io_, DirectoryOf(target_));
  return true;
}

void TempOutput::Discard(bool wipe) {
  if (fd_ >= 0) {
    io_.Close(fd_);
    fd_ = -1;
  }
  if (path_.empty()) return;
  if (!wipe || WipeFile(path_, io_) != 0) io_.Unlink(path_);
  path_.clear();
}

}  // namespace lockmere
