// The controlling terminal: questions and passwords are asked there, never
// on standard input, so that a pipe never answers for the person.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "engine/secure_memory.h"

namespace lockmere {

// Writes a message to standard error at once (messages go there, never to
// the terminal's prompts).
void ToStderr(const QString& text);

class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // A terminal to ask on is there.
  bool Available() const { return fd_ >= 0; }
  // The terminal's descriptor, for waiting on input; -1 without one.
  int Fd() const { return fd_; }
  // Shows `prompt` and reads one line without echo; nothing on end of input
  // or interruption (Ctrl-C, Ctrl-D).
  std::optional<SecureBytes> ReadSecret(const QString& prompt);
  // Shows `prompt` and reads one line; nothing on end of input or interruption.
  std::optional<QString> ReadLine(const QString& prompt);

 private:
  void Write(const QString& text);
  bool ReadRaw(SecureBytes* line);

  int fd_ = -1;
};

}  // namespace lockmere
