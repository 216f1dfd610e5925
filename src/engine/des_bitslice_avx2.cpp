// Bitsliced DES and Triple-DES CBC decryption with AVX2: 256 blocks a batch.
#include <immintrin.h>

#include "des_bitslice.h"
#include "wide_kernels.h"

namespace lockmere::wide {
namespace {

// Supplies the vector operations bitslice::Kernel needs on 256-bit registers, four 64-bit lanes
// each, so a batch is 64 × 4 = 256 blocks.
struct Avx2 {
  using V = __m256i;
  static V Zero() { return _mm256_setzero_si256(); }
  static V Ones() { return _mm256_set1_epi32(-1); }
  static V Bcast(const uint32_t* p) { return _mm256_set1_epi32(static_cast<int>(*p)); }
  static V Set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  // _mm256_andnot_si256 complements its first operand: the result is ~a & b.
  static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  template <int n>
  static V Shr64(V a) {
    return _mm256_srli_epi64(a, n);
  }
  template <int n>
  static V Shl64(V a) {
    return _mm256_slli_epi64(a, n);
  }
  static V Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
  }
  static void Store(unsigned char* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
};

using Kernel = bitslice::Kernel<Avx2, false>;

}  // namespace

// Deciphers only whole batches and returns their block count: for 600 blocks it does 512 and
// leaves the last 88 untouched, with chain holding the last cipher block it consumed.
std::size_t DesCbcDecryptAvx2(const uint32_t* keyBits, int rounds, unsigned char* buf,
                              std::size_t blocks, uint64_t& chain) noexcept {
  // The build fails if this batch size and kDesBatchAvx2 ever differ.
  static_assert(Kernel::kBatch == kDesBatchAvx2);
  const std::size_t done = Kernel::CbcDecrypt(keyBits, rounds, buf, blocks, chain);
  // No key-dependent value stays behind in the vector registers.
  _mm256_zeroall();
  return done;
}

}  // namespace lockmere::wide
