// Turning one file into the other kind: encryption of a plain file into its
// ".cry" file and back, with the questions, messages, removal of the source
// and the move between the two lists.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <set>

#include "engine/crypt_unit.h"
#include "platform/program_options.h"
#include "platform/user_port.h"
#include "processing/dir_cryptor.h"
#include "processing/prg_state.h"
#include "processing/progress_display.h"

namespace lockmere {

class FileLists;

// The password and method a file was decrypted with.
struct DecryptedWith {
  SecureBytes Password;  // masked
  int Method = 0;
};

class FileOperations {
 public:
  // `lists` may be null (no window): the lists are then never touched.
  FileOperations(TKV_Pwd& pwd, TKV_PrgState& state, TKV_DirCryptor& work,
                 const ProgramOptions& options, ProgressDisplay& progress, UserPort& port,
                 FileLists* lists);

  // Name is a plain file's name in WorkDir. Encrypts with `method`, or with the
  // default method when it is 0. True when the file was encrypted. With
  // replaceCrypted an existing ".cry" file is replaced without a question: a
  // newer version of a document that was encrypted from the same file.
  bool EncrFile(const QString& name, int method = 0, bool replaceCrypted = false);
  // Name is a Crypted-list name in WorkDir. True when the file was decrypted.
  // `onDisk`, when given, is the encrypted file's exact name (the command
  // line names one file, where the list form could stand for "x.cry" as well
  // as "x.CRY").
  bool DecrFile(const QString& name, const QString& onDisk = QString());
  // The engine's result of the last EncrFile or DecrFile that reached it.
  CryptResult LastResult() const { return lastResult_; }

  // Shows the message for a nonzero result of the engine.
  void ReportEngineResult(int code, const QString& name);
  // Removes a file, by wiping it or by a plain delete. True when it is gone.
  bool RemoveFile(const QString& path, bool wipe) { return RemoveSource(path, wipe, nullptr) == 0; }
  // The same for the source of an encryption or decryption, which is removed
  // only while its name still holds the file that was read (`read`; any file
  // when null). 0 when it is gone, kWipeNotSameFile when the name holds
  // another file now (left alone), kWipeFailed otherwise.
  int RemoveSource(const QString& path, bool wipe, const FileIdentity* read);

  // While set, files decrypted successfully are recorded by full plain path
  // with what they were decrypted with, until taken; for files that are
  // handed to their applications and encrypted again later.
  void SetRecordDecrypted(bool record) {
    record_ = record;
    if (!record) decrypted_.clear();
  }
  bool TakeDecryptedWith(const QString& plainPath, DecryptedWith* out);

 private:
  bool RefuseMissingOrLink(const QString& path);
  // Reports a source that another program replaced while it was processed.
  void ReportReplaced(const QString& name, bool encrypting);
  // Asks before an existing output is replaced; records TargetExisted.
  bool ConfirmOverwrite(const QString& target, const char* listName,
                        const QString& newerLine = QString());
  // The engine call with its status texts, busy flag and progress timer.
  void RunEngine(ActivityFlag activity, const QString& status,
                 const std::function<CryptResult()>& run);
  bool ListsShowWorkDir() const;
  // Once per directory and run of the program: wipes the temporary outputs
  // that a killed Lockmere left there.
  void WipeLeftoversIn(const QString& dir);

  TKV_Pwd& pwd_;
  TKV_PrgState& state_;
  TKV_DirCryptor& work_;
  const ProgramOptions& options_;
  ProgressDisplay& progress_;
  UserPort& port_;
  FileLists* lists_;
  CryptResult lastResult_ = crOk;
  bool record_ = false;
  std::map<QString, DecryptedWith> decrypted_;
  std::set<QString> cleanedDirs_;
};

}  // namespace lockmere
