// "About Lockmere 95": the program's name and version, the system's version
// and the size of the physical memory.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace lockmere {

class TAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TAbout(QWidget* parent = nullptr);

  // Fills the system version and the memory size, then shows the box modally.
  void Run();
  void FillSystemInfo();

  QLabel* Image1;
  QLabel* Label1;   // "Lockmere 95 IDEA"
  QLabel* Label12;  // "Version 2.0"
  QLabel* Label5;   // "OS version:"
  QLabel* Label6;
  QLabel* Total_Label;  // "Total memory , Kb:"
  QLabel* Label9;
  QPushButton* Ok_Button;

 protected:
  // Escape closes the box as "Ok" does.
  void reject() override { accept(); }
};

}  // namespace lockmere
