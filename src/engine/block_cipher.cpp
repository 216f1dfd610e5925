#include "block_cipher.h"

#include "secure_memory.h"
#include "wide_kernels.h"

namespace lockmere {
namespace {

inline void CrcBytes(uint32_t& crc, const unsigned char* p, std::size_t n) noexcept {
  if (n == 8) {
    uint32_t c = crc;
    c = Crc32Step(c, p[0]);
    c = Crc32Step(c, p[1]);
    c = Crc32Step(c, p[2]);
    c = Crc32Step(c, p[3]);
    c = Crc32Step(c, p[4]);
    c = Crc32Step(c, p[5]);
    c = Crc32Step(c, p[6]);
    c = Crc32Step(c, p[7]);
    crc = c;
  } else {
    for (std::size_t i = 0; i < n; ++i) crc = Crc32Step(crc, p[i]);
  }
}

inline std::size_t PlainInBlock(std::size_t plain, std::size_t offset) noexcept {
  return plain > offset ? (plain - offset >= 8 ? 8 : plain - offset) : 0;
}

// A block as one 64-bit number, byte 0 lowest; compilers make these plain
// loads and stores on little-endian machines.
inline uint64_t Load64(const unsigned char* b) noexcept {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}
inline void Store64(unsigned char* b, uint64_t v) noexcept {
  for (int i = 0; i < 8; ++i, v >>= 8) b[i] = static_cast<unsigned char>(v);
}

// DES works on the block as two big-endian halves.
inline void ToHalves(uint64_t v, uint32_t& hi, uint32_t& lo) noexcept {
  hi = __builtin_bswap32(static_cast<uint32_t>(v));
  lo = __builtin_bswap32(static_cast<uint32_t>(v >> 32));
}
inline uint64_t FromHalves(uint32_t hi, uint32_t lo) noexcept {
  return uint64_t{__builtin_bswap32(hi)} | (uint64_t{__builtin_bswap32(lo)} << 32);
}

struct IdeaFn {
  const uint16_t* z;
  static void Split(uint64_t v, uint32_t* x) noexcept {
    for (int i = 0; i < 4; ++i) x[i] = static_cast<uint32_t>(v >> (16 * i)) & 0xFFFF;
  }
  static uint64_t Join(const uint32_t* x) noexcept {
    return uint64_t{x[0]} | (uint64_t{x[1]} << 16) | (uint64_t{x[2]} << 32) |
           (uint64_t{x[3]} << 48);
  }
  uint64_t One(uint64_t v) const noexcept {
    uint32_t x[4];
    Split(v, x);
    idea_detail::Crypt(x[0], x[1], x[2], x[3], z);
    return Join(x);
  }
  void Two(uint64_t& v0, uint64_t& v1) const noexcept {
    uint32_t a[4], b[4];
    Split(v0, a);
    Split(v1, b);
    idea_detail::Crypt2(a, b, z);
    v0 = Join(a);
    v1 = Join(b);
  }
};

struct DesFn {
  const DesSchedule* s;
  // The rounds alone, on halves already through the initial permutation.
  void Rounds(uint32_t& l, uint32_t& r) const noexcept { des_detail::Rounds(l, r, s->k); }
  uint64_t One(uint64_t v) const noexcept {
    uint32_t hi, lo;
    ToHalves(v, hi, lo);
    des_detail::Single(hi, lo, *s);
    return FromHalves(hi, lo);
  }
  void Two(uint64_t& v0, uint64_t& v1) const noexcept {
    uint32_t h0, l0, h1, l1;
    ToHalves(v0, h0, l0);
    ToHalves(v1, h1, l1);
    des_detail::Single2(h0, l0, h1, l1, *s);
    v0 = FromHalves(h0, l0);
    v1 = FromHalves(h1, l1);
  }
};

struct TripleFn {
  const DesSchedule* a;
  const DesSchedule* b;
  const DesSchedule* c;
  void Rounds(uint32_t& l, uint32_t& r) const noexcept {
    des_detail::Rounds(l, r, a->k);
    des_detail::Rounds(r, l, b->k);
    des_detail::Rounds(l, r, c->k);
  }
  uint64_t One(uint64_t v) const noexcept {
    uint32_t hi, lo;
    ToHalves(v, hi, lo);
    des_detail::Triple(hi, lo, *a, *b, *c);
    return FromHalves(hi, lo);
  }
  void Two(uint64_t& v0, uint64_t& v1) const noexcept {
    uint32_t h0, l0, h1, l1;
    ToHalves(v0, h0, l0);
    ToHalves(v1, h1, l1);
    des_detail::Triple2(h0, l0, h1, l1, *a, *b, *c);
    v0 = FromHalves(h0, l0);
    v1 = FromHalves(h1, l1);
  }
};

// The bit-serial DES of the legacy layouts, which derives its round keys from
// the key bytes for every block.
struct LegacyFn {
  const unsigned char* key;
  int flag;
  uint64_t One(uint64_t v) const noexcept {
    unsigned char b[8];
    Store64(b, v);
    DesCryptBlock(b, b, key, flag);
    return Load64(b);
  }
  void Two(uint64_t& v0, uint64_t& v1) const noexcept {
    v0 = One(v0);
    v1 = One(v1);
  }
};

}  // namespace

BlockCipher::~BlockCipher() {
  SecureZero(idea_, sizeof idea_);
  SecureZero(des_, sizeof des_);
  SecureZero(legacyKey_, sizeof legacyKey_);
  SecureZero(&chain_, sizeof chain_);
  SecureZero(desBits_, sizeof desBits_);
}

void BlockCipher::SetUp(EncryptionMethod method, const unsigned char* key, bool encrypt) noexcept {
  method_ = method;
  chain_ = 0;
  wide_ = Wide::kNone;
  wideBatch_ = 0;
  switch (method) {
    case Idea:
      IdeaExpandKey(key, idea_);
      if (!encrypt) {
        uint16_t enc[kIdeaSubkeys];
        std::memcpy(enc, idea_, sizeof enc);
        IdeaInvertKey(enc, idea_);
        SecureZero(enc, sizeof enc);
      }
      break;
    case Des:
      DesKeySchedule(des_[0], key, encrypt ? kDesEncrypt : kDesDecrypt);
      break;
    case TripleDes:
      // Encryption E(K3, D(K2, E(K1, p))); decryption runs K3, K2, K1 reversed.
      DesKeySchedule(des_[0], key, encrypt ? kDesEncrypt : kDesDecrypt);
      DesKeySchedule(des_[1], key + 8, encrypt ? kDesDecrypt : kDesEncrypt);
      DesKeySchedule(des_[2], key + 16, encrypt ? kDesEncrypt : kDesDecrypt);
      break;
    case DesEcbLegacy:
    case DesCbcLegacy:
      std::memcpy(legacyKey_, key, 8);
      break;
  }
  if (!encrypt) SetUpWide();
}

namespace {

// The 48 key bits of round `round` of a schedule, one word each (0 or all
// ones), in the order the S-boxes take them: six per box, first bit first.
void SpreadRoundKey(const DesSchedule& s, int round, uint32_t* out) noexcept {
  for (int g = 0; g < 8; ++g) {
    const uint32_t group = (s.k[2 * round + (g & 1)] >> (8 * (3 - g / 2))) & 0x3F;
    for (int b = 0; b < 6; ++b) out[6 * g + b] = ((group >> (5 - b)) & 1) ? 0xFFFFFFFFu : 0u;
  }
}

}  // namespace

void BlockCipher::SetUpWide() noexcept {
  const SimdLevel level = ActiveSimdLevel();
  if (level == SimdLevel::kPortable) return;
  const bool avx512 = level == SimdLevel::kAvx512;
  switch (method_) {
    case Idea:
      wide_ = avx512 ? Wide::kIdeaAvx512 : Wide::kIdeaAvx2;
      wideBatch_ = avx512 ? wide::kIdeaBatchAvx512 : wide::kIdeaBatchAvx2;
      return;
    case Des:
      desRounds_ = 16;
      for (int t = 0; t < 16; ++t) SpreadRoundKey(des_[0], t, desBits_ + 48 * t);
      break;
    case TripleDes:
      // Deciphering runs K3, then K2, then K1.
      desRounds_ = 48;
      for (int t = 0; t < 16; ++t) {
        SpreadRoundKey(des_[2], t, desBits_ + 48 * t);
        SpreadRoundKey(des_[1], t, desBits_ + 48 * (16 + t));
        SpreadRoundKey(des_[0], t, desBits_ + 48 * (32 + t));
      }
      break;
    case DesEcbLegacy:
    case DesCbcLegacy:
      return;
  }
  wide_ = avx512 ? Wide::kDesAvx512 : Wide::kDesAvx2;
  wideBatch_ = avx512 ? wide::kDesBatchAvx512 : wide::kDesBatchAvx2;
}

// DES chaining with the permutations off the serial path. The initial
// permutation is linear, so IP(p ^ c) = IP(p) ^ IP(c), and IP of a cipher block
// is the pre-output of the rounds that made it: the chain is kept in that
// form, each plain block is permuted on its own (in parallel with the chain),
// and the final permutation of each cipher block is off the chain too. The
// serial path is one XOR and the rounds.
template <class Fn>
bool BlockCipher::EncryptDesWith(Fn cipher, unsigned char* buf, std::size_t blocks,
                                 std::size_t plain, uint32_t& crc,
                                 const volatile bool* stop) noexcept {
  uint32_t cl, cr;
  ToHalves(chain_, cl, cr);
  des_detail::InitialPermutation(cl, cr);
  int32_t done = 0;
  bool stopped = false;
  uint64_t last = chain_;
  for (std::size_t i = 0; i < blocks; ++i) {
    unsigned char* b = buf + 8 * i;
    CrcBytes(crc, b, PlainInBlock(plain, 8 * i));
    uint32_t l, r;
    ToHalves(Load64(b), l, r);
    des_detail::InitialPermutation(l, r);
    l ^= cl;
    r ^= cr;
    cipher.Rounds(l, r);
    // The pre-output (r, l) is the chain; the cipher block is its final
    // permutation.
    cl = r;
    cr = l;
    des_detail::FinalPermutation(r, l);
    last = FromHalves(r, l);
    Store64(b, last);
    ++done;
    if (*stop) {
      stopped = true;
      break;
    }
  }
  chain_ = last;
  BlocksDone += done;
  return !stopped;
}

// Progress is published to BlocksDone when a piece ends or stops: nothing can
// read it in between, since the message pump runs only between pieces.
template <class Fn>
bool BlockCipher::EncryptWith(Fn cipher, unsigned char* buf, std::size_t blocks, std::size_t plain,
                              uint32_t& crc, const volatile bool* stop) noexcept {
  const bool chained = method_ != DesEcbLegacy;
  uint64_t chain = chain_;
  int32_t done = 0;
  bool stopped = false;
  for (std::size_t i = 0; i < blocks; ++i) {
    unsigned char* b = buf + 8 * i;
    CrcBytes(crc, b, PlainInBlock(plain, 8 * i));
    uint64_t v = Load64(b);
    if (chained) v ^= chain;
    v = cipher.One(v);
    chain = v;
    Store64(b, v);
    ++done;
    if (*stop) {
      stopped = true;
      break;
    }
  }
  chain_ = chain;
  BlocksDone += done;
  return !stopped;
}

// Deciphering a chained block needs only its own cipher block and the one
// before it, so two blocks go through the cipher together.
template <class Fn>
bool BlockCipher::DecryptWith(Fn cipher, bool chained, unsigned char* buf, std::size_t blocks,
                              std::size_t plain, uint32_t& crc,
                              const volatile bool* stop) noexcept {
  uint64_t chain = chained ? chain_ : 0;
  int32_t done = 0;
  bool stopped = false;
  std::size_t i = 0;
  for (; i + 2 <= blocks; i += 2) {
    unsigned char* b = buf + 8 * i;
    const uint64_t c0 = Load64(b), c1 = Load64(b + 8);
    uint64_t p0 = c0, p1 = c1;
    cipher.Two(p0, p1);
    if (chained) {
      p0 ^= chain;
      p1 ^= c0;
      chain = c1;
    }
    Store64(b, p0);
    Store64(b + 8, p1);
    CrcBytes(crc, b, PlainInBlock(plain, 8 * i));
    CrcBytes(crc, b + 8, PlainInBlock(plain, 8 * i + 8));
    done += 2;
    if (*stop) {
      stopped = true;
      break;
    }
  }
  if (!stopped && i < blocks) {
    unsigned char* b = buf + 8 * i;
    const uint64_t c = Load64(b);
    uint64_t p = cipher.One(c);
    if (chained) {
      p ^= chain;
      chain = c;
    }
    Store64(b, p);
    CrcBytes(crc, b, PlainInBlock(plain, 8 * i));
    ++done;
    stopped = *stop;
  }
  if (chained) chain_ = chain;
  BlocksDone += done;
  return !stopped;
}

bool BlockCipher::Encrypt(unsigned char* buf, std::size_t blocks, std::size_t plain, uint32_t& crc,
                          const volatile bool* stop) noexcept {
  switch (method_) {
    case Idea:
      return EncryptWith(IdeaFn{idea_}, buf, blocks, plain, crc, stop);
    case Des:
      return EncryptDesWith(DesFn{&des_[0]}, buf, blocks, plain, crc, stop);
    case TripleDes:
      return EncryptDesWith(TripleFn{&des_[0], &des_[1], &des_[2]}, buf, blocks, plain, crc, stop);
    case DesEcbLegacy:
    case DesCbcLegacy:
      return EncryptWith(LegacyFn{legacyKey_, 1}, buf, blocks, plain, crc, stop);
  }
  return false;
}

bool BlockCipher::Decrypt(unsigned char* buf, std::size_t blocks, std::size_t plain, uint32_t& crc,
                          const volatile bool* stop) noexcept {
  switch (method_) {
    case Idea:
      return DecryptWith(IdeaFn{idea_}, true, buf, blocks, plain, crc, stop);
    case Des:
      return DecryptWith(DesFn{&des_[0]}, true, buf, blocks, plain, crc, stop);
    case TripleDes:
      return DecryptWith(TripleFn{&des_[2], &des_[1], &des_[0]}, true, buf, blocks, plain, crc,
                         stop);
    case DesEcbLegacy:
      return DecryptWith(LegacyFn{legacyKey_, 0}, false, buf, blocks, plain, crc, stop);
    case DesCbcLegacy:
      return DecryptWith(LegacyFn{legacyKey_, 0}, true, buf, blocks, plain, crc, stop);
  }
  return false;
}

}  // namespace lockmere

namespace lockmere {

std::size_t BlockCipher::RunWide(unsigned char* buf, std::size_t blocks) noexcept {
#if defined(LOCKMERE_WIDE_KERNELS)
  switch (wide_) {
    case Wide::kIdeaAvx2:
      return wide::IdeaCbcDecryptAvx2(idea_, buf, blocks, chain_);
    case Wide::kIdeaAvx512:
      return wide::IdeaCbcDecryptAvx512(idea_, buf, blocks, chain_);
    case Wide::kDesAvx2:
      return wide::DesCbcDecryptAvx2(desBits_, desRounds_, buf, blocks, chain_);
    case Wide::kDesAvx512:
      return wide::DesCbcDecryptAvx512(desBits_, desRounds_, buf, blocks, chain_);
    case Wide::kNone:
      break;
  }
#else
  (void)buf;
  (void)blocks;
#endif
  return 0;
}

bool BlockCipher::DecryptBlocks(unsigned char* buf, std::size_t blocks, bool all, std::size_t& done,
                                const volatile bool* stop) noexcept {
  // The stop request is tested after every step of about 8 KiB, well within
  // one piece.
  constexpr std::size_t kStepBlocks = 1024;
  done = 0;
  if (wideBatch_ > 0) {
    const std::size_t step = kStepBlocks / wideBatch_ * wideBatch_;
    while (blocks - done >= wideBatch_) {
      const std::size_t want = blocks - done < step ? blocks - done : step;
      const std::size_t n = RunWide(buf + 8 * done, want);
      done += n;
      BlocksDone += static_cast<int32_t>(n);
      if (*stop) return false;
    }
  }
  if (all && done < blocks) {
    uint32_t unused = 0;
    if (!Decrypt(buf + 8 * done, blocks - done, 0, unused, stop)) return false;
    done = blocks;
  }
  return true;
}

}  // namespace lockmere
