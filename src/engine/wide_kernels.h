// The wide CBC decryption kernels: many blocks deciphered at once in vector
// registers, IDEA in 16-bit lanes and DES as bit planes. Each kernel lives in
// its own file compiled for its instruction set and may be called only when
// ActiveSimdLevel() allows it.
//
// Every kernel deciphers the largest whole number of its batches that fits in
// `blocks` chained blocks of buf, in place, XORs each result with the cipher
// block before it (`chain` for the first, which the kernel then sets to the
// last cipher block it read, as a little-endian 64-bit number), and returns
// the number of blocks it deciphered.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lockmere::wide {

constexpr std::size_t kIdeaBatchAvx2 = 32;
constexpr std::size_t kIdeaBatchAvx512 = 64;
constexpr std::size_t kDesBatchAvx2 = 256;
constexpr std::size_t kDesBatchAvx512 = 512;

// z: the 52 decryption subkeys.
std::size_t IdeaCbcDecryptAvx2(const uint16_t* z, unsigned char* buf, std::size_t blocks,
                               uint64_t& chain) noexcept;
std::size_t IdeaCbcDecryptAvx512(const uint16_t* z, unsigned char* buf, std::size_t blocks,
                                 uint64_t& chain) noexcept;

// keyBits: 48 words per round (0 or all ones, one per round-key bit in the
// order the S-boxes take them), for `rounds` rounds in the order they are
// applied: 16 for DES, 48 for Triple-DES (whose middle permutations cancel).
std::size_t DesCbcDecryptAvx2(const uint32_t* keyBits, int rounds, unsigned char* buf,
                              std::size_t blocks, uint64_t& chain) noexcept;
std::size_t DesCbcDecryptAvx512(const uint32_t* keyBits, int rounds, unsigned char* buf,
                                std::size_t blocks, uint64_t& chain) noexcept;

}  // namespace lockmere::wide
