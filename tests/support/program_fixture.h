// A whole program on a temporary directory, driven through the scripted port.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "engine/key_derivation.h"
#include "shell/program.h"
#include "support/fake_launcher.h"
#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace lockmere::test {

// Test base that builds a whole Program against a scripted user port and a fake launcher, with a
// fresh temporary directory for each test; its helpers write, read and select files there and
// queue prompt answers before they drive the program's runner.
class ProgramFixture : public ::testing::Test {
 protected:
  // Each test starts with IDEA as the method, the master key file inside the temporary directory,
  // and the lists showing that directory.
  ProgramFixture() {
    program.options.Method = Idea;
    program.master.Dir = Q(dir.File("keys.460"));
    program.lists.ShowDirectory(Q(dir.path()));
  }

  static QString Q(const std::string& s) { return QString::fromStdString(s); }
  QString Path(const QString& name) const { return Q(dir.path()) + "/" + name; }
  std::string P(const QString& name) const { return Path(name).toStdString(); }

  void Write(const QString& name, const std::string& content) {
    WriteBytes(P(name), Bytes(content.begin(), content.end()));
  }
  std::string Read(const QString& name) const {
    const Bytes b = ReadBytes(P(name));
    return std::string(b.begin(), b.end());
  }
  // Goes through Exists, which uses lstat, so a dangling symlink counts as present.
  bool Has(const QString& name) const { return Exists(P(name)); }

  // Selects the items with these captions in a list.
  void Select(ListKind kind, const QStringList& captions) {
    FileListModel& list = program.lists.List(kind);
    // Clears any earlier selection first, so the selection ends up as exactly the given captions.
    list.Selection().clearSelection();
    for (const QString& c : captions) {
      const int row = list.FindCaption(c);
      // ASSERT returns from this helper on a missing caption; the caller keeps running, but the
      // test is already marked failed.
      ASSERT_GE(row, 0) << c.toStdString();
      list.Selection().select(list.index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  QStringList Captions(ListKind kind) {
    QStringList c = program.lists.List(kind).Captions();
    // Sorted so comparisons do not depend on the order the list keeps.
    c.sort();
    return c;
  }
  // Encrypts one file through the list with a typed password.
  void EncryptOne(const QString& name, const std::string& pw, bool save = false) {
    Select(ListKind::Source, {name});
    // The answer is queued before the run, because the runner asks for it while EncrFileList is
    // working; the password is passed twice.
    port.filePrompts.push_back(Submit(Entry(pw, pw, false, save)));
    program.runner.EncrFileList();
  }
  // The plain text of a ".cry" file under a password, through a fresh engine.
  std::string DecryptCopy(const QString& cryName, const std::string& pw) {
    // Decrypts a copy, so the file in the list stays as it was, and a new engine shares no
    // password state with the program.
    const std::string copy = dir.File("copy-of-" + cryName.toStdString());
    WriteBytes(copy, ReadBytes(P(cryName)));
    TKV_Pwd engine;
    engine.SetClearPassword(pw.data(), pw.size());
    if (engine.DecryptFile(copy) != crOk) return "<failed>";
    // Drops the last four characters, the ".cry" suffix, to name the plain file read back from
    // beside the copy; both files are removed before the text is returned.
    const std::string plainCopy = copy.substr(0, copy.size() - 4);
    const Bytes b = ReadBytes(plainCopy);
    std::remove(plainCopy.c_str());
    std::remove(copy.c_str());
    return std::string(b.begin(), b.end());
  }
  int PromptsShown() const { return static_cast<int>(port.fileSetups.size()); }

  // Declared before port, launcher and program, so the directory exists first and is removed last,
  // after the program that uses it is destroyed.
  TempDir dir;
  FakeUserPort port;
  FakeLauncher launcher;
  // Constructed after port and launcher, which it takes by reference.
  Program program{port, launcher};
};

}  // namespace lockmere::test
