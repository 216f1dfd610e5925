// The window's list of files that are out in applications: name,
// application and state, with "Encrypt now"; below it the plain backups that
// editors left beside files encrypted again, with "Wipe". Shown while there is
// something to show.
#pragma once

#include <QDockWidget>
#include <QTimer>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace lockmere {

class OpenFiles;
struct OpenFileNotice;

class OpenFilesPanel : public QDockWidget {
  Q_OBJECT

 public:
  OpenFilesPanel(OpenFiles& files, QWidget* parent = nullptr);

  // Reads the table again; runs on a timer of its own.
  void Refresh();

  QTreeWidget* Files_TreeWidget;
  QPushButton* EncryptNow_Button;
  QListWidget* SideCopies_ListWidget;
  QPushButton* Wipe_Button;
  QLabel* Notice_Label;

 private:
  void ShowNotice(const OpenFileNotice& notice);
  void EncryptNowClick();
  void WipeClick();

  OpenFiles& files_;
  QTimer refresh_;
};

}  // namespace lockmere
