// A file system seam that fails a chosen read, write or flush, and records the
// sizes of the writes it passes on.
#pragma once

#include <errno.h>

#include <vector>

#include "engine/file_io.h"

namespace lockmere::test {

class FaultyIo : public FileIo {
 public:
  int failReadAt = 0;   // 1-based number of the Read call that fails with EIO; 0: none
  int failWriteAt = 0;  // of the Write or PWrite call that fails with ENOSPC
  int failFsyncAt = 0;
  int reads = 0, writes = 0, fsyncs = 0;
  std::vector<size_t> writeSizes;

  ssize_t Read(int fd, void* buf, size_t n) override {
    if (++reads == failReadAt) return errno = EIO, -1;
    return FileIo::Read(fd, buf, n);
  }
  ssize_t Write(int fd, const void* buf, size_t n) override {
    if (++writes == failWriteAt) return errno = ENOSPC, -1;
    writeSizes.push_back(n);
    return FileIo::Write(fd, buf, n);
  }
  ssize_t PWrite(int fd, const void* buf, size_t n, off_t offset) override {
    if (++writes == failWriteAt) return errno = ENOSPC, -1;
    return FileIo::PWrite(fd, buf, n, offset);
  }
  int Fsync(int fd) override {
    if (++fsyncs == failFsyncAt) return errno = EIO, -1;
    return FileIo::Fsync(fd);
  }
};

}  // namespace lockmere::test
