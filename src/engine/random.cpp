/*
 * A process-wide pseudo-random generator with one 32-bit state that can be seeded from the clock,
 * saved and restored.
 */
#include "random.h"

#include <chrono>

namespace lockmere {
namespace {
uint32_t g_state = 0;
}

uint32_t RandomBelow(uint32_t n) noexcept {
  g_state = g_state * 134775813u + 1u;
  // The top 32 bits of state * n lie in 0..n-1. For example, state 0x80000000 with n = 256 gives
  // 128.
  return static_cast<uint32_t>((uint64_t{g_state} * n) >> 32);
}

unsigned char RandomByte() noexcept {
  return static_cast<unsigned char>(RandomBelow(256));
}

void SeedFromClock() noexcept {
  using namespace std::chrono;
  const auto now = system_clock::now().time_since_epoch();
  // Milliseconds into the current day, below 86400000.
  const auto ms = duration_cast<milliseconds>(now).count() % (24LL * 60 * 60 * 1000);
  g_state = static_cast<uint32_t>(ms);
}

uint32_t RandomState() noexcept {
  return g_state;
}
void SetRandomState(uint32_t state) noexcept {
  g_state = state;
}

}  // namespace lockmere
