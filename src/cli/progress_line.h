// The progress line of lockmere-cli for a long file on a terminal: percent,
// bytes done of the total, speed and time left, redrawn in place a few
// times a second.
#pragma once

#include <QString>
#include <QtGlobal>

namespace lockmere {

class ProgressLine {
 public:
  static constexpr qint64 kRedrawMs = 250;

  // The line for `done` of `total` bytes, `elapsedMs` after the file began,
  // fitted into `width` columns by shortening `activity` in its middle.
  static QString Format(const QString& activity, qint64 done, qint64 total, qint64 elapsedMs,
                        int width);
  // "512 B", "12.3 KiB", "1.2 MiB", "3.40 GiB".
  static QString Bytes(qint64 bytes);
  // "0:07", "12:34", "1:02:03".
  static QString Duration(qint64 seconds);

  // True when a redraw is due at `nowMs`: the first time, and then at most
  // once per kRedrawMs.
  bool Due(qint64 nowMs);
  // Starts over for the next file.
  void Reset() { last_ = -1; }

 private:
  qint64 last_ = -1;
};

}  // namespace lockmere
