// A temporary directory for one test, removed with everything in it.
#pragma once

#include <string>
#include <vector>

namespace lockmere::test {

using Bytes = std::vector<unsigned char>;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool Exists(const std::string& path);
// Deterministic test data.
std::vector<unsigned char> PatternBytes(std::size_t n, unsigned variant = 1);

}  // namespace lockmere::test
