/*
 * Serves the UserPort calls on a terminal. Messages and status go to standard error, and questions
 * and passwords are read through Terminal. Without a terminal it gives the harmless answer or the
 * held password. SetStatusText sets activity_, started_ and progressLine_, which SetProgressBars
 * reads to draw a line redrawn with "\r". EndProgressLine closes that line with a newline before
 * any other output.
 */
#include "cli/terminal_port.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QStringList>
#include <cstdio>

#include "engine/progress.h"

namespace lockmere {
namespace {
struct Choice {
  MessageButton button;
  MessageResult result;
  const char* label;
};
// The order here is the order of the labels in the prompt; the letter inside each label's brackets
// is the key a typed answer must start with.
const Choice kChoices[] = {{mbOK, mrOk, "[o]k"},
                           {mbYes, mrYes, "[y]es"},
                           {mbNo, mrNo, "[n]o"},
                           {mbAll, mrAll, "[a]ll"},
                           {mbCancel, mrCancel, "[c]ancel"}};

// The width of standard error's window, or 80 when it is no terminal or reports zero columns.
int TerminalColumns() {
  struct winsize size = {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The answer that changes nothing, for when nobody can be asked.
MessageResult Harmless(unsigned buttons) {
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  return mrOk;
}

}  // namespace

MessageResult TerminalPort::ShowMessage(const QString& text, MessageType, unsigned buttons) {
  EndProgressLine();
  ToStderr(text + QLatin1Char('\n'));
  // A message offering only OK needs no answer, so nothing is read.
  if (buttons == mbOK) return mrOk;
  if (!terminal_.Available()) {
    const MessageResult answer = Harmless(buttons);
    ToStderr(QStringLiteral("No terminal to answer on: taken as \"%1\".\n")
                 .arg(QLatin1String(answer == mrCancel ? "Cancel"
                                    : answer == mrNo   ? "No"
                                                       : "OK")));
    return answer;
  }
  QStringList labels;
  for (const Choice& c : kChoices) {
    if (buttons & c.button) labels << QString::fromLatin1(c.label);
  }
  for (;;) {
    // For mbYes | mbNo | mbCancel the prompt reads "[y]es/[n]o/[c]ancel? ".
    const auto line = terminal_.ReadLine(labels.join(QLatin1Char('/')) + QStringLiteral("? "));
    if (!line) {
      // End of input or an interrupted read: onNoAnswer learns that no answer came, and the
      // harmless answer stands in for one.
      if (onNoAnswer) onNoAnswer();
      return Harmless(buttons);
    }
    const QString answer = line->trimmed().toLower();
    if (answer.isEmpty()) continue;
    for (const Choice& c : kChoices) {
      // at(1) is the bracketed letter, so "yes", "y" and "Yellow" all pick [y]es; an answer that
      // matches no offered button asks again.
      if ((buttons & c.button) && QString::fromLatin1(c.label).at(1) == answer.at(0)) {
        return c.result;
      }
    }
  }
}

int TerminalPort::ShowFilePrompt(const FilePromptSetup& setup, const SubmitHandler& onSubmit,
                                 PasswordEntry* accepted) {
  EndProgressLine();
  const QString path = setup.directory.isEmpty()
                           ? setup.fileName
                           : setup.directory + QLatin1Char('/') + setup.fileName;
  PasswordEntry entry;
  entry.onePerList = setup.onePwdListChecked;
  entry.savePassword = setup.savePwdChecked;
  if (!terminal_.Available()) {
    // Nobody to ask: a password given on the command line answers, if any.
    SecureBytes held = heldPassword ? heldPassword() : SecureBytes();
    if (held.empty()) {
      ToStderr(QStringLiteral("No password for %1: there is no terminal to ask on. Give it with "
                              "/passfile:PATH or /pass:PASSWORD.\n")
                   .arg(path));
      return prCancel;
    }
    // The held password fills both fields, so the match check passes and onSubmit decides once,
    // with no second try.
    entry.first = held;
    entry.second = held;
    if (onSubmit(entry) != SubmitOutcome::Accept) {
      ToStderr(QStringLiteral("The password given on the command line does not suit %1; it was "
                              "left as it is.\n")
                   .arg(path));
      return prCancel;
    }
    *accepted = std::move(entry);
    return prOk;
  }
  const QString heading =
      setup.encrypting
          ? QStringLiteral("Please assign a password for the file %1\nEncryption method: %2\n")
          : QStringLiteral("Please enter a valid password for the file %1\nEncrypted by: %2\n");
  ToStderr(heading.arg(path, setup.methodLabel));
  for (;;) {
    auto first = terminal_.ReadSecret(setup.enterLabel + QStringLiteral(": "));
    if (!first) return NoAnswer();
    entry.first = std::move(*first);
    if (setup.encrypting) {
      auto second = terminal_.ReadSecret(QStringLiteral("Reenter the password for verification: "));
      if (!second) return NoAnswer();
      entry.second = std::move(*second);
    }
    // A rejected password asks again; only end of input or an interruption leaves the loop.
    if (onSubmit(entry) == SubmitOutcome::Accept) {
      // The check box "Save password on disk" of the window: declining keeps
      // this password (and those of the files after it) out of the database.
      if (setup.encrypting && setup.savePwdEnabled && entry.savePassword) {
        const auto answer =
            terminal_.ReadLine(QStringLiteral("Save the password in the database? [Y/n] "));
        if (!answer) return NoAnswer();
        const QString a = answer->trimmed().toLower();
        // An empty answer or one starting with "y" keeps the password for the database; any other
        // answer declines.
        entry.savePassword = a.isEmpty() || a.startsWith(QLatin1Char('y'));
      }
      *accepted = std::move(entry);
      return prOk;
    }
  }
}

int TerminalPort::ShowMasterPrompt(const SubmitHandler& onSubmit, const NotUseHandler&) {
  EndProgressLine();
  if (!terminal_.Available()) {
    ToStderr(
        QStringLiteral("No master password: there is no terminal to ask on. Give it with "
                       "/masterpassfile:PATH or /masterpass:PASSWORD.\n"));
    return prCancel;  // "Do not use now"
  }
  ToStderr(QStringLiteral(
      "Please enter the Master Password to access the database of file passwords.\n"));
  for (;;) {
    auto first = terminal_.ReadSecret(QStringLiteral("Enter the password ( 6 - 16 symbols ): "));
    if (!first) return NoAnswer();
    auto second = terminal_.ReadSecret(QStringLiteral("Reenter the password for verification: "));
    if (!second) return NoAnswer();
    PasswordEntry entry;
    entry.first = std::move(*first);
    entry.second = std::move(*second);
    if (onSubmit(entry) == SubmitOutcome::Accept) return prOk;
  }
}

int TerminalPort::NoAnswer() {
  if (onNoAnswer) onNoAnswer();
  return prCancel;
}

DeleteChoice TerminalPort::ConfirmDelete(const QString&) {
  // Always Skip: nothing is confirmed for deletion on the terminal.
  return DeleteChoice::Skip;
}

void TerminalPort::SetStatusText(const QString& text) {
  // Only per-file status texts start a progress line; a new text restarts the timer and the redraw
  // limit, and the same text repeated leaves them running.
  if (text.startsWith(QLatin1String("Encrypting file ")) ||
      text.startsWith(QLatin1String("Decrypting file "))) {
    if (text != activity_) {
      activity_ = text;
      started_.start();
      progressLine_.Reset();
    }
  } else if (text == QLatin1String("Idle.")) {
    EndProgressLine();
    activity_.clear();
  }
}

void TerminalPort::ShowProgressBars(bool shown) {
  if (!shown) EndProgressLine();
}

void TerminalPort::SetProgressBars(int, int) {
  // Only for a file that takes more than a moment, and only on a terminal:
  // scripts and logs get the messages alone.
  if (activity_.isEmpty() || !started_.isValid() || started_.elapsed() < 1000) return;
  if (!::isatty(STDERR_FILENO)) return;
  const qint64 elapsed = started_.elapsed();
  if (!progressLine_.Due(elapsed)) return;
  // Progress comes from the BlocksDone and BlocksTotal counters, eight bytes per block, not from
  // the arguments.
  const qint64 done = qint64{BlocksDone} * 8, total = qint64{BlocksTotal} * 8;
  // "\r" returns to the start of the line and "\033[K" erases what a longer earlier line left to
  // the right.
  ToStderr(QLatin1Char('\r') +
           ProgressLine::Format(activity_, done, total, elapsed, TerminalColumns()) +
           QStringLiteral("\033[K"));
  progressShown_ = true;
}

void TerminalPort::EndProgressLine() {
  // Moves below a drawn progress line so the next message does not overwrite it.
  if (progressShown_) ToStderr(QStringLiteral("\n"));
  progressShown_ = false;
}

}  // namespace lockmere
