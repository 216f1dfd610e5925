// The master password: the key of the password database. It is never stored;
// it is accepted when the key check of the database matches it.
#pragma once

#include <QDir>
#include <QString>

#include "engine/crypt_unit.h"

namespace lockmere {

class TKV_MasterPass : public TKV_Pwd {
 public:
  // The password database is in use.
  bool Store = false;
  // Full path of the database file; empty means the default.
  QString Dir;

  // The database file in force: Dir, or the default path when Dir is empty.
  QString DatabasePath() const { return Dir.isEmpty() ? DefaultDatabasePath() : Dir; }
  static QString DefaultDatabasePath() { return QDir::homePath() + QStringLiteral("/xppcij.460"); }
};

}  // namespace lockmere
