#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "engine/crypt_result.h"
#include "engine/crypt_unit.h"
#include "sections.h"

namespace lockmere::bench {
namespace {

constexpr uint64_t kFileSeed = 0x66696C65u;

// A fresh directory of our own, removed with everything in it at the end.
class TempDir {
 public:
  explicit TempDir(std::string parent) {
    if (parent.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      parent = tmp && *tmp ? tmp : "/tmp";
    }
    std::string name = parent + "/lockmere-bench-XXXXXX";
    if (!mkdtemp(name.data())) Fail("cannot create a directory in " + parent);
    path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The file is written and checked in slices of this size, each with its own start value.
constexpr std::size_t kSlice = kMiB;

void WriteSample(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<unsigned char> slice(kSlice);
  for (std::size_t pos = 0, i = 0; pos < bytes; pos += kSlice, ++i) {
    const std::size_t n = std::min(kSlice, bytes - pos);
    FillPattern(slice.data(), n, kFileSeed + i);
    out.write(reinterpret_cast<const char*>(slice.data()), static_cast<std::streamsize>(n));
  }
  if (!out.flush()) Fail("cannot write " + path);
}

bool SampleIntact(const std::string& path, std::size_t bytes) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> expected(kSlice), actual(kSlice);
  for (std::size_t pos = 0, i = 0; pos < bytes; pos += kSlice, ++i) {
    const std::size_t n = std::min(kSlice, bytes - pos);
    FillPattern(expected.data(), n, kFileSeed + i);
    if (!in.read(reinterpret_cast<char*>(actual.data()), static_cast<std::streamsize>(n)) ||
        !std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(n),
                    actual.begin())) {
      return false;
    }
  }
  return in.peek() == std::char_traits<char>::eof();
}

void Expect(CryptResult result, const char* operation, const CipherCase& c) {
  if (result != crOk) {
    Fail(std::string(operation) + " with " + c.name + " failed: result " + std::to_string(result));
  }
}

double RawSpeed(const std::vector<CipherSpeeds>& raw, const CipherCase& c, bool encrypt) {
  for (const CipherSpeeds& r : raw) {
    if (r.cipher->method == c.method && r.encrypt == encrypt) return r.ours;
  }
  return 0.0;
}

}  // namespace

void RunFileBench(const Options& options, const std::vector<CipherSpeeds>& raw) {
  TempDir dir(options.dir);
  const std::string plainPath = dir.path() + "/sample.bin";
  const std::string cryPath = plainPath + kCryExtension;
  WriteSample(plainPath, options.fileBytes);

  // Decryption writes back over the plain file: the engine replaces an
  // existing target, so every round starts from the same state.
  TKV_Pwd engine;
  auto setPassword = [&engine] { engine.SetClearPassword("benchmark-password", 18); };
  std::vector<std::function<void()>> jobs;
  for (const CipherCase& c : CipherCases()) {
    jobs.push_back([&] {
      setPassword();
      Expect(engine.EncryptFile(plainPath, c.method), "EncryptFile", c);
    });
    jobs.push_back([&] {
      setPassword();
      Expect(engine.DecryptFile(cryPath), "DecryptFile", c);
    });
  }
  const std::vector<double> best = BestOfInterleaved(options.reps, jobs);
  if (!SampleIntact(plainPath, options.fileBytes))
    Fail("the decrypted file differs from the original");

  std::printf("\nWhole file, %zu MiB in %s, MB/s of plain data\n", options.fileBytes / kMiB,
              dir.path().c_str());
  std::printf("  (checksum, reads, writes and the fsync included; raw = our cipher alone above)\n");
  std::printf("  %-6s %-9s %10s %10s %10s\n", "method", "direction", "whole", "raw", "whole/raw");
  std::size_t job = 0;
  for (const CipherCase& c : CipherCases()) {
    for (bool encrypt : {true, false}) {
      const double whole = MBps(options.fileBytes, best[job++]);
      const double rawSpeed = RawSpeed(raw, c, encrypt);
      std::printf("  %-6s %-9s %10s %10s %10.2f\n", c.name, encrypt ? "encrypt" : "decrypt",
                  FormatSpeed(whole).c_str(), FormatSpeed(rawSpeed).c_str(),
                  rawSpeed > 0 ? whole / rawSpeed : 0.0);
    }
  }
}

}  // namespace lockmere::bench
