/*
 * Checks that ApplySettings copies every settings value into the file password, the master
 * password and the options, and that CollectSettings reads back a value equal to the input. The
 * final equality also covers the fields the single checks skip, such as showCry and masterExpires.
 */
#include "passwords/settings_binding.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

TEST(SettingsBinding, EveryValueReachesItsFieldAndComesBack) {
  SettingsValues in;
  in.onePassword = true;
  in.expire = 7;
  in.onePerList = true;
  in.showCry = false;
  in.showTip = true;
  in.method = TripleDes;
  in.masterStore = true;
  in.masterDir = "/home/u/keys";
  in.masterExpires = false;
  in.masterExpTime = 11;
  TKV_Pwd pwd;
  TKV_MasterPass master;
  ProgramOptions options;
  ApplySettings(in, pwd, master, options);
  EXPECT_TRUE(pwd.OnePerSession);
  EXPECT_EQ(pwd.ExpireMinutes, 7);
  EXPECT_TRUE(options.OnePerList);
  EXPECT_TRUE(options.ShowTIP);
  EXPECT_EQ(options.Method, TripleDes);
  EXPECT_TRUE(master.Store);
  EXPECT_EQ(master.Dir, "/home/u/keys");
  EXPECT_EQ(master.ExpireMinutes, 11);
  SettingsValues out;
  CollectSettings(out, pwd, master, options);
  EXPECT_EQ(out, in);
}

}  // namespace
}  // namespace lockmere
