// Plain copies of a document that the desktop and editors keep beside
// Lockmere's reach: thumbnails in the freedesktop thumbnail cache and an
// editor's backup "NAME~".
#pragma once

#include <QString>
#include <QStringList>

namespace lockmere {

// The URIs under which thumbnailers know the file at an absolute path: the
// spelling of GLib and the one of Qt (they differ in a few characters).
QStringList ThumbnailUris(const QString& path);

// Removes the thumbnails of the file from $XDG_CACHE_HOME/thumbnails (sizes
// normal, large, x-large, xx-large, and the records of failures under
// fail/*/). Returns how many were removed.
int RemoveThumbnails(const QString& path);

// The editor backup "path~" when it exists and was written after sinceMs
// (milliseconds since the epoch); empty otherwise.
QString EditorBackupSince(const QString& path, qint64 sinceMs);

}  // namespace lockmere
