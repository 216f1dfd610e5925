/*
 * Creates a uniquely named directory for each test, under TMPDIR or /tmp, and on destruction
 * removes it with its contents after giving write permission back to its directories. Free helpers
 * read, write and test files by path and produce repeatable pseudo-random bytes.
 */
#include "temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace lockmere::test {

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X characters in place,
  // and a failure throws.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/lockmere-test-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error-code overloads keep the destructor from throwing; any error ends the loop, and
  // removal is still tried.
  std::error_code ec;
  // Give back write permission first, in case a test took it away.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Permission is restored when a directory is visited, before the iterator descends into it, so
    // its own entries can be listed and removed; symlinks are skipped.
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  // The non-error-code iterator throws if the directory cannot be read.
  for (const auto& e : std::filesystem::directory_iterator(path_)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link is reported even if its target is gone.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<unsigned char> PatternBytes(std::size_t n, unsigned variant) {
  // Seeded with variant, so the same n and variant always give the same bytes, and a shorter run
  // is a prefix of a longer one; each byte is the low 8 bits of one generator output.
  std::mt19937 gen(variant);
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(gen());
  return v;
}

}  // namespace lockmere::test
