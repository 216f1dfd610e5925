// Whole-file decryption with the checksum on a second thread and without it,
// at every vector level the processor runs: the same plain file, and the same
// safe failures (nothing left behind, the encrypted file untouched).
#include "engine/decipher_data.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/crypt_unit.h"
#include "engine/simd_level.h"
#include "support/faulty_io.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// TearDown restores the process-wide vector level and pipeline settings that each test changes, so
// later tests again run with the CPU's own level and the pipeline on.
class DecipherData : public ::testing::Test {
 protected:
  void TearDown() override {
    ClearSimdLevelOverride();
    SetDecryptPipeline(true);
  }
};

// One combination of the two decrypt switches under test.
struct Setting {
  bool pipeline;
  SimdLevel level;
};

// The portable level is always included. The detected level is added only when it differs, giving
// two settings on a machine with no vector unit and four otherwise.
std::vector<Setting> Settings() {
  std::vector<Setting> s;
  for (bool pipeline : {true, false}) {
    s.push_back({pipeline, SimdLevel::kPortable});
    if (CpuSimdLevel() != SimdLevel::kPortable) s.push_back({pipeline, CpuSimdLevel()});
  }
  return s;
}

// Builds the trace label, for example "pipeline <level> method 1".
std::string Name(const Setting& s, int method) {
  return std::string(s.pipeline ? "pipeline " : "one thread ") + SimdLevelName(s.level) +
         " method " + std::to_string(method);
}

// Sizes around the 640 KiB chunk and several chunks, so the ring of chunk
// buffers wraps around.
TEST_F(DecipherData, EverySettingGivesThePlainFileBack) {
  // 64 * 10240 = 655360 bytes, one 640 KiB chunk.
  const size_t chunk = 64 * 10240;
  const size_t sizes[] = {0, 5, chunk - 1, chunk, chunk + 1, 5 * chunk + 12345};
  TempDir dir;
  const std::string path = dir.File("data.bin");
  for (const int method : {Idea, Des, TripleDes}) {
    for (const size_t size : sizes) {
      // The pattern seed depends on the size (size % 7 + 1), so neighbouring sizes do not share
      // content.
      const Bytes plain = test::PatternBytes(size, static_cast<unsigned>(size % 7 + 1));
      WriteBytes(path, plain);
      TKV_Pwd engine;
      engine.SetClearPassword("secret-1", 8);
      ASSERT_EQ(engine.EncryptFile(path, method), crOk);
      const Bytes encrypted = ReadBytes(path + ".cry");
      for (const Setting& s : Settings()) {
        SCOPED_TRACE(Name(s, method) + " size " + std::to_string(size));
        SetDecryptPipeline(s.pipeline);
        SetSimdLevelOverride(s.level);
        // The previous setting's output is removed, and the same encrypted bytes are written back,
        // so each setting decrypts an identical input to a fresh target.
        std::remove(path.c_str());
        WriteBytes(path + ".cry", encrypted);
        ASSERT_EQ(engine.DecryptFile(path + ".cry"), crOk);
        ASSERT_EQ(ReadBytes(path), plain);
      }
    }
  }
}

TEST_F(DecipherData, FailuresLeaveNothingBehindInEverySetting) {
  // 3 * 655360 + 999 = 1967079 bytes: three full chunks and a partial fourth.
  const size_t size = 3 * 64 * 10240 + 999;
  struct Case {
    const char* name;
    size_t flipAt;  // a data byte to damage, or 0
    int failReadAt, failWriteAt;
    int stopAtPiece;
    CryptResult expected;
  };
  // flipAt counts from the start of the file, and data begin after the 35-byte header. So 35 +
  // size - 10 lies in the last chunk and 35 + 17 in the first.
  const Case cases[] = {
      {"damaged last chunk", 35 + size - 10, 0, 0, 0, crBadPassword},
      {"damaged first chunk", 35 + 17, 0, 0, 0, crBadPassword},
      {"read fails in the third chunk", 0, 5, 0, 0, crReadFailed},
      {"write fails in the second chunk", 0, 0, 2, 0, crWriteFailed},
      {"stop in the second chunk", 0, 0, 0, 70, crAborted},
  };
  TempDir dir;
  const std::string path = dir.File("data.bin");
  const Bytes plain = test::PatternBytes(size);
  WriteBytes(path, plain);
  TKV_Pwd engine;
  engine.SetClearPassword("secret-1", 8);
  ASSERT_EQ(engine.EncryptFile(path, Idea), crOk);
  std::remove(path.c_str());
  const Bytes good = ReadBytes(path + ".cry");
  for (const Setting& s : Settings()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Name(s, Idea) + " " + c.name);
      SetDecryptPipeline(s.pipeline);
      SetSimdLevelOverride(s.level);
      Bytes encrypted = good;
      // One changed ciphertext byte must be caught by the checksum and reported as a bad password.
      if (c.flipAt) encrypted[c.flipAt] ^= 0x40;
      WriteBytes(path + ".cry", encrypted);
      test::FaultyIo io;
      io.failReadAt = c.failReadAt;
      io.failWriteAt = c.failWriteAt;
      volatile bool stop = false;
      int pieces = 0;
      engine.SetFileIo(&io);
      engine.SetStopFlag(&stop);
      // The pump is called once per piece, and the count starts at 1. stopAtPiece 0 therefore
      // never raises the flag, and 70 raises it inside the second chunk.
      engine.SetPump([&] {
        if (++pieces == c.stopAtPiece) stop = true;
      });
      EXPECT_EQ(engine.DecryptFile(path + ".cry"), c.expected);
      // Only the encrypted file may remain: no partial plain output and no temporary file.
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{"data.bin.cry"});
      EXPECT_EQ(ReadBytes(path + ".cry"), encrypted);
      // io, stop and pieces die at the end of this iteration while the engine lives on, so its
      // hooks are cleared first.
      engine.SetFileIo(nullptr);
      engine.SetStopFlag(nullptr);
      engine.SetPump(nullptr);
    }
  }
}

}  // namespace
}  // namespace lockmere
