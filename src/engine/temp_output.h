// An output file written where nobody sees it and put in place only when
// complete, so that a failed run never leaves a partial file and never
// touches an existing target, and a killed process leaves nothing at all.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "file_io.h"

namespace lockmere {

// Names of the temporary files of file systems that cannot make unnamed ones,
// and of the moment between linking a finished output and renaming it over
// an existing target: a dot, this prefix and six characters.
inline constexpr char kTempPrefix[] = ".lockmere-";
bool IsTempOutputName(const std::string& name);

class TempOutput {
 public:
  explicit TempOutput(FileIo& io) : io_(io) {}
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;
  ~TempOutput() { Discard(false); }

  // Creates an owner-only output for `target` in its directory: an unnamed
  // file where the file system can, a hidden temporary name otherwise.
  bool Create(const std::string& target);
  int fd() const { return fd_; }
  // Rewrites four bytes at `offset` with a little-endian number (a header
  // field that is known only at the end).
  bool PatchLE32(off_t offset, uint32_t value);
  // Flushes the file, gives it `mode` (when not negative), puts it in place
  // of the target and flushes the directory.
  bool Commit(int mode = -1);
  // Closes and drops the output: overwritten first when it may hold plain data.
  void Discard(bool wipe);

 private:
  bool LinkIntoPlace();

  FileIo& io_;
  std::string target_;
  std::string path_;  // the temporary name, when the output has one
  int fd_ = -1;
};

}  // namespace lockmere
