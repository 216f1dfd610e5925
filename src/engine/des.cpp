/*
 * Builds the combined S-box and P tables at compile time and implements the two DES forms declared
 * in des.h. MakeSP works out each 6-bit input's S-box output, passes it through P and rotates it
 * left by one, MakeWide repeats each 64-entry row four times so a whole byte can index it, and kSP
 * spells out kWide entry by entry through the macros. DesKeySchedule packs round keys into the
 * two-word layout the rounds read, in reverse order for decryption, and DesProcessBlock runs one
 * block through des_detail::Single. DesCryptBlock keeps one bit per byte and derives all sixteen
 * subkeys inside each call, wiping key bits and subkeys with SecureZero before it returns.
 */
#include "des.h"

#include <array>

#include "des_tables.h"
#include "secure_memory.h"

namespace lockmere {
namespace des_detail {
namespace {

// SP[box][v]: the S-box output for the 6-bit input v (first expansion bit in
// the top position), placed in its four output bits, passed through P and
// rotated left by one.
constexpr std::array<std::array<uint32_t, 64>, 8> MakeSP() {
  std::array<std::array<uint32_t, 64>, 8> sp{};
  for (int box = 0; box < 8; ++box) {
    for (int v = 0; v < 64; ++v) {
      // The row comes from the outer bits (bit 5 and bit 0) and the column from the middle four;
      // for v = 33 (100001) that is row 3, column 0.
      const int row = ((v >> 4) & 2) | (v & 1);
      const int col = (v >> 1) & 0xF;
      // Box 0 lands in the top nibble, box 7 in the lowest, so the S-box output sits at DES bits
      // 4*box+1 to 4*box+4 of the 32-bit word.
      const uint32_t s = uint32_t{des_tables::kS[box][row][col]} << (28 - 4 * box);
      uint32_t p = 0;
      for (int i = 0; i < 32; ++i) {
        // kP[i] names the 1-based source bit of output bit i+1.
        if (s & (0x80000000u >> (des_tables::kP[i] - 1))) p |= 0x80000000u >> i;
      }
      // The rounds keep their halves rotated left by one, so the table output is rotated to match.
      sp[box][v] = (p << 1) | (p >> 31);
    }
  }
  return sp;
}

// The same, indexed by a whole byte whose top two bits are ignored.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeWide() {
  constexpr auto sp = MakeSP();
  std::array<std::array<uint32_t, 256>, 8> t{};
  for (int b = 0; b < 8; ++b) {
    // Entries i and i with the top two bits changed, such as 0x05 and 0xC5, hold the same value.
    for (int i = 0; i < 256; ++i) t[b][i] = sp[b][i & 0x3f];
  }
  return t;
}

constexpr auto kWide = MakeWide();

}  // namespace

// The table itself, laid out for the rounds.
alignas(64) const uint32_t kSP[8][256] = {
#define R8(b, i)                                                                   \
  kWide[b][i], kWide[b][i + 1], kWide[b][i + 2], kWide[b][i + 3], kWide[b][i + 4], \
      kWide[b][i + 5], kWide[b][i + 6], kWide[b][i + 7]
#define R64(b, i)                                                                     \
  R8(b, i), R8(b, i + 8), R8(b, i + 16), R8(b, i + 24), R8(b, i + 32), R8(b, i + 40), \
      R8(b, i + 48), R8(b, i + 56)
#define ROW(b) \
  { R64(b, 0), R64(b, 64), R64(b, 128), R64(b, 192) }
    ROW(0), ROW(1), ROW(2), ROW(3), ROW(4),
    ROW(5), ROW(6), ROW(7)
#undef ROW
#undef R64
#undef R8
};

}  // namespace des_detail

namespace {

// Bit n (1-based, from the most significant bit of byte 0) of a byte string.
inline int Bit(const unsigned char* s, int n) {
  // n = 1 is the top bit of s[0]; n = 10 is (s[1] >> 6) & 1.
  return (s[(n - 1) >> 3] >> (7 - ((n - 1) & 7))) & 1;
}

}  // namespace

void DesKeySchedule(DesSchedule& schedule, const unsigned char key[8], int direction) noexcept {
  unsigned char cd[56];
  // C fills cd[0..27] and D fills cd[28..55], one bit per byte, picked by PC1.
  for (int j = 0; j < 56; ++j) cd[j] = static_cast<unsigned char>(Bit(key, des_tables::kPC1[j]));
  int total = 0;
  int cumulative[16];
  // cumulative[i] is the total left rotation after round i+1, so each round key is taken from cd
  // rotated once by that total.
  for (int i = 0; i < 16; ++i) cumulative[i] = total += des_tables::kShifts[i];

  for (int i = 0; i < 16; ++i) {
    // Decryption uses the encryption round keys in reverse: round i gets the key of round 15 - i.
    const int shift = direction == kDesDecrypt ? cumulative[15 - i] : cumulative[i];
    unsigned char rotated[56];
    for (int j = 0; j < 28; ++j) {
      // Each 28-bit half rotates on its own, wrapping modulo 28.
      rotated[j] = cd[(j + shift) % 28];
      rotated[28 + j] = cd[28 + (j + shift) % 28];
    }
    uint32_t group[8];
    for (int g = 0; g < 8; ++g) {
      uint32_t v = 0;
      // Six PC2 bits per group, the first in the top position, one group for each S-box.
      for (int b = 0; b < 6; ++b) v = (v << 1) | rotated[des_tables::kPC2[6 * g + b] - 1];
      group[g] = v;
    }
    // Groups for S-boxes 1, 3, 5, 7 go in the first word and 2, 4, 6, 8 in the second, one per
    // byte, most significant first, as DesSchedule describes.
    schedule.k[2 * i] = (group[0] << 24) | (group[2] << 16) | (group[4] << 8) | group[6];
    schedule.k[2 * i + 1] = (group[1] << 24) | (group[3] << 16) | (group[5] << 8) | group[7];
    SecureZero(rotated, sizeof rotated);
    SecureZero(group, sizeof group);
  }
  SecureZero(cd, sizeof cd);
}

void DesProcessBlock(const DesSchedule& schedule, unsigned char block[8]) noexcept {
  // Big-endian loading puts DES bit 1 in the top bit of hi; the direction is fixed by how the
  // schedule was built.
  uint32_t hi = des_detail::LoadBE(block), lo = des_detail::LoadBE(block + 4);
  des_detail::Single(hi, lo, schedule);
  des_detail::StoreBE(block, hi);
  des_detail::StoreBE(block + 4, lo);
}

void DesCryptBlock(const unsigned char in[8], unsigned char out[8], const unsigned char key[8],
                   int flag) noexcept {
  using namespace des_tables;
  unsigned char block[64], keybits[64], cd[56], subkeys[16][48];
  for (int n = 1; n <= 64; ++n) {
    block[n - 1] = static_cast<unsigned char>(Bit(in, n));
    keybits[n - 1] = static_cast<unsigned char>(Bit(key, n));
  }
  for (int j = 0; j < 56; ++j) cd[j] = keybits[kPC1[j] - 1];
  for (int i = 0; i < 16; ++i) {
    // The rotation is done one position per step, kShifts[i] times, on both halves.
    for (int s = 0; s < kShifts[i]; ++s) {  // one position at a time
      const unsigned char c0 = cd[0], d0 = cd[28];
      for (int j = 0; j < 27; ++j) {
        cd[j] = cd[j + 1];
        cd[28 + j] = cd[29 + j];
      }
      cd[27] = c0;
      cd[55] = d0;
    }
    for (int j = 0; j < 48; ++j) subkeys[i][j] = cd[kPC2[j] - 1];
  }

  unsigned char lr[64];
  for (int j = 0; j < 64; ++j) lr[j] = block[kIP[j] - 1];
  unsigned char* l = lr;
  unsigned char* r = lr + 32;
  for (int round = 0; round < 16; ++round) {
    // A nonzero flag takes the subkeys in order (encryption); zero takes them reversed.
    const unsigned char* k = subkeys[flag ? round : 15 - round];
    unsigned char x[48], f[32], sout[32];
    for (int j = 0; j < 48; ++j) x[j] = r[kE[j] - 1] ^ k[j];
    for (int box = 0; box < 8; ++box) {
      const unsigned char* g = x + 6 * box;
      // Same row and column indexing as MakeSP: outer bits for the row, middle four for the
      // column.
      const int row = (g[0] << 1) | g[5];
      const int col = (g[1] << 3) | (g[2] << 2) | (g[3] << 1) | g[4];
      const int v = kS[box][row][col];
      for (int b = 0; b < 4; ++b) sout[4 * box + b] = (v >> (3 - b)) & 1;
    }
    for (int j = 0; j < 32; ++j) f[j] = sout[kP[j] - 1];
    // Feistel step in place: R becomes L xor f(R), and L takes the old R.
    for (int j = 0; j < 32; ++j) {
      const unsigned char t = r[j];
      r[j] = l[j] ^ f[j];
      l[j] = t;
    }
    SecureZero(x, sizeof x);
  }
  // The last round's swap is not undone, so the halves are taken in the order R16, L16 before FP.
  unsigned char preout[64];  // R16 L16
  for (int j = 0; j < 32; ++j) {
    preout[j] = r[j];
    preout[32 + j] = l[j];
  }
  unsigned char result[8] = {};
  for (int j = 0; j < 64; ++j) {
    // FP bit j goes to byte j / 8, most significant bit first.
    if (preout[kFP[j] - 1]) result[j >> 3] |= static_cast<unsigned char>(0x80 >> (j & 7));
  }
  for (int j = 0; j < 8; ++j) out[j] = result[j];
  SecureZero(block, sizeof block);
  SecureZero(keybits, sizeof keybits);
  SecureZero(cd, sizeof cd);
  SecureZero(subkeys, sizeof subkeys);
  SecureZero(lr, sizeof lr);
  SecureZero(preout, sizeof preout);
  SecureZero(result, sizeof result);
}

}  // namespace lockmere
