/*
 * Turns a Crypted-list name into the name of its plain file.
 */
#include "processing/list_names.h"

namespace lockmere {

QString PlainNameOf(const QString& listName, bool showCry) {
  return showCry ? listName.left(listName.size() - 4) : listName;
}

}  // namespace lockmere
