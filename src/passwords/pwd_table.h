// The password database: one file, enciphered with IDEA under the master
// password, holding a line "path=password" for each file encrypted with
// "Save password on disk". Nothing is kept in memory between two accesses.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "engine/crypt_result.h"
#include "engine/file_io.h"
#include "engine/secure_memory.h"
#include "passwords/master_pass.h"
#include "platform/user_port.h"

namespace lockmere {

// The engine's held password, kept aside while a password taken from the
// database decrypts its own file: the database's password serves that file
// only, so that no later file is encrypted under a password the person did
// not give in this session (and whose only record the decryption removes).
class HeldPassword {
 public:
  explicit HeldPassword(TKV_Pwd& pwd)
      : pwd_(pwd),
        password_(pwd.Password),
        length_(pwd.PasswordLength),
        set_(pwd.PasswordSet),
        fromCommandLine_(pwd.FromCommandLine) {}
  void Restore() {
    pwd_.Password = password_;
    pwd_.PasswordLength = length_;
    pwd_.PasswordSet = set_;
    pwd_.FromCommandLine = fromCommandLine_;
  }

 private:
  TKV_Pwd& pwd_;
  SecureBytes password_;
  int32_t length_;
  bool set_;
  bool fromCommandLine_;
};

class TKV_PwdTable {
 public:
  // `engine` holds the file password that is stored and that a look-up sets.
  TKV_PwdTable(TKV_Pwd& engine, UserPort& port);
  ~TKV_PwdTable() { ClearTable(); }
  TKV_PwdTable(const TKV_PwdTable&) = delete;
  TKV_PwdTable& operator=(const TKV_PwdTable&) = delete;

  // Sorted entries "path=password" while one access runs; empty otherwise.
  std::vector<SecureBytes> Entries;
  TKV_MasterPass MasterPass;

  // Stores the engine's current password under `path` (the plain file's full
  // path), asking for the master password first when none is held.
  void StorePwd(const QString& path);
  // Asks for the master password when none is held; true when one is held.
  bool EnsureMasterPwd() {
    if (!MasterPass.PasswordSet) PromptForMasterPwd();
    return MasterPass.PasswordSet;
  }
  // Makes the password stored under `path` the engine's current password.
  // The entry stays in the database until ForgetRetrievedPwd.
  bool RetrievePwd(const QString& path);
  // After the decryption of `path` with a retrieved password: the entry is
  // removed once the password proved itself (crOk) or proved wrong
  // (crBadPassword); after any other failure the file is still encrypted under
  // it, so it stays.
  void ForgetRetrievedPwd(const QString& path, CryptResult result);

  // Reads the database file; with readEntries false only checks the master
  // password against its header.
  CryptResult ReadTable(bool readEntries);
  // Writes the entries under a temporary name beside the database and puts it
  // in place only when complete.
  CryptResult WriteTable();
  void AddPwd(const QString& path);
  bool ExtractPwd(const QString& path);
  void ClearTable();
  static void WipeStream(SecureBytes& stream);

  // Wiring: how to ask for the master password, the message pump run after
  // every 10240-byte chunk, and the I/O seam.
  void SetMasterPrompt(std::function<void()> prompt) { promptForMaster_ = std::move(prompt); }
  void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }
  void SetFileIo(FileIo* io) { io_ = io ? io : &DefaultFileIo(); }

 private:
  void ShowAccessError();
  void PromptForMasterPwd();
  // Index of the first entry whose name (up to its first "=") is `name`, or -1.
  int Find(const QByteArray& name) const;
  void Insert(SecureBytes entry);
  std::string DatabaseFile() const;

  TKV_Pwd& engine_;
  UserPort& port_;
  std::function<void()> promptForMaster_;
  std::function<void()> pump_;
  FileIo* io_ = &DefaultFileIo();
};

}  // namespace lockmere
