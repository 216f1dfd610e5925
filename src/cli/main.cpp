// lockmere-cli: the command line of the window, with no window. Encrypts the
// plain files and decrypts the ".cry" files named on it.
#include <signal.h>
#include <stdio.h>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "cli/terminal_port.h"
#include "engine/key_derivation.h"
#include "platform/settings_store.h"
#include "platform/xdg_launcher.h"
#include "shell/program.h"

namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
}

const char kUsage[] =
    "Usage: lockmere-cli [switches] FILE...\n"
    "Encrypts every plain FILE into FILE.cry and wipes the plain file; decrypts\n"
    "every FILE.cry back into FILE. Switches apply to the files after them:\n"
    "  /des, /idea, /3xdes   the method for the files that follow (default: the\n"
    "                        method set in the program's settings)\n"
    "  /pass:PASSWORD        the file password (shown prompts still ask unless\n"
    "                        \"One password for a session\" is on, or there is no terminal)\n"
    "  /masterpass:PASSWORD  the master password of the password database\n"
    "  /usekeyfile           store the passwords of encrypted files in the database\n"
    "  /open, /print         open or print each decrypted file in its application and\n"
    "                        encrypt it again when the application ends\n"
    "  /encrypt, /decrypt    cancel a preceding /open or /print\n"
    "  --help, --version\n"
    "Passwords are asked on the terminal. Exit status 0 when every file was processed.\n";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("lockmere-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(LOCKMERE_VERSION));
  const QStringList arguments = app.arguments().mid(1);
  if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
    fputs(kUsage, stdout);
    return 0;
  }
  if (arguments.contains(QLatin1String("--version"))) {
    printf("lockmere-cli %s\n", LOCKMERE_VERSION);
    return 0;
  }
  if (arguments.isEmpty()) {
    fputs(kUsage, stderr);
    return 2;
  }

  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);  // no SA_RESTART: a prompt's read is interrupted

  using namespace lockmere;
  Terminal terminal;
  TerminalPort port(terminal);
  XdgLauncher launcher;
  Program program(port, launcher);
  port.heldPassword = [&program] {
    SecureBytes clear;
    if (program.pwd.PasswordSet) {
      clear = program.pwd.Password;
      MaskBytes(clear.data(), clear.size());
    }
    return clear;
  };

  // Ctrl-C at a question or a password prompt ends the run at once.
  port.onNoAnswer = [&program] {
    if (g_interrupted) program.state.StopRequested = true;
  };
  // Ctrl-C stops the running file as the Stop button does.
  QTimer interruptWatch;
  QObject::connect(&interruptWatch, &QTimer::timeout, [&program] {
    if (g_interrupted) program.state.StopRequested = true;
  });
  interruptWatch.start(50);

  const QString dataDir =
      QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lockmere");
  SettingsStore store(SettingsStore::DefaultPath(), port, QDir::homePath(),
                      QDir::cleanPath(dataDir + QStringLiteral("/lockmere.svg")));
  SettingsValues values;
  store.LoadSettings(values);
  program.ApplySettings(values);
  if (IsWritableMethod(program.options.Method)) program.SetMethod(program.options.Method);

  const CommandLine::Outcome outcome = program.commandLine.ProcessParameters(arguments);

  // Files handed to their applications are encrypted again as those end.
  while (program.openFiles.Count() > 0) {
    if (g_interrupted) {
      g_interrupted = 0;
      if (program.openFiles.FormCloseQuery()) break;
      // Go on waiting: the interrupt must not stop the encryption to come.
      program.state.StopRequested = false;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  program.CollectSettings(values);
  store.SaveSettings(values);
  const bool allDone = !outcome.aborted && !outcome.stopped && !g_interrupted &&
                       outcome.succeeded == outcome.files && program.openFiles.Count() == 0;
  return allDone ? 0 : 1;
}
