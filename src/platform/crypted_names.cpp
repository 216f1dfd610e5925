/*
 * Maps a list name to its encrypted file on disk, preferring the exact lowercase ".cry" name, even
 * as a dangling link.
 */
#include "platform/crypted_names.h"

#include <QDir>
#include <QFileInfo>

#include "platform/paths.h"

namespace lockmere {

bool HasCryExtension(const QString& name) {
  return name.endsWith(QLatin1String(".cry"), Qt::CaseInsensitive);
}

QString CryptedFileName(const QString& dir, const QString& listName, bool showCry) {
  if (showCry) return listName;
  const QString exact = listName + QLatin1String(".cry");
  const QString base = dir.isEmpty() ? QStringLiteral(".") : dir;
  if (QFileInfo::exists(MakePath(base, exact)) || QFileInfo(MakePath(base, exact)).isSymLink()) {
    return exact;
  }
  const QStringList candidates = QDir(base).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& c : candidates) {
    // Equal length and the list-name prefix leave only the extension's case free: for "b", "b.CRY"
    // matches but "bb.cry" does not.
    if (c.size() == exact.size() && c.startsWith(listName) && HasCryExtension(c)) return c;
  }
  return exact;
}

}  // namespace lockmere
