// "Tip of the day": one of thirteen tips, never the same twice in a row, with
// a way into the help topic of each.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lockmere {

class TTIP_Form : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTipCount = 13;
  struct Tip {
    int helpContext;
    const char* text;
  };
  static const Tip& TipAt(int index);

  explicit TTIP_Form(QWidget* parent = nullptr);

  // Shows the dialog modally with a fresh tip; the box starts as `showTip`,
  // and "OK" writes its state back into `showTip`.
  void Run(bool& showTip);
  // Draws a tip other than the one shown last and shows it.
  void SetTIP();
  // The index of the tip shown last: 0 until a tip has been shown.
  int LastTip() const { return lastTip_; }

  // "More Info...": opens the help at a context.
  std::function<void(int context)> openHelp;

  QLabel* Image1;
  QPlainTextEdit* TIP_Memo;
  QCheckBox* Show_CheckBox;
  QPushButton* Ok_Button;
  QPushButton* Button3;  // "Next Tip"
  QPushButton* Button2;  // "More Info..."

 private:
  int lastTip_ = 0;
};

}  // namespace lockmere
