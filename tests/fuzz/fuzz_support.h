// What the fuzz harnesses share: a fresh directory per input, whole-file
// reads and writes, a reader of the fuzzer's bytes, the damage applied to a
// valid file, and the check that stops the fuzzer on a broken invariant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lockmere::fuzz {

using Bytes = std::vector<unsigned char>;

// A fresh, empty directory for one input, removed with everything in it.
// It lies under $LOCKMERE_FUZZ_DIR, else /dev/shm (no disk writes for the
// many fsyncs of the engine), else $TMPDIR or /tmp.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Every name below the directory (files, links, directories), relative to
  // it and sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

// The whole file, or nothing (exists false) when it cannot be read.
Bytes ReadFile(const std::string& path, bool* exists = nullptr);
void WriteFile(const std::string& path, const Bytes& bytes);
bool IsRegularFile(const std::string& path);  // not following a link

// Takes numbers and bytes from the fuzzer's input; zeros once it is used up.
class InputReader {
 public:
  InputReader(const uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  bool Empty() const { return n_ == 0; }
  std::size_t Left() const { return n_; }
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  // Up to n bytes.
  Bytes Take(std::size_t n);
  Bytes Rest() { return Take(n_); }

 private:
  const uint8_t* p_;
  std::size_t n_;
};

// Damages a file as the reader's remaining bytes say, one operation after
// another: moves or sets a little-endian 32-bit field (the size field at
// offset 4, the checksum at 8), truncates, appends bytes, flips bits, sets a
// byte. Returns the number of operations applied.
int Damage(Bytes& file, InputReader& ops);

// Little-endian fields of a header.
uint32_t GetLE32(const Bytes& b, std::size_t at);
void PutLE32(Bytes& b, std::size_t at, uint32_t v);

// Sends what the code under test writes to stderr (messages of the terminal
// port, Qt's warnings) to /dev/null, so that the fuzzer's own report stays
// readable; the fuzzer and the sanitizers keep writing to the real stderr.
void SilenceProgramOutput();

// A broken invariant: says which on the real stderr and ends the process, so
// that the fuzzer keeps the input as a reproducer.
[[noreturn]] void Fail(const char* harness, const std::string& what);

}  // namespace lockmere::fuzz

#define FUZZ_CHECK(harness, condition, what)                 \
  do {                                                       \
    if (!(condition)) ::lockmere::fuzz::Fail(harness, what); \
  } while (0)
