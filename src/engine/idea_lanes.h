// IDEA CBC decryption in 16-bit vector lanes, shared by the AVX2 and AVX-512
// kernels. O supplies the vector type V (16-bit lanes), the multiplication key
// type MulKey and the operations below; the kernel file instantiates it with
// its own O in an unnamed namespace.
//
// Two sets of four vectors are in flight at once, so the multiplications of
// one hide the latency of the other; a batch is 2 * (lanes per vector) blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "secure_memory.h"

namespace lockmere::idea_lanes {

template <class O>
struct Lanes {
  using V = typename O::V;
  using K = typename O::MulKey;
  static constexpr std::size_t kPerSet = sizeof(V) / 2;
  static constexpr std::size_t kBatch = 2 * kPerSet;

  struct Keys {
    V add[52];
    K mul[52];
  };

  static inline void Round(V& x1, V& x2, V& x3, V& x4, const Keys& k, int i) {
    x1 = O::Mul(x1, k.mul[i]);
    x2 = O::Add(x2, k.add[i + 1]);
    x3 = O::Add(x3, k.add[i + 2]);
    x4 = O::Mul(x4, k.mul[i + 3]);
    V t2 = O::Mul(O::Xor(x1, x3), k.mul[i + 4]);
    const V t1 = O::Mul(O::Add(O::Xor(x2, x4), t2), k.mul[i + 5]);
    t2 = O::Add(t1, t2);
    x1 = O::Xor(x1, t1);
    x4 = O::Xor(x4, t2);
    const V a = x2;
    x2 = O::Xor(x3, t1);
    x3 = O::Xor(a, t2);
  }

  static inline void Output(V& x1, V& x2, V& x3, V& x4, const Keys& k) {
    const V a = x2;
    x1 = O::Mul(x1, k.mul[48]);
    x2 = O::Add(x3, k.add[49]);
    x3 = O::Add(a, k.add[50]);
    x4 = O::Mul(x4, k.mul[51]);
  }

  static std::size_t CbcDecrypt(const uint16_t* z, unsigned char* buf, std::size_t blocks,
                                uint64_t& chain) noexcept {
    const std::size_t n = blocks / kBatch * kBatch;
    if (n == 0) return 0;
    alignas(64) Keys keys;
    for (int i = 0; i < 52; ++i) {
      keys.add[i] = O::Set1(z[i]);
      keys.mul[i] = O::MakeMulKey(z[i]);
    }
    // The cipher blocks of the batch with the one before them in front.
    alignas(64) uint64_t prev[kBatch + 1];
    for (std::size_t j = 0; j < n; j += kBatch) {
      unsigned char* b = buf + 8 * j;
      prev[0] = chain;
      std::memcpy(prev + 1, b, 8 * kBatch);
      const unsigned char* in = reinterpret_cast<const unsigned char*>(prev + 1);
      V a1, a2, a3, a4, b1, b2, b3, b4;
      O::Load4(in, a1, a2, a3, a4);
      O::Load4(in + 8 * kPerSet, b1, b2, b3, b4);
      for (int r = 0; r < 8; ++r) {
        Round(a1, a2, a3, a4, keys, 6 * r);
        Round(b1, b2, b3, b4, keys, 6 * r);
      }
      Output(a1, a2, a3, a4, keys);
      Output(b1, b2, b3, b4, keys);
      O::Store4(b, a1, a2, a3, a4);
      O::Store4(b + 8 * kPerSet, b1, b2, b3, b4);
      for (std::size_t i = 0; i < kBatch; ++i) {
        uint64_t v;
        std::memcpy(&v, b + 8 * i, 8);
        v ^= prev[i];
        std::memcpy(b + 8 * i, &v, 8);
      }
      chain = prev[kBatch];
    }
    SecureZero(&keys, sizeof keys);
    return n;
  }
};

}  // namespace lockmere::idea_lanes
