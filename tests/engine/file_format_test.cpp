// Whole files through the engine: the ".cry" layout byte by byte, round trips
// of every method around the piece boundaries, and the legacy layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/crc32.h"
#include "engine/crypt_unit.h"
#include "engine/progress.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Longer than every key length, so it is never repeated and is cut for the 8-byte keys.
const std::string kPassword = "Secret-Pass-12345678-XYZ";  // 24 characters

// The key, derived here independently of the engine.
Bytes ExpectedKey(int method, const std::string& pw) {
  // IDEA keys have 16 bytes and triple DES keys 24; all others have 8. An 8-byte key copies the
  // password, XORed with 0x5C only for Des, and zero-fills past its end. Longer keys repeat the
  // password cyclically and XOR each byte with (0xB3 + 7 * i) & 0xFF.
  const size_t k = method == Idea ? 16 : method == TripleDes ? 24 : 8;
  const size_t l = std::min(pw.size(), k);
  Bytes key(k, 0);
  for (size_t i = 0; i < k; ++i) {
    if (k == 8) {
      if (i < l) key[i] = (method == Des) ? (pw[i] ^ 0x5C) : pw[i];
    } else {
      key[i] = static_cast<unsigned char>((pw[i % l] ^ 0x5C) ^ ((0xB3 + 7 * i) & 0xFF));
    }
  }
  return key;
}

// Maps a method to the independent ciphers. Only DesEcbLegacy uses ECB; Des, DesCbcLegacy and any
// other value fall through to DES CBC.
Bytes OracleCbc(int method, const Bytes& key, const Bytes& data, bool encrypt) {
  switch (method) {
    case Idea:
      return test::OracleIdeaCbc(key, data, encrypt);
    case TripleDes:
      return test::OracleTripleDesCbc(key, data, encrypt);
    case DesEcbLegacy:
      return test::OracleDesEcb(key, data, encrypt);
    default:
      return test::OracleDesCbc(key, data, encrypt);
  }
}

uint32_t LE32(const Bytes& b, size_t at) {
  // The top byte is widened to uint32_t before the 24-bit shift, so it never lands in the sign bit
  // of an int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

void PutLE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

class EngineFixture : public ::testing::Test {
 protected:
  // PasswordSet is marked by hand next to the clear password.
  void SetPassword(const std::string& pw) {
    engine.SetClearPassword(pw.data(), pw.size());
    engine.PasswordSet = true;
  }
  TempDir dir;
  TKV_Pwd engine;
};

using FileFormat = EngineFixture;

TEST_F(FileFormat, EveryMethodAndSizeRoundTripsWithAnExactHeader) {
  const int methods[] = {Idea, Des, TripleDes};
  // The sizes sit around the 8-byte block and the 10240-byte piece, plus one file of several
  // chunks.
  const size_t sizes[] = {0, 7, 8, 10235, 10240, 10241, 3 * 1024 * 1024 + 5};
  for (int method : methods) {
    for (size_t size : sizes) {
      SCOPED_TRACE("method " + std::to_string(method) + " size " + std::to_string(size));
      const std::string plainPath = dir.File("doc.bin");
      const Bytes plain = test::PatternBytes(size, static_cast<unsigned>(size + method));
      WriteBytes(plainPath, plain);

      int pumps = 0;
      engine.SetPump([&] { ++pumps; });
      SetPassword(kPassword);
      ASSERT_EQ(engine.EncryptFile(plainPath, method), crOk);
      EXPECT_EQ(engine.PasswordLength, static_cast<int32_t>(kPassword.size()));  // kept whole

      const Bytes file = ReadBytes(plainPath + ".cry");
      // Padding always adds 1 to 8 bytes: size 0 becomes 8, 7 becomes 8, and 8 becomes 16.
      const size_t padded = size + 8 - size % 8;
      ASSERT_EQ(file.size(), 35 + padded);
      // There is one pump per piece of up to 10240 bytes. Size 10240 pads to 10248, which gives 2
      // pumps.
      EXPECT_EQ(pumps, static_cast<int>((padded + 10239) / 10240));
      EXPECT_EQ(BlocksDone, static_cast<int32_t>(padded / 8));
      EXPECT_EQ(BlocksTotal, static_cast<int32_t>(padded / 8));

      const char magic[] = {'K', 'V', '9', method == Idea ? '8' : method == Des ? 'B' : 'C'};
      EXPECT_EQ(0, std::memcmp(file.data(), magic, 4));
      // Header layout: the plain size at 4, the CRC of the plain data at 8, the low 16 bits of the
      // key's CRC at 12, and zeros from 14 up to the data at 35.
      EXPECT_EQ(LE32(file, 4), size);
      EXPECT_EQ(LE32(file, 8), Crc32Update(0, plain.data(), plain.size()));
      const Bytes key = ExpectedKey(method, kPassword);
      EXPECT_EQ(file[12] | (file[13] << 8), Crc32Update(0, key.data(), key.size()) & 0xFFFF);
      EXPECT_EQ(Bytes(file.begin() + 14, file.begin() + 35), Bytes(21, 0));  // flag, reserved

      Bytes padPlain = plain;
      // The current layout pads with zero bytes before encrypting.
      padPlain.resize(padded, 0);
      ASSERT_EQ(Bytes(file.begin() + 35, file.end()), OracleCbc(method, key, padPlain, true));

      std::remove(plainPath.c_str());
      SetPassword(kPassword);
      ASSERT_EQ(engine.DecryptFile(plainPath + ".cry"), crOk);
      ASSERT_EQ(ReadBytes(plainPath), plain);
      // Decryption leaves the ".cry" file in place beside the restored plain file.
      EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"doc.bin", "doc.bin.cry"}));
      std::remove((plainPath + ".cry").c_str());
    }
  }
}

TEST_F(FileFormat, SixCharacterIdeaKeyRepeatsThePassword) {
  SetPassword("abcdef");
  unsigned char key[kMaxKeyLength];
  ASSERT_EQ(engine.DeriveKey(Idea, key), 16);
  EXPECT_EQ(Bytes(key, key + 16), ExpectedKey(Idea, "abcdef"));
  // key[6] wraps to pw[6 % 6] = 'a', and its position term is 7 * 6 = 42.
  EXPECT_EQ(key[6], ('a' ^ 0x5C) ^ ((0xB3 + 42) & 0xFF));
  EXPECT_EQ(engine.PasswordLength, 6);
}

// One held password serves files of different methods: using its first eight
// bytes for a DES file must not cut it for the IDEA file after.
TEST_F(FileFormat, ALongPasswordStaysWholeAfterAShorterKey) {
  // Sixteen characters, enough to fill an IDEA key without repeating.
  const std::string pw = "Sixteen-chars-16";
  WriteBytes(dir.File("a"), test::PatternBytes(10));
  WriteBytes(dir.File("b"), test::PatternBytes(20));
  SetPassword(pw);
  ASSERT_EQ(engine.EncryptFile(dir.File("a"), Des), crOk);
  ASSERT_EQ(engine.EncryptFile(dir.File("b"), Idea), crOk);
  // A separate engine holding the full password must open b, which shows b was keyed from all 16
  // characters and not the 8 used for a.
  TKV_Pwd fresh;
  fresh.SetClearPassword(pw.data(), pw.size());
  std::remove(dir.File("b").c_str());
  EXPECT_EQ(fresh.DecryptFile(dir.File("b.cry")), crOk);
  EXPECT_EQ(ReadBytes(dir.File("b")), test::PatternBytes(20));
}

TEST_F(FileFormat, SameInputGivesSameBlocksAndDesKeyChecksDifferFromLegacy) {
  const std::string path = dir.File("a.txt");
  WriteBytes(path, test::PatternBytes(100));
  SetPassword("password1");
  ASSERT_EQ(engine.EncryptFile(path, Des), crOk);
  const Bytes first = ReadBytes(path + ".cry");
  SetPassword("password1");
  ASSERT_EQ(engine.EncryptFile(path, Des), crOk);  // replaces the ".cry" file
  // Same password and same data give the same file, so nothing in the output varies from run to
  // run.
  EXPECT_EQ(ReadBytes(path + ".cry"), first);

  unsigned char des[kMaxKeyLength], legacy[kMaxKeyLength];
  SetPassword("password1");
  engine.DeriveKey(Des, des);
  SetPassword("password1");
  engine.DeriveKey(DesCbcLegacy, legacy);
  // Des XORs the password with 0x5C while the legacy method uses it as typed, so their stored key
  // checks must differ.
  EXPECT_NE(Crc32Update(0, des, 8) & 0xFFFF, Crc32Update(0, legacy, 8) & 0xFFFF);
}

// Builds a file in one of the read-only legacy layouts (14-byte header, DES
// keyed with the typed password itself), and one in the current layout with
// extra data after the padded size, and decrypts them.
TEST_F(FileFormat, LegacyLayoutsAndExtraTrailingDataDecrypt) {
  const std::string pw = "legacy77";
  const Bytes plain = test::PatternBytes(20000, 9);
  struct Case {
    int method;
    char magic;
  } cases[] = {{DesEcbLegacy, '7'}, {DesCbcLegacy, 'A'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.magic);
    const Bytes key = ExpectedKey(c.method, pw);
    Bytes padPlain = plain;
    // Legacy padding is filled with 0xEE, so decryption must not depend on the padding's value.
    padPlain.resize(plain.size() + 8 - plain.size() % 8, 0xEE);
    Bytes file(14);
    file[0] = 'K', file[1] = 'V', file[2] = '9', file[3] = static_cast<unsigned char>(c.magic);
    PutLE32(file, 4, static_cast<uint32_t>(plain.size()));
    PutLE32(file, 8, Crc32Update(0, plain.data(), plain.size()));
    const uint32_t check = Crc32Update(0, key.data(), 8);
    file[12] = check & 0xFF, file[13] = (check >> 8) & 0xFF;
    const Bytes data = OracleCbc(c.method, key, padPlain, true);
    file.insert(file.end(), data.begin(), data.end());
    // Any name: the target is the name without its last four characters.
    WriteBytes(dir.File("old-file.dat.xyz"), file);
    SetPassword(pw);
    ASSERT_EQ(engine.DecryptFile(dir.File("old-file.dat.xyz")), crOk);
    EXPECT_EQ(ReadBytes(dir.File("old-file.dat")), plain);
  }

  // Extra whole blocks after the padded data are never written out.
  const std::string path = dir.File("x.bin");
  WriteBytes(path, plain);
  SetPassword(pw);
  ASSERT_EQ(engine.EncryptFile(path, Idea), crOk);
  Bytes file = ReadBytes(path + ".cry");
  // Two whole 8-byte blocks are appended after the padded data.
  file.insert(file.end(), 16, 0xAB);
  WriteBytes(path + ".cry", file);
  std::remove(path.c_str());
  SetPassword(pw);
  ASSERT_EQ(engine.DecryptFile(path + ".cry"), crOk);
  EXPECT_EQ(ReadBytes(path), plain);
}

// Transfer tools appended bytes to files: a line end, or ^Z filler up to a
// multiple of 128 bytes. Whole blocks or not, they are not part of the
// content: exactly `size` bytes come out and the checksum holds. The files
// are built with the independent ciphers.
TEST_F(FileFormat, BytesAfterThePaddedDataAreNeverWritten) {
  const std::string pw = "trail-pw";
  const struct {
    int method;
    char magic;
    size_t header;
  } methods[] = {{Idea, '8', 35}, {Des, 'B', 35}, {TripleDes, 'C', 35}, {DesCbcLegacy, 'A', 14}};
  for (const auto& m : methods) {
    for (size_t size : {size_t{0}, size_t{7}, size_t{8}, size_t{10235}, size_t{20000}}) {
      const Bytes plain = test::PatternBytes(size, static_cast<unsigned>(size) + 3);
      Bytes padPlain = plain;
      // 0x55 padding again checks that the padding value is ignored.
      padPlain.resize(size + 8 - size % 8, 0x55);
      const Bytes key = ExpectedKey(m.method, pw);
      Bytes file(m.header, 0);
      file[0] = 'K', file[1] = 'V', file[2] = '9', file[3] = static_cast<unsigned char>(m.magic);
      PutLE32(file, 4, static_cast<uint32_t>(size));
      PutLE32(file, 8, Crc32Update(0, plain.data(), plain.size()));
      const uint32_t check = Crc32Update(0, key.data(), key.size());
      file[12] = check & 0xFF, file[13] = (check >> 8) & 0xFF;
      const Bytes data = OracleCbc(m.method, key, padPlain, true);
      file.insert(file.end(), data.begin(), data.end());

      // This fills up to the next multiple of 128. A file already on a multiple gets a full 128
      // bytes, since the count is 128 - 0.
      const Bytes toBlock(128 - file.size() % 128, 0x1A);
      // The trailers are a line end, CR LF with one ^Z, one whole zero block, the ^Z filler, and
      // 13 bytes that are not a whole block.
      for (const Bytes& trailer : {Bytes{'\n'}, Bytes{'\r', '\n', 0x1A}, Bytes(8, 0), toBlock,
                                   test::PatternBytes(13, 1)}) {
        SCOPED_TRACE("method " + std::to_string(m.method) + " size " + std::to_string(size) +
                     " trailer " + std::to_string(trailer.size()));
        Bytes sent = file;
        sent.insert(sent.end(), trailer.begin(), trailer.end());
        WriteBytes(dir.File("doc.txt.cry"), sent);
        SetPassword(pw);
        ASSERT_EQ(engine.DecryptFile(dir.File("doc.txt.cry")), crOk);
        EXPECT_EQ(ReadBytes(dir.File("doc.txt")), plain);
        std::remove(dir.File("doc.txt").c_str());
      }
    }
  }
}

TEST(MethodNames, DisplayNamesAndReadMethodName) {
  // Methods 0, 2 and 3 all show as DES; 4 shows as triple DES.
  EXPECT_STREQ(MethodName(0), "DES");
  EXPECT_STREQ(MethodName(1), "IDEA");
  EXPECT_STREQ(MethodName(2), "DES");
  EXPECT_STREQ(MethodName(3), "DES");
  EXPECT_STREQ(MethodName(4), "3xDES");
  TempDir dir;
  const struct {
    const char* content;
    const char* name;
  } cases[] = {{"KV97", "DES"},     {"KV98", "IDEA"},  {"KV9A", "DES"},
               {"xyzB....", "DES"}, {"KV9C", "3xDES"}, {"KV99", "-"},
               {"KV9D", "-"},       {"KV9", "-"},      {"", "-"}};
  for (const auto& c : cases) {
    const std::string path = dir.File("f.cry");
    WriteBytes(path, Bytes(c.content, c.content + std::strlen(c.content)));
    EXPECT_EQ(ReadMethodName(path), c.name) << c.content;
  }
  EXPECT_EQ(ReadMethodName(dir.File("missing.cry")), "-");
}

}  // namespace
}  // namespace lockmere
