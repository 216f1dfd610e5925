// The one rule by which a directory and a name become a path.
#pragma once

#include <QString>

namespace lockmere {

// Dir + "/" + Name, or Dir + Name when Dir already ends in "/" (the root).
inline QString MakePath(const QString& dir, const QString& name) {
  return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

}  // namespace lockmere
