// The block cipher of one file: schedules built once per file for the chosen
// method, and the chained (CBC, zero initial value) loops over a piece of data
// with the checksum folded into the same pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crc32.h"
#include "des.h"
#include "idea.h"
#include "method.h"
#include "progress.h"
#include "simd_level.h"

namespace lockmere {

class BlockCipher {
 public:
  BlockCipher() = default;
  BlockCipher(const BlockCipher&) = delete;
  BlockCipher& operator=(const BlockCipher&) = delete;
  ~BlockCipher();

  // key holds KeyLengthOf(method) bytes.
  void SetUp(EncryptionMethod method, const unsigned char* key, bool encrypt) noexcept;

  // Enciphers `blocks` blocks of buf in place, chaining from the previous call, and
  // feeds the first `plain` bytes (the real plain data; the rest is padding)
  // into `crc` before they are enciphered. Counts BlocksDone and tests *stop
  // after every block; returns false when a stop was requested.
  bool Encrypt(unsigned char* buf, std::size_t blocks, std::size_t plain, uint32_t& crc,
               const volatile bool* stop) noexcept;
  // Deciphers in place and feeds the first `plain` deciphered bytes into crc.
  bool Decrypt(unsigned char* buf, std::size_t blocks, std::size_t plain, uint32_t& crc,
               const volatile bool* stop) noexcept;

  // Deciphers chained blocks in place without the checksum, many at a time in
  // vector registers when the processor allows (ActiveSimdLevel() at SetUp).
  // With `all` every block is deciphered; without it only as many as the wide
  // kernels take whole (a multiple of WideBatch()), and the rest waits for the
  // next call, which must continue at the first block left. Counts BlocksDone
  // and tests *stop after every few kilobytes; returns false when a stop was
  // requested. `done` receives the number of blocks deciphered.
  bool DecryptBlocks(unsigned char* buf, std::size_t blocks, bool all, std::size_t& done,
                     const volatile bool* stop) noexcept;
  // Blocks per call of the wide kernel in use; 0 when none is.
  std::size_t WideBatch() const noexcept { return wideBatch_; }

 private:
  template <class Fn>
  bool EncryptWith(Fn cipher, unsigned char* buf, std::size_t blocks, std::size_t plain,
                   uint32_t& crc, const volatile bool* stop) noexcept;
  template <class Fn>
  bool EncryptDesWith(Fn cipher, unsigned char* buf, std::size_t blocks, std::size_t plain,
                      uint32_t& crc, const volatile bool* stop) noexcept;
  template <class Fn>
  bool DecryptWith(Fn cipher, bool chained, unsigned char* buf, std::size_t blocks,
                   std::size_t plain, uint32_t& crc, const volatile bool* stop) noexcept;

  void SetUpWide() noexcept;
  std::size_t RunWide(unsigned char* buf, std::size_t blocks) noexcept;

  EncryptionMethod method_ = Idea;
  uint16_t idea_[kIdeaSubkeys] = {};
  DesSchedule des_[3] = {};
  unsigned char legacyKey_[8] = {};
  uint64_t chain_ = 0;

  // The wide decryption kernel chosen at SetUp, with the DES round-key bits it
  // takes (48 words per round, up to 48 rounds for Triple-DES).
  enum class Wide { kNone, kIdeaAvx2, kIdeaAvx512, kDesAvx2, kDesAvx512 };
  Wide wide_ = Wide::kNone;
  std::size_t wideBatch_ = 0;
  int desRounds_ = 0;
  uint32_t desBits_[48 * 48] = {};
};

}  // namespace lockmere
