// Our CBC encryption of random data under random keys against OpenSSL (DES,
// Triple-DES) and libgcrypt (IDEA).
#include <gtest/gtest.h>

#include <random>

#include "engine/block_cipher.h"
#include "support/oracle.h"

namespace lockmere {
namespace {

using test::Bytes;

// gen() yields 32-bit values; the cast keeps only the low 8 bits of each.
Bytes Random(std::mt19937& gen, size_t n) {
  Bytes v(n);
  for (auto& b : v) b = static_cast<unsigned char>(gen());
  return v;
}

// data is taken by value, so the cipher works in place on a copy and the caller's buffer stays
// unchanged.
Bytes Ours(EncryptionMethod m, const Bytes& key, Bytes data, bool encrypt) {
  BlockCipher c;
  c.SetUp(m, key.data(), encrypt);
  uint32_t crc = 0;
  const volatile bool stop = false;
  // Two calls, so the chain is carried from one piece to the next.
  const size_t half = (data.size() / 16) * 8;
  if (encrypt) {
    c.Encrypt(data.data(), half / 8, 0, crc, &stop);
    c.Encrypt(data.data() + half, (data.size() - half) / 8, 0, crc, &stop);
  } else {
    c.Decrypt(data.data(), half / 8, 0, crc, &stop);
    c.Decrypt(data.data() + half, (data.size() - half) / 8, 0, crc, &stop);
  }
  return data;
}

struct OracleCase {
  EncryptionMethod method;
  size_t keyLength;
  Bytes (*oracle)(const Bytes&, const Bytes&, bool);
  const char* name;
};

TEST(CipherOracle, CbcMatchesIndependentImplementations) {
  const OracleCase cases[] = {
      {Des, 8, test::OracleDesCbc, "DES"},
      {TripleDes, 24, test::OracleTripleDesCbc, "3xDES"},
      {Idea, 16, test::OracleIdeaCbc, "IDEA"},
      {DesCbcLegacy, 8, test::OracleDesCbc, "legacy DES CBC"},
      {DesEcbLegacy, 8, test::OracleDesEcb, "legacy DES ECB"},
  };
  // The fixed seed gives every run the same keys and data, so a failing trial repeats exactly.
  std::mt19937 gen(2024);
  for (const auto& c : cases) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE(std::string(c.name) + " trial " + std::to_string(trial));
      const Bytes key = Random(gen, c.keyLength);
      // 1 + gen() % 300 ranges over 1 to 300, so the plaintext is 8 to 2400 bytes in whole blocks.
      const Bytes plain = Random(gen, 8 * (1 + gen() % 300));
      const Bytes cipher = Ours(c.method, key, plain, true);
      // Each trial checks that encryption matches the reference implementation and then that
      // decrypting our ciphertext returns the plaintext.
      ASSERT_EQ(cipher, c.oracle(key, plain, true));
      ASSERT_EQ(Ours(c.method, key, cipher, false), plain);
    }
  }
}

}  // namespace
}  // namespace lockmere
