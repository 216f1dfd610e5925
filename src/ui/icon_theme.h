// File and tool icons from the desktop's icon theme, also without a desktop
// session (tests, a bare X server).
#pragma once

#include <QDir>
#include <QIcon>

namespace lockmere {

inline void UseIconTheme() {
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& p :
       {QStringLiteral("/usr/share/icons"), QDir::homePath() + "/.local/share/icons"}) {
    if (!paths.contains(p)) paths << p;
  }
  QIcon::setThemeSearchPaths(paths);
  QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
    for (const char* theme : {"Adwaita", "breeze", "gnome"}) {
      if (QDir(QStringLiteral("/usr/share/icons/") + QLatin1String(theme)).exists()) {
        QIcon::setThemeName(QLatin1String(theme));
        break;
      }
    }
  }
}

}  // namespace lockmere
