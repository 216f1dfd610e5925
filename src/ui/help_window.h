// The program's own help window: the help page in a text browser, opened at
// the topic of a help context. It needs no web browser, so Help, F1, the tool
// bar's help button and the tip's "More Info..." work on any machine.
#pragma once

#include <QDialog>
#include <QStringList>

class QTextBrowser;

namespace lockmere {

class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kPageName = "Lockmere.html";

  explicit HelpWindow(QWidget* owner);

  // Where the page is looked for, in this order.
  void SetPageCandidates(const QStringList& paths) { candidates_ = paths; }
  const QStringList& PageCandidates() const { return candidates_; }
  // The first candidate that exists; empty when there is none.
  QString FindPage() const;

  // Shows the page at the topic of `context` (its anchor "context-N"), above
  // whatever window is in front, even a modal dialog. False, with nothing
  // shown, when the page is missing.
  bool ShowTopic(int context);

  QTextBrowser* Browser() const { return browser_; }

 private:
  QWidget* owner_;
  QTextBrowser* browser_;
  QStringList candidates_;
};

// The help page's places: the one the settings name, the installed data
// directory beside the program, and the source tree's copy for a program run
// from its build tree.
QStringList HelpPageCandidates(const QString& fromSettings);

}  // namespace lockmere
