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
  // The line goes the way a password typed after "/pass:" goes, with the
  // same character rules; the bytes are lent, not copied.
  const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(read.line.data()),
                                                  static_cast<qsizetype>(read.line.size()));
  if (!master) return context.policy.HandOverPass(text, argument);
  if (!context.policy.HandOverMasterPass(text, argument)) return false;
  context.table.MasterPass.Store = true;
  return true;
}

}  // namespace lockmere
