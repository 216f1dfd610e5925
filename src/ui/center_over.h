// Places a dialog over the middle of the window it belongs to.
#pragma once

#include <QWidget>

namespace lockmere {

inline void CenterOverOwner(QWidget* dialog) {
  QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) return;
  dialog->adjustSize();
  QRect frame = dialog->frameGeometry();
  frame.moveCenter(owner->frameGeometry().center());
  dialog->move(frame.topLeft());
}

}  // namespace lockmere
