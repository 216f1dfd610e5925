/*
 * Scalar IDEA: arithmetic modulo 65537, expansion of a key into 52 subkeys, inversion of that
 * schedule for decryption, and one-block processing through idea_detail. A caller expands the key,
 * inverts the schedule when it wants to decipher, and passes either schedule to IdeaProcessBlock.
 */
#include "idea.h"

#include "secure_memory.h"

namespace lockmere {

uint16_t IdeaMul(uint16_t a, uint16_t b) noexcept {
  // 0 stands for 65536, which is -1 modulo 65537, so the product is -b. For example, b = 2 gives
  // 65535.
  if (a == 0) return static_cast<uint16_t>(1 - b);
  if (b == 0) return static_cast<uint16_t>(1 - a);
  const uint32_t p = static_cast<uint32_t>(a) * b;
  // 65536 is -1 modulo 65537, so hi * 65536 + lo reduces to lo - hi. For 256 * 256, lo is 0 and hi
  // is 1, so r is -1; that becomes 65536, stored as 0.
  int32_t r = static_cast<int32_t>(p & 0xFFFF) - static_cast<int32_t>(p >> 16);
  if (r <= 0) r += 65537;
  return static_cast<uint16_t>(r);
}

uint16_t IdeaMulInverse(uint16_t x) noexcept {
  if (x <= 1) return x;
  // Extended Euclid on (65537, x), keeping only the coefficient of x.
  int32_t r0 = 65537, r1 = x, t0 = 0, t1 = 1;
  while (r1 != 0) {
    const int32_t q = r0 / r1;
    int32_t tmp = r0 - q * r1;
    r0 = r1;
    r1 = tmp;
    tmp = t0 - q * t1;
    t0 = t1;
    t1 = tmp;
  }
  // For x = 2 the loop ends with t0 = -32768, so the result is 32769, and 2 * 32769 is 1 modulo
  // 65537.
  if (t0 < 0) t0 += 65537;
  return static_cast<uint16_t>(t0);
}

void IdeaExpandKey(const unsigned char key[16], uint16_t z[kIdeaSubkeys]) noexcept {
  for (int i = 0; i < 8; ++i) z[i] = static_cast<uint16_t>(key[2 * i] | (key[2 * i + 1] << 8));
  for (int i = 8; i < kIdeaSubkeys; ++i) {
    const uint16_t a = ((i + 1) % 8 == 0) ? z[i - 15] : z[i - 7];
    // a and b both come from the previous group of eight subkeys. They are normally the words 7
    // and 6 back, or the words 15 and 14 back where 7 or 6 back would fall inside the current
    // group.
    const uint16_t b = ((i + 2) % 8 == 0 || (i + 2) % 8 == 1) ? z[i - 14] : z[i - 6];
    z[i] = static_cast<uint16_t>((a << 9) | (b >> 7));
  }
}

void IdeaInvertKey(const uint16_t z[kIdeaSubkeys], uint16_t out[kIdeaSubkeys]) noexcept {
  uint16_t t[kIdeaSubkeys];
  auto neg = [](uint16_t v) { return static_cast<uint16_t>(0x10000 - v); };
  t[48] = IdeaMulInverse(z[0]);
  t[49] = neg(z[1]);
  t[50] = neg(z[2]);
  t[51] = IdeaMulInverse(z[3]);
  for (int r = 1; r <= 8; ++r) {
    const int i = 48 - 6 * r;
    t[i + 4] = z[6 * r - 2];
    t[i + 5] = z[6 * r - 1];
    t[i] = IdeaMulInverse(z[6 * r]);
    t[i + 3] = IdeaMulInverse(z[6 * r + 3]);
    // Each round swaps the middle words, so their additive keys change places. The keys of the
    // encryption output transform, which open decryption, keep their order.
    if (r < 8) {
      t[i + 2] = neg(z[6 * r + 1]);
      t[i + 1] = neg(z[6 * r + 2]);
    } else {
      t[1] = neg(z[6 * r + 1]);
      t[2] = neg(z[6 * r + 2]);
    }
  }
  // The schedule is built in t so that out may be the same array as z.
  std::memcpy(out, t, sizeof t);
  SecureZero(t, sizeof t);
}

void IdeaProcessBlock(const unsigned char in[8], unsigned char out[8],
                      const uint16_t schedule[kIdeaSubkeys]) noexcept {
  uint32_t x1, x2, x3, x4;
  idea_detail::Load(in, x1, x2, x3, x4);
  idea_detail::Crypt(x1, x2, x3, x4, schedule);
  idea_detail::Store(out, x1, x2, x3, x4);
}

}  // namespace lockmere
