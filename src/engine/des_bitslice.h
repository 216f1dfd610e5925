// Bitsliced DES CBC decryption, shared by the AVX2 and AVX-512 kernels. A
// batch of 64 * (64-bit lanes per vector) blocks is transposed into 64 bit
// planes (plane p holds bit p of every block), the rounds run on the planes
// with the S-boxes as Boolean circuits, and the planes are transposed back.
// The initial and final permutations, the expansion and P are only a choice
// of planes, so they cost nothing.
//
// O supplies the vector type V and the operations of des_sbox_circuits.h, plus
// Load, Store, and the 64-bit lane shifts Shr64<n>, Shl64<n> and Set64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "des_sbox_circuits.h"
#include "des_tables.h"
#include "secure_memory.h"

namespace lockmere::bitslice {

template <class O, bool kTernary>
struct Kernel {
  using V = typename O::V;
  static constexpr std::size_t kLanes = sizeof(V) / 8;
  static constexpr std::size_t kBatch = 64 * kLanes;

  // Plane of DES bit n (1-based from the most significant bit of byte 0) in a
  // block loaded as a little-endian 64-bit number.
  static constexpr int PlaneOf(int n) { return 8 * ((n - 1) / 8) + 7 - (n - 1) % 8; }

  // Swaps bit p + s of row i with bit p of row i + s, for every p with p & s = 0:
  // one step of the 64 x 64 bit transposition done in every 64-bit lane.
  template <int s>
  static inline void Stage(V* m, uint64_t mask) {
    const V k = O::Set64(mask);
    for (int i = 0; i < 64; ++i) {
      if (i & s) continue;
      const V t = O::And(O::Xor(O::template Shr64<s>(m[i]), m[i + s]), k);
      m[i + s] = O::Xor(m[i + s], t);
      m[i] = O::Xor(m[i], O::template Shl64<s>(t));
    }
  }
  static inline void Transpose(V* m) {
    Stage<32>(m, 0x00000000FFFFFFFFull);
    Stage<16>(m, 0x0000FFFF0000FFFFull);
    Stage<8>(m, 0x00FF00FF00FF00FFull);
    Stage<4>(m, 0x0F0F0F0F0F0F0F0Full);
    Stage<2>(m, 0x3333333333333333ull);
    Stage<1>(m, 0x5555555555555555ull);
  }

  static inline void Round(V* l, const V* r, const uint32_t* k) {
    if constexpr (kTernary) {
      BitsliceRoundTernary<O>(l, r, k);
    } else {
      BitsliceRoundGates<O>(l, r, k);
    }
  }

  static std::size_t CbcDecrypt(const uint32_t* keyBits, int rounds, unsigned char* buf,
                                std::size_t blocks, uint64_t& chain) noexcept {
    using des_tables::kFP;
    using des_tables::kIP;
    const std::size_t n = blocks / kBatch * kBatch;
    if (n == 0) return 0;
    alignas(64) V planes[64];
    alignas(64) V halves[64];
    for (std::size_t j = 0; j < n; j += kBatch) {
      unsigned char* b = buf + 8 * j;
      // Row i, lane k: block i * kLanes + k; after the transposition plane p,
      // lane k, bit i is bit p of that block.
      for (int i = 0; i < 64; ++i) planes[i] = O::Load(b + 8 * kLanes * i);
      Transpose(planes);
      for (int i = 0; i < 64; ++i) halves[i] = planes[PlaneOf(kIP[i])];
      V* l = halves;
      V* r = halves + 32;
      for (int t = 0; t < rounds; ++t) {
        // Between two DES operations the final and the initial permutation
        // cancel, and the halves of the output are the next input's halves.
        if (t > 0 && t % 16 == 0) {
          V* s = l;
          l = r;
          r = s;
        }
        Round(l, r, keyBits + 48 * t);
        V* s = l;
        l = r;
        r = s;
      }
      // The pre-output block is (R16, L16) = (r, l).
      for (int i = 0; i < 64; ++i) {
        const int from = kFP[i] - 1;
        planes[PlaneOf(i + 1)] = from < 32 ? r[from] : l[from - 32];
      }
      Transpose(planes);
      // Cipher block before each block: the chain, then the batch's own ones
      // (still in the buffer, since the stores go from the end backwards).
      const uint64_t last = [&] {
        uint64_t v;
        std::memcpy(&v, b + 8 * (kBatch - 1), 8);
        return v;
      }();
      for (int i = 63; i >= 1; --i) {
        O::Store(b + 8 * kLanes * i, O::Xor(planes[i], O::Load(b + 8 * kLanes * i - 8)));
      }
      alignas(64) uint64_t first[kLanes];
      first[0] = chain;
      std::memcpy(first + 1, b, 8 * (kLanes - 1));
      O::Store(b, O::Xor(planes[0], O::Load(reinterpret_cast<const unsigned char*>(first))));
      chain = last;
    }
    SecureZero(planes, sizeof planes);
    SecureZero(halves, sizeof halves);
    return n;
  }
};

}  // namespace lockmere::bitslice
