#include "shell/password_file_switch.h"

#include "shell/password_file.h"

namespace lockmere {
namespace {

const QLatin1String kPassFile("/passfile:");
const QLatin1String kMasterPassFile("/masterpassfile:");

}  // namespace

bool PasswordFileSwitch::Matches(const QString& lower) {
  return lower.startsWith(kPassFile) || lower.startsWith(kMasterPassFile);
}

bool PasswordFileSwitch::Apply(const QString& argument, RunContext& context, int stdinFd) {
  const bool master = argument.toLower().startsWith(kMasterPassFile);
  const QString path = argument.mid(master ? kMasterPassFile.size() : kPassFile.size());
  PasswordFileRead read = ReadPasswordFile(path, stdinFd);
  if (!read.ok) {
    context.port.ShowMessage(read.error, MessageType::Error, mbOK);
    return false;
  }
  // The line goes the way a password typed after "/pass:" goes: decoded as
  // text, then handed over in the same byte form.
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(read.line.data()),
                                   static_cast<qsizetype>(read.line.size()));
  read.line.Clear();
  QByteArray bytes = text.toUtf8();
  SecureZero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  if (master) {
    context.policy.HandOverMasterPass(bytes);
    context.table.MasterPass.Store = true;
  } else {
    context.policy.HandOverPass(bytes);
  }
  SecureZero(bytes.data(), static_cast<std::size_t>(bytes.size()));
  return true;
}

}  // namespace lockmere
