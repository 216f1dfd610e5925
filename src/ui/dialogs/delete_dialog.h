// "Please confirm this action": the question the Delete command asks before
// each file.
#pragma once

#include <QDialog>
#include <QString>

#include "platform/user_port.h"

class QLabel;
class QPushButton;

namespace lockmere {

class TDelDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit TDelDialog(QWidget* parent = nullptr);

  // Asks about the file at `path` (shown in full, in lines) and returns the answer.
  // Escape, and a window closed in any other way, answer Skip.
  DeleteChoice Run(const QString& path);

  void reject() override;

  QLabel* FName_Label = nullptr;
  QPushButton* Button1 = nullptr;           // "&Delete"
  QPushButton* Button2 = nullptr;           // "&Cancel"
  QPushButton* Button3 = nullptr;           // "Delete &All"
  QPushButton* CancelAll_Button = nullptr;  // "Ca&ncel All"

 private:
  QPushButton* NewButton(const QString& caption, const QString& name, DeleteChoice choice);
};

}  // namespace lockmere
