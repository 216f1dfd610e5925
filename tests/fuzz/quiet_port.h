// The terminal's user-interface port with no terminal, counting the messages
// instead of printing them.
#pragma once

#include "cli/terminal_port.h"

namespace lockmere::fuzz {

class QuietPort : public TerminalPort {
 public:
  explicit QuietPort(Terminal& terminal) : TerminalPort(terminal) {}
  MessageResult ShowMessage(const QString&, MessageType, unsigned buttons) override {
    ++messages;
    // What the terminal port answers when nobody can be asked.
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    return mrOk;
  }
  int messages = 0;
};

}  // namespace lockmere::fuzz
