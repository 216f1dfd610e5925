/*
 * Fills the working set from a list's selection and splits slash-separated paths into a directory
 * and a name.
 */
#include "processing/dir_cryptor.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QItemSelectionModel>

namespace lockmere {

void CollectSelection(TKV_DirCryptor& set, const QAbstractItemModel& list,
                      const QItemSelectionModel& selection, const QString& shownDir) {
  set.SelectedNames.clear();
  for (int row = 0; row < list.rowCount(); ++row) {
    if (selection.isRowSelected(row, QModelIndex())) {
      set.SelectedNames << list.index(row, 0).data().toString();
    }
  }
  set.WorkDir = shownDir;
}

QString DirectoryPart(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QString();
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// Without a slash lastIndexOf gives -1, so the whole path is the name: "c" -> "c", "/a/b" -> "b".
QString NamePart(const QString& path) {
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace lockmere
