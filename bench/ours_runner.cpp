/*
 * Times our BlockCipher over a buffer in place, one kPieceSize piece at a time, encrypting or
 * decrypting with an optional fused CRC-32, and keeps the final CRC in checksum_ for comparison.
 */
#include <algorithm>
#include <cstring>

#include "bench_common.h"
#include "cbc_runners.h"
#include "engine/crc32.h"
#include "engine/crypt_unit.h"

namespace lockmere::bench {
namespace {

// A stop flag that is never set, given to the cipher wherever it asks for one.
const volatile bool kNoStop = false;

}  // namespace

OursRunner::OursRunner(EncryptionMethod method, const unsigned char* key, bool encrypt,
                       bool withChecksum, SimdLevel level)
    : method_(method), encrypt_(encrypt), withChecksum_(withChecksum), level_(level) {
  std::memcpy(key_, key, static_cast<std::size_t>(KeyLengthOf(method)));
}

void OursRunner::Run(unsigned char* buf, std::size_t len) {
  // SetUp also clears the chain; the schedule costs microseconds against
  // megabytes of data.
  SetSimdLevelOverride(level_);
  cipher_.SetUp(method_, key_, encrypt_);
  ClearSimdLevelOverride();
  uint32_t crc = 0;
  std::size_t pending = 0;  // blocks the wide kernel left for the next piece
  for (std::size_t off = 0; off < len; off += kPieceSize) {
    const std::size_t piece = std::min(kPieceSize, len - off);
    bool done;
    if (encrypt_) {
      done = cipher_.Encrypt(buf + off, piece / 8, withChecksum_ ? piece : 0, crc, &kNoStop);
    } else {
      std::size_t n = 0;
      // Blocks the wide kernel left undone sit just before this piece, so stepping back 8 *
      // pending bytes hands them in again ahead of it; on the last piece all is true and
      // DecryptBlocks finishes every block.
      unsigned char* from = buf + off - 8 * pending;
      const std::size_t blocks = pending + piece / 8;
      done = cipher_.DecryptBlocks(from, blocks, off + piece == len, n, &kNoStop);
      pending = blocks - n;
      if (withChecksum_) crc = Crc32Update(crc, from, 8 * n);
    }
    if (!done) Fail("BlockCipher stopped although no stop was requested");
  }
  checksum_ = crc;
}

}  // namespace lockmere::bench
