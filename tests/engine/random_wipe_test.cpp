// The program's generator and the file wipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/random.h"
#include "engine/wipe.h"
#include "support/faulty_io.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::Exists;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(Random, SequenceFromStateZero) {
  SetRandomState(0);
  EXPECT_EQ(RandomByte(), 0);
  EXPECT_EQ(RandomByte(), 8);
  SetRandomState(0);
  EXPECT_EQ(RandomBelow(13), 0u);
  EXPECT_EQ(RandomState(), 1u);
  for (int i = 0; i < 1000; ++i) EXPECT_LT(RandomBelow(13), 13u);
}

// Records every write and rename the wipe makes.
class RecordingIo : public test::FaultyIo {
 public:
  std::vector<std::pair<std::string, std::string>> renames;
  std::vector<unsigned char> written;
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    renames.emplace_back(from, to);
    return FileIo::RenameNoReplace(from, to);
  }
  ssize_t Write(int fd, const void* buf, size_t n) override {
    const auto* p = static_cast<const unsigned char*>(buf);
    written.insert(written.end(), p, p + n);
    return FaultyIo::Write(fd, buf, n);
  }
};

TEST(WipeFile, OverwritesRenamesAndRemoves) {
  TempDir dir;
  constexpr size_t kMiB = size_t{1} << 20;
  struct Case {
    size_t size;
    std::vector<size_t> writes;
  };
  // The noise goes out in writes of up to 1 MiB; the bytes are 1024 generator
  // bytes repeated over the whole length, whatever the write sizes.
  const Case cases[] = {
      {0, {}}, {2500, {2500}}, {kMiB, {kMiB}}, {2 * kMiB + 452, {kMiB, kMiB, 452}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string path = dir.File("secret.txt");
    WriteBytes(path, test::PatternBytes(c.size));
    RecordingIo io;
    SetRandomState(0);
    ASSERT_EQ(WipeFile(path, io), 0);
    EXPECT_TRUE(dir.Entries().empty());
    ASSERT_EQ(io.renames.size(), 2u);
    EXPECT_EQ(io.renames[0], std::make_pair(path, dir.File("~~~~~~~~.~~~")));
    EXPECT_EQ(io.renames[1], std::make_pair(dir.File("~~~~~~~~.~~~"), dir.File("~")));
    EXPECT_EQ(io.writeSizes, c.writes);
    // One buffer of generator bytes from state 0, and the generator has made
    // exactly 1024 draws.
    SetRandomState(0);
    std::vector<unsigned char> noise(1024);
    for (auto& b : noise) b = RandomByte();
    ASSERT_EQ(io.written.size(), c.size);
    for (size_t i = 0; i < c.size; ++i) {
      if (io.written[i] != noise[i % 1024]) FAIL() << "byte " << i;
    }
    const uint32_t afterOneWipe = RandomState();
    SetRandomState(0);
    WriteBytes(path, test::PatternBytes(10));
    ASSERT_EQ(WipeFile(path), 0);
    EXPECT_EQ(RandomState(), afterOneWipe);
  }
}

TEST(WipeFile, ReadOnlyFileIsWiped) {
  TempDir dir;
  const std::string path = dir.File("ro.txt");
  WriteBytes(path, test::PatternBytes(100));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(WipeFile(path), 0);
  EXPECT_FALSE(Exists(path));
}

TEST(WipeFile, TemporaryNamesInTheRootHaveNoDoubledSeparator) {
  EXPECT_EQ(DirectoryOf("/file"), "/");
  EXPECT_EQ(DirectoryOf("/data/file"), "/data/");
  EXPECT_EQ(DirectoryOf("file"), "");
  // A path in the root: the rename attempts name "/~~~~~~~~.~~~"; the missing
  // file makes the wipe fail before anything is touched.
  RecordingIo io;
  EXPECT_EQ(WipeFile("/lockmere-no-such-file-in-root", io), -2);
}

TEST(WipeFile, TakenWipeNamesAreNeverReplacedAndTheDataIsStillOverwritten) {
  // A leftover of either name (or both) must neither be destroyed nor turn the
  // wipe into a plain delete.
  const std::vector<std::vector<std::string>> cases = {
      {"~"}, {"~~~~~~~~.~~~"}, {"~", "~~~~~~~~.~~~"}};
  for (const auto& taken : cases) {
    SCOPED_TRACE(taken.front() + " of " + std::to_string(taken.size()));
    TempDir dir;
    const std::string path = dir.File("plain.txt");
    WriteBytes(path, test::PatternBytes(3000, 1));
    const auto other = test::PatternBytes(50, 2);
    for (const auto& name : taken) WriteBytes(dir.File(name), other);
    RecordingIo io;
    EXPECT_EQ(WipeFile(path, io), 0);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(io.written.size(), 3000u);  // every byte overwritten before removal
    for (const auto& name : taken) EXPECT_EQ(ReadBytes(dir.File(name)), other);
    EXPECT_EQ(dir.Entries().size(), taken.size());
  }
}

TEST(WipeFile, ANameThatHoldsAnotherFileIsLeftAlone) {
  // The file that was read was replaced by a new version (saved by another
  // program under a temporary name and renamed over it), or changed in place.
  TempDir dir;
  const std::string path = dir.File("big.bin");
  WriteBytes(path, test::PatternBytes(4000, 1));
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  const FileIdentity read = FileIdentity::Of(st);

  const auto newer = test::PatternBytes(4000, 2);
  WriteBytes(dir.File("new"), newer);
  ASSERT_EQ(rename(dir.File("new").c_str(), path.c_str()), 0);
  EXPECT_EQ(WipeFile(path, DefaultFileIo(), &read), kWipeNotSameFile);
  EXPECT_EQ(UnlinkIfSame(path, DefaultFileIo(), &read), kWipeNotSameFile);
  EXPECT_EQ(ReadBytes(path), newer);

  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  const FileIdentity second = FileIdentity::Of(st);
  WriteBytes(path, test::PatternBytes(4500, 3));  // same inode, new contents
  EXPECT_EQ(WipeFile(path, DefaultFileIo(), &second), kWipeNotSameFile);
  EXPECT_EQ(ReadBytes(path), test::PatternBytes(4500, 3));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"big.bin"});
}

TEST(WipeFile, SymbolicLinkIsRefusedAndNothingIsTouched) {
  TempDir dir;
  const std::string target = dir.File("target.txt"), link = dir.File("link.txt");
  const auto data = test::PatternBytes(64);
  WriteBytes(target, data);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(WipeFile(link), -2);
  EXPECT_EQ(ReadBytes(target), data);
  EXPECT_TRUE(Exists(link));
}

TEST(WipeFile, AFileWithAnotherHardLinkIsLeftForAPlainDelete) {
  TempDir dir;
  const auto data = test::PatternBytes(300);
  WriteBytes(dir.File("a"), data);
  ASSERT_EQ(link(dir.File("a").c_str(), dir.File("b").c_str()), 0);
  EXPECT_EQ(WipeFile(dir.File("a")), -2);
  EXPECT_EQ(ReadBytes(dir.File("b")), data);
  EXPECT_EQ(ReadBytes(dir.File("a")), data);
}

TEST(WipeFile, FailedOverwriteGivesTheNameBack) {
  TempDir dir;
  const std::string path = dir.File("plain.txt");
  WriteBytes(path, test::PatternBytes((size_t{2} << 20) + 5000));
  test::FaultyIo io;
  io.failWriteAt = 2;  // after the first megabyte
  EXPECT_EQ(WipeFile(path, io), -2);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"plain.txt"});
}

}  // namespace
}  // namespace lockmere
