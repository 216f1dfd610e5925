// The program's table checksum. It is stored in every encrypted file and in the
// password database, so it must be computed exactly this way: it is not the
// standard CRC-32 (see docs/file-formats.md).
#pragma once

#include <cstddef>
#include <cstdint>

namespace lockmere {

// Returns the running value after feeding `length` bytes of `data`. A null
// pointer or a zero length returns `value` unchanged. No inversion at either end.
uint32_t Crc32Update(uint32_t value, const void* data, std::size_t length) noexcept;

namespace crc_detail {
// W(i): the little-endian 32-bit word at byte offset i of the 1024-byte table
// of the reflected polynomial 0xEDB88320.
extern const uint32_t kOffsetWords[256];
}  // namespace crc_detail

// One step, for loops that fold the checksum into other per-byte work.
inline uint32_t Crc32Step(uint32_t value, unsigned char b) noexcept {
  return (value >> 8) ^ crc_detail::kOffsetWords[(value ^ b) & 0xFF];
}

}  // namespace lockmere
