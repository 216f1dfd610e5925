/*
 * Runs the file password prompts for encryption and decryption. Each prompt first asks
 * PasswordPolicy whether a held password may be reused, and if so returns without showing
 * anything. Otherwise Setup fills the dialog from the run and the options, and the port calls back
 * the matching Submit check. TakePassword then stores the accepted password and restarts its
 * session lifetime. Encryption limits the length by the chosen method; decryption allows up to 24
 * characters for any method.
 */
#include "passwords/password_prompts.h"

#include <QFile>
#include <cstring>

#include "engine/method.h"
#include "passwords/password_text.h"
#include "platform/crypted_names.h"
#include "platform/paths.h"

namespace lockmere {
namespace {

constexpr int kMinLength = 6;
// Decryption allows the longest encryption limit, Triple-DES's 24, whatever method the file uses.
constexpr int kMaxDecryptLength = 24;

SubmitOutcome Refuse(UserPort& port, const QString& text) {
  port.ShowMessage(text, MessageType::Error, mbOK);
  return SubmitOutcome::StayOpen;
}
SubmitOutcome Refuse(UserPort& port, const char* text) {
  return Refuse(port, QString::fromLatin1(text));
}

// The length rule of a prompt, in characters of the password: its key bytes.
// A character that has no byte refuses the password first.
SubmitOutcome CheckLength(UserPort& port, const SecureBytes& typed, int maxLength) {
  SecureBytes bytes;
  if (!EncodePasswordText(typed, &bytes)) return Refuse(port, UnusablePasswordMessage());
  const int length = static_cast<int>(bytes.size());
  if (length < kMinLength) return Refuse(port, "Too few characters in password.");
  if (length > maxLength) return Refuse(port, "Too many characters in password.");
  return SubmitOutcome::Accept;
}

}  // namespace

PasswordPrompts::PasswordPrompts(TKV_Pwd& pwd, const TKV_MasterPass& master,
                                 const ProgramOptions& options, PasswordPolicy& policy, RunView run,
                                 UserPort& port)
    : pwd_(pwd), master_(master), options_(options), policy_(policy), run_(run), port_(port) {}

QString PasswordPrompts::LengthSuffix(const QString& methodName) {
  // The suffix follows the label's text, so an unknown or empty method name gets the 24-symbol
  // range.
  if (methodName == QLatin1String("DES")) return QStringLiteral("(6 - 8 symbols)");
  if (methodName == QLatin1String("IDEA")) return QStringLiteral("(6 - 16 symbols)");
  return QStringLiteral("(6 - 24 symbols)");
}

int PasswordPrompts::MaxEncryptLength(int method) {
  // Example: Idea gives 16, TripleDes 24, and any other method, DES included, 8.
  return method == Idea ? 16 : method == TripleDes ? 24 : 8;
}

FilePromptSetup PasswordPrompts::Setup(bool encrypting, const QString& name) const {
  FilePromptSetup s;
  s.encrypting = encrypting;
  s.directory = *run_.workDir;
  s.fileName = name;
  s.cancelAllVisible = cancelAllVisible_;
  // The one-password-for-the-list box is offered only when several names are selected and no
  // session password is in force, and it is ticked only when offered and set in the options.
  s.onePwdListEnabled = !pwd_.OnePerSession && run_.selectedNames->size() > 1;
  s.onePwdListChecked = s.onePwdListEnabled && options_.OnePerList;
  if (encrypting) {
    // Saving to the password database is offered and ticked only while the database is in use.
    s.savePwdEnabled = master_.Store;
    s.savePwdChecked = master_.Store;
    s.methodLabel = QString::fromLatin1(MethodName(options_.EncryptMethod()));
  } else {
    // The file the decryption will read, also when its ".cry" is in capitals.
    const QString path =
        MakePath(*run_.workDir, CryptedFileName(*run_.workDir, name, options_.ShowCry));
    s.methodLabel = QString::fromStdString(ReadMethodName(QFile::encodeName(path).toStdString()));
  }
  s.enterLabel = QStringLiteral("Enter the password ") + LengthSuffix(s.methodLabel);
  return s;
}

void PasswordPrompts::TakePassword(const PasswordEntry& entry) {
  SecureBytes bytes;
  EncodePasswordText(entry.first, &bytes);  // the Submit has accepted it
  pwd_.SetClearPassword(bytes.data(), bytes.size());
  pwd_.PasswordSet = true;
  // Restarts the lifetime only for a session password; StartSessionLifetime returns at once
  // otherwise.
  policy_.StartSessionLifetime();
  pwd_.OnePerList = entry.onePerList;
}

int PasswordPrompts::PromptToEncrypt(const QString& name) {
  if (policy_.MayReuse()) return prOk;
  PasswordEntry accepted;
  const int result = port_.ShowFilePrompt(
      Setup(true, name), [this](const PasswordEntry& e) { return EncryptSubmit_ButtonClick(e); },
      &accepted);
  // Cancel or any other result is passed up without changing the held password.
  if (result != prOk) return result;
  // Only encryption also hands the save-password choice to the run.
  TakePassword(accepted);
  *run_.savePwdForList = accepted.savePassword;
  return prOk;
}

int PasswordPrompts::PromptToDecrypt(const QString& name) {
  if (policy_.MayReuse()) return prOk;
  PasswordEntry accepted;
  const int result = port_.ShowFilePrompt(
      Setup(false, name), [this](const PasswordEntry& e) { return DecryptSubmit_ButtonClick(e); },
      &accepted);
  if (result != prOk) return result;
  TakePassword(accepted);
  return prOk;
}

SubmitOutcome PasswordPrompts::EncryptSubmit_ButtonClick(const PasswordEntry& entry) {
  // Enter in the first field leads to the verification field.
  if (entry.focusInFirst) return SubmitOutcome::MoveFocusToSecond;
  const SubmitOutcome rule =
      CheckLength(port_, entry.first, MaxEncryptLength(options_.EncryptMethod()));
  if (rule != SubmitOutcome::Accept) return rule;
  // The length rule runs first, so a length error is shown before a mismatch; the two typed texts
  // are compared byte for byte.
  if (entry.first.size() != entry.second.size() ||
      std::memcmp(entry.first.data(), entry.second.data(), entry.first.size()) != 0) {
    return Refuse(port_, "Verification failed.");
  }
  return SubmitOutcome::Accept;
}

SubmitOutcome PasswordPrompts::DecryptSubmit_ButtonClick(const PasswordEntry& entry) {
  return CheckLength(port_, entry.first, kMaxDecryptLength);
}

}  // namespace lockmere
