// lockmere-cli: the command line of the window, with no window. Encrypts the
// plain files and decrypts the ".cry" files named on it.
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "cli/open_files_wait.h"
#include "cli/terminal_port.h"
#include "engine/key_derivation.h"
#include "passwords/password_text.h"
#include "platform/settings_store.h"
#include "platform/termination_signals.h"
#include "platform/xdg_launcher.h"
#include "shell/program.h"

namespace {

// How long a terminating program may take to encrypt again the files that
// are out in applications.
constexpr int kEncryptOnExitMs = 4000;

bool Interrupted() {
  return lockmere::TerminationSignals::Received() == SIGINT;
}
bool Terminated() {
  const int signo = lockmere::TerminationSignals::Received();
  return signo == SIGTERM || signo == SIGHUP;
}

// Overwrites the password texts of "/pass:" and "/masterpass:" in the
// process's own argument memory, which others can read in /proc.
void HidePasswordArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    char* a = argv[i];
    for (const char* prefix : {"/pass:", "/masterpass:"}) {
      const size_t n = strlen(prefix);
      if (strncasecmp(a, prefix, n) == 0) {
        lockmere::SecureZero(a + n, strlen(a + n));
        break;
      }
    }
  }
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
    "  /passfile:PATH        the file password from the first line of PATH, which\n"
    "                        other users must not be able to read (chmod 600);\n"
    "                        \"-\" reads the next line of standard input\n"
    "  /masterpassfile:PATH  the master password in the same way\n"
    "  /usekeyfile           store the passwords of encrypted files in the database\n"
    "  /open, /print         open or print each decrypted file in its application and\n"
    "                        encrypt it again when the application ends (when it\n"
    "                        passed the file to a running instance: when that ends)\n"
    "  /encrypt, /decrypt    cancel a preceding /open or /print\n"
    "  --help, --version\n"
    "Passwords are asked on the terminal; standard input is read only for \"-\".\n"
    "A password after /pass: can be seen by other users: prefer the prompt or /passfile:.\n"
    "Exit status 0 when every file was processed.\n";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("lockmere-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(LOCKMERE_VERSION));
  const QStringList arguments = app.arguments().mid(1);
  HidePasswordArguments(argc, argv);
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

  using namespace lockmere;
  // Ctrl-C, SIGTERM and SIGHUP stop the running file as the Stop button does.
  TerminationSignals stopSignals(true);
  Terminal terminal;
  TerminalPort port(terminal);
  XdgLauncher launcher;
  Program program(port, launcher);
  // The held password as a prompt would have received it typed: as text.
  port.heldPassword = [&program] { return HeldPasswordText(program.pwd); };

  // A signal at a question or a password prompt ends the run at once.
  port.onNoAnswer = [&program] {
    if (TerminationSignals::Received()) program.state.StopRequested = true;
  };
  // A signal while a file is processed stops it; the engine polls the flag.
  stopSignals.onSignal = [&program](int) { program.state.StopRequested = true; };

  const QString dataDir =
      QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lockmere");
  SettingsStore store(SettingsStore::DefaultPath(), port, QDir::homePath(),
                      QDir::cleanPath(dataDir + QStringLiteral("/lockmere.svg")));
  SettingsValues values;
  store.LoadSettings(values);
  program.ApplySettings(values);
  if (IsWritableMethod(program.options.Method)) program.SetMethod(program.options.Method);

  OpenFilesWait openFilesWait(program.openFiles, terminal);
  const CommandLine::Outcome outcome = program.commandLine.ProcessParameters(arguments);

  // Files handed to their applications are encrypted again as those end.
  bool interrupted = Interrupted();
  while (program.openFiles.Count() > 0 && !Terminated()) {
    if (Interrupted()) {
      TerminationSignals::Clear();
      interrupted = true;
      if (program.openFiles.FormCloseQuery()) break;
      // Go on waiting: the interrupt must not stop the encryption to come.
      program.state.StopRequested = false;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  const int terminatedBy = Terminated() ? TerminationSignals::Received() : 0;
  if (terminatedBy) {
    // The session ends (logout, a closed terminal): what is out goes back
    // now, as far as that can be done in a few seconds.
    program.state.StopRequested = false;
    program.openFiles.EncryptAllNow(kEncryptOnExitMs);
  }
  for (const QString& name : program.openFiles.NamesOut()) {
    port.ShowMessage(QStringLiteral("File %1 was left decrypted.").arg(name), MessageType::Error,
                     mbOK);
  }

  program.CollectSettings(values);
  store.SaveSettings(values);
  if (terminatedBy) return 128 + terminatedBy;
  const bool allDone = !outcome.aborted && !outcome.stopped && !interrupted &&
                       outcome.succeeded == outcome.files && program.openFiles.Count() == 0 &&
                       program.state.Incomplete == 0;
  return allDone ? 0 : 1;
}
