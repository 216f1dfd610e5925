// IDEA block cipher (Lai-Massey: 8 rounds, 52 16-bit subkeys). Every 16-bit
// word of key and block is stored low byte first.
#pragma once

#include <cstdint>
#include <cstring>

namespace lockmere {

constexpr int kIdeaSubkeys = 52;
using IdeaSchedule = uint16_t[kIdeaSubkeys];

// Product modulo 65537, with 0 standing for 65536.
uint16_t IdeaMul(uint16_t a, uint16_t b) noexcept;
// Multiplicative inverse modulo 65537; 0 and 1 are their own inverses.
uint16_t IdeaMulInverse(uint16_t x) noexcept;
// Encryption schedule from a 16-byte key.
void IdeaExpandKey(const unsigned char key[16], uint16_t schedule[kIdeaSubkeys]) noexcept;
// Decryption schedule from an encryption schedule.
void IdeaInvertKey(const uint16_t encrypt[kIdeaSubkeys], uint16_t decrypt[kIdeaSubkeys]) noexcept;
// Enciphers or deciphers one 8-byte block, as the schedule was built; in and out may alias.
void IdeaProcessBlock(const unsigned char in[8], unsigned char out[8],
                      const uint16_t schedule[kIdeaSubkeys]) noexcept;

namespace idea_detail {

inline uint32_t Mul(uint32_t a, uint32_t b) noexcept {
  // a, b in 0..65535. The product is zero only when one factor stands for 65536;
  // then the result is 1 - (the other), which 1 - a - b gives in both cases.
  const uint32_t p = a * b;
  if (p) {
    uint32_t lo = p & 0xFFFF;
    const uint32_t hi = p >> 16;
#if defined(__x86_64__) || defined(__i386__)
    // lo - hi + borrow in the low 16 bits of lo: the borrow of the subtraction
    // is the carry the addition takes, and the upper bits stay zero, so the
    // result needs no mask before it is multiplied again. Encryption is a
    // serial chain of these; every step saved counts.
    __asm__("subw %w1, %w0\n\tadcw $0, %w0" : "+r"(lo) : "r"(hi) : "cc");
    return lo;
#else
    return (lo - hi + (lo < hi)) & 0xFFFF;
#endif
  }
  return (1 - a - b) & 0xFFFF;
}

// a + b modulo 65536 for a, b in 0..65535. On x86 a 16-bit addition leaves
// the upper bits zero, so no mask follows it on the serial chain.
inline uint32_t Add16(uint32_t a, uint32_t b) noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __asm__("addw %w1, %w0" : "+r"(a) : "r"(b) : "cc");
  return a;
#else
  return (a + b) & 0xFFFF;
#endif
}

// The block transformation on four words held in registers.
inline void Crypt(uint32_t& x1, uint32_t& x2, uint32_t& x3, uint32_t& x4,
                  const uint16_t* z) noexcept {
  for (int r = 0; r < 8; ++r, z += 6) {
    x1 = Mul(x1, z[0]);
    x2 = Add16(x2, z[1]);
    x3 = Add16(x3, z[2]);
    x4 = Mul(x4, z[3]);
    uint32_t t2 = Mul(x1 ^ x3, z[4]);
    const uint32_t t1 = Mul(Add16(x2 ^ x4, t2), z[5]);
    t2 = Add16(t1, t2);
    x1 ^= t1;
    x4 ^= t2;
    const uint32_t a = x2;
    x2 = x3 ^ t1;
    x3 = a ^ t2;
  }
  const uint32_t y1 = Mul(x1, z[0]);
  const uint32_t y2 = (x3 + z[1]) & 0xFFFF;
  const uint32_t y3 = (x2 + z[2]) & 0xFFFF;
  const uint32_t y4 = Mul(x4, z[3]);
  x1 = y1;
  x2 = y2;
  x3 = y3;
  x4 = y4;
}

// The block transformation on two independent blocks at once.
inline void Crypt2(uint32_t* a, uint32_t* b, const uint16_t* z) noexcept {
  for (int r = 0; r < 8; ++r, z += 6) {
    a[0] = Mul(a[0], z[0]);
    b[0] = Mul(b[0], z[0]);
    a[1] = (a[1] + z[1]) & 0xFFFF;
    b[1] = (b[1] + z[1]) & 0xFFFF;
    a[2] = (a[2] + z[2]) & 0xFFFF;
    b[2] = (b[2] + z[2]) & 0xFFFF;
    a[3] = Mul(a[3], z[3]);
    b[3] = Mul(b[3], z[3]);
    uint32_t ta2 = Mul(a[0] ^ a[2], z[4]);
    uint32_t tb2 = Mul(b[0] ^ b[2], z[4]);
    const uint32_t ta1 = Mul(((a[1] ^ a[3]) + ta2) & 0xFFFF, z[5]);
    const uint32_t tb1 = Mul(((b[1] ^ b[3]) + tb2) & 0xFFFF, z[5]);
    ta2 = (ta1 + ta2) & 0xFFFF;
    tb2 = (tb1 + tb2) & 0xFFFF;
    a[0] ^= ta1;
    b[0] ^= tb1;
    a[3] ^= ta2;
    b[3] ^= tb2;
    const uint32_t sa = a[1], sb = b[1];
    a[1] = a[2] ^ ta1;
    b[1] = b[2] ^ tb1;
    a[2] = sa ^ ta2;
    b[2] = sb ^ tb2;
  }
  const uint32_t a1 = a[1], b1 = b[1];
  a[0] = Mul(a[0], z[0]);
  b[0] = Mul(b[0], z[0]);
  a[1] = (a[2] + z[1]) & 0xFFFF;
  b[1] = (b[2] + z[1]) & 0xFFFF;
  a[2] = (a1 + z[2]) & 0xFFFF;
  b[2] = (b1 + z[2]) & 0xFFFF;
  a[3] = Mul(a[3], z[3]);
  b[3] = Mul(b[3], z[3]);
}

// Loads the four words of a block, each low byte first: on a little-endian
// machine these are the four words with no byte swapping at all.
inline void Load(const unsigned char* b, uint32_t& x1, uint32_t& x2, uint32_t& x3,
                 uint32_t& x4) noexcept {
  x1 = b[0] | (b[1] << 8);
  x2 = b[2] | (b[3] << 8);
  x3 = b[4] | (b[5] << 8);
  x4 = b[6] | (b[7] << 8);
}

inline void Store(unsigned char* b, uint32_t x1, uint32_t x2, uint32_t x3, uint32_t x4) noexcept {
  b[0] = static_cast<unsigned char>(x1);
  b[1] = static_cast<unsigned char>(x1 >> 8);
  b[2] = static_cast<unsigned char>(x2);
  b[3] = static_cast<unsigned char>(x2 >> 8);
  b[4] = static_cast<unsigned char>(x3);
  b[5] = static_cast<unsigned char>(x3 >> 8);
  b[6] = static_cast<unsigned char>(x4);
  b[7] = static_cast<unsigned char>(x4 >> 8);
}

}  // namespace idea_detail
}  // namespace lockmere
