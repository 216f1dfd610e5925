// Published vectors and algebraic properties of IDEA and DES.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/des.h"
#include "engine/idea.h"

namespace lockmere {
namespace {

using Block = std::vector<unsigned char>;

// Parses each pair of hex digits into one byte, so "85E8" gives {0x85, 0xE8}. The loop needs a
// full pair, so an odd trailing digit is dropped and an empty string gives an empty block.
// std::stoi throws on a pair that does not start with a hex digit.
Block Hex(const std::string& hex) {
  Block out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Runs one block through the table routine on a copy of the input. The direction is fixed when the
// schedule is built, because DesProcessBlock itself takes no direction.
Block TableDes(const Block& key, const Block& in, int direction) {
  DesSchedule s;
  DesKeySchedule(s, key.data(), direction);
  Block b = in;
  DesProcessBlock(s, b.data());
  return b;
}

// Runs one block through the other DES routine, which takes the raw key on every call. Flag 1
// encrypts and flag 0 decrypts.
Block SerialDes(const Block& key, const Block& in, int flag) {
  Block out(8);
  DesCryptBlock(in.data(), out.data(), key.data(), flag);
  return out;
}

// One published case as hex text. Each field has 16 digits, which Hex turns into 8 bytes.
struct DesVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// FIPS 46 worked example and the classic validation set.
const DesVector kDesVectors[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
    {"3000000000000000", "1000000000000001", "958E6E627A05557B"},
    {"1111111111111111", "1111111111111111", "F40379AB9E0EC533"},
    {"0123456789ABCDEF", "1111111111111111", "17668DFC7292532D"},
    {"1111111111111111", "0123456789ABCDEF", "8A5AE1F81AB8F2DD"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "ED39D950FA74BCC4"},
    {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
};

TEST(Des, PublishedVectorsBothRoutinesBothDirections) {
  for (const auto& v : kDesVectors) {
    // Traces the key so that a failure names the row.
    SCOPED_TRACE(v.key);
    const Block key = Hex(v.key), plain = Hex(v.plain), cipher = Hex(v.cipher);
    EXPECT_EQ(TableDes(key, plain, kDesEncrypt), cipher);
    EXPECT_EQ(SerialDes(key, plain, 1), cipher);
    EXPECT_EQ(TableDes(key, cipher, kDesDecrypt), plain);
    EXPECT_EQ(SerialDes(key, cipher, 0), plain);
  }
}

// The seed 7 makes every run draw the same 200 keys and blocks, so the routines are compared on
// identical inputs.
TEST(Des, RoutinesAgreeAndIgnoreParityBits) {
  std::mt19937 gen(7);
  for (int i = 0; i < 200; ++i) {
    Block key(8), in(8);
    for (auto& b : key) b = static_cast<unsigned char>(gen());
    for (auto& b : in) b = static_cast<unsigned char>(gen());
    const Block expected = TableDes(key, in, kDesEncrypt);
    ASSERT_EQ(SerialDes(key, in, 1), expected);
    Block flipped = key;
    // This flips the low bit of one key byte; i % 8 reaches each of the eight bytes 25 times. Both
    // routines must give the unchanged result because DES drops that bit of every key byte.
    flipped[i % 8] ^= 1;
    ASSERT_EQ(TableDes(flipped, in, kDesEncrypt), expected);
    ASSERT_EQ(SerialDes(flipped, in, 1), expected);
  }
}

// Encrypting, decrypting and encrypting again with one key cancels the middle two steps. The
// expected output is therefore the single-DES cipher of the last published row, which has the same
// key and plain block.
TEST(Des, TripleWithEqualKeysIsSingleDes) {
  const Block key = Hex("0123456789ABCDEF"), in = Hex("4E6F772069732074");
  DesSchedule e, d;
  DesKeySchedule(e, key.data(), kDesEncrypt);
  DesKeySchedule(d, key.data(), kDesDecrypt);
  // Triple works on two 32-bit halves, so the block is loaded and stored big-endian around it.
  uint32_t hi = des_detail::LoadBE(in.data()), lo = des_detail::LoadBE(in.data() + 4);
  des_detail::Triple(hi, lo, e, d, e);
  Block out(8);
  des_detail::StoreBE(out.data(), hi);
  des_detail::StoreBE(out.data() + 4, lo);
  EXPECT_EQ(out, Hex("3FA40E8A984D4815"));
}

// Encrypts one block. With decryptBack, it inverts the schedule and decrypts the result in place,
// using the same buffer as input and output, so a correct schedule pair returns the input.
Block IdeaEncrypt(const Block& key, const Block& in, bool decryptBack = false) {
  uint16_t z[kIdeaSubkeys], dz[kIdeaSubkeys];
  IdeaExpandKey(key.data(), z);
  Block out(8);
  IdeaProcessBlock(in.data(), out.data(), z);
  if (decryptBack) {
    IdeaInvertKey(z, dz);
    IdeaProcessBlock(out.data(), out.data(), dz);
  }
  return out;
}

TEST(Idea, PublishedVectorInLittleEndianWords) {
  // Key and block are 16-bit words stored low byte first: "0100" is the word 1.
  const Block key = Hex("01000200030004000500060007000800");
  const Block plain = Hex("0000010002000300");
  EXPECT_EQ(IdeaEncrypt(key, plain), Hex("FB112BED9801E56D"));
  EXPECT_EQ(IdeaEncrypt(key, plain, true), plain);
}

TEST(Idea, MultiplicationEdgeCases) {
  // In IDEA multiplication 0 stands for 65536, which is -1 modulo 65537. So 0*0 = (-1)(-1) = 1,
  // and 0*2 = -2 = 65535.
  EXPECT_EQ(IdeaMul(0, 0), 1);
  EXPECT_EQ(IdeaMul(0, 1), 0);
  EXPECT_EQ(IdeaMul(1, 0), 0);
  EXPECT_EQ(IdeaMul(0, 2), 65535);  // 65536 * 2 = -2 mod 65537
  // 65535 is -2 modulo 65537, so its square is 4.
  EXPECT_EQ(IdeaMul(65535, 65535), 4);
  // 0 (that is, 65536 = -1) is its own inverse.
  EXPECT_EQ(IdeaMulInverse(0), 0);
  EXPECT_EQ(IdeaMulInverse(1), 1);
  for (uint32_t x = 2; x < 65536; ++x) {
    ASSERT_EQ(IdeaMul(static_cast<uint16_t>(x), IdeaMulInverse(static_cast<uint16_t>(x))), 1) << x;
  }
  // The inlined multiplication of the block loop agrees everywhere it is used.
  std::mt19937 gen(3);
  for (int i = 0; i < 100000; ++i) {
    // The first 300 rounds force b = 0, because a random draw rarely hits the 65536 case.
    const uint16_t a = static_cast<uint16_t>(gen()), b = static_cast<uint16_t>(i < 300 ? 0 : gen());
    ASSERT_EQ(idea_detail::Mul(a, b), IdeaMul(a, b)) << a << "*" << b;
  }
}

TEST(Idea, ZeroKeySchedules) {
  const unsigned char key[16] = {};
  uint16_t z[kIdeaSubkeys], dz[kIdeaSubkeys];
  IdeaExpandKey(key, z);
  // An all-zero key gives all-zero subkeys. The inverse schedule is then expected to be all zeros
  // as well, which agrees with IdeaMulInverse(0) == 0 above.
  for (uint16_t w : z) EXPECT_EQ(w, 0);
  IdeaInvertKey(z, dz);
  for (int i = 0; i < kIdeaSubkeys; ++i) EXPECT_EQ(dz[i], 0) << i;
}

}  // namespace
}  // namespace lockmere
