// The file cipher engine: holds the session password (masked) with the flags
// of the password policy, derives keys from it, and encrypts or decrypts one
// whole file at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "crypt_result.h"
#include "file_io.h"
#include "method.h"
#include "secure_memory.h"

namespace lockmere {

// Plain data pass through the engine in pieces of this size; the message pump
// runs after each piece.
constexpr std::size_t kPieceSize = 10240;

class TKV_Pwd {
 public:
  TKV_Pwd() = default;
  TKV_Pwd(const TKV_Pwd&) = delete;
  TKV_Pwd& operator=(const TKV_Pwd&) = delete;

  // The password as typed, each byte XORed with the mask byte; never in clear.
  SecureBytes Password;
  int32_t PasswordLength = 0;
  bool PasswordSet = false;
  bool KeepForSession = false;
  int32_t ElapsedSeconds = 0;
  int32_t ExpireMinutes = 0;
  bool Expired = false;
  bool OnePerSession = false;
  bool OnePerList = false;
  // The password was given on the command line ("/pass:"), not typed at a
  // prompt: a refusal by a file's key check does not make it forgotten.
  bool FromCommandLine = false;

  // Stores a clear password: masks it into Password and sets PasswordLength.
  // PasswordSet is left to the caller.
  void SetClearPassword(const void* clear, std::size_t length);
  // Forgets the password: zeroes it and clears PasswordSet.
  void ForgetPassword() noexcept;

  // Encrypts `source` into `source` + ".cry" with method 1, 3 or 4. On crOk the
  // encrypted file is complete and on disk, with `outputMode` when that is not
  // negative (owner-only otherwise); on any failure no output is left and an
  // existing ".cry" file is as it was. The source is never changed; a source
  // that changes while it is read fails with crSourceChanged.
  CryptResult EncryptFile(const std::string& source, int method, int outputMode = -1);
  // Decrypts `path` into the same path without its last four characters, with
  // the same guarantees; an existing target is replaced only on crOk.
  CryptResult DecryptFile(const std::string& path, int outputMode = -1);

  // The file the last EncryptFile or DecryptFile read, as it was when it was
  // read: whoever removes the source afterwards checks that its name still
  // holds this file.
  const FileIdentity& LastSource() const noexcept { return lastSource_; }

  // Derives the key of `method` into `key` (kMaxKeyLength bytes of room) from
  // at most key-length bytes of the password; returns the key length, or 0
  // when no password is held. *used, when given, receives the number of
  // password bytes that went into the key. PasswordLength is left as it is:
  // a password cut to eight bytes for a DES file must still be the whole
  // password when the next file is IDEA or Triple-DES.
  int DeriveKey(EncryptionMethod method, unsigned char* key, int* used = nullptr);

  // The last DecryptFile refused the password at the key check, before any
  // work (as opposed to a checksum that failed on damaged data).
  bool LastKeyCheckFailed() const noexcept { return keyCheckFailed_; }

  // Wiring: the stop request polled after every block (the program state's
  // StopRequested), the message pump run after every piece, and the I/O seam.
  void SetStopFlag(const volatile bool* flag) noexcept { stop_ = flag ? flag : &noStop_; }
  void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }
  void SetFileIo(FileIo* io) noexcept { io_ = io ? io : &DefaultFileIo(); }
  FileIo& Io() const noexcept { return *io_; }

 private:
  void RunPump() {
    if (pump_) pump_();
  }

  bool keyCheckFailed_ = false;
  FileIdentity lastSource_;
  const volatile bool noStop_ = false;
  const volatile bool* stop_ = &noStop_;
  std::function<void()> pump_;
  FileIo* io_ = &DefaultFileIo();
};

}  // namespace lockmere
