/*
 * Times whole-file encryption and decryption through the engine's TKV_Pwd on a sample file in a
 * temporary directory, beside peers that read, cipher, write and fsync the same file. WriteSample
 * creates the file once, all jobs then run interleaved through BestOfInterleaved, and SampleIntact
 * finally checks that the last decryption restored the file byte for byte. The jobOf table maps
 * each printed slot to its job index, or to -1 where a peer lacks the cipher. The print loop must
 * read the slots in the order they were pushed.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "cbc_runners.h"
#include "engine/crypt_result.h"
#include "engine/crypt_unit.h"
#include "engine/decipher_data.h"
#include "sections.h"

namespace lockmere::bench {
namespace {

constexpr uint64_t kFileSeed = 0x66696C65u;

// A fresh directory of our own, removed with everything in it at the end.
class TempDir {
 public:
  // An empty parent means TMPDIR, or /tmp when TMPDIR is unset or empty.
  explicit TempDir(std::string parent) {
    if (parent.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      parent = tmp && *tmp ? tmp : "/tmp";
    }
    std::string name = parent + "/lockmere-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in name, in place, with a unique suffix and creates the
    // directory.
    if (!mkdtemp(name.data())) Fail("cannot create a directory in " + parent);
    path_ = name;
  }
  ~TempDir() {
    // The error code keeps removal failures from throwing out of the destructor.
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
  // Slice i is seeded kFileSeed + i, so SampleIntact can regenerate the file slice by slice
  // without holding it whole; the last slice may be shorter.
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
  // A file longer than expected also fails, because after the last slice the stream must be at its
  // end.
  return in.peek() == std::char_traits<char>::eof();
}

void Expect(CryptResult result, const char* operation, const CipherCase& c) {
  if (result != crOk) {
    Fail(std::string(operation) + " with " + c.name + " failed: result " + std::to_string(result));
  }
}

// Returns the engine's in-memory speed for that method and direction, or 0.0 (shown as n/a) when
// none was measured.
double RawSpeed(const std::vector<CipherSpeeds>& raw, const CipherCase& c, bool encrypt) {
  for (const CipherSpeeds& r : raw) {
    if (r.cipher->method == c.method && r.encrypt == encrypt) return r.ours;
  }
  return 0.0;
}

// A peer doing the same file work as the engine: read the file in 1 MiB
// pieces, run the cipher over each, write the result and flush it to disk.
void PeerWholeFile(CbcRunner& runner, const std::string& in, const std::string& out) {
  const int src = open(in.c_str(), O_RDONLY);
  const int dst = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (src < 0 || dst < 0) Fail("cannot open the peer's files");
  std::vector<unsigned char> buf(kMiB);
  for (;;) {
    const ssize_t n = read(src, buf.data(), buf.size());
    if (n < 0) Fail("cannot read " + in);
    if (n == 0) break;
    // Rounds down to whole 8-byte blocks, so a read that stops mid-block drops its tail. Each 1
    // MiB piece restarts the chain with a zero IV, since Run always does.
    const std::size_t len = static_cast<std::size_t>(n) / 8 * 8;
    runner.Run(buf.data(), len);
    if (write(dst, buf.data(), len) != static_cast<ssize_t>(len)) Fail("cannot write " + out);
  }
  if (fsync(dst) != 0) Fail("cannot flush " + out);
  close(src);
  close(dst);
}

}  // namespace

void RunFileBench(const Options& options, const std::vector<CipherSpeeds>& raw) {
  TempDir dir(options.dir);
  const std::string plainPath = dir.path() + "/sample.bin";
  const std::string cryPath = plainPath + kCryExtension;
  const std::string peerOut = dir.path() + "/peer.out";
  WriteSample(plainPath, options.fileBytes);

  struct Peer {
    const char* name;
    std::unique_ptr<CbcRunner> (*make)(EncryptionMethod, const unsigned char*, bool);
  };
  const Peer peers[] = {
      {"libgcrypt", &MakeGcrypt}, {"OpenSSL", &MakeOpenssl}, {"Botan", &MakeBotan}};
  constexpr std::size_t kPeers = sizeof peers / sizeof peers[0];

  // Decryption writes back over the plain file: the engine replaces an
  // existing target, so every round starts from the same state. The peers
  // read the plain file and write their own output, with the same reads,
  // writes and fsync as the engine but no checksum and no wipe.
  TKV_Pwd engine;
  auto setPassword = [&engine] { engine.SetClearPassword("benchmark-password", 18); };
  std::vector<std::unique_ptr<CbcRunner>> runners;
  std::vector<std::function<void()>> jobs;
  // Per method: encrypt, decrypt with the pipeline, decrypt on one thread,
  // then per peer encrypt and decrypt (no job where a peer lacks the cipher).
  std::vector<int> jobOf;
  for (const CipherCase& c : CipherCases()) {
    // Each jobOf entry is pushed just before its job, so it holds that job's index in jobs and
    // therefore in best.
    jobOf.push_back(static_cast<int>(jobs.size()));
    jobs.push_back([&] {
      setPassword();
      Expect(engine.EncryptFile(plainPath, c.method), "EncryptFile", c);
    });
    for (bool pipeline : {true, false}) {
      jobOf.push_back(static_cast<int>(jobs.size()));
      jobs.push_back([&, pipeline] {
        setPassword();
        SetDecryptPipeline(pipeline);
        Expect(engine.DecryptFile(cryPath), "DecryptFile", c);
        // Turns the pipeline back on, so the setting used by one decryption job does not carry
        // into the next job.
        SetDecryptPipeline(true);
      });
    }
    // The peers use a fixed key filled with 0x5A, and their output is never checked, so only their
    // timing counts.
    std::vector<unsigned char> key(static_cast<std::size_t>(KeyLengthOf(c.method)), 0x5A);
    for (const Peer& peer : peers) {
      for (bool encrypt : {true, false}) {
        auto runner = peer.make(c.method, key.data(), encrypt);
        if (!runner) {
          jobOf.push_back(-1);
          continue;
        }
        // The lambda captures the raw pointer because the unique_ptr is moved into runners, which
        // keeps the runner alive while the jobs run.
        CbcRunner* r = runner.get();
        runners.push_back(std::move(runner));
        jobOf.push_back(static_cast<int>(jobs.size()));
        jobs.push_back([&, r] { PeerWholeFile(*r, plainPath, peerOut); });
      }
    }
  }
  // Jobs run in push order in every repetition, so a method's encryption always comes before its
  // decryptions.
  const std::vector<double> best = BestOfInterleaved(options.reps, jobs);
  if (!SampleIntact(plainPath, options.fileBytes))
    Fail("the decrypted file differs from the original");

  auto speed = [&](std::size_t slot) {
    // A -1 slot gives 0.0; the other speeds are fileBytes of plain data over the best time.
    return jobOf[slot] < 0 ? 0.0
                           : MBps(options.fileBytes, best[static_cast<std::size_t>(jobOf[slot])]);
  };
  std::printf("\nWhole file, %zu MiB in %s, MB/s of plain data\n", options.fileBytes / kMiB,
              dir.path().c_str());
  std::printf(
      "  (reads, writes and the fsync included; ours also computes the checksum; raw = our\n"
      "  cipher alone above; pipeline = the checksum on a second thread)\n");
  std::printf("  %-6s %-9s %10s %10s %10s", "method", "direction", "whole", "1 thread", "raw");
  for (const Peer& peer : peers) std::printf(" %10s", peer.name);
  std::printf("\n");
  std::size_t slot = 0;
  std::vector<std::vector<double>> rows;
  for (const CipherCase& c : CipherCases()) {
    const double enc = speed(slot), dec = speed(slot + 1), decOne = speed(slot + 2);
    slot += 3;
    // Column 0 is the peer's encryption and column 1 its decryption.
    double peerSpeed[kPeers][2];
    for (std::size_t p = 0; p < kPeers; ++p) {
      peerSpeed[p][0] = speed(slot++);
      peerSpeed[p][1] = speed(slot++);
    }
    for (bool encrypt : {true, false}) {
      std::printf("  %-6s %-9s %10s %10s %10s", c.name, encrypt ? "encrypt" : "decrypt",
                  FormatSpeed(encrypt ? enc : dec).c_str(),
                  encrypt ? "" : FormatSpeed(decOne).c_str(),
                  FormatSpeed(RawSpeed(raw, c, encrypt)).c_str());
      for (std::size_t p = 0; p < kPeers; ++p)
        std::printf(" %10s", FormatSpeed(peerSpeed[p][encrypt ? 0 : 1]).c_str());
      std::printf("\n");
    }
    // Computed as our speed over the peer's, which equals the peer's time over ours; e.g. ours at
    // 400 MB/s and a peer at 200 MB/s prints 2.00.
    std::printf("         ratios (peer time / our time):");
    for (std::size_t p = 0; p < kPeers; ++p) {
      // A peer without encryption for this method gets no ratio.
      if (peerSpeed[p][0] > 0) {
        std::printf("  %s enc %.2f dec %.2f", peers[p].name, enc / peerSpeed[p][0],
                    dec / peerSpeed[p][1]);
      }
    }
    // dec over decOne: a value above 1 means the checksum thread helps; it is 0.0 when the
    // single-thread run is missing.
    std::printf("  pipeline on/off %.2f\n", decOne > 0 ? dec / decOne : 0.0);
  }
}

}  // namespace lockmere::bench
