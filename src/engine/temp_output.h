// An output file written under a temporary name beside its target and put in
// place only when complete, so that a failed run never leaves a partial file
// and never touches an existing target.
#pragma once

#include <cstdint>
#include <string>

#include "file_io.h"

namespace lockmere {

class TempOutput {
 public:
  explicit TempOutput(FileIo& io) : io_(io) {}
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;
  ~TempOutput() { Discard(false); }

  // Creates an owner-only temporary file in the directory of `target`.
  bool Create(const std::string& target);
  int fd() const { return fd_; }
  // Rewrites four bytes at `offset` with a little-endian number (a header
  // field that is known only at the end).
  bool PatchLE32(off_t offset, uint32_t value);
  // Flushes the file, renames it over the target and flushes the directory.
  bool Commit();
  // Closes and removes the temporary file: wiped when it may hold plain data.
  void Discard(bool wipe);

 private:
  FileIo& io_;
  std::string target_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace lockmere
