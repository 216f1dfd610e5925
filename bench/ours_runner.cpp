#include <algorithm>
#include <cstring>

#include "bench_common.h"
#include "cbc_runners.h"
#include "engine/crypt_unit.h"

namespace lockmere::bench {
namespace {

const volatile bool kNoStop = false;

}  // namespace

OursRunner::OursRunner(EncryptionMethod method, const unsigned char* key, bool encrypt,
                       bool withChecksum)
    : method_(method), encrypt_(encrypt), withChecksum_(withChecksum) {
  std::memcpy(key_, key, static_cast<std::size_t>(KeyLengthOf(method)));
}

void OursRunner::Run(unsigned char* buf, std::size_t len) {
  // SetUp also clears the chain; the schedule costs microseconds against
  // megabytes of data.
  cipher_.SetUp(method_, key_, encrypt_);
  uint32_t crc = 0;
  for (std::size_t off = 0; off < len; off += kPieceSize) {
    const std::size_t piece = std::min(kPieceSize, len - off);
    const std::size_t plain = withChecksum_ ? piece : 0;
    const bool done = encrypt_ ? cipher_.Encrypt(buf + off, piece / 8, plain, crc, &kNoStop)
                               : cipher_.Decrypt(buf + off, piece / 8, plain, crc, &kNoStop);
    if (!done) Fail("BlockCipher stopped although no stop was requested");
  }
  checksum_ = crc;
}

}  // namespace lockmere::bench
