// Bitsliced DES and Triple-DES CBC decryption with AVX-512: 512 blocks a
// batch, each S-box leaf and multiplexer one three-input lookup.
#include <immintrin.h>

// GCC 12 takes the undefined source operand inside some AVX-512 intrinsics
// for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "avx512_clear.h"
#include "des_bitslice.h"
#include "wide_kernels.h"

namespace lockmere::wide {
namespace {

struct Avx512 {
  using V = __m512i;
  static V Zero() { return _mm512_setzero_si512(); }
  static V Ones() { return _mm512_set1_epi32(-1); }
  static V Bcast(const uint32_t* p) { return _mm512_set1_epi32(static_cast<int>(*p)); }
  static V Set64(uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
  static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
  static V And(V a, V b) { return _mm512_and_si512(a, b); }
  static V Or(V a, V b) { return _mm512_or_si512(a, b); }
  static V AndNot(V a, V b) { return _mm512_andnot_si512(a, b); }
  template <int imm>
  static V Tern(V a, V b, V c) {
    return _mm512_ternarylogic_epi64(a, b, c, imm);
  }
  template <int n>
  static V Shr64(V a) {
    return _mm512_srli_epi64(a, n);
  }
  template <int n>
  static V Shl64(V a) {
    return _mm512_slli_epi64(a, n);
  }
  static V Load(const unsigned char* p) { return _mm512_loadu_si512(p); }
  static void Store(unsigned char* p, V v) { _mm512_storeu_si512(p, v); }
};

using Kernel = bitslice::Kernel<Avx512, true>;

}  // namespace

std::size_t DesCbcDecryptAvx512(const uint32_t* keyBits, int rounds, unsigned char* buf,
                                std::size_t blocks, uint64_t& chain) noexcept {
  static_assert(Kernel::kBatch == kDesBatchAvx512);
  const std::size_t done = Kernel::CbcDecrypt(keyBits, rounds, buf, blocks, chain);
  ClearAvx512Registers();
  return done;
}

}  // namespace lockmere::wide
