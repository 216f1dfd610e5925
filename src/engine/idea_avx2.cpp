// IDEA CBC decryption with AVX2: 16 blocks per set of four vectors.
#include <immintrin.h>

#include "idea_lanes.h"
#include "wide_kernels.h"

namespace lockmere::wide {
namespace {

struct Avx2 {
  using V = __m256i;
  struct MulKey {
    V b, oneMinusB, bIsZero;
  };
  static V Set1(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static MulKey MakeMulKey(uint16_t v) {
    return {Set1(v), Set1(static_cast<uint16_t>(1 - v)), _mm256_set1_epi16(v == 0 ? -1 : 0)};
  }
  static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  // a * b modulo 65537 with 0 standing for 65536: lo - hi, plus one when the
  // subtraction borrows; 1 - a - b when either factor is 0.
  static V Mul(V a, const MulKey& k) {
    const V zero = _mm256_setzero_si256();
    const V lo = _mm256_mullo_epi16(a, k.b);
    const V hi = _mm256_mulhi_epu16(a, k.b);
    const V noBorrow = _mm256_cmpeq_epi16(_mm256_subs_epu16(hi, lo), zero);
    const V r = _mm256_add_epi16(_mm256_sub_epi16(lo, hi),
                                 _mm256_add_epi16(noBorrow, _mm256_set1_epi16(1)));
    const V zeroFactor = _mm256_or_si256(_mm256_cmpeq_epi16(a, zero), k.bIsZero);
    return _mm256_blendv_epi8(r, _mm256_sub_epi16(k.oneMinusB, a), zeroFactor);
  }
  // Four vectors of 16 blocks: vector w holds word w of every block. Within
  // each 128-bit lane the words are gathered by unpacking; the inverse in
  // Store4 puts every block back in its place.
  static void Load4(const unsigned char* p, V& x1, V& x2, V& x3, V& x4) {
    const V v0 = _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    const V v1 = _mm256_loadu_si256(reinterpret_cast<const V*>(p + 32));
    const V v2 = _mm256_loadu_si256(reinterpret_cast<const V*>(p + 64));
    const V v3 = _mm256_loadu_si256(reinterpret_cast<const V*>(p + 96));
    const V t0 = _mm256_unpacklo_epi16(v0, v1), t1 = _mm256_unpackhi_epi16(v0, v1);
    const V t2 = _mm256_unpacklo_epi16(v2, v3), t3 = _mm256_unpackhi_epi16(v2, v3);
    const V u0 = _mm256_unpacklo_epi16(t0, t1), u1 = _mm256_unpackhi_epi16(t0, t1);
    const V u2 = _mm256_unpacklo_epi16(t2, t3), u3 = _mm256_unpackhi_epi16(t2, t3);
    x1 = _mm256_unpacklo_epi64(u0, u2);
    x2 = _mm256_unpackhi_epi64(u0, u2);
    x3 = _mm256_unpacklo_epi64(u1, u3);
    x4 = _mm256_unpackhi_epi64(u1, u3);
  }
  static void Store4(unsigned char* p, V x1, V x2, V x3, V x4) {
    const V u0 = _mm256_unpacklo_epi64(x1, x2), u2 = _mm256_unpackhi_epi64(x1, x2);
    const V u1 = _mm256_unpacklo_epi64(x3, x4), u3 = _mm256_unpackhi_epi64(x3, x4);
    const V s0 = _mm256_unpacklo_epi16(u0, u1), s1 = _mm256_unpackhi_epi16(u0, u1);
    const V s2 = _mm256_unpacklo_epi16(u2, u3), s3 = _mm256_unpackhi_epi16(u2, u3);
    _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_unpacklo_epi16(s0, s1));
    _mm256_storeu_si256(reinterpret_cast<V*>(p + 32), _mm256_unpackhi_epi16(s0, s1));
    _mm256_storeu_si256(reinterpret_cast<V*>(p + 64), _mm256_unpacklo_epi16(s2, s3));
    _mm256_storeu_si256(reinterpret_cast<V*>(p + 96), _mm256_unpackhi_epi16(s2, s3));
  }
};

}  // namespace

std::size_t IdeaCbcDecryptAvx2(const uint16_t* z, unsigned char* buf, std::size_t blocks,
                               uint64_t& chain) noexcept {
  static_assert(idea_lanes::Lanes<Avx2>::kBatch == kIdeaBatchAvx2);
  const std::size_t done = idea_lanes::Lanes<Avx2>::CbcDecrypt(z, buf, blocks, chain);
  // No key-dependent value stays behind in the vector registers.
  _mm256_zeroall();
  return done;
}

}  // namespace lockmere::wide
