// The persistent settings as plain values: what the settings file holds, free
// of any window or program object, so the window and the terminal front end
// share one description of it.
#pragma once

#include <QString>
#include <array>

namespace lockmere {

// One band of the status area: whether it starts a new row, its width, and the
// name of the control it holds.
struct StatusBand {
  bool lineBreak = false;
  int width = 0;
  QString control;

  bool operator==(const StatusBand&) const = default;
};

// The main window's size, list column widths and status bands, initially as the
// window is designed.
struct WindowLayout {
  int width = 583;
  int height = 433;
  // Name, Size, Date, Attributes, FileType.
  std::array<int, 5> sourceColumns{100, 80, 120, 70, 120};
  // Name, Size, Date, Attributes, EncryptedBy.
  std::array<int, 5> cryptedColumns{100, 80, 120, 70, 80};
  std::array<StatusBand, 4> bands{{
      {true, 405, QStringLiteral("StatusBar2")},
      {true, 185, QStringLiteral("StatusBar1")},
      {true, 185, QStringLiteral("Method_Panel")},
      {false, 392, QStringLiteral("StatusBar3")},
  }};

  bool operator==(const WindowLayout&) const = default;
};

// How the person left the window's views: the divider between the directory
// tree and the lists, the lists' sort order and their view style. Kept
// beside the window layout; a file without them gives these first values.
struct ViewState {
  int divider = 0;  // width of the directory panel in pixels; 0: as designed
  int sortColumn = 0;
  bool sortDescending = false;
  int listStyle = 3;  // 0 large icons, 1 small icons, 2 list, 3 details

  bool operator==(const ViewState&) const = default;
};

// Every persistent setting, initially as the program has them before the
// settings file is read.
struct SettingsValues {
  WindowLayout window;
  ViewState view;

  // A file inside the installed data directory; locates the help file.
  QString defaultIcon;

  // Options.
  bool onePassword = false;
  int expire = 0;  // minutes
  bool onePerList = false;
  bool showCry = false;
  bool showTip = false;
  int method = 0;  // 1 IDEA, 3 DES, 4 Triple-DES

  // The master password.
  bool masterStore = false;
  QString masterDir;
  bool masterExpires = false;
  int masterExpTime = 0;

  bool operator==(const SettingsValues&) const = default;
};

// The values written when the program starts for the first time and finds no
// settings file.
inline SettingsValues FirstRunValues(const QString& homeDir, const QString& defaultIconPath) {
  SettingsValues v;
  v.defaultIcon = defaultIconPath;
  v.method = 1;
  v.showTip = true;
  v.masterDir = homeDir + QStringLiteral("/xppcij.460");
  return v;
}

// The help file: "Lockmere.html" in the directory of the default icon, or the
// bare name when no default icon is known.
inline QString HelpFile(const SettingsValues& values) {
  const qsizetype slash = values.defaultIcon.lastIndexOf(QLatin1Char('/'));
  return values.defaultIcon.left(slash + 1) + QStringLiteral("Lockmere.html");
}

}  // namespace lockmere
