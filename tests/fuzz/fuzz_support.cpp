/*
 * Implements the shared fuzz helpers. Each Sandbox makes a unique directory under a base chosen
 * from the environment and deletes the whole tree when destroyed, and the file helpers read and
 * write whole files in it. InputReader hands out the fuzzer's bytes front to back, low byte first
 * for wider numbers, and Damage spends those bytes as a chain of edits on a valid file.
 * SilenceProgramOutput stores the original stderr in g_report, which Fail prefers before it
 * aborts.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace lockmere::fuzz {
namespace {

FILE* g_report = nullptr;  // the real stderr once the program's is silenced

// Takes a non-empty LOCKMERE_FUZZ_DIR without checking it, then /dev/shm only if it is a directory
// this process may write, then a non-empty TMPDIR, then /tmp.
std::string BaseDir() {
  if (const char* dir = getenv("LOCKMERE_FUZZ_DIR"); dir && *dir) return dir;
  struct stat st;
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  if (const char* dir = getenv("TMPDIR"); dir && *dir) return dir;
  return "/tmp";
}

}  // namespace

Sandbox::Sandbox() {
  // mkdtemp fills in the six X characters in place, so the buffer must be writable and afterwards
  // holds the directory's name.
  std::string pattern = BaseDir() + "/lockmere-fuzz.XXXXXX";
  if (!mkdtemp(pattern.data())) Fail("sandbox", "cannot create a directory in " + BaseDir());
  path_ = pattern;
}

Sandbox::~Sandbox() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> Sandbox::Entries() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    names.push_back(std::filesystem::relative(it->path(), path_, ec).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Bytes ReadFile(const std::string& path, bool* exists) {
  Bytes out;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // exists reports only whether open succeeded; a later read error leaves it true, with the bytes
  // read so far.
  if (exists) *exists = fd >= 0;
  if (fd < 0) return out;
  unsigned char buf[16384];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + n);
  close(fd);
  return out;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("sandbox", "cannot write " + path);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint8_t InputReader::U8() {
  // Exhausted input yields zeros without moving, so U16 and U32 on short input come out
  // zero-filled in their high bytes.
  if (n_ == 0) return 0;
  --n_;
  return *p_++;
}

uint16_t InputReader::U16() {
  // Reading lo in its own statement fixes the order of the two calls, which one expression with
  // both calls would leave unsequenced; bytes 0x34 0x12 give 0x1234.
  const uint16_t lo = U8();
  return static_cast<uint16_t>(lo | (U8() << 8));
}

uint32_t InputReader::U32() {
  const uint32_t lo = U16();
  return lo | (static_cast<uint32_t>(U16()) << 16);
}

Bytes InputReader::Take(std::size_t n) {
  n = std::min(n, n_);
  Bytes b(p_, p_ + n);
  p_ += n;
  n_ -= n;
  return b;
}

uint32_t GetLE32(const Bytes& b, std::size_t at) {
  uint32_t v = 0;
  // Bytes past the end read as zero here, and PutLE32 skips them, so neither ever grows or
  // overruns the file.
  for (std::size_t i = 0; i < 4 && at + i < b.size(); ++i) v |= uint32_t{b[at + i]} << (8 * i);
  return v;
}

void PutLE32(Bytes& b, std::size_t at, uint32_t v) {
  for (std::size_t i = 0; i < 4 && at + i < b.size(); ++i) {
    b[at + i] = static_cast<unsigned char>(v >> (8 * i));
  }
}

int Damage(Bytes& file, InputReader& ops) {
  int applied = 0;
  while (!ops.Empty() && applied < 16) {
    const uint8_t op = ops.U8();
    switch (op % 7) {
      case 0: {  // move the size field by a small amount
        const auto delta = static_cast<int8_t>(ops.U8());
        // The int8 delta is sign-extended before the unsigned add, so a byte 0xFF subtracts one
        // and the field wraps modulo 2^32.
        PutLE32(file, 4, GetLE32(file, 4) + static_cast<uint32_t>(static_cast<int32_t>(delta)));
        break;
      }
      case 1:  // set the size field
        PutLE32(file, 4, ops.U32());
        break;
      case 2:  // set the checksum field
        PutLE32(file, 8, ops.U32());
        break;
      case 3: {  // cut bytes off the end
        // Cuts 1 to 256 bytes, capped at the size: a byte 9 on a 5-byte file empties it.
        const std::size_t cut = std::min<std::size_t>(ops.U8() + 1u, file.size());
        file.erase(file.end() - static_cast<std::ptrdiff_t>(cut), file.end());
        break;
      }
      case 4: {  // append bytes
        const Bytes more = ops.Take(ops.U8() % 33);
        file.insert(file.end(), more.begin(), more.end());
        break;
      }
      case 5: {  // flip bits of one byte
        const uint16_t at = ops.U16();
        const uint8_t mask = ops.U8();
        // A zero mask would change nothing, so it becomes 1; the offset wraps modulo the size, so
        // any 16-bit value lands inside the file.
        if (!file.empty()) file[at % file.size()] ^= mask ? mask : 1;
        break;
      }
      default: {  // set one byte
        const uint16_t at = ops.U16();
        const uint8_t value = ops.U8();
        if (!file.empty()) file[at % file.size()] = value;
        break;
      }
    }
    ++applied;
  }
  return applied;
}

void SilenceProgramOutput() {
  // A second call would otherwise store the /dev/null handle as the real stderr.
  if (g_report) return;
  g_report = stderr;
  // The fuzzer took its own handle on stderr when it started; only the
  // program's later writes through the stderr variable go to /dev/null.
  if (FILE* null = fopen("/dev/null", "w")) stderr = null;
}

void Fail(const char* harness, const std::string& what) {
  fprintf(g_report ? g_report : stderr, "\n%s: invariant broken: %s\n", harness, what.c_str());
  fflush(g_report ? g_report : stderr);
  abort();
}

}  // namespace lockmere::fuzz
