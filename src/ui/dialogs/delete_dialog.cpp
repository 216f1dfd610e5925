/*
 * Shows a modal question asking whether to delete one file, and turns the answer into a
 * DeleteChoice. Each of the four buttons ends the dialog with a result code derived from its
 * choice through ResultCode. Run turns exec()'s code back into the choice through that same
 * mapping. Before showing the dialog, Run fills the path label and centres the dialog for that
 * path. reject() sends Escape and any other close to Skip's code instead of QDialog's 0.
 */
#include "ui/dialogs/delete_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/dialog_flags.h"
#include "ui/path_text.h"

namespace lockmere {
namespace {

// The width of the path's lines, in average characters.
constexpr int kPathChars = 60;

// Dialog result codes: QDialog keeps 0 for "rejected", so the choices start at 1.
int ResultCode(DeleteChoice choice) {
  // Shifting up by one keeps a choice whose underlying value is 0 from producing QDialog::Rejected
  // (0).
  return static_cast<int>(choice) + 1;
}

}  // namespace

TDelDialog::TDelDialog(QWidget* parent) : QDialog(parent, kDialogFlags) {
  setObjectName(QStringLiteral("TDelDialog"));
  setWindowTitle(QStringLiteral("Please confirm this action"));

  auto* question = new QLabel(QStringLiteral("Are you sure to delete the file"), this);
  FName_Label = new QLabel(this);
  FName_Label->setObjectName(QStringLiteral("FName_Label"));
  FName_Label->setTextFormat(Qt::PlainText);

  Button1 = NewButton(QStringLiteral("&Delete"), QStringLiteral("Button1"), DeleteChoice::Delete);
  // The default button, so Enter answers Delete.
  Button1->setDefault(true);
  // "&Cancel" answers Skip, the same as Escape through reject(). It does not answer CancelAll.
  Button2 = NewButton(QStringLiteral("&Cancel"), QStringLiteral("Button2"), DeleteChoice::Skip);
  Button3 =
      NewButton(QStringLiteral("Delete &All"), QStringLiteral("Button3"), DeleteChoice::DeleteAll);
  CancelAll_Button = NewButton(QStringLiteral("Ca&ncel All"), QStringLiteral("CancelAll_Button"),
                               DeleteChoice::CancelAll);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  buttons->addWidget(CancelAll_Button);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(question);
  layout->addWidget(FName_Label);
  layout->addLayout(buttons);
  // With a fixed-size constraint the dialog always takes its layout's size hint, so each new path
  // resizes it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton* TDelDialog::NewButton(const QString& caption, const QString& name,
                                   DeleteChoice choice) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(name);
  // The choice is captured by value. done() ends exec() with that choice's code, which Run maps
  // back.
  connect(button, &QPushButton::clicked, this, [this, choice] { done(ResultCode(choice)); });
  return button;
}

DeleteChoice TDelDialog::Run(const QString& path) {
  // A long path is broken into lines at a sensible width; the whole of it is
  // also the tooltip.
  const QFontMetrics metrics = FName_Label->fontMetrics();
  // The '?' is added before wrapping so that it stays on the path's last line. The width limit is
  // the average character width times 60; for example, a 7 px average gives 420 px.
  FName_Label->setText(
      WrapPath(path + QLatin1Char('?'), metrics, metrics.averageCharWidth() * kPathChars));
  // The tooltip carries the path exactly as given, without the '?'.
  FName_Label->setToolTip(path);
  // The dialog may be run again for the next file, so Delete takes the focus anew on each Run.
  Button1->setFocus(Qt::OtherFocusReason);

  // Centred on the screen, sized for this path.
  adjustSize();
  // The parent's screen comes first, then the dialog's own, then the primary screen. With no
  // screen at all the dialog is not moved.
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    // frameGeometry includes the window frame, so the whole window is centred, not just its
    // contents.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }

  const int result = exec();
  // Finds the choice whose ResultCode equals exec()'s result.
  for (DeleteChoice choice : {DeleteChoice::Delete, DeleteChoice::Skip, DeleteChoice::DeleteAll,
                              DeleteChoice::CancelAll}) {
    if (result == ResultCode(choice)) return choice;
  }
  // Any code that matches no choice, such as a 0 from done(0) called elsewhere, counts as Skip.
  return DeleteChoice::Skip;
}

void TDelDialog::reject() {
  // Escape and closing the window reach QDialog::reject(), and here they end with Skip's code.
  done(ResultCode(DeleteChoice::Skip));
}

}  // namespace lockmere
