// The title bar of the program's small dialogs: a title and a close button,
// no minimise and no maximise button. Without a button hint at all, Qt tells
// an X11 window manager that every function is allowed, and it shows them all.
#pragma once

#include <Qt>

namespace lockmere {

inline constexpr Qt::WindowFlags kDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace lockmere
