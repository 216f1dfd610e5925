/*
 * Copies the persistent settings both ways between SettingsValues and the file password, the
 * master password and the program options. The two functions mirror each other field by field, so
 * a setting added to one must be added to the other to survive a save and a reload.
 */
#include "passwords/settings_binding.h"

namespace lockmere {

void ApplySettings(const SettingsValues& values, TKV_Pwd& pwd, TKV_MasterPass& master,
                   ProgramOptions& options) {
  pwd.OnePerSession = values.onePassword;
  pwd.ExpireMinutes = values.expire;
  options.OnePerList = values.onePerList;
  options.ShowCry = values.showCry;
  options.ShowTIP = values.showTip;
  options.Method = values.method;
  // Storing and expiry of the master password go to the master object, not to the file password.
  master.Store = values.masterStore;
  master.Dir = values.masterDir;
  master.KeepForSession = values.masterExpires;
  master.ExpireMinutes = values.masterExpTime;
}

void CollectSettings(SettingsValues& values, const TKV_Pwd& pwd, const TKV_MasterPass& master,
                     const ProgramOptions& options) {
  values.onePassword = pwd.OnePerSession;
  values.expire = pwd.ExpireMinutes;
  values.onePerList = options.OnePerList;
  values.showCry = options.ShowCry;
  values.showTip = options.ShowTIP;
  values.method = options.Method;
  values.masterStore = master.Store;
  values.masterDir = master.Dir;
  values.masterExpires = master.KeepForSession;
  values.masterExpTime = master.ExpireMinutes;
}

}  // namespace lockmere
