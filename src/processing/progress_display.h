// The progress bars, the six statistics and the status line while files are
// processed.
#pragma once

#include <QString>
#include <QTimer>

#include "platform/user_port.h"
#include "processing/prg_state.h"

namespace lockmere {

class ProgressDisplay {
 public:
  ProgressDisplay(TKV_PrgState& state, UserPort& port);

  // Around each call of the file engine. Stopping shows the figures of the
  // file as it ended.
  void StartProgressTimer();
  void StopProgressTimer();
  // While a question interrupts the file, its clock stands still.
  void PauseProgressTimer();
  void ResumeProgressTimer();
  // One tick: the bars from BlocksDone / BlocksTotal, and the statistics once
  // a second of ticks.
  void Process_TimerTimer();

  // Shows the bars under the lists for a run, and hides them afterwards.
  void RaiseLists();
  void DropLists();

  // Shows a text on the status line, swinging in from the right.
  void UpdateStatus(const QString& text);

  // A time of S seconds as "MMm:SSs".
  static QString FormatTime(qint64 seconds);

  QTimer Process_Timer;
  int Tag = 0;

 private:
  int TicksPerSecond() const;
  // The six statistics after `ticks` ticks, with the locale's digit grouping.
  void ShowFigures(qint64 done, qint64 total, qint64 ticks);

  bool running_ = false;  // between StartProgressTimer and StopProgressTimer
  bool paused_ = false;
  TKV_PrgState& state_;
  UserPort& port_;
};

}  // namespace lockmere
