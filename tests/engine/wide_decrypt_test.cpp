// The wide CBC decryption (IDEA in vector lanes, bitsliced DES and
// Triple-DES) at every level this processor can run, against the portable
// code and the independent implementations, on lengths around every batch and
// step boundary.
#include <gtest/gtest.h>

#include <random>

#include "engine/block_cipher.h"
#include "engine/simd_level.h"
#include "support/oracle.h"

namespace lockmere {
namespace {

using test::Bytes;

struct Method {
  EncryptionMethod method;
  size_t keyLength;
  Bytes (*oracle)(const Bytes&, const Bytes&, bool);
  const char* name;
};

const Method kMethods[] = {
    {Idea, 16, test::OracleIdeaCbc, "IDEA"},
    {Des, 8, test::OracleDesCbc, "DES"},
    {TripleDes, 24, test::OracleTripleDesCbc, "3xDES"},
};

// Lengths in blocks: around the batches (32, 64, 256, 512), the 1024-block
// step between stop tests and a 10240-byte piece (1280 blocks).
const size_t kLengths[] = {1,    2,    31,   32,   33,   63,   64,   65,   255,
                           256,  257,  511,  512,  513,  767,  1023, 1024, 1025,
                           1279, 1280, 1281, 1536, 2047, 2048, 2049, 3000};

Bytes Random(std::mt19937& gen, size_t n) {
  Bytes v(n);
  for (auto& b : v) b = static_cast<unsigned char>(gen());
  return v;
}

std::vector<SimdLevel> RunnableLevels() {
  std::vector<SimdLevel> levels{SimdLevel::kPortable};
  if (CpuSimdLevel() >= SimdLevel::kAvx2) levels.push_back(SimdLevel::kAvx2);
  if (CpuSimdLevel() >= SimdLevel::kAvx512) levels.push_back(SimdLevel::kAvx512);
  return levels;
}

class WideDecrypt : public ::testing::Test {
 protected:
  void TearDown() override { ClearSimdLevelOverride(); }
};

// Deciphers `data` in calls of the given sizes (in blocks) as the file loop
// does: every call but the last leaves what the wide kernel does not take for
// the next one.
Bytes Decipher(EncryptionMethod m, const Bytes& key, Bytes data, const std::vector<size_t>& calls) {
  BlockCipher c;
  c.SetUp(m, key.data(), false);
  EXPECT_EQ(c.WideBatch() > 0, ActiveSimdLevel() != SimdLevel::kPortable);
  const volatile bool stop = false;
  size_t at = 0, pending = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    pending += calls[i];
    const bool last = i + 1 == calls.size();
    size_t done = 0;
    EXPECT_TRUE(c.DecryptBlocks(data.data() + 8 * at, pending, last, done, &stop));
    if (!last && c.WideBatch() > 0) {
      EXPECT_EQ(done % c.WideBatch(), 0u);
    }
    at += done;
    pending -= done;
  }
  EXPECT_EQ(pending, 0u);
  return data;
}

TEST_F(WideDecrypt, EveryLevelMatchesTheOraclesAroundBatchBoundaries) {
  std::mt19937 gen(13);
  for (const SimdLevel level : RunnableLevels()) {
    SetSimdLevelOverride(level);
    for (const Method& m : kMethods) {
      const Bytes key = Random(gen, m.keyLength);
      for (const size_t blocks : kLengths) {
        SCOPED_TRACE(std::string(SimdLevelName(level)) + " " + m.name + " " +
                     std::to_string(blocks) + " blocks");
        const Bytes plain = Random(gen, 8 * blocks);
        const Bytes cipher = m.oracle(key, plain, true);
        ASSERT_EQ(Decipher(m.method, key, cipher, {blocks}), plain);
      }
    }
  }
}

TEST_F(WideDecrypt, ChainCarriesAcrossCallsOfAnySize) {
  std::mt19937 gen(7);
  const std::vector<size_t> calls = {1, 600, 1280, 33, 1500, 7, 2000, 513, 2};
  size_t total = 0;
  for (size_t n : calls) total += n;
  for (const SimdLevel level : RunnableLevels()) {
    SetSimdLevelOverride(level);
    for (const Method& m : kMethods) {
      SCOPED_TRACE(std::string(SimdLevelName(level)) + " " + m.name);
      const Bytes key = Random(gen, m.keyLength);
      const Bytes plain = Random(gen, 8 * total);
      ASSERT_EQ(Decipher(m.method, key, m.oracle(key, plain, true), calls), plain);
    }
  }
}

// Zero factors of the IDEA multiplication (0 stands for 65536): an all-zero
// key gives all-zero subkeys, and all-zero cipher blocks give zero words.
TEST_F(WideDecrypt, IdeaZeroFactorsAndTheDesWeakKeyAgree) {
  std::mt19937 gen(5);
  const Bytes zeroKey(16, 0);
  const Bytes zeros(8 * 700, 0);
  const Bytes mixed = Random(gen, 8 * 700);
  for (const SimdLevel level : RunnableLevels()) {
    SetSimdLevelOverride(level);
    SCOPED_TRACE(SimdLevelName(level));
    for (const Bytes& key : {zeroKey, Random(gen, 16)}) {
      for (const Bytes* data : {&zeros, &mixed}) {
        EXPECT_EQ(Decipher(Idea, key, *data, {data->size() / 8}),
                  test::OracleIdeaCbc(key, *data, false));
      }
    }
    const Bytes weak(8, 0x01);  // a DES weak key: every round key is zero
    EXPECT_EQ(Decipher(Des, weak, mixed, {mixed.size() / 8}),
              test::OracleDesCbc(weak, mixed, false));
  }
}

// A forced level never goes above what the processor offers, and the portable
// level uses no wide kernel at all.
TEST_F(WideDecrypt, ForcedLevelsAreLoweredToTheProcessors) {
  const Bytes key(16, 7);
  for (const SimdLevel level : {SimdLevel::kPortable, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    SetSimdLevelOverride(level);
    const SimdLevel active = ActiveSimdLevel();
    EXPECT_LE(active, level);
    EXPECT_LE(active, CpuSimdLevel());
    EXPECT_TRUE(active == level || active == CpuSimdLevel());
    BlockCipher c;
    c.SetUp(Idea, key.data(), false);
    EXPECT_EQ(c.WideBatch() == 0, active == SimdLevel::kPortable) << SimdLevelName(level);
    c.SetUp(Idea, key.data(), true);
    EXPECT_EQ(c.WideBatch(), 0u);  // encryption is serial
  }
}

TEST_F(WideDecrypt, StopIsAnsweredWithinAStep) {
  std::mt19937 gen(3);
  for (const SimdLevel level : RunnableLevels()) {
    SetSimdLevelOverride(level);
    const Bytes key = Random(gen, 16);
    Bytes data = Random(gen, 8 * 4096);
    BlockCipher c;
    c.SetUp(Idea, key.data(), false);
    const volatile bool stop = true;
    size_t done = 0;
    EXPECT_FALSE(c.DecryptBlocks(data.data(), 4096, true, done, &stop));
    EXPECT_LE(done, 1024u) << SimdLevelName(level);
  }
}

}  // namespace
}  // namespace lockmere
