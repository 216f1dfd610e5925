// The password database file, byte by byte, and what each access does to it.
#include "passwords/pwd_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <string>

#include "engine/crc32.h"
#include "support/fake_user_port.h"
#include "support/faulty_io.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::WriteBytes;

// The one message that every failed database access shows, matched word for word.
const QString kAccessError = "Error occured while accessing database of passwords.";

// Reads a little-endian 32-bit field. The top byte is widened to uint32_t first, because a byte of
// 0x80 or more shifted left by 24 as an int would overflow.
uint32_t LE32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// The 16-byte master key, derived here independently.
Bytes MasterKey(const std::string& pw) {
  // The key repeats the first l characters (at most 16). Each byte is XORed with 0x5C and then
  // with 0xB3 + 7 * i. For "master-key-1" (12 characters), bytes 12 to 15 reuse characters 0 to 3,
  // and byte 1's second mask is 0xBA.
  const size_t l = std::min<size_t>(pw.size(), 16);
  Bytes key(16);
  for (size_t i = 0; i < 16; ++i) {
    key[i] = static_cast<unsigned char>((pw[i % l] ^ 0x5C) ^ ((0xB3 + 7 * i) & 0xFF));
  }
  return key;
}

class PwdTableTest : public ::testing::Test {
 public:
  // The database is switched on, and Dir names the database file itself, the same path DbPath
  // returns. The prompt callback only counts calls and never sets a master password.
  PwdTableTest() : table(engine, port) {
    table.MasterPass.Store = true;
    table.MasterPass.Dir = QString::fromStdString(dir.File("keys.460"));
    SetMaster(kMaster);
    table.SetMasterPrompt([this] { ++masterPrompts; });
  }
  void SetMaster(const std::string& pw) {
    table.MasterPass.SetClearPassword(pw.data(), pw.size());
    table.MasterPass.PasswordSet = true;
  }
  // StorePwd files the engine's current password and RetrievePwd makes the found one current, so
  // these helpers stand for the engine's side.
  void SetFilePassword(const std::string& pw) { engine.SetClearPassword(pw.data(), pw.size()); }
  // Reads PasswordLength bytes and undoes the 0x5C XOR they are held under.
  std::string FilePassword() const {
    std::string s(reinterpret_cast<const char*>(engine.Password.data()), engine.PasswordLength);
    for (auto& c : s) c ^= 0x5C;
    return s;
  }
  std::string DbPath() const { return dir.File("keys.460"); }
  // Deciphers the database with libgcrypt and checks every header field;
  // returns the plain text.
  std::string Decipher(const std::string& master) {
    // Layout checked here: "PT98", the plain length at 4, the CRC-32 of the padded plain text at
    // 8, the low 16 bits of the CRC-32 of the key's first l bytes at 12, and the cipher text from
    // 14.
    const Bytes file = ReadBytes(DbPath());
    EXPECT_GE(file.size(), 22u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "PT98");
    const uint32_t plainLength = LE32(file, 4);
    const size_t n = file.size() - 14;
    // Padding always adds 1 to 8 bytes: 0 becomes 8, 16 becomes 24 and 17 becomes 24. So even an
    // empty table has 8 cipher bytes, and a file is at least 22 bytes.
    EXPECT_EQ(n, plainLength + 8 - plainLength % 8);
    const Bytes key = MasterKey(master);
    const size_t l = std::min<size_t>(master.size(), 16);
    EXPECT_EQ(file[12] | (file[13] << 8), Crc32Update(0, key.data(), l) & 0xFFFF);
    const Bytes padded = test::OracleIdeaCbc(key, Bytes(file.begin() + 14, file.end()), false);
    // The data CRC covers the padding as well, and only the first plainLength bytes are returned
    // as text.
    EXPECT_EQ(LE32(file, 8), Crc32Update(0, padded.data(), padded.size()));
    return std::string(padded.begin(), padded.begin() + plainLength);
  }

  static constexpr const char* kMaster = "master-key-1";
  test::TempDir dir;
  test::FakeUserPort port;
  TKV_Pwd engine;
  TKV_PwdTable table;
  int masterPrompts = 0;
};

TEST_F(PwdTableTest, StoredEntriesAreSortedLinesUnderTheMasterKey) {
  SetFilePassword("Zebra-123");
  // Stored out of order, yet the text comes out sorted, each line "path=password" ended by CR LF.
  table.StorePwd("/home/u/b.txt");
  SetFilePassword("apple=pie");
  table.StorePwd("/home/u/a.txt");
  EXPECT_EQ(Decipher(kMaster), "/home/u/a.txt=apple=pie\r\n/home/u/b.txt=Zebra-123\r\n");
  struct stat st;
  ASSERT_EQ(stat(DbPath().c_str(), &st), 0);
  // The database is readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(port.messages.empty());
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keys.460"});  // no temporary left

  // A look-up makes the password current, with its letter case and any "=".
  SetFilePassword("something-else");
  ASSERT_TRUE(table.RetrievePwd("/home/u/a.txt"));
  EXPECT_EQ(FilePassword(), "apple=pie");
  EXPECT_TRUE(table.Entries.empty());  // nothing kept between accesses
}

TEST_F(PwdTableTest, TextLengthsAroundBlockAndChunkBoundariesReadBackExactly) {
  for (size_t textLength :
       {size_t{0}, size_t{16}, size_t{17}, size_t{10232 + 10240}, size_t{10239}, size_t{10240}}) {
    SCOPED_TRACE(textLength);
    table.ClearTable();
    if (textLength > 0) {
      // "/p=" is 3 bytes and CR LF 2, so textLength - 5 fillers make the written text exactly
      // textLength bytes. With 0 there is no entry at all.
      std::string entry = "/p=" + std::string(textLength - 5, 'x');  // plus CR LF
      table.Entries.push_back(SecureBytes(entry.data(), entry.size()));
    }
    int pumps = 0;
    table.SetPump([&] { ++pumps; });
    ASSERT_EQ(table.WriteTable(), crOk);
    const size_t n = textLength + 8 - textLength % 8;
    EXPECT_EQ(ReadBytes(DbPath()).size(), 14 + n);
    const std::string text = Decipher(kMaster);
    EXPECT_EQ(text.size(), textLength);
    table.ClearTable();
    ASSERT_EQ(table.ReadTable(true), crOk);
    EXPECT_EQ(table.Entries.size(), textLength ? 1u : 0u);
    if (textLength) {
      // Reading back strips the CR LF, which leaves textLength - 2.
      EXPECT_EQ(table.Entries[0].size(), textLength - 2);
    }
    // One pump per full 10240-byte chunk of padded text, plus one: n = 8 gives 1, n = 10240 or
    // 10248 give 2, and n = 20480 gives 3.
    EXPECT_EQ(pumps, static_cast<int>(n / 10240 + 1));
  }
}

TEST_F(PwdTableTest, StoringTwiceKeepsOneEntryAndPathsCompareExactly) {
  SetFilePassword("first-pw");
  table.StorePwd("/d/Report.txt");
  SetFilePassword("second-pw");
  table.StorePwd("/d/Report.txt");
  SetFilePassword("other-pw");
  table.StorePwd("/d/report.txt");
  // The second store replaces the entry of the same name. A name that differs only in letter case
  // is a separate entry, and a look-up in another case finds nothing.
  EXPECT_EQ(Decipher(kMaster), "/d/Report.txt=second-pw\r\n/d/report.txt=other-pw\r\n");
  ASSERT_TRUE(table.RetrievePwd("/d/Report.txt"));
  EXPECT_EQ(FilePassword(), "second-pw");
  EXPECT_FALSE(table.RetrievePwd("/d/REPORT.txt"));
}

// A name ends at its first "=" and an entry at its line break: such names and
// passwords could not be found again (or would be found for another file).
TEST_F(PwdTableTest, WhatTheFormatCannotHoldIsRefused) {
  SetFilePassword("pw-123456");
  table.StorePwd("/d/a");
  const Bytes before = ReadBytes(DbPath());
  // A name with "=", a name with a line break and a password with a line break are each refused
  // with one message. The file stays byte for byte as it was.
  table.StorePwd("/d/a=b.txt");
  table.StorePwd("/d/line\nbreak");
  SetFilePassword("pw-with\nbreak");
  table.StorePwd("/d/other");
  EXPECT_EQ(port.messages.size(), 3u);
  EXPECT_EQ(ReadBytes(DbPath()), before);
  SetFilePassword("something");
  ASSERT_TRUE(table.RetrievePwd("/d/a"));
  EXPECT_EQ(FilePassword(), "pw-123456");
}

// Databases that the program never writes, but a damaged or hand-made file
// holds: lines without "=" and names given twice. (Found by fuzzing.)
TEST_F(PwdTableTest, DamagedLinesAndRepeatedNames) {
  struct Case {
    std::vector<std::string> lines;
    std::string found;       // the password a look-up of "/c" gives before a store
    std::string afterStore;  // the text once "/c" was stored with "new-pass"
  } cases[] = {
      // A line without "=" names no file: the entry after it answers.
      {{"/c", "/c=dr"}, "dr", "/c\r\n/c=new-pass\r\n"},
      {{"/c=dr", "/c\x01", "/c"}, "dr", "/c\r\n/c\x01\r\n/c=new-pass\r\n"},
      // An empty line is skipped (and an empty entry writes as one).
      {{"", "/c=dr"}, "dr", "/c=new-pass\r\n"},
      // A name given twice: the first answers, and a store replaces both.
      {{"/c=Aold", "/c=zold"}, "Aold", "/c=new-pass\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    table.ClearTable();
    // Entries are set directly and written with WriteTable, which makes files that StorePwd would
    // refuse to produce.
    for (const std::string& line : c.lines) table.Entries.emplace_back(line.data(), line.size());
    ASSERT_EQ(table.WriteTable(), crOk);
    table.ClearTable();

    SetFilePassword("something");
    ASSERT_TRUE(table.RetrievePwd("/c"));
    EXPECT_EQ(FilePassword(), c.found);
    SetFilePassword("new-pass");
    table.StorePwd("/c");
    // Sorting is by bytes: "/c" comes before "/c\x01", which comes before "/c=new-pass", since
    // 0x01 is less than "=".
    EXPECT_EQ(Decipher(kMaster), c.afterStore);
    SetFilePassword("something");
    ASSERT_TRUE(table.RetrievePwd("/c"));
    EXPECT_EQ(FilePassword(), "new-pass");
    EXPECT_TRUE(port.messages.empty());
  }
}

TEST_F(PwdTableTest, NoDatabaseYet) {
  // A look-up with no database shows no message and creates no file.
  EXPECT_FALSE(table.RetrievePwd("/d/x"));
  EXPECT_TRUE(port.messages.empty());
  EXPECT_FALSE(test::Exists(DbPath()));
  SetFilePassword("pw-123456");
  table.StorePwd("/d/x");
  // "/d/x=pw-123456\r\n" is 16 bytes, padded to 24.
  EXPECT_EQ(ReadBytes(DbPath()).size(), 14u + 24u);
}

TEST_F(PwdTableTest, EmptyDatabaseIs22Bytes) {
  ASSERT_EQ(table.WriteTable(), crOk);
  // An empty table is the 14-byte header plus one 8-byte padding block.
  EXPECT_EQ(ReadBytes(DbPath()).size(), 22u);
  EXPECT_EQ(Decipher(kMaster), "");
}

TEST_F(PwdTableTest, UnusableDatabaseIsReportedAndNeverChanged) {
  const struct {
    const char* name;
    std::function<void(PwdTableTest&)> spoil;
  } cases[] = {
      {"wrong magic",
       [](PwdTableTest& t) {
         Bytes b = ReadBytes(t.DbPath());
         // Byte 3 is the last character of the magic. Byte 20 lies in the cipher text, which
         // starts at 14, so the data CRC no longer matches.
         b[3] = '7';
         WriteBytes(t.DbPath(), b);
       }},
      {"one data byte changed",
       [](PwdTableTest& t) {
         Bytes b = ReadBytes(t.DbPath());
         b[20] ^= 0x01;
         WriteBytes(t.DbPath(), b);
       }},
      {"wrong master password", [](PwdTableTest& t) { t.SetMaster("not-the-master"); }},
      {"shorter than its header",
       [](PwdTableTest& t) {
         WriteBytes(t.DbPath(), Bytes{'P', 'T', '9', '8', 0});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no file and the real master password, since one case replaces the
    // master.
    std::remove(DbPath().c_str());
    SetMaster(kMaster);
    SetFilePassword("stored-pw");
    table.StorePwd("/d/kept.txt");
    c.spoil(*this);
    const Bytes before = ReadBytes(DbPath());
    port.messages.clear();

    SetFilePassword("new-pw-1");
    table.StorePwd("/d/new.txt");
    EXPECT_FALSE(table.RetrievePwd("/d/kept.txt"));
    // The store and the look-up each report the error once, and neither rewrites the file. The
    // failed look-up also leaves the engine's password as it was.
    EXPECT_EQ(port.MessageTexts(), (std::vector<QString>{kAccessError, kAccessError}));
    EXPECT_EQ(port.messages[0].type, MessageType::Error);
    EXPECT_EQ(port.messages[0].buttons, unsigned{mbOK});
    EXPECT_EQ(ReadBytes(DbPath()), before);
    EXPECT_EQ(FilePassword(), "new-pw-1");
  }
}

TEST_F(PwdTableTest, FailedWriteLeavesThePreviousDatabase) {
  SetFilePassword("stored-pw");
  table.StorePwd("/d/kept.txt");
  const Bytes before = ReadBytes(DbPath());
  for (int failAt : {1, 2, 3}) {  // header, data, checksum
    SCOPED_TRACE(failAt);
    test::FaultyIo io;
    io.failWriteAt = failAt;
    // The faulty io fails the failAt-th write. Each time one error shows, the old file stays byte
    // for byte, and no temporary is left beside it.
    table.SetFileIo(&io);
    SetFilePassword("new-pw-1");
    port.messages.clear();
    table.StorePwd("/d/new.txt");
    EXPECT_EQ(port.MessageTexts(), std::vector<QString>{kAccessError});
    EXPECT_EQ(ReadBytes(DbPath()), before);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keys.460"});
  }
}

TEST_F(PwdTableTest, RetrievedEntryIsRemovedOnlyOnceThePasswordProvedRightOrWrong) {
  // A file under another password fails its key check; a damaged file under
  // the right one fails only its checksum.
  WriteBytes(dir.File("other"), test::PatternBytes(100));
  // A separate engine does the encrypting, so the table's engine is not touched.
  TKV_Pwd writer;
  writer.SetClearPassword("another-pw", 10);
  ASSERT_EQ(writer.EncryptFile(dir.File("other"), Idea), crOk);
  WriteBytes(dir.File("damaged"), test::PatternBytes(100));
  writer.SetClearPassword("stored-pw", 9);
  ASSERT_EQ(writer.EncryptFile(dir.File("damaged"), Idea), crOk);
  Bytes cry = ReadBytes(dir.File("damaged.cry"));
  // Flipping one byte of the encrypted file keeps its key check intact but spoils its checksum.
  cry[40] ^= 1;
  WriteBytes(dir.File("damaged.cry"), cry);

  const struct {
    const char* name;
    const char* decrypt;  // the file the retrieved password meets, if any
    CryptResult result;
    bool removed;
  } cases[] = {{"decrypted", nullptr, crOk, true},
               {"key check refused", "other.cry", crBadPassword, true},
               {"checksum failed", "damaged.cry", crBadPassword, false},
               {"stopped", nullptr, crAborted, false},
               {"disk full", nullptr, crWriteFailed, false},
               {"read error", nullptr, crReadFailed, false},
               {"not reached", nullptr, crOpenFailed, false}};
  // The entry goes only when the password proved itself, by decrypting or by being refused by the
  // key check. A checksum failure returns the same crBadPassword, so what tells the two apart is
  // the decryption the engine ran just before. Every other result keeps the entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetFilePassword("stored-pw");
    table.StorePwd("/d/f.txt");
    ASSERT_TRUE(table.RetrievePwd("/d/f.txt"));
    if (c.decrypt) {
      ASSERT_EQ(engine.DecryptFile(dir.File(c.decrypt)), c.result);
    }
    table.ForgetRetrievedPwd("/d/f.txt", c.result);
    EXPECT_EQ(Decipher(kMaster), c.removed ? "" : "/d/f.txt=stored-pw\r\n");
    table.ForgetRetrievedPwd("/d/f.txt", crOk);  // clean up for the next case
  }
}

TEST_F(PwdTableTest, AnExistingDatabaseThatCannotBeOpenedIsNeverReplaced) {
  SetFilePassword("stored-pw");
  table.StorePwd("/d/one");
  const Bytes before = ReadBytes(DbPath());
  struct Refusing : test::FaultyIo {
    std::string refuse;
    int Open(const std::string& path, int flags, mode_t mode) override {
      // Fails every open of the database path alone, setting errno; all other paths pass through.
      if (path == refuse) return errno = EACCES, -1;
      return FileIo::Open(path, flags, mode);
    }
  } io;
  io.refuse = DbPath();
  table.SetFileIo(&io);
  SetFilePassword("new-pw-1");
  table.StorePwd("/d/two");
  EXPECT_EQ(port.MessageTexts(), std::vector<QString>{kAccessError});
  // The unreadable database is reported and left as it was, not rewritten.
  EXPECT_EQ(ReadBytes(DbPath()), before);
}

TEST_F(PwdTableTest, AccessWithoutMasterPasswordAsksForIt) {
  table.MasterPass.PasswordSet = false;
  SetFilePassword("pw-123456");
  table.StorePwd("/d/x");  // the prompt (counted) leaves no master password
  EXPECT_EQ(masterPrompts, 1);
  EXPECT_FALSE(test::Exists(DbPath()));
  // Each access without a master password prompts again.
  EXPECT_FALSE(table.RetrievePwd("/d/x"));
  EXPECT_EQ(masterPrompts, 2);
  table.MasterPass.Store = false;  // database off: no prompt, no look-up
  EXPECT_FALSE(table.RetrievePwd("/d/x"));
  EXPECT_EQ(masterPrompts, 2);
}

}  // namespace
}  // namespace lockmere
