/*
 * Formats the one-line progress text from byte counts and elapsed time, shortens the activity to
 * fit the width, and limits redraws through last_.
 */
#include "cli/progress_line.h"

namespace lockmere {

QString ProgressLine::Bytes(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  int unit = -1;
  // Each step divides by 1024 and moves up one unit, stopping at TiB; 1536 bytes gives 1.5 at unit
  // 0, printed as "1.50 KiB".
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  // Three significant digits: "1.23 MiB", "12.3 MiB", "123 MiB".
  const int decimals = value < 10.0 ? 2 : value < 100.0 ? 1 : 0;
  return QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QLatin1String(kUnits[unit]));
}

QString ProgressLine::Duration(qint64 seconds) {
  const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) {
    return QStringLiteral("%1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
  }
  return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString ProgressLine::Format(const QString& activity, qint64 done, qint64 total, qint64 elapsedMs,
                             int width) {
  total = qMax<qint64>(total, 0);
  done = qBound<qint64>(0, done, total);
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
  QString figures = QStringLiteral(" %1%  %2 of %3").arg(percent, 3).arg(Bytes(done), Bytes(total));
  if (done > 0 && elapsedMs > 0) {
    // The rate is the average since the file began; the time left is the remaining bytes at that
    // rate, and it is left out when the rate rounds down to zero.
    const qint64 perSecond = done * 1000 / elapsedMs;
    figures += QStringLiteral("  %1/s").arg(Bytes(perSecond));
    if (perSecond > 0) {
      figures += QStringLiteral("  %1 left").arg(Duration((total - done) / perSecond));
    }
  }
  QString head = activity;
  const int room = width - static_cast<int>(figures.size()) - 1;  // the cursor's column stays free
  if (room < static_cast<int>(head.size())) {
    if (room < 8) {
      head.clear();
    } else {
      // Three columns go to the dots and the rest is split around them, the extra one on the
      // right: room 20 keeps 8 characters on the left and 9 on the right.
      const int keep = room - 3;
      head = head.left(keep / 2) + QStringLiteral("...") + head.right(keep - keep / 2);
    }
  }
  // A line longer than the terminal would wrap, and "\r" could not redraw it.
  const QString line = head + figures;
  return line.size() < width ? line : line.left(qMax(width - 1, 0));
}

bool ProgressLine::Due(qint64 nowMs) {
  // last_ at -1 makes the first call due.
  if (last_ >= 0 && nowMs - last_ < kRedrawMs) return false;
  last_ = nowMs;
  return true;
}

}  // namespace lockmere
