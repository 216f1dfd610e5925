// The desktop launcher: which application opens a file, the command line it
// gets, and the watching of the started process; and the checks that tell
// whether a file is still in use. Every test builds its own XDG tree in a
// temporary directory and points the environment at it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/open_file_check.h"
#include "platform/xdg_launcher.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

using test::Exists;
using test::TempDir;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Missing parent directories are created first. Executable scripts get mode 0755 so they can be
// run directly.
void WriteText(const std::string& path, const std::string& text, bool executable = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
  if (executable) chmod(path.c_str(), 0755);
}

// Splits on line breaks and keeps a last line even without a trailing break.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Handles events until done() holds; false after a generous while.
bool WaitFor(const std::function<bool()>& done) {
  // Events are processed between checks so Qt-side process watching can see an exit. It gives up
  // after 20 s and polls every 10 ms.
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 20000) return false;
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  return true;
}

// A desktop entry for an application that handles mimeTypes.
std::string App(const std::string& mimeTypes, const std::string& exec = "true %f",
                const std::string& extra = "") {
  // extra goes after the MimeType line, so keys such as Hidden, Terminal or TryExec land in the
  // same [Desktop Entry] group.
  return "[Desktop Entry]\nType=Application\nName=Test\nExec=" + exec + "\nMimeType=" + mimeTypes +
         "\n" + extra;
}

// Points the XDG variables at a tree in a temporary directory and puts the
// environment back afterwards:
//   config/ = XDG_CONFIG_HOME, xdg/ = XDG_CONFIG_DIRS, data/ = XDG_DATA_HOME,
//   dirs1/ and dirs2/ = XDG_DATA_DIRS; the current desktop is "Lockmere-Test:Other".
class LauncherTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QMimeDatabase finds the shared MIME database through XDG_DATA_DIRS too;
    // a directory that holds only a link to it keeps the system's
    // applications out of the tests.
    const QString mime =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                               QStandardPaths::LocateDirectory);
    // The directory is made even when no MIME database was found, so mimeShare_->path() is always
    // a valid entry for XDG_DATA_DIRS.
    mimeShare_ = new TempDir;
    if (!mime.isEmpty()) {
      std::filesystem::create_directory_symlink(mime.toStdString(), mimeShare_->File("mime"));
    }
  }
  static void TearDownTestSuite() {
    delete mimeShare_;
    mimeShare_ = nullptr;
  }

  void SetUp() override {
    // PATH and LC_ALL are saved too, though not set here, because tests change them and TearDown
    // must put them back.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                             "XDG_CURRENT_DESKTOP", "PATH", "LC_ALL"}) {
      saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }
    SetEnv("XDG_CONFIG_HOME", Root("config"));
    SetEnv("XDG_CONFIG_DIRS", Root("xdg"));
    SetEnv("XDG_DATA_HOME", Root("data"));
    SetEnv("XDG_DATA_DIRS", Root("dirs1") + ":" + Root("dirs2") + ":" + mimeShare_->path());
    // Desktop-specific lists follow these names. "Other" makes other-mimeapps.list count, while
    // kde-mimeapps.list is ignored.
    SetEnv("XDG_CURRENT_DESKTOP", "Lockmere-Test:Other");
  }

  void TearDown() override {
    // A variable that was unset before is unset again, not set to an empty value.
    for (const Saved& s : saved_) {
      if (s.set) {
        qputenv(s.name, s.value);
      } else {
        qunsetenv(s.name);
      }
    }
  }

  static void SetEnv(const char* name, const std::string& value) {
    qputenv(name, QByteArray::fromStdString(value));
  }
  std::string Root(const std::string& relative) const { return dir_.File(relative); }
  void Write(const std::string& relative, const std::string& text, bool executable = false) {
    WriteText(Root(relative), text, executable);
  }

  // A script that writes its working directory and then its arguments, one a
  // line, to the file out (complete once it exists).
  std::string WriteRecorder(const std::string& relative, const std::string& out) {
    // Output goes to a ".part" file that is renamed at the end, so waiting for the file to exist
    // never reads it half written. The script sets its own PATH because tests replace PATH with
    // directories that hold no tools.
    Write(relative,
          "#!/bin/sh\nPATH=/usr/bin:/bin\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
          "done; } > '" +
              Root(out) + ".part' && mv '" + Root(out) + ".part' '" + Root(out) + "'\n",
          true);
    return Root(relative);
  }

  // A script that runs until the file "release" appears (at most half a
  // minute), then creates the file "ended".
  std::string WriteWaiter(const std::string& relative) {
    // The loop stops after 600 rounds of 0.05 s, 30 s at most, so a failed test leaves no endless
    // process behind.
    Write(relative,
          "#!/bin/sh\nPATH=/usr/bin:/bin\ni=0\nwhile [ ! -e '" + Root("release") +
              "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n: > '" + Root("ended") +
              "'\n",
          true);
    return Root(relative);
  }

  // Installs an application with this Exec as the default for text/plain and
  // writes a text file for it.
  std::string TextFileFor(const std::string& exec) {
    // The file name holds a blank so that quoting of the path is exercised, and "work" is made to
    // serve as the working directory.
    Write("data/applications/app.desktop", App("text/plain;", exec));
    Write("config/mimeapps.list", "[Default Applications]\ntext/plain=app.desktop\n");
    Write("docs/my notes.txt", "hello\n");
    std::filesystem::create_directories(Root("work"));
    return Root("docs/my notes.txt");
  }

  // Shared by every test of the suite; it lives from SetUpTestSuite to TearDownTestSuite.
  static TempDir* mimeShare_;
  TempDir dir_;

 private:
  struct Saved {
    const char* name;
    bool set;
    QByteArray value;
  };
  std::vector<Saved> saved_;
};

TempDir* LauncherTest::mimeShare_ = nullptr;

// ---- Which application

TEST_F(LauncherTest, FindsTheDefaultApplicationThroughListsAndEntries) {
  const std::string kDefault = "[Default Applications]\n";
  const std::string kRemoved = "[Removed Associations]\n";
  // Each case writes its files into a fresh tree and names the desktop file ID expected, or ""
  // when no application may be found.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* type;
    const char* expected;  // desktop file ID; "" for none
  } cases[] = {
      {"a default beats an entry listing the type in a more important directory",
       {{"config/mimeapps.list", kDefault + "text/plain=b.desktop\n"},
        {"data/applications/a.desktop", App("text/plain;")},
        {"dirs1/applications/b.desktop", App("text/plain;")}},
       "text/plain",
       "b.desktop"},
      {"the first installed default of a list wins",
       {{"config/mimeapps.list", kDefault + "text/plain=gone.desktop;b.desktop;a.desktop;\n"},
        {"dirs1/applications/a.desktop", App("text/plain;")},
        {"dirs1/applications/b.desktop", App("text/plain;")}},
       "text/plain",
       "b.desktop"},
      {"the current desktop's list comes before the plain one",
       {{"config/other-mimeapps.list", kDefault + "text/plain=b.desktop\n"},
        {"config/kde-mimeapps.list", kDefault + "text/plain=c.desktop\n"},
        {"config/mimeapps.list", kDefault + "text/plain=a.desktop\n"},
        {"dirs1/applications/a.desktop", App("text/plain;")},
        {"dirs1/applications/b.desktop", App("text/plain;")},
        {"dirs1/applications/c.desktop", App("text/plain;")}},
       "text/plain",
       "b.desktop"},
      {"the user's list beats the system's",
       {{"xdg/mimeapps.list", kDefault + "text/plain=b.desktop\n"},
        {"dirs1/applications/mimeapps.list", kDefault + "text/plain=b.desktop\n"},
        {"config/mimeapps.list", kDefault + "text/plain=a.desktop\n"},
        {"dirs1/applications/a.desktop", App("text/plain;")},
        {"dirs1/applications/b.desktop", App("text/plain;")}},
       "text/plain",
       "a.desktop"},
      {"a system list serves when the user's has nothing for the type",
       {{"config/mimeapps.list", kDefault + "image/png=a.desktop\n"},
        {"dirs2/applications/mimeapps.list", kDefault + "text/plain=b.desktop\n"},
        {"data/applications/a.desktop", App("text/plain;")},
        {"dirs1/applications/b.desktop", App("text/plain;")}},
       "text/plain",
       "b.desktop"},
      {"a removed association voids defaults in its own and less important lists",
       {{"config/mimeapps.list",
         kRemoved + "text/plain=a.desktop\n" + kDefault + "text/plain=a.desktop\n"},
        {"dirs1/applications/mimeapps.list", kDefault + "text/plain=a.desktop\n"},
        {"data/applications/a.desktop", App("text/plain;")},
        {"dirs1/applications/b.desktop", App("text/plain;")}},
       "text/plain",
       "b.desktop"},
      {"a removal in a less important list leaves a default alone",
       {{"xdg/mimeapps.list", kRemoved + "text/plain=a.desktop\n"},
        {"config/mimeapps.list", kDefault + "text/plain=a.desktop\n"},
        {"dirs1/applications/a.desktop", App("text/plain;")},
        {"data/applications/b.desktop", App("text/plain;")}},
       "text/plain",
       "a.desktop"},
      {"a removed association is not a fallback",
       {{"config/mimeapps.list", kRemoved + "text/plain=a.desktop\n"},
        {"data/applications/a.desktop", App("text/plain;")},
        {"dirs2/applications/b.desktop", App("text/plain;")}},
       "text/plain",
       "b.desktop"},
      {"added associations come before entries listing the type",
       {{"config/mimeapps.list", "[Added Associations]\ntext/plain=b.desktop;\n"},
        {"data/applications/a.desktop", App("text/plain;")},
        {"dirs1/applications/b.desktop", App("image/png;")}},
       "text/plain",
       "b.desktop"},
      {"without lists, the data home beats the data dirs",
       {{"dirs1/applications/a.desktop", App("text/plain;")},
        {"data/applications/z.desktop", App("text/plain;")}},
       "text/plain",
       "z.desktop"},
      {"a hidden entry hides one of the same ID in a less important directory",
       {{"dirs1/applications/a.desktop", App("text/plain;", "true %f", "Hidden=true\n")},
        {"dirs2/applications/a.desktop", App("text/plain;")}},
       "text/plain",
       ""},
      {"an entry in a subdirectory has a dashed ID",
       {{"config/mimeapps.list", kDefault + "text/plain=vendor-viewer.desktop\n"},
        {"dirs1/applications/a.desktop", App("text/plain;")},
        {"dirs2/applications/vendor/viewer.desktop", App("text/plain;")}},
       "text/plain",
       "vendor-viewer.desktop"},
      {"entries that cannot be started are passed over",
       {{"config/mimeapps.list",
         kDefault + "text/plain=tryexec.desktop;link.desktop;noprog.desktop;quote.desktop;"
                    "code.desktop;a.desktop\n"},
        {"dirs1/applications/tryexec.desktop",
         App("text/plain;", "true %f", "TryExec=/nonexistent/lockmere-test\n")},
        {"dirs1/applications/link.desktop",
         "[Desktop Entry]\nType=Link\nName=L\nURL=https://example.org\nExec=true\n"},
        {"dirs1/applications/noprog.desktop", App("text/plain;", "lockmere-no-such-program %f")},
        {"dirs1/applications/quote.desktop", App("text/plain;", "true \"%f")},
        {"dirs1/applications/code.desktop", App("text/plain;", "true %z %f")},
        {"dirs2/applications/a.desktop", App("text/plain;")}},
       "text/plain",
       "a.desktop"},
      {"a parent type's default serves a subtype",
       {{"config/mimeapps.list", kDefault + "text/plain=a.desktop\n"},
        {"dirs1/applications/a.desktop", App("text/plain;")}},
       "text/x-csrc",
       "a.desktop"},
      {"an application for the type itself beats a parent type's default",
       {{"config/mimeapps.list", kDefault + "text/plain=a.desktop\n"},
        {"dirs1/applications/a.desktop", App("text/plain;")},
        {"dirs2/applications/b.desktop", App("text/x-csrc;")}},
       "text/x-csrc",
       "b.desktop"},
      {"an alias names the same type",
       {{"config/mimeapps.list", kDefault + "application/x-pdf=a.desktop\n"},
        {"dirs1/applications/a.desktop", App("image/png;")},
        {"dirs1/applications/b.desktop", App("application/pdf;")}},
       "application/pdf",
       "a.desktop"},
      {"nothing for the type",
       {{"config/mimeapps.list", kDefault + "text/plain=a.desktop\n"},
        {"dirs1/applications/a.desktop", App("text/plain;")}},
       "image/png",
       ""},
      {"raw bytes are no fallback",
       {{"dirs1/applications/a.desktop", App("application/octet-stream;")}},
       "application/pdf",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new tree per case keeps one case's lists and entries out of the next. The XDG variables
    // are pointed at it, and TearDown restores them after the whole loop.
    TempDir tree;
    for (const char* sub : {"config", "xdg", "data", "dirs1", "dirs2"}) {
      std::filesystem::create_directories(tree.File(sub));
    }
    SetEnv("XDG_CONFIG_HOME", tree.File("config"));
    SetEnv("XDG_CONFIG_DIRS", tree.File("xdg"));
    SetEnv("XDG_DATA_HOME", tree.File("data"));
    SetEnv("XDG_DATA_DIRS",
           tree.File("dirs1") + ":" + tree.File("dirs2") + ":" + mimeShare_->path());
    for (const auto& [file, text] : c.files) WriteText(tree.File(file), text);

    // Only a type name is given. Parents and aliases, such as text/x-csrc under text/plain and
    // application/x-pdf for application/pdf, come from the MIME database linked in mimeShare_. An
    // entry chosen as a default or as an added association need not list the type itself.
    const std::optional<DesktopEntry> app = FindDefaultApplication(QString::fromUtf8(c.type));
    EXPECT_EQ(app ? app->id.toStdString() : std::string(), c.expected);
  }
}

TEST_F(LauncherTest, ReadsTheDesktopEntryGroupWithItsEscapes) {
  // No Name[de_CH] exists, so the Name[de] value is picked and Name[fr] is ignored.
  SetEnv("LC_ALL", "de_CH.UTF-8");
  Write("entry.desktop",
        "# comment\n"
        "[Desktop Entry]\n"
        "Type = Application\n"
        "Name=Viewer\n"
        "Name[de]=Betrachter\n"
        "Name[fr]=Visionneuse\n"
        "Icon=\\sviewer\n"
        "Exec=view \"a\\\\\\\\b\" %f\n"
        "MimeType=text/plain; image/png;\n"
        "Terminal=true\n"
        "\n"
        "[Desktop Action new]\n"
        "Name=New Window\n"
        "Exec=view --new\n"
        "Hidden=true\n");
  // Blanks around "=" are allowed and "\s" turns into a blank. Keys of the [Desktop Action new]
  // group, such as its Hidden, do not reach the entry.
  const std::optional<DesktopEntry> e = ReadDesktopEntry(Q(Root("entry.desktop")), "v.desktop");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, "Application");
  EXPECT_EQ(e->name, "Betrachter");
  EXPECT_EQ(e->icon, " viewer");
  // Exec is unescaped twice. Reading the string turns the file's four backslashes into two, and
  // ExpandExec's quoting turns those two into the single one in a\b.
  EXPECT_EQ(e->exec, "view \"a\\\\b\" %f");
  EXPECT_EQ(e->mimeTypes, QStringList({"text/plain", "image/png"}));
  EXPECT_TRUE(e->terminal);
  EXPECT_FALSE(e->hidden);
  EXPECT_EQ(ExpandExec(*e, "/x"), QStringList({"view", "a\\b", "/x"}));

  // A missing file gives no entry rather than an empty one.
  EXPECT_FALSE(ReadDesktopEntry(Q(Root("missing.desktop"))));
}

// ---- The command line

TEST(ExpandExecTest, SplitsQuotedArgumentsAndExpandsFieldCodes) {
  // A path that holds a field code, blanks and a URL escape of its own.
  const QString path = "/tmp/we%fird dir/a%20b.txt";
  // In the URL, "%" becomes %25 and a blank %20, so the path's own "%20" turns into "%2520". The
  // path's "%f" is left as it is once inserted.
  const QString url = "file:///tmp/we%25fird%20dir/a%2520b.txt";
  // An empty expected list means ExpandExec refuses the line. %F and %U give the one file, as %f
  // and %u do, and an Exec without a file code gets the path appended. %i becomes "--icon" and the
  // icon, or nothing without an icon; %c is the name, %k the entry's file. %d, %D, %n, %N, %v and
  // %m vanish, and %% is one "%". An unclosed quote, an unknown code, a lone trailing "%" and a
  // line left without a program are refused.
  const struct {
    const char* exec;
    bool withIcon;
    QStringList expected;  // empty: refused
  } cases[] = {
      {"app %f", true, {"app", path}},
      {"app %F", true, {"app", path}},
      {"app %u", true, {"app", url}},
      {"app %U --x", true, {"app", url, "--x"}},
      {"app --file=%f", true, {"app", "--file=" + path}},
      {"app", true, {"app", path}},
      {"  app \t -a   %f  ", true, {"app", "-a", path}},
      {"app %i %c %k",
       true,
       {"app", "--icon", "viewer-icon", "Image Viewer", "/apps/v.desktop", path}},
      {"app %i %f", false, {"app", path}},
      {"app %d %D %n %N %v %m %f", true, {"app", path}},
      {"app 100%% %f", true, {"app", "100%", path}},
      {"\"/opt/my app/run\" \"two words\" \"say \\\"hi\\\"\" \"a\\\\b\" \"\\$x \\`y\\`\" %f",
       true,
       {"/opt/my app/run", "two words", "say \"hi\"", "a\\b", "$x `y`", path}},
      {"app \"\" %f", true, {"app", "", path}},
      {"app \"unclosed %f", true, {}},
      {"app %z %f", true, {}},
      {"app 50%", true, {}},
      {"", true, {}},
      {"%d", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exec);
    // name, file and icon are what %c, %k and %i expand to.
    DesktopEntry e;
    e.exec = c.exec;
    e.name = "Image Viewer";
    e.file = "/apps/v.desktop";
    if (c.withIcon) e.icon = "viewer-icon";
    EXPECT_EQ(ExpandExec(e, path), c.expected);
  }
}

// ---- Launching

TEST_F(LauncherTest, OpenStartsTheDefaultApplicationWithTheFileInTheDirectory) {
  // The recorder sits in a directory with a blank, so the program path itself must be quoted in
  // Exec.
  const std::string script = WriteRecorder("my apps/record.sh", "record.out");
  // In the file, a quote inside a quoted argument is written \\" (string
  // escape, then quoting).
  const std::string file =
      TextFileFor("\"" + script + "\" --title \"A \\\\\"quoted\\\\\" word\" %F");

  // Launch takes the file, the working directory and a verb; the object it returns watches the
  // started process.
  auto app = XdgLauncher().Launch(Q(file), Q(Root("work")), "open");
  ASSERT_TRUE(app);
  ASSERT_TRUE(WaitFor([&] { return Exists(Root("record.out")); }));
  // The first recorded line is the working directory, followed by the Exec arguments, where %F
  // gave the one file path.
  EXPECT_EQ(ReadLines(Root("record.out")),
            (std::vector<std::string>{Root("work"), "--title", "A \"quoted\" word", file}));
  // It ends on its own, and the end is seen.
  EXPECT_TRUE(WaitFor([&] { return !app->Running(); }));
}

TEST_F(LauncherTest, PrintHandsTheAbsolutePathToLp) {
  WriteRecorder("bin/lp", "lp.out");
  Write("docs/page.txt", "text\n");
  std::filesystem::create_directories(Root("work"));
  // PATH holds only the recorder named lp, so printing can reach nothing else.
  SetEnv("PATH", Root("bin"));
  const QString previous = QDir::currentPath();
  // The file is given relatively, and the current directory is put back before any assertion so a
  // failure cannot leave it changed. lp must still get, after "--", the path resolved against the
  // current directory, not the working directory.
  ASSERT_TRUE(QDir::setCurrent(Q(Root("docs"))));

  auto job = XdgLauncher().Launch("page.txt", Q(Root("work")), "print");
  QDir::setCurrent(previous);
  ASSERT_TRUE(job);
  ASSERT_TRUE(WaitFor([&] { return Exists(Root("lp.out")); }));
  EXPECT_EQ(ReadLines(Root("lp.out")),
            (std::vector<std::string>{Root("work"), "--", Root("docs/page.txt")}));
}

TEST_F(LauncherTest, AnApplicationThatNeedsATerminalRunsInOne) {
  const std::string file = TextFileFor("/bin/true %f");
  // Rewrites the entry made by TextFileFor, adding Terminal=true.
  Write("data/applications/app.desktop", App("text/plain;", "/bin/true %f", "Terminal=true\n"));
  WriteRecorder("bin/x-terminal-emulator", "terminal.out");
  const QByteArray path = qgetenv("PATH");

  // The fake x-terminal-emulator comes first on PATH. It records "-e" followed by the expanded
  // command.
  SetEnv("PATH", Root("bin") + ":" + path.toStdString());
  auto app = XdgLauncher().Launch(Q(file), Q(Root("work")), "open");
  ASSERT_TRUE(app);
  ASSERT_TRUE(WaitFor([&] { return Exists(Root("terminal.out")); }));
  EXPECT_EQ(ReadLines(Root("terminal.out")),
            (std::vector<std::string>{Root("work"), "-e", "/bin/true", file}));

  // Without a terminal emulator the entry cannot be started.
  SetEnv("PATH", Root("nothing-here"));
  EXPECT_FALSE(XdgLauncher().Launch(Q(file), Q(Root("work")), "open"));
}

TEST_F(LauncherTest, GivesNothingWhenNoApplicationCanBeStarted) {
  const std::string text = TextFileFor(WriteRecorder("bin/record.sh", "record.out") + " %f");
  Write("docs/picture.png", "not really a picture\n");
  Write("empty/.keep", "");
  const struct {
    const char* what;
    std::string path;
    std::string dir;
    const char* verb;
    std::string searchPath;  // PATH, when it matters
  } cases[] = {
      {"a verb the launcher does not know", text, Root("work"), "edit", ""},
      {"a file that does not exist", Root("docs/gone.txt"), Root("work"), "open", ""},
      {"no application for the type", Root("docs/picture.png"), Root("work"), "open", ""},
      {"a working directory that does not exist", text, Root("nowhere"), "open", ""},
      {"no lp to print with", text, Root("work"), "print", Root("empty")},
  };
  // PATH is replaced only for the print case and restored after the loop. record.out never
  // appearing shows that no case started the application.
  const QByteArray path = qgetenv("PATH");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qputenv("PATH", c.searchPath.empty() ? path : QByteArray::fromStdString(c.searchPath));
    EXPECT_FALSE(XdgLauncher().Launch(Q(c.path), Q(c.dir), c.verb));
  }
  qputenv("PATH", path);
  EXPECT_FALSE(Exists(Root("record.out")));
}

// ---- Following a hand-over to a running instance

TEST_F(LauncherTest, AHandOverIsFollowedToTheInstancesThatWereAlreadyRunning) {
  // Started with "serve" the script stays (as the running instance);
  // started with a file it ends at once (as a start that hands it over).
  // Short sleeps, so that a killed instance leaves no long sleep behind.
  const std::string body =
      "#!/bin/sh\nPATH=/usr/bin:/bin\nif [ \"$1\" = serve ]; then i=0; while [ $i -lt 300 ]; "
      "do sleep 0.1; i=$((i+1)); done; fi\n";
  Write("bin/editor.sh", body, true);
  Write("bin/other.sh", body, true);
  const std::string file = TextFileFor(Root("bin/editor.sh") + " %f");
  // Starts a process and fails the test unless it started.
  auto serve = [](QProcess& p, const QString& program, const QStringList& args) {
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted());
  };
  QProcess direct, throughSh, other, later;
  serve(direct, Q(Root("bin/editor.sh")), {"serve"});
  serve(throughSh, "/bin/sh", {Q(Root("bin/editor.sh")), "serve"});
  serve(other, Q(Root("bin/other.sh")), {"serve"});  // another program of the same kind
  QThread::msleep(100);  // the instances run before the launch, by the clock's ticks

  // The launched script gets the file, not "serve", so it ends at once, as a start that hands the
  // file over does.
  auto app = XdgLauncher().Launch(Q(file), Q(Root("work")), "open");
  ASSERT_TRUE(app);
  QThread::msleep(100);
  serve(later, Q(Root("bin/editor.sh")), {"serve"});  // started after it: not the receiver
  ASSERT_TRUE(WaitFor([&] { return !app->Running(); }));
  // The handing-over start runs no loop, so it ends well within 2 s.
  EXPECT_LT(app->LifetimeMs(), 2000);
  EXPECT_EQ(app->Name(), "Test");

  // EarlierInstances follows the same program started before the launch, whether started directly
  // or through sh. It counts as running while any of those runs.
  std::unique_ptr<AppProcess> instances = app->EarlierInstances();
  ASSERT_TRUE(instances);
  EXPECT_EQ(instances->Name(), "Test");
  EXPECT_TRUE(instances->Running());
  direct.kill();
  direct.waitForFinished();
  EXPECT_TRUE(instances->Running());  // the one run through sh still runs
  throughSh.kill();
  ASSERT_TRUE(WaitFor([&] { return !instances->Running(); }));
  EXPECT_FALSE(instances->Running());  // the other program and the later start do not count

  // With no earlier instance at all, there is nothing to follow.
  later.kill();
  // later was started before the second launch, so it must be gone for that launch to find no
  // earlier instance. other.sh is a different program and does not count.
  later.waitForFinished();
  auto second = XdgLauncher().Launch(Q(file), Q(Root("work")), "open");
  ASSERT_TRUE(second);
  ASSERT_TRUE(WaitFor([&] { return !second->Running(); }));
  EXPECT_FALSE(second->EarlierInstances());
  other.kill();
  other.waitForFinished();
}

// ---- Watching the started application

TEST_F(LauncherTest, RunningTurnsFalseWhenTheApplicationEnds) {
  const std::string file = TextFileFor(WriteWaiter("bin/wait.sh") + " %f");

  auto app = XdgLauncher().Launch(Q(file), Q(Root("work")), "open");
  ASSERT_TRUE(app);
  // The script cannot end before it is released.
  EXPECT_TRUE(app->Running());
  EXPECT_GE(app->LifetimeMs(), 0);

  WriteText(Root("release"), "");
  ASSERT_TRUE(WaitFor([&] { return !app->Running(); }));
  EXPECT_TRUE(Exists(Root("ended")));
  const qint64 lifetime = app->LifetimeMs();
  EXPECT_GE(lifetime, 0);
  // The waiter gives up after 30 s, so a lifetime under 60 s is expected either way.
  EXPECT_LT(lifetime, 60000);
  // Once ended, it stays ended and its lifetime no longer grows.
  QThread::msleep(50);
  EXPECT_FALSE(app->Running());
  EXPECT_EQ(app->LifetimeMs(), lifetime);
}

TEST_F(LauncherTest, TheApplicationOutlivesItsWatcher) {
  const std::string file = TextFileFor(WriteWaiter("bin/wait.sh") + " %f");
  {
    XdgLauncher launcher;
    // The watcher and the launcher are destroyed at the end of this block while the script still
    // waits for "release".
    auto app = launcher.Launch(Q(file), Q(Root("work")), "open");
    ASSERT_TRUE(app);
  }
  // Destroying the watcher and the launcher left the application running:
  // released now, it still gets to do its work.
  WriteText(Root("release"), "");
  EXPECT_TRUE(WaitFor([&] { return Exists(Root("ended")); }));
}

TEST(DetachedAppTest, AnEndedProcessCountsAsEndedBeforeItIsReaped) {
  // Orphans become this process's children, and nobody reaps them here: the
  // application stays a zombie after it ends, as it does under a parent that
  // is slow to reap.
  struct Subreaper {
    // The marker is switched off again when the struct goes out of scope at the end of the test.
    Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  } subreaper;
  TempDir dir;
  const std::string release = dir.File("release");
  // The shell gets "sh" as $0 and the release path as $1.
  auto app = StartDetachedApp(
      "/bin/sh",
      {"-c", "i=0; while [ ! -e \"$1\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done", "sh",
       Q(release)},
      {});
  ASSERT_TRUE(app);
  EXPECT_TRUE(app->Running());
  WriteText(release, "");
  EXPECT_TRUE(WaitFor([&] { return !app->Running(); }));
  // The zombie was there all along.
  EXPECT_GT(waitpid(-1, nullptr, WNOHANG), 0);
}

TEST(DetachedAppTest, AProcessThatEndsAtOnceIsSeenToEnd) {
  auto app = StartDetachedApp("/bin/true", {}, {});
  ASSERT_TRUE(app);
  EXPECT_TRUE(WaitFor([&] { return !app->Running(); }));
  // A program that does not exist gives no watcher at all.
  EXPECT_FALSE(StartDetachedApp("/nonexistent/lockmere-program", {}, {}));
}

// ---- Files in use

TEST(OpenFileCheckTest, SeesAFileHeldOpenByAnotherProcessUnderAnyName) {
  TempDir dir;
  const std::string file = dir.File("held.txt");
  const std::string link = dir.File("other name.txt");
  const std::string release = dir.File("release");
  WriteText(file, "contents\n");
  // A hard link is a second name for the same file, and it must be seen as open too.
  ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
  WriteText(dir.File("untouched.txt"), "contents\n");

  QProcess holder;
  // The shell opens the file on descriptor 3 before it prints "ready", so once that line can be
  // read the file is held open.
  holder.start("/bin/sh",
               {"-c",
                "exec 3<\"$1\"; echo ready; i=0; "
                "while [ ! -e \"$2\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done",
                "sh", Q(file), Q(release)});
  ASSERT_TRUE(holder.waitForReadyRead(20000));

  EXPECT_TRUE(IsFileOpenByAnyProcess(Q(file)));
  EXPECT_TRUE(IsFileOpenByAnyProcess(Q(link)));
  EXPECT_FALSE(IsFileOpenByAnyProcess(Q(dir.File("untouched.txt"))));
  // A name that does not exist counts as not open.
  EXPECT_FALSE(IsFileOpenByAnyProcess(Q(dir.File("gone.txt"))));

  WriteText(release, "");
  ASSERT_TRUE(holder.waitForFinished(20000));
  // Once the holder has ended, nothing holds the file any more.
  EXPECT_FALSE(IsFileOpenByAnyProcess(Q(file)));
}

TEST(OpenFileCheckTest, SeesAFileThatIsOnlyMapped) {
  TempDir dir;
  const std::string file = dir.File("mapped.bin");
  WriteText(file, std::string(4096, 'x'));
  const int fd = open(file.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  // The descriptor is closed before the check, so only the mapping keeps the file in use.
  close(fd);
  ASSERT_NE(map, MAP_FAILED);
  EXPECT_TRUE(IsFileOpenByAnyProcess(Q(file)));
  munmap(map, 4096);
  EXPECT_FALSE(IsFileOpenByAnyProcess(Q(file)));
}

TEST(OpenFileCheckTest, MeasuresTheTimeSinceTheLastWrite) {
  TempDir dir;
  const std::string file = dir.File("written.txt");
  WriteText(file, "x");
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  // Access and modification times are both set 90 s back; the upper bound leaves room for a slow
  // run.
  times[0].tv_sec -= 90;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const qint64 ago = MsSinceLastWrite(Q(file));
  EXPECT_GE(ago, 89000);
  EXPECT_LT(ago, 600000);
  // A time in the future counts as just written.
  times[0].tv_sec += 3600;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(MsSinceLastWrite(Q(file)), 0);
  // A missing file gives -1.
  EXPECT_EQ(MsSinceLastWrite(Q(dir.File("gone.txt"))), -1);
}

}  // namespace
}  // namespace lockmere
