// The options of the program that are not held by a password object: read
// from the settings at start, changed by the preferences and the method
// buttons, written back at the end.
#pragma once

#include "engine/method.h"

namespace lockmere {

struct ProgramOptions {
  int Method = 0;           // default EncryptionMethod: 1 IDEA, 3 DES, 4 Triple-DES
  bool OnePerList = false;  // first state of "One password for a file list"
  bool ShowCry = false;     // the encrypted list shows names with ".cry"
  bool ShowTIP = false;     // the tip of the day at start-up

  // The method files are encrypted with: the default method, or IDEA when the
  // setting holds no method that is written.
  int EncryptMethod() const { return IsWritableMethod(Method) ? Method : Idea; }
};

}  // namespace lockmere
