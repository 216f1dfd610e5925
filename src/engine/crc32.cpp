#include "crc32.h"

#include <array>

namespace lockmere {
namespace crc_detail {
namespace {

constexpr std::array<uint32_t, 257> MakeEntries() {
  std::array<uint32_t, 257> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    t[n] = c;
  }
  t[256] = 0;  // never read: offsets go up to 255 + 3 < 1024
  return t;
}

// Reading a word at byte offset i = 4q + r of the little-endian table layout
// takes the top bytes of entry q and the bottom bytes of entry q + 1.
constexpr std::array<uint32_t, 256> MakeOffsetWords() {
  constexpr auto e = MakeEntries();
  std::array<uint32_t, 256> w{};
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t q = i / 4, r = i % 4;
    w[i] = r == 0 ? e[q] : static_cast<uint32_t>((e[q] >> (8 * r)) | (e[q + 1] << (32 - 8 * r)));
  }
  return w;
}

constexpr auto kWords = MakeOffsetWords();

}  // namespace

const uint32_t kOffsetWords[256] = {
#define W(i) kWords[i]
#define W4(i) W(i), W(i + 1), W(i + 2), W(i + 3)
#define W16(i) W4(i), W4(i + 4), W4(i + 8), W4(i + 12)
#define W64(i) W16(i), W16(i + 16), W16(i + 32), W16(i + 48)
    W64(0), W64(64), W64(128), W64(192)
#undef W64
#undef W16
#undef W4
#undef W
};

}  // namespace crc_detail

namespace {

constexpr std::array<uint32_t, 256> MakeLows() {
  std::array<uint32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = crc_detail::kWords[i] & 0xFF;
  return t;
}
constexpr auto kLows = MakeLows();

// The low byte of every W(i), as a word: XORed with the next byte it is the
// next index, with no mask or widening in between.
alignas(64) const uint32_t kOffsetLows[256] = {
#define L(i) kLows[i]
#define L4(i) L(i), L(i + 1), L(i + 2), L(i + 3)
#define L16(i) L4(i), L4(i + 4), L4(i + 8), L4(i + 12)
#define L64(i) L16(i), L16(i + 16), L16(i + 32), L16(i + 48)
    L64(0), L64(64), L64(128), L64(192)
#undef L64
#undef L16
#undef L4
#undef L
};

}  // namespace

uint32_t Crc32Update(uint32_t value, const void* data, std::size_t length) noexcept {
  if (!data || length == 0) return value;
  // The same steps as Crc32Step, arranged for a short serial chain. The next
  // table index is (W(i) ^ (value >> 8) ^ next byte) & 0xFF: its second part
  // is known a step ahead, and the low byte of W(i) comes from a table of its
  // own that needs no mask, so each step waits for one load and one XOR.
  const auto* p = static_cast<const unsigned char*>(data);
  const auto* end = p + length - 1;
  const uint32_t* words = crc_detail::kOffsetWords;
  const uint32_t* lows = kOffsetLows;
  uint32_t index = (value ^ *p) & 0xFF;
  while (p != end) {
    const uint32_t ahead = ((value >> 8) & 0xFF) ^ *++p;
    value = (value >> 8) ^ words[index];
    index = lows[index] ^ ahead;
  }
  return (value >> 8) ^ words[index];
}

}  // namespace lockmere
