#include "shell/preferences.h"

#include <QDir>

#include "shell/program.h"

namespace lockmere {

PreferencesValues FillPreferences(Program& program) {
  if (program.master.Dir.isEmpty()) program.master.Dir = TKV_MasterPass::DefaultDatabasePath();

  PreferencesValues v;
  v.showCry = program.options.ShowCry;
  v.showTip = program.options.ShowTIP;
  v.onePassword = program.pwd.OnePerSession;
  v.expire = program.pwd.ExpireMinutes;
  v.onePerList = program.options.OnePerList;
  v.method = program.options.Method;
  v.store = program.master.Store;
  v.path = program.master.Dir;
  v.masterExpires = program.master.KeepForSession;
  v.masterExpTime = program.master.ExpireMinutes;
  return v;
}

void ApplyPreferences(Program& program, const PreferencesValues& v) {
  if (v.showCry != program.options.ShowCry) {
    program.options.ShowCry = v.showCry;
    program.lists.ReadFLists();
  }

  program.options.ShowTIP = v.showTip;
  program.pwd.OnePerSession = v.onePassword;
  program.pwd.ExpireMinutes = v.expire;
  // The two password choices exclude each other: with one password for the
  // session, one for a file list is not offered and is stored off.
  program.options.OnePerList = v.onePerList && !v.onePassword;

  if (v.method != program.options.Method && IsWritableMethod(v.method)) {
    program.SetMethod(v.method);
  }

  // A key file, a switch or a lifetime that changed must not go on with a
  // master password given for the old ones.
  TKV_MasterPass& master = program.master;
  if (v.store != master.Store || v.path != master.Dir || v.masterExpires != master.KeepForSession ||
      v.masterExpTime != master.ExpireMinutes) {
    program.masterDialog.SetMasterPwdExpired();
  }
  master.Store = v.store;
  master.Dir = v.path.isEmpty() ? TKV_MasterPass::DefaultDatabasePath() : v.path;
  master.KeepForSession = v.masterExpires;
  master.ExpireMinutes = v.masterExpTime;

  // Any change of the policy above may make the held password wrong for the
  // next file; the next encryption or decryption asks again.
  program.pwd.PasswordSet = false;
}

bool RunPreferences(Program& program, const std::function<bool(PreferencesValues&)>& edit) {
  // The key file dialog may move the current directory.
  const QString current = QDir::currentPath();
  PreferencesValues values = FillPreferences(program);
  const bool confirmed = edit(values);
  if (confirmed) ApplyPreferences(program, values);
  QDir::setCurrent(current);
  return confirmed;
}

}  // namespace lockmere
