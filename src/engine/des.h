// DES (FIPS 46) in two forms: the bit-serial DesCryptBlock used only by the
// legacy file layouts, and the table-driven DesKeySchedule/DesProcessBlock used
// by single and triple DES. Triple-DES is encrypt-decrypt-encrypt with three keys.
#pragma once

#include <cstdint>

namespace lockmere {

// Sixteen round keys, two words each: the first holds the 6-bit groups that
// meet S-boxes 1, 3, 5, 7, the second those of 2, 4, 6, 8, one group in the low
// six bits of each byte, most significant byte first.
struct DesSchedule {
  uint32_t k[32];
};

enum DesDirection : int { kDesEncrypt = 0, kDesDecrypt = 1 };

// Bit-serial DES: derives all round keys inside the call. flag != 0 encrypts.
void DesCryptBlock(const unsigned char in[8], unsigned char out[8], const unsigned char key[8],
                   int flag) noexcept;

// Builds the round keys for encryption (0) or decryption (1).
void DesKeySchedule(DesSchedule& schedule, const unsigned char key[8], int direction) noexcept;
// Enciphers or deciphers the block in place, as the schedule was built.
void DesProcessBlock(const DesSchedule& schedule, unsigned char block[8]) noexcept;

namespace des_detail {

// Combined S-box and P-permutation tables, output rotated left by one bit to
// match halves that are kept rotated during the rounds. They are indexed by a
// whole byte whose top two bits are ignored, which saves a mask per lookup.
extern const uint32_t kSP[8][256];

inline uint32_t Rotl(uint32_t x, int n) noexcept {
  return (x << n) | (x >> (32 - n));
}
inline uint32_t Rotr(uint32_t x, int n) noexcept {
  return (x >> n) | (x << (32 - n));
}

#define LOCKMERE_DES_PERM(a, b, n, m)               \
  do {                                              \
    const uint32_t t_ = (((a) >> (n)) ^ (b)) & (m); \
    (b) ^= t_;                                      \
    (a) ^= t_ << (n);                               \
  } while (0)

// Initial permutation of the halves loaded big-endian, then the one-bit
// rotation the rounds work with.
inline void InitialPermutation(uint32_t& l, uint32_t& r) noexcept {
  LOCKMERE_DES_PERM(l, r, 4, 0x0f0f0f0fu);
  LOCKMERE_DES_PERM(l, r, 16, 0x0000ffffu);
  LOCKMERE_DES_PERM(r, l, 2, 0x33333333u);
  LOCKMERE_DES_PERM(r, l, 8, 0x00ff00ffu);
  LOCKMERE_DES_PERM(l, r, 1, 0x55555555u);
  l = Rotl(l, 1);
  r = Rotl(r, 1);
}

// Inverse of InitialPermutation, applied to the pre-output (R16, L16).
inline void FinalPermutation(uint32_t& l, uint32_t& r) noexcept {
  l = Rotr(l, 1);
  r = Rotr(r, 1);
  LOCKMERE_DES_PERM(l, r, 1, 0x55555555u);
  LOCKMERE_DES_PERM(r, l, 8, 0x00ff00ffu);
  LOCKMERE_DES_PERM(r, l, 2, 0x33333333u);
  LOCKMERE_DES_PERM(l, r, 16, 0x0000ffffu);
  LOCKMERE_DES_PERM(l, r, 4, 0x0f0f0f0fu);
}
#undef LOCKMERE_DES_PERM

// Keeps the compiler from turning the balanced XOR tree of a round back into
// one long chain of dependent XORs, which costs several cycles per round on
// the serial path of CBC encryption.
#define LOCKMERE_DES_PIN(x) __asm__("" : "+r"(x))

// The eight lookups are paired by when their indices are ready (the second
// key word needs no rotation, and the third byte of a word needs a shift), so
// the early ones are combined, with l, while the late ones are still loading.
#define LOCKMERE_DES_ROUND(l, r, k)                                       \
  do {                                                                    \
    const uint32_t u_ = (r) ^ (k)[1];                                     \
    const uint32_t w_ = Rotr(r, 4) ^ (k)[0];                              \
    uint32_t e1_ = kSP[7][u_ & 0xff] ^ kSP[5][(u_ >> 8) & 0xff];          \
    uint32_t e2_ = kSP[1][u_ >> 24] ^ kSP[6][w_ & 0xff];                  \
    uint32_t e3_ = kSP[4][(w_ >> 8) & 0xff] ^ kSP[0][w_ >> 24];           \
    uint32_t e4_ = kSP[3][(u_ >> 16) & 0xff] ^ kSP[2][(w_ >> 16) & 0xff]; \
    e1_ ^= (l);                                                           \
    LOCKMERE_DES_PIN(e1_);                                                \
    LOCKMERE_DES_PIN(e2_);                                                \
    LOCKMERE_DES_PIN(e3_);                                                \
    LOCKMERE_DES_PIN(e4_);                                                \
    e1_ ^= e2_;                                                           \
    e3_ ^= e4_;                                                           \
    LOCKMERE_DES_PIN(e1_);                                                \
    LOCKMERE_DES_PIN(e3_);                                                \
    (l) = e1_ ^ e3_;                                                      \
  } while (0)

// Sixteen rounds on rotated halves. Afterwards l holds L16 and r holds R16; the
// pre-output block is (r, l).
inline void Rounds(uint32_t& l, uint32_t& r, const uint32_t* k) noexcept {
  LOCKMERE_DES_ROUND(l, r, k + 0);
  LOCKMERE_DES_ROUND(r, l, k + 2);
  LOCKMERE_DES_ROUND(l, r, k + 4);
  LOCKMERE_DES_ROUND(r, l, k + 6);
  LOCKMERE_DES_ROUND(l, r, k + 8);
  LOCKMERE_DES_ROUND(r, l, k + 10);
  LOCKMERE_DES_ROUND(l, r, k + 12);
  LOCKMERE_DES_ROUND(r, l, k + 14);
  LOCKMERE_DES_ROUND(l, r, k + 16);
  LOCKMERE_DES_ROUND(r, l, k + 18);
  LOCKMERE_DES_ROUND(l, r, k + 20);
  LOCKMERE_DES_ROUND(r, l, k + 22);
  LOCKMERE_DES_ROUND(l, r, k + 24);
  LOCKMERE_DES_ROUND(r, l, k + 26);
  LOCKMERE_DES_ROUND(l, r, k + 28);
  LOCKMERE_DES_ROUND(r, l, k + 30);
}
// Sixteen rounds on two independent blocks at once, so the processor can work
// on one while the other waits on its table lookups.
inline void Rounds2(uint32_t& l0, uint32_t& r0, uint32_t& l1, uint32_t& r1,
                    const uint32_t* k) noexcept {
  for (int i = 0; i < 32; i += 4) {
    LOCKMERE_DES_ROUND(l0, r0, k + i);
    LOCKMERE_DES_ROUND(l1, r1, k + i);
    LOCKMERE_DES_ROUND(r0, l0, k + i + 2);
    LOCKMERE_DES_ROUND(r1, l1, k + i + 2);
  }
}
#undef LOCKMERE_DES_ROUND
#undef LOCKMERE_DES_PIN

inline uint32_t LoadBE(const unsigned char* p) noexcept {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline void StoreBE(unsigned char* p, uint32_t v) noexcept {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// One DES operation on a block held as two big-endian halves.
inline void Single(uint32_t& hi, uint32_t& lo, const DesSchedule& s) noexcept {
  uint32_t l = hi, r = lo;
  InitialPermutation(l, r);
  Rounds(l, r, s.k);
  FinalPermutation(r, l);
  hi = r;
  lo = l;
}

// Three DES operations in a row (schedules a, b, c). The final permutation of
// one operation and the initial permutation of the next cancel, so they are
// done once for the whole block.
inline void Triple(uint32_t& hi, uint32_t& lo, const DesSchedule& a, const DesSchedule& b,
                   const DesSchedule& c) noexcept {
  uint32_t l = hi, r = lo;
  InitialPermutation(l, r);
  Rounds(l, r, a.k);
  Rounds(r, l, b.k);
  Rounds(l, r, c.k);
  FinalPermutation(r, l);
  hi = r;
  lo = l;
}

// Two blocks through one DES operation (or three, with b and c).
inline void Single2(uint32_t& hi0, uint32_t& lo0, uint32_t& hi1, uint32_t& lo1,
                    const DesSchedule& s) noexcept {
  uint32_t l0 = hi0, r0 = lo0, l1 = hi1, r1 = lo1;
  InitialPermutation(l0, r0);
  InitialPermutation(l1, r1);
  Rounds2(l0, r0, l1, r1, s.k);
  FinalPermutation(r0, l0);
  FinalPermutation(r1, l1);
  hi0 = r0, lo0 = l0, hi1 = r1, lo1 = l1;
}

inline void Triple2(uint32_t& hi0, uint32_t& lo0, uint32_t& hi1, uint32_t& lo1,
                    const DesSchedule& a, const DesSchedule& b, const DesSchedule& c) noexcept {
  uint32_t l0 = hi0, r0 = lo0, l1 = hi1, r1 = lo1;
  InitialPermutation(l0, r0);
  InitialPermutation(l1, r1);
  Rounds2(l0, r0, l1, r1, a.k);
  Rounds2(r0, l0, r1, l1, b.k);
  Rounds2(l0, r0, l1, r1, c.k);
  FinalPermutation(r0, l0);
  FinalPermutation(r1, l1);
  hi0 = r0, lo0 = l0, hi1 = r1, lo1 = l1;
}

}  // namespace des_detail
}  // namespace lockmere
