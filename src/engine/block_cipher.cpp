#include "block_cipher.h"

#include "secure_memory.h"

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

inline void Xor8(unsigned char* dst, const unsigned char* src) noexcept {
  uint64_t a, b;
  std::memcpy(&a, dst, 8);
  std::memcpy(&b, src, 8);
  a ^= b;
  std::memcpy(dst, &a, 8);
}

struct IdeaFn {
  const uint16_t* z;
  void operator()(unsigned char* b) const noexcept {
    uint32_t x1, x2, x3, x4;
    idea_detail::Load(b, x1, x2, x3, x4);
    idea_detail::Crypt(x1, x2, x3, x4, z);
    idea_detail::Store(b, x1, x2, x3, x4);
  }
};

struct DesFn {
  const DesSchedule* s;
  void operator()(unsigned char* b) const noexcept {
    uint32_t hi = des_detail::LoadBE(b), lo = des_detail::LoadBE(b + 4);
    des_detail::Single(hi, lo, *s);
    des_detail::StoreBE(b, hi);
    des_detail::StoreBE(b + 4, lo);
  }
};

struct TripleFn {
  const DesSchedule* a;
  const DesSchedule* b;
  const DesSchedule* c;
  void operator()(unsigned char* blk) const noexcept {
    uint32_t hi = des_detail::LoadBE(blk), lo = des_detail::LoadBE(blk + 4);
    des_detail::Triple(hi, lo, *a, *b, *c);
    des_detail::StoreBE(blk, hi);
    des_detail::StoreBE(blk + 4, lo);
  }
};

struct LegacyFn {
  const unsigned char* key;
  int flag;
  void operator()(unsigned char* b) const noexcept { DesCryptBlock(b, b, key, flag); }
};

}  // namespace

BlockCipher::~BlockCipher() {
  SecureZero(idea_, sizeof idea_);
  SecureZero(des_, sizeof des_);
  SecureZero(legacyKey_, sizeof legacyKey_);
  SecureZero(chain_, sizeof chain_);
}

void BlockCipher::SetUp(EncryptionMethod method, const unsigned char* key, bool encrypt) noexcept {
  method_ = method;
  std::memset(chain_, 0, sizeof chain_);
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
}

template <class Fn>
bool BlockCipher::EncryptWith(Fn cipher, unsigned char* buf, std::size_t blocks,
                              std::size_t plain, uint32_t& crc,
                              const volatile bool* stop) noexcept {
  const bool chained = method_ != DesEcbLegacy;
  for (std::size_t i = 0; i < blocks; ++i) {
    unsigned char* b = buf + 8 * i;
    CrcBytes(crc, b, PlainInBlock(plain, 8 * i));
    if (chained) Xor8(b, chain_);
    cipher(b);
    if (chained) std::memcpy(chain_, b, 8);
    ++BlocksDone;
    if (*stop) return false;
  }
  return true;
}

template <class Fn>
bool BlockCipher::DecryptWith(Fn cipher, bool chained, unsigned char* buf, std::size_t blocks,
                              std::size_t plain, uint32_t& crc,
                              const volatile bool* stop) noexcept {
  for (std::size_t i = 0; i < blocks; ++i) {
    unsigned char* b = buf + 8 * i;
    unsigned char saved[8];
    std::memcpy(saved, b, 8);
    cipher(b);
    if (chained) {
      Xor8(b, chain_);
      std::memcpy(chain_, saved, 8);
    }
    CrcBytes(crc, b, PlainInBlock(plain, 8 * i));
    ++BlocksDone;
    if (*stop) return false;
  }
  return true;
}

bool BlockCipher::Encrypt(unsigned char* buf, std::size_t blocks, std::size_t plain,
                          uint32_t& crc, const volatile bool* stop) noexcept {
  switch (method_) {
    case Idea:
      return EncryptWith(IdeaFn{idea_}, buf, blocks, plain, crc, stop);
    case Des:
      return EncryptWith(DesFn{&des_[0]}, buf, blocks, plain, crc, stop);
    case TripleDes:
      return EncryptWith(TripleFn{&des_[0], &des_[1], &des_[2]}, buf, blocks, plain, crc, stop);
    case DesEcbLegacy:
    case DesCbcLegacy:
      return EncryptWith(LegacyFn{legacyKey_, 1}, buf, blocks, plain, crc, stop);
  }
  return false;
}

bool BlockCipher::Decrypt(unsigned char* buf, std::size_t blocks, std::size_t plain,
                          uint32_t& crc, const volatile bool* stop) noexcept {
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
