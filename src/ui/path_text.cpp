/*
 * Breaks a path into lines at its "/" separators, packing whole pieces into each line while they
 * fit the given pixel width.
 */
#include "ui/path_text.h"

#include <QStringList>

namespace lockmere {

QString WrapPath(const QString& path, const QFontMetrics& metrics, int maxWidth) {
  // The pieces: each name with the "/" in front of it.
  QStringList pieces;
  qsizetype start = 0;
  // Starting at 1 keeps a leading "/" with the first name: "/usr/local/bin" gives "/usr",
  // "/local", "/bin".
  for (qsizetype i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == QLatin1Char('/')) {
      pieces << path.mid(start, i - start);
      start = i;
    }
  }
  QStringList lines;
  QString line;
  for (QString piece : pieces) {
    if (metrics.horizontalAdvance(piece) > maxWidth) {
      piece = metrics.elidedText(piece, Qt::ElideMiddle, maxWidth);
    }
    // The non-empty check puts at least one piece on every line, so a piece that alone fills the
    // width is never preceded by an empty line.
    if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > maxWidth) {
      lines << line;
      line.clear();
    }
    line += piece;
  }
  // An empty path still yields one (empty) line instead of nothing.
  if (!line.isEmpty() || lines.isEmpty()) lines << line;
  return lines.join(QLatin1Char('\n'));
}

}  // namespace lockmere
