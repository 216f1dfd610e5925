// Places a dialog over the middle of the window it belongs to.
#pragma once

#include <QWidget>

namespace lockmere {

inline void CenterOverOwner(QWidget* dialog) {
  QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) return;
  dialog->adjustSize();
  // By the client areas: a window not yet shown has no frame to measure.
  QRect area = dialog->geometry();
  area.moveCenter(owner->geometry().center());
  dialog->setGeometry(area);
}

}  // namespace lockmere
