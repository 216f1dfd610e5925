// Passwords held masked, and the keys derived from them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lockmere {

constexpr unsigned char kMaskByte = 0x5C;
// The key pad of StretchKey: pad byte i = (kKeyPadStart + kKeyPadStep * i) mod 256.
// Every stored key depends on these two values; they never change.
constexpr unsigned char kKeyPadStart = 0xB3;
constexpr unsigned char kKeyPadStep = 0x07;

// XORs the first n bytes of buf with the mask byte; applying it twice restores them.
void MaskBytes(void* buf, std::size_t n) noexcept;
// Sets n bytes to zero (never optimised away).
void ClearBuffer(void* buf, std::size_t n) noexcept;
// key[i] = masked[i mod pwdLength] XOR pad[i] for i < keyLength (16 or 24).
void StretchKey(unsigned char* key, const unsigned char* masked, int keyLength,
                int pwdLength) noexcept;
// Low 16 bits of the checksum over the key bytes.
uint16_t KeyCheckOf(const unsigned char* key, std::size_t n) noexcept;

}  // namespace lockmere
