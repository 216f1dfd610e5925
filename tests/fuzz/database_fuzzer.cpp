// The reader of the password database. Byte 0 of the input chooses the mode:
//   0  the rest of the input is the database file;
//   1  the rest is a text, written as a valid database (entries split at
//      zero bytes) under the master password;
//   2  as 1 with a text of a given length, then damaged by the operations in
//      the rest of the input.
// Then: a read, look-ups of the names it holds, a store, a look-up of what
// was stored and its removal. A database that cannot be read is never
// rewritten; one that can is read back with the entries it was given, and a
// stored password is found by the next look-up.
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/key_derivation.h"
#include "fuzz_support.h"
#include "passwords/pwd_table.h"
#include "quiet_port.h"

namespace {

using namespace lockmere;
using namespace lockmere::fuzz;

constexpr char kHarness[] = "database";
const std::string kMaster = "Master-Pass-5";
const std::string kFilePassword = "File-Pass-9";
const QString kPath = QStringLiteral("/fuzz/file.txt");

using Entries = std::vector<std::string>;

Entries Snapshot(const TKV_PwdTable& table) {
  Entries out;
  for (const SecureBytes& e : table.Entries) {
    out.emplace_back(reinterpret_cast<const char*>(e.data()), e.size());
  }
  return out;
}

// The entries a text gives: its non-empty lines, sorted, each once.
Entries Lines(const std::string& text) {
  Entries out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
    if (i > start) out.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string NameOf(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

std::string ClearPassword(const TKV_Pwd& engine) {
  std::string s(reinterpret_cast<const char*>(engine.Password.data()),
                static_cast<std::size_t>(std::max(engine.PasswordLength, 0)));
  MaskBytes(s.data(), s.size());
  return s;
}

struct Fixture {
  explicit Fixture(const Sandbox& box) : port(terminal), table(engine, port) {
    table.MasterPass.Store = true;
    table.MasterPass.Dir = QString::fromStdString(box.File("keys.460"));
    table.MasterPass.SetClearPassword(kMaster.data(), kMaster.size());
    table.MasterPass.PasswordSet = true;
    engine.SetClearPassword(kFilePassword.data(), kFilePassword.size());
  }
  Terminal terminal;
  QuietPort port;
  TKV_Pwd engine;
  TKV_PwdTable table;
};

// Writes the pieces of a text as the entries of a valid database.
void WriteDatabase(Fixture& f, const Bytes& text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != 0) continue;
    f.table.Entries.emplace_back(text.data() + start, i - start);
    start = i + 1;
  }
  const CryptResult r = f.table.WriteTable();
  f.table.ClearTable();
  FUZZ_CHECK(kHarness, r == crOk, "writing a database failed: " + std::to_string(r));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  SilenceProgramOutput();
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  InputReader in(data, size);
  const int mode = in.U8() % 3;
  Sandbox box;
  Fixture f(box);
  const std::string db = box.File("keys.460");
  std::string text;  // the text written in modes 1 and 2
  bool damaged = true;
  if (mode == 0) {
    WriteFile(db, in.Rest());
  } else {
    const Bytes raw = mode == 1 ? in.Rest() : in.Take(in.U16() % 1024);
    WriteDatabase(f, raw);
    for (unsigned char c : raw) text.push_back(c == 0 ? '\n' : static_cast<char>(c));
    Bytes file = ReadFile(db);
    const Bytes valid = file;
    if (mode == 2) Damage(file, in);
    damaged = file != valid;
    WriteFile(db, file);
  }
  const Bytes before = ReadFile(db);
  TKV_PwdTable& table = f.table;

  // Read.
  table.ClearTable();
  const CryptResult read = table.ReadTable(true);
  const Entries entries = Snapshot(table);
  table.ClearTable();
  FUZZ_CHECK(kHarness, ReadFile(db) == before, "reading changed the database");
  FUZZ_CHECK(kHarness,
             read == crOk || read == crReadFailed || read == crNotCrypted ||
                 read == crBadPassword || read == crNoMemory,
             "unexpected result of a read: " + std::to_string(read));
  if (!damaged) {
    FUZZ_CHECK(kHarness, read == crOk, "a valid database was refused: " + std::to_string(read));
    FUZZ_CHECK(kHarness, entries == Lines(text), "a valid database read back other entries");
  }
  if (read == crOk) {
    FUZZ_CHECK(kHarness, table.ReadTable(false) == crOk, "the master password check failed");
  }

  // Look-ups of the names it holds: the first entry of a name gives its password.
  int looked = 0;
  for (std::size_t i = 0; i < entries.size() && looked < 3; ++i) {
    const std::string& e = entries[i];
    if (e.find('=') == std::string::npos) continue;
    const std::string name = NameOf(e);
    // Only the first entry of a name answers (a line without "=" is none).
    if (i > 0 && entries[i - 1].find('=') != std::string::npos && NameOf(entries[i - 1]) == name) {
      continue;
    }
    const QString path = QFile::decodeName(QByteArray::fromStdString(name));
    if (QFile::encodeName(path).toStdString() != name) continue;
    ++looked;
    FUZZ_CHECK(kHarness, table.RetrievePwd(path), "a stored name was not found");
    FUZZ_CHECK(kHarness, ClearPassword(f.engine) == e.substr(name.size() + 1),
               "a look-up gave another password than its entry");
  }
  f.engine.SetClearPassword(kFilePassword.data(), kFilePassword.size());

  // Store, and find what was stored.
  const int messages = f.port.messages;
  table.AddPwd(kPath);
  if (read != crOk) {
    FUZZ_CHECK(kHarness, ReadFile(db) == before, "a database that cannot be read was rewritten");
    FUZZ_CHECK(kHarness, f.port.messages > messages, "a failed store was not reported");
    FUZZ_CHECK(kHarness, !table.RetrievePwd(kPath), "a failed store was found");
    FUZZ_CHECK(kHarness, ReadFile(db) == before, "a failed look-up rewrote the database");
    return 0;
  }
  FUZZ_CHECK(kHarness, f.port.messages == messages, "a store was refused");
  FUZZ_CHECK(kHarness, table.ReadTable(true) == crOk, "a stored database cannot be read back");
  Entries expected;
  for (const std::string& e : entries) {
    const bool ofPath = e.find('=') != std::string::npos && NameOf(e) == kPath.toStdString();
    if (!ofPath) expected.push_back(e);  // every entry of the path goes
  }
  expected.push_back(kPath.toStdString() + "=" + kFilePassword);
  std::sort(expected.begin(), expected.end());
  FUZZ_CHECK(kHarness, Snapshot(table) == expected, "a store changed other entries");
  table.ClearTable();

  f.engine.SetClearPassword("other-pass", 10);
  FUZZ_CHECK(kHarness, table.RetrievePwd(kPath), "a stored password was not found");
  FUZZ_CHECK(kHarness, ClearPassword(f.engine) == kFilePassword,
             "the look-up gave another password than the one stored");
  table.ForgetRetrievedPwd(kPath, crOk);
  f.engine.SetClearPassword("other-pass", 10);
  FUZZ_CHECK(kHarness, !table.RetrievePwd(kPath), "a password was found after its removal");
  FUZZ_CHECK(kHarness, f.port.messages == messages, "an access to a good database failed");
  return 0;
}
