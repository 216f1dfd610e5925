/*
 * Passwords are kept XORed with one mask byte, stretched into a key by repeating them over a byte
 * pad, and checked through a 16-bit checksum of the key.
 */
#include "key_derivation.h"

#include "crc32.h"
#include "secure_memory.h"

namespace lockmere {

void MaskBytes(void* buf, std::size_t n) noexcept {
  auto* p = static_cast<unsigned char*>(buf);
  for (std::size_t i = 0; i < n; ++i) p[i] ^= kMaskByte;
}

void ClearBuffer(void* buf, std::size_t n) noexcept {
  SecureZero(buf, n);
}

void StretchKey(unsigned char* key, const unsigned char* masked, int keyLength,
                int pwdLength) noexcept {
  unsigned char pad = kKeyPadStart;
  for (int i = 0; i < keyLength; ++i, pad = static_cast<unsigned char>(pad + kKeyPadStep)) {
    // pwdLength must be positive. With a pwdLength of 3, the key bytes use password bytes 0, 1, 2,
    // 0, 1, and so on.
    key[i] = static_cast<unsigned char>(masked[i % pwdLength] ^ pad);
  }
}

uint16_t KeyCheckOf(const unsigned char* key, std::size_t n) noexcept {
  return static_cast<uint16_t>(Crc32Update(0, key, n) & 0xFFFF);
}

}  // namespace lockmere
