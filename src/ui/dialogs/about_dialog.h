// "About Lockmere 95": the program's name and version, the system's version
// and the size of the physical memory.
#pragma once

#include <QDialog>
#include <QIcon>

class QLabel;
class QPushButton;

namespace lockmere {

// The program's picture, from the program's own resources.
QIcon ProgramIcon();

class TAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TAbout(QWidget* parent = nullptr);

  // Fills the system version, the memory size and the picture, then shows the
  // box modally.
  void Run();
  void FillSystemInfo();

  QLabel* Image1;
  QLabel* Label1;   // "Lockmere 95 IDEA"
  QLabel* Label12;  // "Version " and the project's version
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
