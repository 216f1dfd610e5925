// The preferences: what the dialog shows, taken from the program's objects,
// and the rules by which the values confirmed with "Ok" go back into them.
// The dialog itself is a widget; everything it decides lives here.
#pragma once

#include <QString>
#include <functional>

namespace lockmere {

class Program;

// The value of every control of the preferences dialog.
struct PreferencesValues {
  bool showCry = false;        // "Show ".cry" extensions for crypted files"
  bool showTip = false;        // "Show Tip window starting Lockmere"
  bool onePassword = false;    // "One password for a session"
  int expire = 0;              // its "expires in" minutes, 0 = never
  bool onePerList = false;     // "One password for a file list"
  int method = 0;              // 1 IDEA, 3 DES, 4 Triple DES; another value checks no button
  bool store = false;          // "Store passwords on disk"
  QString path;                // "Path to key file:"
  bool masterExpires = false;  // "One master password for a session"
  int masterExpTime = 0;       // its "expires in" minutes, 0 = never

  bool operator==(const PreferencesValues&) const = default;
};

// The controls' values from the settings in force. An empty database path
// becomes the default path here, in the program's setting as well, so that it
// stays whether or not the dialog is confirmed.
PreferencesValues FillPreferences(Program& program);

// The values confirmed with "Ok" take effect: the lists are read again when
// the display of ".cry" changed, a changed method is selected, a changed
// password database setting makes the master password expire, and the held
// file password no longer counts as known, even when nothing changed.
void ApplyPreferences(Program& program, const PreferencesValues& values);

// The whole command: fills the values, lets `edit` show them (true for "Ok",
// with the values as confirmed), applies them on "Ok", and makes the current
// directory of the process what it was before, whatever the answer.
bool RunPreferences(Program& program, const std::function<bool(PreferencesValues&)>& edit);

}  // namespace lockmere
