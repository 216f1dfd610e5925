// Between the names the lists show and the names on disk.
#pragma once

#include <QString>

#include "platform/crypted_names.h"

namespace lockmere {

// The plain file's name for a Crypted-list name: the list name less its last
// four characters when ".cry" is shown, else the list name itself.
QString PlainNameOf(const QString& listName, bool showCry);

}  // namespace lockmere
