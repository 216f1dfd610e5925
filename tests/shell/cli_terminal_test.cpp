// lockmere-cli on a terminal of its own (a pseudo-terminal), with passwords
// typed as on a keyboard. Passwords with characters beyond ASCII key files
// with their Windows-1252 bytes: checked both ways against the independent
// ciphers.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/crc32.h"
#include "support/oracle.h"
#include "support/temp_dir.h"

extern char** environ;

namespace lockmere {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::WriteBytes;

struct TtyRun {
  int status = -1;
  std::string output;  // everything written to the terminal
};

// True when the output from `from` on holds a password prompt or a question.
bool PromptAt(const std::string& output, std::size_t from) {
  for (const char* end :
       {"symbols): ", "symbols ): ", "verification: ", "[Y/n] ", "[o]k/[a]ll? "}) {
    if (output.find(end, from) != std::string::npos) return true;
  }
  return false;
}

class CliTerminal : public ::testing::Test {
 protected:
  // Runs the program with a pseudo-terminal as its controlling terminal and
  // standard error; each password prompt is answered with the next of
  // `answers` and Enter, once the program has turned echo off. A prompt with
  // no answer left is given the end of input.
  // With `typeAhead`, all answers are typed at once before the first prompt.
  // Without `controlling`, the pseudo-terminal takes only the program's
  // output, and the program has no terminal to ask on.
  TtyRun Run(const std::vector<std::string>& args, std::vector<std::string> answers,
             bool typeAhead = false, bool controlling = true) {
    TtyRun run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    const std::string slaveName = ptsname(master);

    std::vector<std::string> env = {"HOME=" + home.path(),
                                    "XDG_CONFIG_HOME=" + home.path() + "/config"};
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "HOME=", 5) && std::strncmp(*e, "XDG_CONFIG_HOME=", 16)) {
        env.push_back(*e);
      }
    }
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = LOCKMERE_CLI;
    std::vector<std::string> argStrings = args;
    argv.push_back(program.data());
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
      setsid();
      // Opened without O_NOCTTY, it becomes the controlling terminal.
      const int slave = open(slaveName.c_str(), O_RDWR | (controlling ? 0 : O_NOCTTY));
      if (slave < 0) _exit(126);
      dup2(slave, 0), dup2(slave, 1), dup2(slave, 2);
      close(master);
      if (chdir(files.path().c_str()) != 0) _exit(126);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }

    if (typeAhead) {
      std::string keys;
      for (const auto& a : answers) keys += a + "\r";
      EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
      answers.clear();
    }
    std::size_t answeredUpTo = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0 && errno != EINTR && errno != EAGAIN) break;  // EIO: the program has ended
        if (n > 0) run.output.append(buf, static_cast<std::size_t>(n));
      }
      if (typeAhead || !PromptAt(run.output, answeredUpTo)) continue;
      // Type only once echo is off, as a person would after the prompt.
      // (Questions keep echo on: they are answered at once.)
      const bool question = run.output.find("[Y/n] ", answeredUpTo) != std::string::npos ||
                            run.output.find("[o]k/[a]ll? ", answeredUpTo) != std::string::npos;
      termios t{};
      for (int i = 0; !question && i < 500 && tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO);
           ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::string keys = "\x04";  // end of input
      if (!answers.empty()) {
        keys = answers.front() + "\r";
        answers.erase(answers.begin());
      }
      EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
      answeredUpTo = run.output.size();
    }
    // The terminal closes a moment before the program has ended.
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
      ADD_FAILURE() << "the program did not end; output:\n" << run.output;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  std::string F(const std::string& n) { return files.File(n); }

  test::TempDir home;
  test::TempDir files;
};

uint32_t LE32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// The key of a method from the password's key bytes, derived here: masked
// bytes with zeros for DES, the stretched key for IDEA and Triple-DES.
Bytes KeyOf(char magic, const std::string& pw) {
  const size_t k = magic == '8' ? 16 : magic == 'C' ? 24 : 8;
  const size_t l = std::min(pw.size(), k);
  Bytes key(k, 0);
  for (size_t i = 0; i < k; ++i) {
    if (k == 8) {
      if (i < l) key[i] = static_cast<unsigned char>(pw[i] ^ 0x5C);
    } else {
      key[i] = static_cast<unsigned char>((pw[i % l] ^ 0x5C) ^ ((0xB3 + 7 * i) & 0xFF));
    }
  }
  return key;
}

Bytes OracleCbc(char magic, const Bytes& key, const Bytes& data, bool encrypt) {
  if (magic == '8') return test::OracleIdeaCbc(key, data, encrypt);
  if (magic == 'C') return test::OracleTripleDesCbc(key, data, encrypt);
  return test::OracleDesCbc(key, data, encrypt);
}

struct AccentedCase {
  const char* method;  // switch
  char magic;
  const char* typed;     // UTF-8, as the keyboard sends it
  std::string keyBytes;  // Windows-1252
};

const AccentedCase kAccented[] = {
    {"/des", 'B', "P\xC3\xA4\xE2\x82\xACwort1", "P\xE4\x80wort1"},  // "Pä€wort1"
    {"/idea", '8', "Kennw\xC3\xB6rter-\xE2\x82\xAC-\xC5\x92uv",     // "Kennwörter-€-Œuv"
     "Kennw\xF6rter-\x80-\x8Cuv"},
    {"/3xdes", 'C', "\xC3\x80\xC3\xA9\xC3\xAE-\xE2\x80\x9Cq\xE2\x80\x9D-\xC3\x9F",  // "Àéî-“q”-ß"
     "\xC0\xE9\xEE-\x93q\x94-\xDF"},
};

TEST_F(CliTerminal, TypedAccentedPasswordKeysTheFileWithWindows1252Bytes) {
  const Bytes plain = test::PatternBytes(30000, 4);
  for (const auto& c : kAccented) {
    SCOPED_TRACE(c.method);
    WriteBytes(F("report.txt"), plain);
    const TtyRun r = Run({c.method, "report.txt"}, {c.typed, c.typed});
    ASSERT_EQ(r.status, 0) << r.output;

    const Bytes file = ReadBytes(F("report.txt.cry"));
    ASSERT_EQ(file.size(), 35 + plain.size() + 8 - plain.size() % 8);
    EXPECT_EQ(file[3], c.magic);
    EXPECT_EQ(LE32(file, 4), plain.size());
    const Bytes key = KeyOf(c.magic, c.keyBytes);
    EXPECT_EQ(file[12] | (file[13] << 8), Crc32Update(0, key.data(), key.size()) & 0xFFFF);
    Bytes deciphered = OracleCbc(c.magic, key, Bytes(file.begin() + 35, file.end()), false);
    deciphered.resize(plain.size());
    EXPECT_EQ(deciphered, plain);
    std::remove(F("report.txt.cry").c_str());
  }
}

// Files keyed elsewhere with the Windows-1252 bytes of a password open with
// the password typed here; a line end a transfer tool appended is ignored,
// and a ".CRY" in capitals still names the method at the prompt.
TEST_F(CliTerminal, FileKeyedWithWindows1252BytesOpensWithTheTypedPassword) {
  const Bytes plain = test::PatternBytes(20001, 6);
  for (const auto& c : kAccented) {
    SCOPED_TRACE(c.method);
    const Bytes key = KeyOf(c.magic, c.keyBytes);
    Bytes padded = plain;
    padded.resize(plain.size() + 8 - plain.size() % 8, 0);
    Bytes file(35, 0);
    file[0] = 'K', file[1] = 'V', file[2] = '9', file[3] = static_cast<unsigned char>(c.magic);
    for (int i = 0; i < 4; ++i) {
      file[4 + i] = static_cast<unsigned char>(plain.size() >> (8 * i));
      file[8 + i] =
          static_cast<unsigned char>(Crc32Update(0, plain.data(), plain.size()) >> (8 * i));
    }
    const uint32_t check = Crc32Update(0, key.data(), key.size());
    file[12] = check & 0xFF, file[13] = (check >> 8) & 0xFF;
    const Bytes data = OracleCbc(c.magic, key, padded, true);
    file.insert(file.end(), data.begin(), data.end());
    file.push_back('\n');
    WriteBytes(F("photo.jpg.CRY"), file);

    const TtyRun r = Run({"photo.jpg.CRY"}, {c.typed});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadBytes(F("photo.jpg")), plain);
    EXPECT_FALSE(test::Exists(F("photo.jpg.CRY")));
    const std::string name = c.magic == '8' ? "IDEA" : c.magic == 'C' ? "3xDES" : "DES";
    const std::string rule = c.magic == '8'   ? "(6 - 16 symbols)"
                             : c.magic == 'C' ? "(6 - 24 symbols)"
                                              : "(6 - 8 symbols)";
    EXPECT_NE(r.output.find("Encrypted by: " + name + "\r\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Enter the password " + rule), std::string::npos) << r.output;
    std::remove(F("photo.jpg").c_str());
  }
}

// A character without a Windows-1252 byte: the switch and the prompt refuse
// it with a message, and the terminal asks again.
TEST_F(CliTerminal, CharacterWithoutAByteIsRefusedAndAskedAgain) {
  WriteBytes(F("a.txt"), {'a', 'b', 'c'});
  const std::string check = "Pass\xE2\x9C\x93word";
  const TtyRun r = Run({"/des", "/pass:" + check, "a.txt"}, {check, check, "Pass-W1", "Pass-W1"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("The password after /pass: holds a character that cannot be used"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("The password holds a character that cannot be used"), std::string::npos)
      << r.output;
  const Bytes file = ReadBytes(F("a.txt.cry"));
  const Bytes key = KeyOf('B', "Pass-W1");
  EXPECT_EQ(file[12] | (file[13] << 8), Crc32Update(0, key.data(), key.size()) & 0xFFFF);
}

// A script that types both entries before the prompts show loses neither.
TEST_F(CliTerminal, PasswordsTypedAheadAreNotLost) {
  WriteBytes(F("b.txt"), {'x'});
  const TtyRun r = Run({"/des", "b.txt"}, {"Ahead-1", "Ahead-1"}, /*typeAhead=*/true);
  ASSERT_EQ(r.status, 0) << r.output;
  const Bytes file = ReadBytes(F("b.txt.cry"));
  const Bytes key = KeyOf('B', "Ahead-1");
  EXPECT_EQ(file[12] | (file[13] << 8), Crc32Update(0, key.data(), key.size()) & 0xFFFF);
}

// Without a terminal, a password given with "/pass:" keys the file with the
// same Windows-1252 bytes as the one typed.
TEST_F(CliTerminal, CommandLinePasswordWithoutATerminalKeysTheSameBytes) {
  const Bytes plain = test::PatternBytes(1000, 2);
  WriteBytes(F("report.txt"), plain);
  const auto& c = kAccented[0];
  TtyRun r = Run({c.method, std::string("/pass:") + c.typed, "report.txt"}, {}, false, false);
  ASSERT_EQ(r.status, 0) << r.output;
  const Bytes file = ReadBytes(F("report.txt.cry"));
  const Bytes key = KeyOf(c.magic, c.keyBytes);
  Bytes deciphered = OracleCbc(c.magic, key, Bytes(file.begin() + 35, file.end()), false);
  deciphered.resize(plain.size());
  EXPECT_EQ(deciphered, plain);

  r = Run({std::string("/pass:") + c.typed, "report.txt.cry"}, {}, false, false);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(ReadBytes(F("report.txt")), plain);
}

// Sets values of the settings file that the first run wrote.
void SetSettings(const std::string& ini,
                 const std::vector<std::pair<std::string, std::string>>& to) {
  Bytes b = ReadBytes(ini);
  std::string text(b.begin(), b.end());
  for (const auto& [from, value] : to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), value);
  }
  WriteBytes(ini, Bytes(text.begin(), text.end()));
}

TEST_F(CliTerminal, ARefusedPasswordIsNotKeptForTheNextFile) {
  // "One password for a session": the password that a file's key check
  // refused is not used for the plain file after it, which asks anew.
  WriteBytes(F("old.txt"), {'o'});
  ASSERT_EQ(Run({"/pass:Right-pass-1", "old.txt"}, {"Right-pass-1", "Right-pass-1"}).status, 0);
  SetSettings(home.File("config/Lockmere/crypt file.ini"), {{"OnePassword=0", "OnePassword=1"}});
  WriteBytes(F("new.txt"), {'n'});
  const TtyRun r =
      Run({"old.txt.cry", "new.txt"}, {"Wrong-pass-1", "o", "Fresh-pass-1", "Fresh-pass-1"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Please assign a password for the file"), std::string::npos) << r.output;
  EXPECT_TRUE(test::Exists(F("old.txt.cry")));
  const TtyRun back = Run({"new.txt.cry"}, {"Fresh-pass-1"});
  EXPECT_EQ(back.status, 0) << back.output;
  EXPECT_EQ(ReadBytes(F("new.txt")), Bytes{'n'});
}

TEST_F(CliTerminal, SavingThePasswordInTheDatabaseCanBeDeclined) {
  WriteBytes(F("a.txt"), {'a'});
  ASSERT_EQ(Run({"/pass:Some-pass-1", "a.txt"}, {"Some-pass-1", "Some-pass-1"}).status, 0);
  SetSettings(home.File("config/Lockmere/crypt file.ini"), {{"Store=0", "Store=1"}});
  WriteBytes(F("b.txt"), {'b'});
  // The master password comes first (the database is in use), then the
  // file's password and the question, answered "n".
  const TtyRun r = Run({"b.txt"}, {"Master-pw-1", "Master-pw-1", "File-pw-1", "File-pw-1", "n"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Save the password in the database? [Y/n]"), std::string::npos);
  EXPECT_TRUE(test::Exists(F("b.txt.cry")));
  // Nothing was stored: the database file was never written.
  Bytes settings = ReadBytes(home.File("config/Lockmere/crypt file.ini"));
  const std::string text(settings.begin(), settings.end());
  const auto at = text.find("MasterPass\\Dir=");
  ASSERT_NE(at, std::string::npos);
  const auto end = text.find('\n', at);
  const std::string db = text.substr(at + 15, end - at - 15);
  EXPECT_FALSE(test::Exists(db)) << db;
}

}  // namespace
}  // namespace lockmere
