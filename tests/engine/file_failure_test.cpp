// Every failure leaves the user's files as they were: the source intact, an
// existing target unchanged, and no output or temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "engine/crypt_unit.h"
#include "support/faulty_io.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Names and contents of a directory; a huge sparse file is known by its size.
using Snapshot = std::map<std::string, Bytes>;

// Files over 64 MiB are stored by the decimal text of their size rather than their contents, so
// the 2 GiB sparse file is never read. lstat measures a symbolic link itself, not its target.
Snapshot Take(const TempDir& dir) {
  Snapshot s;
  for (const auto& name : dir.Entries()) {
    struct stat st;
    lstat(dir.File(name).c_str(), &st);
    if (st.st_size > (64 << 20)) {
      const std::string size = std::to_string(st.st_size);
      s[name] = Bytes(size.begin(), size.end());
    } else {
      s[name] = ReadBytes(dir.File(name));
    }
  }
  return s;
}

// The default password for every Scene.
const std::string kPassword = "correct horse";
// Two I/O chunks and 69 pieces, the last of which holds only the padding block.
constexpr size_t kPlainSize = 68 * 10240;

// Members are built in declaration order. dir must come before the paths made from it, and plain
// before the constructor body writes it out.
struct Scene {
  TempDir dir;
  std::string plainPath = dir.File("report.odt");
  std::string cryPath = plainPath + ".cry";
  Bytes plain = test::PatternBytes(kPlainSize);
  TKV_Pwd engine;
  test::FaultyIo io;
  volatile bool stop = false;

  // The engine watches this Scene's own stop flag, which a case can raise before the run or from
  // the pump.
  Scene() {
    WriteBytes(plainPath, plain);
    engine.SetStopFlag(&stop);
  }
  void Password(const std::string& pw = kPassword) {
    engine.SetClearPassword(pw.data(), pw.size());
  }
  // Makes a good ".cry" file and removes the plain one.
  void MakeEncrypted(int method = Idea) {
    // The password is set here so that encryption uses kPassword; callers set it again before the
    // call under test.
    Password();
    ASSERT_EQ(engine.EncryptFile(plainPath, method), crOk);
    std::remove(plainPath.c_str());
  }
};

struct EncryptCase {
  const char* name;
  std::function<void(Scene&)> arrange;
  CryptResult expected;
};

TEST(EncryptFailure, LeavesSourceAndExistingTargetUntouched) {
  // Write failures are counted in call order. By the case names, the header is write 1, the data
  // of this file is write 3 and the checksum rewrite is write 4.
  const EncryptCase cases[] = {
      {"first read fails", [](Scene& s) { s.io.failReadAt = 1; }, crReadFailed},
      {"second read fails", [](Scene& s) { s.io.failReadAt = 2; }, crReadFailed},
      {"header write fails", [](Scene& s) { s.io.failWriteAt = 1; }, crWriteFailed},
      {"data write fails (disk full)", [](Scene& s) { s.io.failWriteAt = 3; }, crWriteFailed},
      {"checksum rewrite fails", [](Scene& s) { s.io.failWriteAt = 4; }, crWriteFailed},
      {"flush fails", [](Scene& s) { s.io.failFsyncAt = 1; }, crWriteFailed},
      {"stop before the first block", [](Scene& s) { s.stop = true; }, crAborted},
      {"stop at the last block",
       [](Scene& s) {
         // Stop in the pump before the last piece, which is one block.
         int pieces = 0;
         // pieces is captured by value into a mutable lambda, so each Scene gets its own counter.
         // 68 * 10240 plain bytes pad to 696328, which is 69 pieces; the 68th pump therefore comes
         // just before the last piece of 8 bytes.
         s.engine.SetPump([&s, pieces]() mutable {
           if (++pieces == 68) s.stop = true;
         });
       },
       crAborted},
      {"method that is only read", [](Scene&) {}, crCreateFailed},
      {"source is missing", [](Scene& s) { std::remove(s.plainPath.c_str()); }, crOpenFailed},
      {"source is a symbolic link",
       [](Scene& s) {
         // The real file moves aside, and a link with the relative target "real" takes its name in
         // the same directory.
         std::rename(s.plainPath.c_str(), s.dir.File("real").c_str());
         ASSERT_EQ(symlink("real", s.plainPath.c_str()), 0);
       },
       crOpenFailed},
      {"source of 2 GiB",
       [](Scene& s) { ASSERT_EQ(truncate(s.plainPath.c_str(), off_t{1} << 31), 0); }, crTooLarge},
  };
  // Each case runs twice: once with a ".cry" file already holding "old" and once without. The
  // snapshot is taken after arrange, so only EncryptFile's own effects are compared.
  for (const auto& c : cases) {
    for (bool targetExists : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (targetExists ? ", target exists" : ""));
      Scene s;
      if (targetExists) WriteBytes(s.cryPath, Bytes{'o', 'l', 'd'});
      c.arrange(s);
      const Snapshot before = Take(s.dir);
      // The faulty I/O is installed after the setup, so its counters see only the engine's calls.
      s.engine.SetFileIo(&s.io);
      s.Password();
      // Only the legacy DES CBC case asks for a method the engine can read but not write.
      const int method = std::string(c.name) == "method that is only read" ? DesCbcLegacy : Idea;
      EXPECT_EQ(s.engine.EncryptFile(s.plainPath, method), c.expected);
      EXPECT_EQ(Take(s.dir), before);
    }
  }
}

struct DecryptCase {
  const char* name;
  std::function<void(Scene&)> arrange;  // runs after the ".cry" file is made
  CryptResult expected;
};

// Reads the whole file, lets change edit it, and writes it back under the same name.
void Patch(const std::string& path, const std::function<void(Bytes&)>& change) {
  Bytes b = ReadBytes(path);
  change(b);
  WriteBytes(path, b);
}

TEST(DecryptFailure, LeavesEncryptedFileAndExistingTargetUntouched) {
  // The size field is little-endian at offset 4. Setting byte 7 to 0x80 makes it negative as a
  // signed 32-bit value, and setting byte 6 to 0x7F makes it at least 0x7F0000 bytes. Lengths 13
  // and 34 fall one byte short of the 14-byte common header and the 35-byte full one. A 14-byte
  // file with magic 'A' is a complete legacy header with no data.
  const DecryptCase cases[] = {
      {"wrong password", [](Scene& s) { s.Password("wrong horse"); }, crBadPassword},
      {"data cut short",
       [](Scene& s) { Patch(s.cryPath, [](Bytes& b) { b.resize(b.size() - 80); }); },
       crBadPassword},
      {"padded data cut short by 3 bytes",
       [](Scene& s) { Patch(s.cryPath, [](Bytes& b) { b.resize(b.size() - 3); }); }, crBadPassword},
      {"one data byte changed",
       [](Scene& s) { Patch(s.cryPath, [](Bytes& b) { b[35 + 300001] ^= 1; }); }, crBadPassword},
      {"negative size", [](Scene& s) { Patch(s.cryPath, [](Bytes& b) { b[7] = 0x80; }); },
       crBadPassword},
      {"size larger than the data",
       [](Scene& s) { Patch(s.cryPath, [](Bytes& b) { b[6] = 0x7F; }); }, crBadPassword},
      {"forged magic", [](Scene& s) { Patch(s.cryPath, [](Bytes& b) { b[3] = 'D'; }); },
       crNotCrypted},
      {"empty file", [](Scene& s) { WriteBytes(s.cryPath, {}); }, crReadFailed},
      {"shorter than the common header",
       [](Scene& s) { Patch(s.cryPath, [](Bytes& b) { b.resize(13); }); }, crReadFailed},
      {"shorter than the full header",
       [](Scene& s) { Patch(s.cryPath, [](Bytes& b) { b.resize(34); }); }, crReadFailed},
      {"legacy header with no data",
       [](Scene& s) { Patch(s.cryPath, [](Bytes& b) { b.resize(14), b[3] = 'A'; }); },
       crBadPassword},
      {"header read fails", [](Scene& s) { s.io.failReadAt = 1; }, crReadFailed},
      {"data read fails", [](Scene& s) { s.io.failReadAt = 4; }, crReadFailed},
      {"first write fails (disk full)", [](Scene& s) { s.io.failWriteAt = 1; }, crWriteFailed},
      {"second write fails", [](Scene& s) { s.io.failWriteAt = 2; }, crWriteFailed},
      {"flush fails", [](Scene& s) { s.io.failFsyncAt = 1; }, crWriteFailed},
      {"stop before the first block", [](Scene& s) { s.stop = true; }, crAborted},
      {"stop at the last block",
       [](Scene& s) {
         // This uses the same per-Scene counter as the encryption cases, stopping just before the
         // last piece.
         int pieces = 0;
         s.engine.SetPump([&s, pieces]() mutable {
           if (++pieces == 68) s.stop = true;
         });
       },
       crAborted},
      {"encrypted file is missing", [](Scene& s) { std::remove(s.cryPath.c_str()); }, crOpenFailed},
  };
  for (const auto& c : cases) {
    for (bool targetExists : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (targetExists ? ", target exists" : ""));
      Scene s;
      // The target is written after encryption, so "mine" is a pre-existing file that decryption
      // must not replace.
      s.MakeEncrypted();
      if (targetExists) WriteBytes(s.plainPath, Bytes{'m', 'i', 'n', 'e'});
      // The password is set before arrange, so the wrong-password case can override it.
      s.Password();
      c.arrange(s);
      const Snapshot before = Take(s.dir);
      s.engine.SetFileIo(&s.io);
      EXPECT_EQ(s.engine.DecryptFile(s.cryPath), c.expected);
      EXPECT_EQ(Take(s.dir), before);
    }
  }
}

TEST(DecryptFailure, StoppedRunWipesItsPartialPlainOutput) {
  // The partial output of a stopped decryption held plain data: it is
  // overwritten and truncated before it is let go, not merely dropped.
  Scene s;
  s.MakeEncrypted(Des);
  // WipeWatch logs every ftruncate length and then passes the call through to the real I/O.
  struct WipeWatch : test::FaultyIo {
    std::vector<off_t> truncatedTo;
    int Ftruncate(int fd, off_t length) override {
      truncatedTo.push_back(length);
      return FileIo::Ftruncate(fd, length);
    }
  } io;
  int pieces = 0;
  s.engine.SetPump([&] {
    // Sixty-four pieces of 10240 bytes fill one 655360-byte chunk, so by the 67th pump that chunk
    // has gone out.
    if (++pieces == 67) s.stop = true;  // after the first chunk was written
  });
  s.engine.SetFileIo(&io);
  s.Password();
  EXPECT_EQ(s.engine.DecryptFile(s.cryPath), crAborted);
  // The output is truncated exactly once, to zero length.
  EXPECT_EQ(io.truncatedTo, std::vector<off_t>{0});
  EXPECT_GE(io.writeSizes.size(), 2u);
  EXPECT_EQ(s.dir.Entries(), std::vector<std::string>{"report.odt.cry"});
}

// A directory with the name of the output can never be replaced by it: the
// file is refused as not creatable before its data are read, and everything
// stays as it was.
TEST(OutputIsADirectory, IsRefusedBeforeAnyWork) {
  // Both directions are checked; the output name is the plain path when decrypting and the ".cry"
  // path when encrypting.
  for (bool decrypting : {true, false}) {
    SCOPED_TRACE(decrypting ? "decrypt" : "encrypt");
    Scene s;
    if (decrypting) s.MakeEncrypted();
    const std::string target = decrypting ? s.plainPath : s.cryPath;
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    WriteBytes(target + "/inside", Bytes{'k', 'e', 'e', 'p'});
    const std::string source = decrypting ? s.cryPath : s.plainPath;
    const Bytes sourceBytes = ReadBytes(source);
    s.engine.SetFileIo(&s.io);
    s.Password();
    EXPECT_EQ(
        decrypting ? s.engine.DecryptFile(s.cryPath) : s.engine.EncryptFile(s.plainPath, Idea),
        crCreateFailed);
    // No read may happen, which shows the refusal comes before any data are touched.
    EXPECT_EQ(s.io.reads, 0);
    // Two entries remain: the source and the directory.
    EXPECT_EQ(s.dir.Entries().size(), 2u);
    EXPECT_EQ(ReadBytes(source), sourceBytes);
    EXPECT_EQ(ReadBytes(target + "/inside"), (Bytes{'k', 'e', 'e', 'p'}));
  }
}

}  // namespace
}  // namespace lockmere
