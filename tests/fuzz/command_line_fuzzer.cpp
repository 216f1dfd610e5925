// The command line, through the program's own ProcessParameters with the
// terminal's user-interface port (no terminal: nobody can be asked) and a
// launcher that starts nothing. Each input runs in a fresh directory holding
// plain files, ".cry" files of all five methods, links and odd names.
//
// Input: byte 0 sets the options (bit 0 one password for a session, bit 1
// names shown with ".cry", bit 2 the password database on, bit 5 one password
// per list, bits 3-4 the default method: IDEA, DES, Triple-DES or none); the
// rest is the command line, split at blanks, a double-quoted stretch being
// one argument.
//
// Afterwards every file that was there is unchanged or can be recovered: a
// plain file from its ".cry" file under a password the input named, an
// encrypted file as its plain file or under its own password; links are still
// the same links, and no file is left that the run had no reason to make.
//
// It encrypts and wipes real files: a file argument is always kept inside
// the directory (a leading "/" and ".." are rewritten), and the harness
// refuses to run where it could ask on a terminal.
#include <limits.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/terminal_port.h"
#include "cry_builder.h"
#include "engine/crypt_unit.h"
#include "engine/key_derivation.h"
#include "engine/method.h"
#include "fuzz_support.h"
#include "passwords/password_text.h"
#include "platform/settings_values.h"
#include "shell/program.h"
#include "support/fake_launcher.h"

namespace {

using namespace lockmere;
using namespace lockmere::fuzz;

constexpr char kHarness[] = "command_line";
constexpr int kMaxArguments = 16;

Bytes B(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

struct PlainFile {
  std::string name;
  Bytes content;
};
struct CryptedFile {
  std::string name;
  int method;
  std::string password;
  Bytes plain;
  Bytes content;  // made once
};
struct Link {
  std::string name, target;
};

std::vector<PlainFile> g_plain = {
    {"a.txt", B(std::string(60, 'a'))},
    {"b.bin", {}},  // a byte pattern, filled in once
    {"c.txt", B("plain c")},
    {"empty", {}},
    {"zeros", Bytes(16, 0)},
    {"sp ace.txt", B("space")},
    {"[ab].txt", B("brackets")},
    {"star*.txt", B("star")},
    // The names the wipe renames a file to, taken: a wipe in "dir" fails.
    {"dir/~", B("a tilde")},
    {"dir/~~~~~~~~.~~~", B("the wipe's first name")},
    {"name=eq.txt", B("equals")},
    {".hidden", B("hidden")},
    {"UPPER.CRY", B("not encrypted at all")},
    {"dir/inner.txt", B("inner")},
};
std::vector<CryptedFile> g_crypted = {
    {"m0.txt.cry", DesEcbLegacy, "Secret-0", B("legacy ecb text"), {}},
    {"m1.txt.cry", Idea, "Secret-11", B("idea text, a little longer than a block"), {}},
    {"m2.txt.cry", DesCbcLegacy, "Secret-2", B("legacy cbc"), {}},
    {"m3.txt.cry", Des, "Secret-3", B(""), {}},
    {"m4.txt.cry", TripleDes, "Secret-4-Triple", B("triple"), {}},
    {"c.txt.cry", Idea, "Secret-11", B("old c"), {}},
    {"dir/deep.txt.cry", Des, "Secret-3", B("deep"), {}},
};
const std::vector<Link> g_links = {
    {"link-a", "a.txt"}, {"dangling", "nowhere"}, {"link.cry", "m1.txt.cry"}, {"dirlink", "dir"}};
const char kHardLink[] = "hard-b";  // a second name of b.bin

Terminal* g_terminal = nullptr;
QString g_startDir;  // the fuzzer reads its corpus relative to it

void MakeFiles(const Sandbox& box) {
  mkdir(box.File("dir").c_str(), 0755);
  for (const PlainFile& f : g_plain) WriteFile(box.File(f.name), f.content);
  for (const CryptedFile& f : g_crypted) WriteFile(box.File(f.name), f.content);
  for (const Link& l : g_links) {
    if (symlink(l.target.c_str(), box.File(l.name).c_str()) != 0) Fail(kHarness, "symlink");
  }
  if (link(box.File("b.bin").c_str(), box.File(kHardLink).c_str()) != 0) Fail(kHarness, "link");
}

// Blanks separate arguments; a double-quoted stretch belongs to one.
QStringList Split(const Bytes& text) {
  std::vector<std::string> parts;
  std::string current;
  bool inArgument = false, quoted = false;
  for (unsigned char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (c <= ' ' && !quoted) {
      if (inArgument) parts.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current.push_back(static_cast<char>(c));
      inArgument = true;
    }
  }
  if (inArgument) parts.push_back(current);
  QStringList arguments;
  for (const std::string& p : parts) {
    if (arguments.size() == kMaxArguments) break;
    arguments << QString::fromUtf8(p.data(), static_cast<qsizetype>(p.size()));
  }
  return arguments;
}

bool IsSwitch(const QString& lower) {
  for (const char* s :
       {"/open", "/print", "/encrypt", "/decrypt", "/des", "/idea", "/3xdes", "/usekeyfile"}) {
    if (lower == QLatin1String(s)) return true;
  }
  return lower.startsWith(QLatin1String("/pass:")) ||
         lower.startsWith(QLatin1String("/masterpass:"));
}

// A file argument that cannot leave the directory: absolute names are put
// inside it, and ".." steps become plain names.
QString Confine(const QString& argument, const QString& root) {
  QStringList steps = argument.split(QLatin1Char('/'));
  for (QString& s : steps) {
    if (s == QLatin1String("..")) s = QStringLiteral("dotdot");
  }
  const QString joined = steps.join(QLatin1Char('/'));
  return argument.startsWith(QLatin1Char('/')) ? root + joined : joined;
}

// Every password the input names: its text, and the bytes it is keyed with.
std::set<std::string> NamedPasswords(const QStringList& arguments) {
  std::set<std::string> out;
  for (const QString& a : arguments) {
    const QString lower = a.toLower();
    QString text;
    if (lower.startsWith(QLatin1String("/pass:"))) {
      text = a.mid(6);
    } else if (lower.startsWith(QLatin1String("/masterpass:"))) {
      text = a.mid(12);
    } else {
      continue;
    }
    const QByteArray utf8 = text.toUtf8();
    out.insert(utf8.toStdString());
    SecureBytes keyed;
    if (EncodePasswordText(utf8.constData(), static_cast<std::size_t>(utf8.size()), &keyed)) {
      out.insert(std::string(reinterpret_cast<const char*>(keyed.data()), keyed.size()));
    }
  }
  return out;
}

// The plain text of an encrypted file under one of the passwords, if any.
bool DecryptsTo(const std::string& path, const std::set<std::string>& passwords,
                const Bytes& plain) {
  if (!IsRegularFile(path)) return false;
  const Bytes content = ReadFile(path);
  for (const std::string& pw : passwords) {
    if (pw.empty()) continue;
    Sandbox scratch;
    WriteFile(scratch.File("x.cry"), content);
    TKV_Pwd engine;
    engine.SetClearPassword(pw.data(), pw.size());
    if (engine.DecryptFile(scratch.File("x.cry")) == crOk && ReadFile(scratch.File("x")) == plain) {
      return true;
    }
  }
  return false;
}

bool Holds(const std::string& path, const Bytes& content) {
  bool exists = false;
  return IsRegularFile(path) && ReadFile(path, &exists) == content && exists;
}

std::string ReadLink(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string("<not a link>") : std::string(buf, static_cast<std::size_t>(n));
}

void CheckFiles(const Sandbox& box, const std::set<std::string>& named) {
  std::set<std::string> allowed = {"dir", "keys.460", kHardLink};
  auto allow = [&allowed](const std::string& name) {
    allowed.insert(name);
    allowed.insert(name + ".cry");
    allowed.insert(name.substr(0, name.size() >= 4 ? name.size() - 4 : 0));
  };
  for (const PlainFile& f : g_plain) {
    allow(f.name);
    FUZZ_CHECK(kHarness,
               Holds(box.File(f.name), f.content) ||
                   DecryptsTo(box.File(f.name + ".cry"), named, f.content),
               "the plain file \"" + f.name + "\" was lost");
  }
  // The second name of b.bin is a plain file of its own: encrypting one name
  // must leave the contents under the other.
  allow(kHardLink);
  FUZZ_CHECK(kHarness,
             Holds(box.File(kHardLink), g_plain[1].content) ||
                 DecryptsTo(box.File(std::string(kHardLink) + ".cry"), named, g_plain[1].content),
             "the second name of b.bin was lost");
  for (const CryptedFile& f : g_crypted) {
    allow(f.name);
    const std::string stem = f.name.substr(0, f.name.size() - 4);
    std::set<std::string> own = named;
    own.insert(f.password);
    FUZZ_CHECK(kHarness,
               Holds(box.File(f.name), f.content) || Holds(box.File(stem), f.plain) ||
                   DecryptsTo(box.File(f.name), own, f.plain),
               "the encrypted file \"" + f.name + "\" was lost");
  }
  for (const Link& l : g_links) {
    allow(l.name);
    FUZZ_CHECK(kHarness, ReadLink(box.File(l.name)) == l.target,
               "the link \"" + l.name + "\" was replaced");
  }
  for (const std::string& name : box.Entries()) {
    FUZZ_CHECK(kHarness, allowed.count(name), "the run left \"" + name + "\" behind");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  SilenceProgramOutput();
  static QCoreApplication app(*argc, *argv);
  static Terminal terminal;
  if (terminal.Available()) {
    Fail(kHarness, "a terminal is reachable, and the run could ask on it: start it with setsid");
  }
  g_terminal = &terminal;
  g_startDir = QDir::currentPath();
  Bytes pattern(300);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<unsigned char>(i * 7);
  g_plain[1].content = pattern;
  for (CryptedFile& f : g_crypted) f.content = CryFile(f.method, f.password, f.plain);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  InputReader in(data, size);
  const uint8_t flags = in.U8();
  const QStringList raw = Split(in.Rest());

  Sandbox box;
  MakeFiles(box);
  const QString root = QString::fromStdString(box.path());
  QStringList arguments;
  for (const QString& a : raw) arguments << (IsSwitch(a.toLower()) ? a : Confine(a, root));
  if (!QDir::setCurrent(root)) Fail(kHarness, "cannot enter the directory");

  test::FakeLauncher launcher;
  TerminalPort port(*g_terminal);
  {
    qint64 now = 100000;  // the open files' clock, outliving the program
    Program program(port, launcher);
    // As lockmere-cli does: the held password answers the prompts as text.
    port.heldPassword = [&program] { return HeldPasswordText(program.pwd); };
    SettingsValues values = FirstRunValues(root, root + QStringLiteral("/icon.svg"));
    values.onePassword = flags & 1;
    values.showCry = flags & 2;
    values.masterStore = flags & 4;
    values.onePerList = flags & 32;
    const int methods[] = {Idea, Des, TripleDes, 0};
    values.method = methods[(flags >> 3) & 3];
    values.masterDir = root + QStringLiteral("/keys.460");
    program.ApplySettings(values);
    if (IsWritableMethod(program.options.Method)) program.SetMethod(program.options.Method);

    const CommandLine::Outcome outcome = program.commandLine.ProcessParameters(arguments);
    FUZZ_CHECK(kHarness, outcome.succeeded <= outcome.files, "more files done than named");
    // The applications end; the files handed to them are encrypted again
    // once they have been left alone for a while, on a clock of our own.
    program.openFiles.Clock = [&now] { return now; };
    for (int tick = 0; tick < 60 && program.openFiles.Count() > 0; ++tick, now += 1000) {
      for (auto& launch : launcher.launches) launch.process->running = false;
      program.openFiles.NotifyOpenFiles();
    }
    FUZZ_CHECK(kHarness, program.openFiles.Count() == 0, "a handed-over file was never taken back");
  }
  QDir::setCurrent(g_startDir);
  CheckFiles(box, NamedPasswords(raw));
  return 0;
}
