/*
 * Finds and removes plain copies that desktop tools keep of a file: thumbnail images named by the
 * MD5 hex of the file's URI, and an editor backup beside it. ThumbnailUris builds the GLib and the
 * Qt spelling of the URI. RemoveThumbnails hashes each spelling and tries the name in every size
 * directory and every fail subdirectory. EditorBackupSince reports a "path~" file written after a
 * given moment.
 */
#include "platform/side_copies.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace lockmere {
namespace {

// Percent-encodes a path as GLib does for file URIs: letters, digits and
// !$&'()*+,-./:=@_~ stay as they are.
QByteArray GlibEscaped(const QByteArray& path) {
  static const QByteArray kept = "!$&'()*+,-./:=@_~";
  QByteArray out;
  for (const char c : path) {
    // The unsigned value makes bytes above 127 compare and print as 128 to 255, not as negatives.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
        kept.contains(c)) {
      out += c;
    } else {
      out += '%';
      // Hex is padded and upper case: a tab (9) gives "%09", byte 0xe9 gives "%E9".
      out += QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
    }
  }
  return out;
}

QString CacheHome() {
  const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
  // An empty or relative XDG_CACHE_HOME is ignored in favour of ~/.cache.
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  return QDir::homePath() + QStringLiteral("/.cache");
}

}  // namespace

QStringList ThumbnailUris(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // QFile::encodeName gives the path's bytes in the local encoding, which are then escaped byte by
  // byte.
  QStringList uris{QStringLiteral("file://") +
                   QString::fromLatin1(GlibEscaped(QFile::encodeName(absolute)))};
  const QString qt = QString::fromLatin1(QUrl::fromLocalFile(absolute).toEncoded());
  // When both spellings agree, the URI is listed once, so no name is tried twice.
  if (!uris.contains(qt)) uris << qt;
  return uris;
}

int RemoveThumbnails(const QString& path) {
  const QString root = CacheHome() + QStringLiteral("/thumbnails/");
  QStringList dirs;
  for (const char* size : {"normal", "large", "x-large", "xx-large"}) {
    dirs << root + QLatin1String(size);
  }
  const QDir fail(root + QStringLiteral("fail"));
  // Hidden subdirectories of fail are searched too.
  for (const QString& sub : fail.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    dirs << fail.filePath(sub);
  }
  int removed = 0;
  for (const QString& uri : ThumbnailUris(path)) {
    const QString name =
        QString::fromLatin1(
            QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".png");
    for (const QString& dir : dirs) {
      // A size without this thumbnail is not an error; only files actually removed are counted.
      if (QFile::remove(dir + QLatin1Char('/') + name)) ++removed;
    }
  }
  return removed;
}

QString EditorBackupSince(const QString& path, qint64 sinceMs) {
  const QString backup = path + QLatin1Char('~');
  const QFileInfo info(backup);
  // A symbolic link or a directory named "path~" is not reported.
  if (!info.exists() || info.isSymLink() || !info.isFile()) return {};
  // The time must be strictly later: a backup modified exactly at sinceMs gives empty.
  return info.lastModified().toMSecsSinceEpoch() > sinceMs ? backup : QString();
}

}  // namespace lockmere
