// Long paths in dialogs: broken into lines at their separators, so a dialog
// keeps a sensible width and the whole path can still be read.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace lockmere {

// `path` in lines of at most maxWidth pixels, each line but the first
// starting with a "/". A single name wider than maxWidth is shortened in its
// middle.
QString WrapPath(const QString& path, const QFontMetrics& metrics, int maxWidth);

}  // namespace lockmere
