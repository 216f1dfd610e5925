/*
 * Picks the vector level the wide kernels use. The processor's level is probed once. A test
 * override caps it when one is set; otherwise the LOCKMERE_SIMD variable, read once, caps it. A
 * request above the processor's level is always lowered to that level.
 */
#include "simd_level.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace lockmere {
namespace {

// -1 means no override; any other value is the int of a SimdLevel.
std::atomic<int> g_override{-1};

SimdLevel FromEnvironment(SimdLevel cpu) noexcept {
  const char* text = std::getenv("LOCKMERE_SIMD");
  if (!text) return cpu;
  if (std::strcmp(text, "portable") == 0) return SimdLevel::kPortable;
  if (std::strcmp(text, "avx2") == 0) return SimdLevel::kAvx2;
  // Any other text leaves the processor's level in force.
  return cpu;
}

SimdLevel Lower(SimdLevel a, SimdLevel b) noexcept {
  return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}

}  // namespace

SimdLevel CpuSimdLevel() noexcept {
#if defined(LOCKMERE_WIDE_KERNELS)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    return SimdLevel::kAvx512;
  }
  if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
#endif
  return SimdLevel::kPortable;
}

SimdLevel ActiveSimdLevel() noexcept {
  // Both statics are computed on the first call, so a change to the environment after that is
  // never seen; the override, by contrast, is read on every call.
  static const SimdLevel cpu = CpuSimdLevel();
  const int forced = g_override.load(std::memory_order_relaxed);
  if (forced >= 0) return Lower(static_cast<SimdLevel>(forced), cpu);
  static const SimdLevel fromEnvironment = FromEnvironment(cpu);
  return Lower(fromEnvironment, cpu);
}

void SetSimdLevelOverride(SimdLevel level) noexcept {
  g_override.store(static_cast<int>(level), std::memory_order_relaxed);
}

void ClearSimdLevelOverride() noexcept {
  g_override.store(-1, std::memory_order_relaxed);
}

const char* SimdLevelName(SimdLevel level) noexcept {
  switch (level) {
    case SimdLevel::kAvx512:
      return "avx512";
    case SimdLevel::kAvx2:
      return "avx2";
    case SimdLevel::kPortable:
      break;
  }
  return "portable";
}

}  // namespace lockmere
