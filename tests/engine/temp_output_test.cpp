// Outputs are invisible until complete: an unnamed file linked into place, or
// on file systems without unnamed files a hidden temporary name; either way
// nothing of a failed or stopped run remains, and the mode is set before the
// name appears.
#include "engine/temp_output.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/crypt_unit.h"
#include "support/faulty_io.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A file system without unnamed files (O_TMPFILE gives EOPNOTSUPP).
struct NoUnnamedFiles : test::FaultyIo {
  int CreateUnnamed(const std::string&) override { return errno = EOPNOTSUPP, -1; }
};

TEST(TempOutput, NothingIsVisibleUntilCompleteAndNothingRemainsAfterAStop) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named fallback");
    TempDir dir;
    const std::string plain = dir.File("notes.txt");
    WriteBytes(plain, test::PatternBytes(300000));
    test::FaultyIo withUnnamed;
    NoUnnamedFiles without;
    FileIo& io = unnamed ? static_cast<FileIo&>(withUnnamed) : without;

    TKV_Pwd engine;
    engine.SetFileIo(&io);
    engine.SetClearPassword("notes-pass", 10);
    std::vector<std::vector<std::string>> seen;
    engine.SetPump([&] { seen.push_back(dir.Entries()); });
    ASSERT_EQ(engine.EncryptFile(plain, Idea, 0640), crOk);
    ASSERT_FALSE(seen.empty());
    const std::vector<std::string> during =
        unnamed ? std::vector<std::string>{"notes.txt"} : seen.front();
    EXPECT_EQ(seen.front(), during);
    if (!unnamed) {
      ASSERT_EQ(during.size(), 2u);
      EXPECT_TRUE(IsTempOutputName(during[0]));  // the hidden name sorts first
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"notes.txt", "notes.txt.cry"}));
    struct stat st;
    ASSERT_EQ(stat((plain + ".cry").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A stopped decryption over an existing plain file leaves both as they were.
    volatile bool stop = false;
    engine.SetStopFlag(&stop);
    engine.SetPump([&] { stop = true; });
    const auto before = ReadBytes(plain);
    EXPECT_EQ(engine.DecryptFile(plain + ".cry"), crAborted);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"notes.txt", "notes.txt.cry"}));
    EXPECT_EQ(ReadBytes(plain), before);

    // Completed, it replaces the existing file in one step.
    engine.SetPump(nullptr);
    stop = false;
    std::remove(plain.c_str());
    WriteBytes(plain, {'o', 'l', 'd'});
    EXPECT_EQ(engine.DecryptFile(plain + ".cry"), crOk);
    EXPECT_EQ(ReadBytes(plain), before);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"notes.txt", "notes.txt.cry"}));
  }
}

TEST(TempOutput, OnlyItsOwnPatternCountsAsATemporaryName) {
  EXPECT_TRUE(IsTempOutputName(".lockmere-a1B2c3"));
  for (const char* other : {".lockmere-a1B2c", ".lockmere-a1B2c34", "lockmere-a1B2c3", "x.txt"}) {
    EXPECT_FALSE(IsTempOutputName(other)) << other;
  }
}

}  // namespace
}  // namespace lockmere
