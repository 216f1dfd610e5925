// lockmere: the window. Encrypts files in place under a password.
#include <stdio.h>
#include <string.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>

#include "platform/termination_signals.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/delete_dialog.h"
#include "ui/dialogs/drive_error_dialog.h"
#include "ui/dialogs/file_password_dialog.h"
#include "ui/dialogs/master_password_form.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/dialogs/tip_dialog.h"
#include "ui/icon_theme.h"
#include "ui/main_win.h"

int main(int argc, char** argv) {
  // Answered before any window system is needed, so they work anywhere.
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--version") == 0) {
      printf("lockmere %s\n", LOCKMERE_VERSION);
      return 0;
    }
    if (strcmp(argv[i], "--help") == 0) {
      fputs(
          "Usage: lockmere [switches] [FILE...]\n"
          "Opens the window; with files, encrypts the plain ones and decrypts the .cry\n"
          "ones with the switches of lockmere-cli (see lockmere-cli --help), then closes.\n",
          stdout);
      return 0;
    }
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lockmere"));
  QApplication::setApplicationVersion(QStringLiteral(LOCKMERE_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("org.lockmere.lockmere"));
  lockmere::UseIconTheme();
  // The windows' icon: the one installed under the application id, or the
  // copy in the program's data directory.
  QIcon icon = QIcon::fromTheme(QStringLiteral("org.lockmere.lockmere"));
  const QString ownIcon =
      QApplication::applicationDirPath() + QStringLiteral("/../share/lockmere/lockmere.svg");
  if (icon.isNull() && QFile::exists(ownIcon)) icon = QIcon(ownIcon);
  // Run from the build tree: the copy in the program's resources.
  if (icon.isNull()) icon = lockmere::ProgramIcon();
  QApplication::setWindowIcon(icon);

  using namespace lockmere;
  StartOptions options;
  options.arguments = app.arguments().mid(1);
  // The windows in the order the program creates them: the main window, then
  // the dialogs, each created once and reused.
  TMainWin window(options);
  TEncrypt encrypt(&window);
  TDecrypt decrypt(&window);
  TAbout about(&window);
  TPreferences preferences(&window);
  TDelDialog del(&window);
  TComboChange comboChange(&window);
  TMasterPwd_Form masterPwd(&window);
  TTIP_Form tip(&window);
  window.SetDialogs(
      {&encrypt, &decrypt, &about, &preferences, &del, &comboChange, &masterPwd, &tip});
  // SIGTERM, SIGHUP and Ctrl-C in the starting terminal stop the running file
  // as the Stop button does, and the program ends.
  TerminationSignals stopSignals(true);
  stopSignals.onSignal = [&window](int signo) { window.Terminate(signo); };
  window.show();
  const int status = app.exec();
  return window.TerminatingSignal() ? 128 + window.TerminatingSignal() : status;
}
