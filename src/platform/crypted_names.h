// The names of encrypted files on disk: ".cry" in any letter case.
#pragma once

#include <QString>

namespace lockmere {

// True when the name ends in ".cry" in any letter case.
bool HasCryExtension(const QString& name);

// The on-disk name of an encrypted file shown in the Crypted list as
// `listName`. With ".cry" shown, the list name is the file name. Otherwise the
// name is listName + ".cry"; when no such file exists but the directory holds
// listName with the extension in other letter case ("b.CRY"), that one.
QString CryptedFileName(const QString& dir, const QString& listName, bool showCry);

}  // namespace lockmere
