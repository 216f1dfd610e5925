#include "cli/open_files_wait.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

namespace lockmere {
OpenFilesWait::OpenFilesWait(OpenFiles& files, Terminal& terminal)
    : files_(files), terminal_(terminal) {
  files_.onNotice = [this](const OpenFileNotice& notice) { Show(notice); };
}

void OpenFilesWait::Show(const OpenFileNotice& notice) {
  ToStderr(notice.text + QLatin1Char('\n'));
  const bool handedOver = notice.kind == OpenFileNotice::HandedToRunning ||
                          notice.kind == OpenFileNotice::HandedToUnknown;
  if (!handedOver || !terminal_.Available()) return;
  ToStderr(QStringLiteral("Press Enter to encrypt it now.\n"));
  if (!enter_) {
    enter_ = std::make_unique<QSocketNotifier>(terminal_.Fd(), QSocketNotifier::Read);
    QObject::connect(enter_.get(), &QSocketNotifier::activated, [this] { EnterPressed(); });
  }
  enter_->setEnabled(true);
}

void OpenFilesWait::EnterPressed() {
  // One line, whatever its text: pressing Enter is the answer. A question
  // answered on the terminal meanwhile may have taken the line already.
  pollfd p{terminal_.Fd(), POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return;
  char buffer[256];
  const ssize_t n = ::read(terminal_.Fd(), buffer, sizeof buffer);
  if (n <= 0) {
    enter_->setEnabled(false);  // the terminal is gone: keep waiting without it
    return;
  }
  for (const OutFile& f : files_.FilesOut()) {
    if (!f.handedOver) continue;
    files_.EncryptNow(f.path);
    ToStderr(QStringLiteral("%1 is encrypted again as soon as it stops changing.\n").arg(f.path));
  }
}

}  // namespace lockmere
