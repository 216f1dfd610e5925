#include "processing/progress_display.h"

#include "engine/progress.h"

namespace lockmere {
namespace {
constexpr int kBarMax = 100;
constexpr int kIntervalMs = 50;
}  // namespace

ProgressDisplay::ProgressDisplay(TKV_PrgState& state, UserPort& port) : state_(state), port_(port) {
  Process_Timer.setInterval(kIntervalMs);
  QObject::connect(&Process_Timer, &QTimer::timeout, [this] { Process_TimerTimer(); });
}

void ProgressDisplay::StartProgressTimer() {
  Tag = 1;
  Process_Timer.start();
}

void ProgressDisplay::StopProgressTimer() {
  Process_Timer.stop();
}

QString ProgressDisplay::FormatTime(qint64 seconds) {
  return QString::asprintf("%2.2lldm:%2.2llds", static_cast<long long>(seconds / 60),
                           static_cast<long long>(seconds % 60));
}

void ProgressDisplay::Process_TimerTimer() {
  ++Tag;
  const qint64 done = BlocksDone, total = BlocksTotal;
  if (total != 0) {
    const int fill = static_cast<int>(kBarMax * done / total);
    const int rest = kBarMax - fill;
    // Encrypting, the plain side drains into the encrypted side; decrypting,
    // the other way round.
    if (state_.Has(paEncrypting)) {
      port_.SetProgressBars(rest, fill);
    } else {
      port_.SetProgressBars(fill, rest);
    }
  }
  const int ticksPerSecond = 1000 / Process_Timer.interval();
  if (done > 0 && Tag % ticksPerSecond == 0) {
    const qint64 elapsed = Tag / ticksPerSecond;
    const qint64 remaining = (total - done) * elapsed / done;
    port_.SetStatPanel(StatPanel::Elapsed, QStringLiteral("Elapsed: ") + FormatTime(elapsed));
    port_.SetStatPanel(StatPanel::Remaining, QStringLiteral("Remaining: ") + FormatTime(remaining));
    port_.SetStatPanel(StatPanel::Estimated,
                       QStringLiteral("Estimated: ") + FormatTime(elapsed + remaining));
    port_.SetStatPanel(StatPanel::Throughput, QStringLiteral("Throughout: ") +
                                                  QString::number(done * 8 / elapsed) +
                                                  QStringLiteral(" bytes per second"));
    port_.SetStatPanel(
        StatPanel::Done,
        QStringLiteral("Done: ") + QString::number((done * 8) >> 10) + QStringLiteral(" KBytes"));
    port_.SetStatPanel(
        StatPanel::Size,
        QStringLiteral("Size: ") + QString::number((total * 8) >> 10) + QStringLiteral(" Kbytes"));
  }
}

void ProgressDisplay::RaiseLists() {
  port_.SetProgressBars(0, 0);
  port_.ShowProgressBars(true);
  state_.ListsRaised = true;
}

void ProgressDisplay::DropLists() {
  port_.ShowProgressBars(false);
  state_.ListsRaised = false;
}

void ProgressDisplay::UpdateStatus(const QString& text) {
  const QString pad(5, QLatin1Char(' '));
  for (int n = 6; n >= 2; --n) {
    QString t = pad.right(n - 1) + text;
    for (int i = 0; i < n - 1; ++i) {
      t.remove(0, 1);
      port_.SetStatusText(t);
    }
    for (int i = 0; i < n - 2; ++i) {
      t.prepend(QLatin1Char(' '));
      port_.SetStatusText(t);
    }
  }
  port_.SetStatusText(text);
}

}  // namespace lockmere
