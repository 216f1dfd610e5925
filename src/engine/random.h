// The program's one pseudo-random generator: a 32-bit linear congruential
// generator whose state starts at 0 when the program starts.
#pragma once

#include <cstdint>

namespace lockmere {

// Advances the state (S := S * 134775813 + 1) and returns (S * n) div 2^32.
uint32_t RandomBelow(uint32_t n) noexcept;
// RandomBelow(256): the top eight bits of the new state.
unsigned char RandomByte() noexcept;
// Sets the state to the milliseconds since midnight, universal time.
void SeedFromClock() noexcept;

uint32_t RandomState() noexcept;
void SetRandomState(uint32_t state) noexcept;

}  // namespace lockmere
