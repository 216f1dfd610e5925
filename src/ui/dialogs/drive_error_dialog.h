// "Error!": the volume chosen in the main window cannot be used; the user
// picks another one, and only a volume that is ready is taken.
#pragma once

#include <QDialog>
#include <QList>
#include <functional>

#include "platform/system_info.h"

class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace lockmere {

class TComboChange : public QDialog {
  Q_OBJECT

 public:
  explicit TComboChange(QWidget* parent = nullptr);

  // Shows the dialog modally with the volumes mounted now, the first one
  // chosen; returns the root path of the ready volume the user settled on.
  QString Run();
  // Reads the volumes into the box and chooses the first.
  void ReadVolumes();
  // The root path of the volume chosen in the box.
  QString ChosenVolume() const;
  // "Ok": closes only when the chosen volume is ready.
  void Ok_ButtonClick();

  // Where the volumes come from and how their readiness is told; tests
  // replace them.
  std::function<QList<Volume>()> listVolumes = &MountedVolumes;
  std::function<bool(const QString& rootPath)> volumeReady = &VolumeReady;

  QLabel* Label1;
  QLabel* Another_Label;
  QComboBox* DriveComboBox1;
  QPushButton* Ok_Button;

 protected:
  // The person cannot leave the dialog without a ready volume: Escape and the
  // window manager's close do nothing. (The program may still reject() it.)
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace lockmere
