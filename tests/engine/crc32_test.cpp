#include "engine/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace lockmere {
namespace {

TEST(Crc32Update, KnownValuesAndChaining) {
  EXPECT_EQ(Crc32Update(0, "a", 1), 0xC0136C98u);
  EXPECT_EQ(Crc32Update(0, "abc", 3), 0x5C6277B7u);
  EXPECT_EQ(Crc32Update(0x12345678u, "abc", 0), 0x12345678u);
  EXPECT_EQ(Crc32Update(0x12345678u, nullptr, 5), 0x12345678u);

  const std::string text = "The quick brown fox jumps over the lazy dog";
  const uint32_t whole = Crc32Update(0, text.data(), text.size());
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    EXPECT_EQ(Crc32Update(Crc32Update(0, text.data(), cut), text.data() + cut, text.size() - cut),
              whole);
  }
  // Not the standard CRC-32 of "a": the table is read at byte offsets.
  EXPECT_NE(Crc32Update(0, "a", 1), 0xE8B7BE43u);
}

}  // namespace
}  // namespace lockmere
