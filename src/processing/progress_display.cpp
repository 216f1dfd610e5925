/*
 * Drives the progress bars and the statistics panels from a 50 ms timer while the file engine
 * works. Each tick reads BlocksDone and BlocksTotal and sets the two bars. Once every twenty ticks
 * it also shows elapsed, remaining and estimated time, throughput and sizes. StartProgressTimer
 * must come before the engine runs and StopProgressTimer after it, so that Tag counts the ticks of
 * the current file. RaiseLists and DropLists show and hide the bars and keep the state's
 * ListsRaised flag in step.
 */
#include "processing/progress_display.h"

#include <QLocale>

#include "engine/progress.h"

namespace lockmere {
namespace {
// The bars run from 0 to 100, so a fill is the percentage of blocks done.
constexpr int kBarMax = 100;
// 50 ms gives TicksPerSecond() 1000 / 50 = 20 ticks a second.
constexpr int kIntervalMs = 50;
}  // namespace

ProgressDisplay::ProgressDisplay(TKV_PrgState& state, UserPort& port) : state_(state), port_(port) {
  Process_Timer.setInterval(kIntervalMs);
  QObject::connect(&Process_Timer, &QTimer::timeout, [this] { Process_TimerTimer(); });
}

void ProgressDisplay::StartProgressTimer() {
  // Tag starts at 1, so ShowFigures never divides by zero ticks; the first tick raises it to 2.
  Tag = 1;
  running_ = true;
  paused_ = false;
  Process_Timer.start();
}

void ProgressDisplay::StopProgressTimer() {
  // Read before running_ is cleared: only a started timer shows final figures, so a second stop
  // shows nothing.
  const bool ran = running_;
  Process_Timer.stop();
  running_ = false;
  paused_ = false;
  // The figures of the file as it ended: the last second of ticks would
  // otherwise never be shown, and "Done" would stay below "Size".
  if (ran && BlocksDone > 0 && Tag > 0) ShowFigures(BlocksDone, BlocksTotal, Tag);
}

void ProgressDisplay::PauseProgressTimer() {
  // Only an active timer pauses; paused_ then lets ResumeProgressTimer restart it, while a stopped
  // timer stays stopped.
  if (!Process_Timer.isActive()) return;
  Process_Timer.stop();
  paused_ = true;
}

void ProgressDisplay::ResumeProgressTimer() {
  if (!paused_) return;
  paused_ = false;
  Process_Timer.start();
}

QString ProgressDisplay::FormatTime(qint64 seconds) {
  // Minutes are not wrapped into hours: 3725 seconds gives "62m:05s".
  return QString::asprintf("%2.2lldm:%2.2llds", static_cast<long long>(seconds / 60),
                           static_cast<long long>(seconds % 60));
}

void ProgressDisplay::Process_TimerTimer() {
  ++Tag;
  const qint64 done = BlocksDone, total = BlocksTotal;
  if (total != 0) {
    // Multiplying before dividing keeps small fractions: 30 of 120 blocks gives fill 100*30/120 =
    // 25 and rest 75.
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
  // Figures need at least one block done, since ShowFigures divides by done, and appear only when
  // Tag is a multiple of 20.
  if (done > 0 && Tag % TicksPerSecond() == 0) ShowFigures(done, total, Tag);
}

int ProgressDisplay::TicksPerSecond() const {
  // Derived from the timer's interval, so the seconds stay right if kIntervalMs changes.
  return 1000 / Process_Timer.interval();
}

void ProgressDisplay::ShowFigures(qint64 done, qint64 total, qint64 ticks) {
  // Measured in ticks: at whole seconds of ticks these are the figures of
  // whole seconds, and the last figures of a file count every tick.
  const qint64 perSecond = TicksPerSecond();
  // Worked: 400 ticks with 1000 of 4000 blocks done give elapsed 400/20 = 20 s, remaining
  // 3000*400/1000/20 = 60 s, estimated 80 s.
  const qint64 elapsed = ticks / perSecond;
  const qint64 remaining = (total - done) * ticks / done / perSecond;
  const QLocale locale;
  port_.SetStatPanel(StatPanel::Elapsed, QStringLiteral("Elapsed: ") + FormatTime(elapsed));
  port_.SetStatPanel(StatPanel::Remaining, QStringLiteral("Remaining: ") + FormatTime(remaining));
  port_.SetStatPanel(StatPanel::Estimated,
                     QStringLiteral("Estimated: ") + FormatTime(elapsed + remaining));
  // Each block counts as eight bytes: 1000 blocks in 400 ticks give 1000*8*20/400 = 400 bytes per
  // second.
  port_.SetStatPanel(StatPanel::Throughput, QStringLiteral("Throughout: ") +
                                                locale.toString(done * 8 * perSecond / ticks) +
                                                QStringLiteral(" bytes per second"));
  // Shifting right by 10 divides by 1024, rounding down: 1000 blocks are 8000 bytes, shown as 7
  // KBytes.
  port_.SetStatPanel(StatPanel::Done, QStringLiteral("Done: ") + locale.toString((done * 8) >> 10) +
                                          QStringLiteral(" KBytes"));
  port_.SetStatPanel(
      StatPanel::Size,
      QStringLiteral("Size: ") + locale.toString((total * 8) >> 10) + QStringLiteral(" Kbytes"));
}

void ProgressDisplay::RaiseLists() {
  // Both bars are emptied before they are shown, so no figures of an earlier run appear.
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
  // For widths n from 6 down to 2, the text is padded with n-1 spaces and they are stripped one at
  // a time. Then n-2 are added back, and each step goes to the status line, so the swings shrink
  // until the plain text is set last.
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
