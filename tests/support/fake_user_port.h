// A scripted stand-in for the person: answers from queues and records what
// the logic showed. A dialog that appears with no answer queued fails the
// test instead of waiting.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/user_port.h"

namespace lockmere::test {

inline PasswordEntry Entry(const std::string& first, const std::string& second = {},
                           bool onePerList = false, bool savePassword = false,
                           bool focusInFirst = false) {
  PasswordEntry e;
  e.first.Assign(first.data(), first.size());
  e.second.Assign(second.data(), second.size());
  e.onePerList = onePerList;
  e.savePassword = savePassword;
  e.focusInFirst = focusInFirst;
  return e;
}

// What the person does in one showing of a password dialog: a series of
// Submits, and then, unless one was accepted, the closing result.
struct DialogScript {
  std::vector<PasswordEntry> submits;
  int closeWith = prCancel;  // used when no Submit was accepted
  bool notUse = false;       // master dialog: press "Do not use at all"
};

inline DialogScript Submit(PasswordEntry e) {
  DialogScript s;
  s.submits.push_back(std::move(e));
  return s;
}
inline DialogScript Close(int result) {
  DialogScript s;
  s.closeWith = result;
  return s;
}

class FakeUserPort : public UserPort {
 public:
  struct Message {
    QString text;
    MessageType type;
    unsigned buttons;
  };

  // Answers to message boxes; when empty, a box is answered with its first
  // button (OK, Yes, ...).
  std::deque<MessageResult> messageAnswers;
  std::deque<DialogScript> filePrompts;
  std::deque<DialogScript> masterPrompts;
  std::deque<DeleteChoice> deleteAnswers;

  std::vector<Message> messages;
  std::vector<FilePromptSetup> fileSetups;
  std::vector<SubmitOutcome> outcomes;  // of every Submit, in order
  int masterShown = 0;
  std::vector<QString> statusTexts;
  std::map<ToolButton, bool> toolEnabled;
  std::vector<QString> deleteQuestions;
  bool progressShown = false;
  int showProgressCalls = 0;
  std::pair<int, int> progressBars{0, 0};
  std::vector<std::pair<int, int>> progressHistory;
  std::map<StatPanel, QString> statPanels;
  int statPanelWrites = 0;
  // Called on every status write, to act in the middle of a run (press Stop,
  // end an application, ...).
  std::function<void(const QString&)> onStatus;
  // Called on every message box, while it stands open.
  std::function<void(const QString&)> onMessage;

  MessageResult ShowMessage(const QString& text, MessageType type, unsigned buttons) override {
    messages.push_back({text, type, buttons});
    if (onMessage) onMessage(text);
    if (!messageAnswers.empty()) {
      const MessageResult r = messageAnswers.front();
      messageAnswers.pop_front();
      return r;
    }
    static const std::pair<unsigned, MessageResult> kOrder[] = {
        {mbOK, mrOk}, {mbYes, mrYes}, {mbAll, mrAll}, {mbNo, mrNo}, {mbCancel, mrCancel}};
    for (const auto& [b, r] : kOrder) {
      if (buttons & b) return r;
    }
    return mrNone;
  }

  int ShowFilePrompt(const FilePromptSetup& setup, const SubmitHandler& onSubmit,
                     PasswordEntry* accepted) override {
    fileSetups.push_back(setup);
    if (filePrompts.empty()) {
      ADD_FAILURE() << "unexpected password dialog for " << setup.fileName.toStdString();
      return prCancelAll;
    }
    DialogScript script = std::move(filePrompts.front());
    filePrompts.pop_front();
    return Run(script, onSubmit, accepted, nullptr);
  }

  int ShowMasterPrompt(const SubmitHandler& onSubmit, const NotUseHandler& onNotUse) override {
    ++masterShown;
    if (masterPrompts.empty()) {
      ADD_FAILURE() << "unexpected master password dialog";
      return prCancel;
    }
    DialogScript script = std::move(masterPrompts.front());
    masterPrompts.pop_front();
    return Run(script, onSubmit, nullptr, &onNotUse);
  }

  DeleteChoice ConfirmDelete(const QString& path) override {
    deleteQuestions.push_back(path);
    if (deleteAnswers.empty()) {
      ADD_FAILURE() << "unexpected delete confirmation for " << path.toStdString();
      return DeleteChoice::CancelAll;
    }
    const DeleteChoice c = deleteAnswers.front();
    deleteAnswers.pop_front();
    return c;
  }
  void SetStatusText(const QString& text) override {
    statusTexts.push_back(text);
    if (onStatus) onStatus(text);
  }
  void SetToolEnabled(ToolButton button, bool enabled) override { toolEnabled[button] = enabled; }
  void ShowProgressBars(bool shown) override {
    progressShown = shown;
    ++showProgressCalls;
  }
  void SetProgressBars(int sourceSide, int cryptedSide) override {
    progressBars = {sourceSide, cryptedSide};
    progressHistory.push_back(progressBars);
  }
  void SetStatPanel(StatPanel panel, const QString& text) override {
    statPanels[panel] = text;
    ++statPanelWrites;
  }

  QString LastStatus() const { return statusTexts.empty() ? QString() : statusTexts.back(); }
  std::vector<QString> MessageTexts() const {
    std::vector<QString> t;
    for (const auto& m : messages) t.push_back(m.text);
    return t;
  }
  bool ToolEnabled(ToolButton b) const {
    auto it = toolEnabled.find(b);
    return it != toolEnabled.end() && it->second;
  }

 private:
  int Run(DialogScript& script, const SubmitHandler& onSubmit, PasswordEntry* accepted,
          const NotUseHandler* onNotUse) {
    for (auto& entry : script.submits) {
      const SubmitOutcome o = onSubmit(entry);
      outcomes.push_back(o);
      if (o == SubmitOutcome::Accept) {
        if (accepted) *accepted = entry;
        return prOk;
      }
    }
    if (script.notUse && onNotUse) {
      (*onNotUse)();
      return prCancel;
    }
    return script.closeWith;
  }
};

}  // namespace lockmere::test
