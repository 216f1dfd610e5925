// SIGTERM and SIGHUP (logout, a closed terminal, `timeout`), and SIGINT where
// asked, turned into a flag that the running work polls and a call on the
// event loop: the program then stops as the Stop button does and ends.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace lockmere {

class TerminationSignals : public QObject {
 public:
  // Installs the handlers; once per process. SIGINT too when `interrupt`.
  explicit TerminationSignals(bool interrupt);
  ~TerminationSignals() override;

  // The number of the last signal received, or 0. Safe to read anywhere.
  static int Received();
  // Forgets a received signal (an interrupt that was answered).
  static void Clear();

  // Called on the event loop after a signal arrived.
  std::function<void(int)> onSignal;

 private:
  void Drain();
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace lockmere
