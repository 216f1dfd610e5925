// IDEA CBC decryption with AVX-512BW: 32 blocks per set of four vectors, and
// mask registers for the carries and the zero factors.
#include <immintrin.h>

// GCC 12 takes the undefined source operand inside _mm512_unpack*_epi64 for
// an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "avx512_clear.h"
#include "idea_lanes.h"
#include "wide_kernels.h"

namespace lockmere::wide {
namespace {

// The operations that idea_lanes::Lanes needs, on 32 lanes of 16 bits. A subkey's zero flag is a
// lane mask, so the zero-factor case is a masked subtraction rather than a blend.
struct Avx512 {
  using V = __m512i;
  struct MulKey {
    V b, oneMinusB;
    __mmask32 bIsZero;
  };
  static V Set1(uint16_t v) { return _mm512_set1_epi16(static_cast<short>(v)); }
  static MulKey MakeMulKey(uint16_t v) {
    // For v = 0 every mask bit is set and 1 - v is 1.
    return {Set1(v), Set1(static_cast<uint16_t>(1 - v)), v == 0 ? ~__mmask32{0} : __mmask32{0}};
  }
  static V Add(V a, V b) { return _mm512_add_epi16(a, b); }
  static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
  // a * b modulo 65537 with 0 standing for 65536 (see the AVX2 kernel).
  static V Mul(V a, const MulKey& k) {
    const V lo = _mm512_mullo_epi16(a, k.b);
    const V hi = _mm512_mulhi_epu16(a, k.b);
    const V t = _mm512_sub_epi16(lo, hi);
    // lo - hi wraps modulo 65536. Lanes where lo < hi borrowed and take one more, as the scalar r
    // += 65537 does in 16 bits: lo 0 and hi 1 give 0xFFFF, then 0.
    const V r = _mm512_mask_add_epi16(t, _mm512_cmplt_epu16_mask(lo, hi), t, _mm512_set1_epi16(1));
    const __mmask32 zeroFactor = _mm512_testn_epi16_mask(a, a) | k.bIsZero;
    // Lanes where a or the subkey is 0 get (1 - b) - a, the scalar 1 - a - b.
    return _mm512_mask_sub_epi16(r, zeroFactor, k.oneMinusB, a);
  }
  // Transposes 256 bytes (32 blocks) so that vector w holds word w of every block. The unpacks
  // work inside 128-bit lanes, and Store4 applies the inverse shuffle to put each block back.
  static void Load4(const unsigned char* p, V& x1, V& x2, V& x3, V& x4) {
    const V v0 = _mm512_loadu_si512(p);
    const V v1 = _mm512_loadu_si512(p + 64);
    const V v2 = _mm512_loadu_si512(p + 128);
    const V v3 = _mm512_loadu_si512(p + 192);
    const V t0 = _mm512_unpacklo_epi16(v0, v1), t1 = _mm512_unpackhi_epi16(v0, v1);
    const V t2 = _mm512_unpacklo_epi16(v2, v3), t3 = _mm512_unpackhi_epi16(v2, v3);
    const V u0 = _mm512_unpacklo_epi16(t0, t1), u1 = _mm512_unpackhi_epi16(t0, t1);
    const V u2 = _mm512_unpacklo_epi16(t2, t3), u3 = _mm512_unpackhi_epi16(t2, t3);
    x1 = _mm512_unpacklo_epi64(u0, u2);
    x2 = _mm512_unpackhi_epi64(u0, u2);
    x3 = _mm512_unpacklo_epi64(u1, u3);
    x4 = _mm512_unpackhi_epi64(u1, u3);
  }
  static void Store4(unsigned char* p, V x1, V x2, V x3, V x4) {
    const V u0 = _mm512_unpacklo_epi64(x1, x2), u2 = _mm512_unpackhi_epi64(x1, x2);
    const V u1 = _mm512_unpacklo_epi64(x3, x4), u3 = _mm512_unpackhi_epi64(x3, x4);
    const V s0 = _mm512_unpacklo_epi16(u0, u1), s1 = _mm512_unpackhi_epi16(u0, u1);
    const V s2 = _mm512_unpacklo_epi16(u2, u3), s3 = _mm512_unpackhi_epi16(u2, u3);
    _mm512_storeu_si512(p, _mm512_unpacklo_epi16(s0, s1));
    _mm512_storeu_si512(p + 64, _mm512_unpackhi_epi16(s0, s1));
    _mm512_storeu_si512(p + 128, _mm512_unpacklo_epi16(s2, s3));
    _mm512_storeu_si512(p + 192, _mm512_unpackhi_epi16(s2, s3));
  }
};

}  // namespace

std::size_t IdeaCbcDecryptAvx512(const uint16_t* z, unsigned char* buf, std::size_t blocks,
                                 uint64_t& chain) noexcept {
  static_assert(idea_lanes::Lanes<Avx512>::kBatch == kIdeaBatchAvx512);
  // Only whole batches of 64 blocks are processed, so 100 blocks return 64. chain then holds the
  // last cipher block of that batch for the blocks that remain.
  const std::size_t done = idea_lanes::Lanes<Avx512>::CbcDecrypt(z, buf, blocks, chain);
  ClearAvx512Registers();
  return done;
}

}  // namespace lockmere::wide
