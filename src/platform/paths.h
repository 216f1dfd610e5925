// The one rule by which a directory and a name become a path.
#pragma once

#include <QString>

namespace lockmere {

// Dir + "/" + Name, or Dir + Name when Dir already ends in "/" (the root) or
// is empty (a name relative to the current directory).
inline QString MakePath(const QString& dir, const QString& name) {
  if (dir.isEmpty() || dir.endsWith(QLatin1Char('/'))) return dir + name;
  return dir + QLatin1Char('/') + name;
}

}  // namespace lockmere
