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

 private:
  template <class Fn>
  bool EncryptWith(Fn cipher, unsigned char* buf, std::size_t blocks, std::size_t plain,
                   uint32_t& crc, const volatile bool* stop) noexcept;
  template <class Fn>
  bool DecryptWith(Fn cipher, bool chained, unsigned char* buf, std::size_t blocks,
                   std::size_t plain, uint32_t& crc, const volatile bool* stop) noexcept;

  EncryptionMethod method_ = Idea;
  uint16_t idea_[kIdeaSubkeys] = {};
  DesSchedule des_[3] = {};
  unsigned char legacyKey_[8] = {};
  uint64_t chain_ = 0;
};

}  // namespace lockmere
