/*
 * Turns signals into a flag and an event-loop call through a pipe to the process itself. The
 * handler stores the signal number in a global and writes one byte to a non-blocking pipe. A
 * QSocketNotifier on the read end runs Drain, which empties the pipe and calls onSignal. The flag
 * and pipe are process globals shared by every instance.
 */
#include "platform/termination_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace lockmere {
namespace {

volatile sig_atomic_t g_received = 0;
int g_pipe[2] = {-1, -1};

void OnSignal(int signo) {
  // errno is restored because the handler's write may change it under the interrupted code.
  const int saved = errno;
  g_received = signo;
  const char byte = static_cast<char>(signo);
  // The pipe is non-blocking: a full pipe already has a wake-up waiting.
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(bool interrupt) {
  // Without a pipe the flag is still set, but no event-loop call follows.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  if (g_pipe[0] >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Drain(); });
  }
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking read at a prompt returns, and the prompt ends.
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  if (interrupt) sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  // The notifier goes before the descriptor it watches is closed.
  notifier_.reset();
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int TerminationSignals::Received() {
  return g_received;
}

void TerminationSignals::Clear() {
  g_received = 0;
}

void TerminationSignals::Drain() {
  char bytes[64];
  // Reading until the pipe is empty turns several signals into one call.
  while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
  }
  const int signo = g_received;
  // Only the last signal's number is passed; after a Clear, no call is made.
  if (signo != 0 && onSignal) onSignal(signo);
}

}  // namespace lockmere
