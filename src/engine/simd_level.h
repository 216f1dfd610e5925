// Which vector instructions the wide decryption kernels may use: what the
// processor offers, lowered by the LOCKMERE_SIMD environment variable
// ("portable", "avx2" or "avx512") or by a test.
#pragma once

namespace lockmere {

enum class SimdLevel : int { kPortable = 0, kAvx2 = 1, kAvx512 = 2 };

// The best level this processor (and its operating system) supports.
SimdLevel CpuSimdLevel() noexcept;
// The level in use: the processor's, or a lower one that was asked for. A
// request above what the processor offers is lowered to what it offers.
SimdLevel ActiveSimdLevel() noexcept;
// Forces a level for the tests and the benchmark (lowered like any request);
// ClearSimdLevelOverride goes back to the environment and the processor.
void SetSimdLevelOverride(SimdLevel level) noexcept;
void ClearSimdLevelOverride() noexcept;
const char* SimdLevelName(SimdLevel level) noexcept;

}  // namespace lockmere
