// The working set: the names and the directory of the current operation.
#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QItemSelectionModel;

namespace lockmere {

class TKV_DirCryptor {
 public:
  // Names in list form, in list order.
  QStringList SelectedNames;
  // Never ends in "/" except for the root "/" itself.
  QString WorkDir;
};

// Empties SelectedNames, appends the caption (column 0) of every selected
// item of the list in item order, and sets WorkDir to `shownDir`, the
// directory the lists show (which the names belong to, wherever the process's
// current directory has moved meanwhile).
void CollectSelection(TKV_DirCryptor& set, const QAbstractItemModel& list,
                      const QItemSelectionModel& selection, const QString& shownDir);

// The directory of a path in WorkDir's form: "/a/b/c" -> "/a/b", "/c" -> "/",
// "c" -> "".
QString DirectoryPart(const QString& path);
// The name after the last "/".
QString NamePart(const QString& path);

}  // namespace lockmere
