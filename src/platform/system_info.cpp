/*
 * Reads facts about the machine through uname, sysconf and QStorageInfo and turns them into text
 * for display. SystemVersionText parses the kernel release with ParseKernelVersion and formats it
 * with FormatSystemVersion. MountedVolumes lists the mounted file systems and VolumeReady checks
 * one of them.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QStorageInfo>
#include <algorithm>

namespace lockmere {

bool ParseKernelVersion(const QString& release, unsigned* major, unsigned* minor) {
  // Only the leading digits count: "6.1.0-18-amd64" gives 6 and 1, while "abc" fails and leaves
  // both outputs untouched.
  static const QRegularExpression kVersion(QStringLiteral("^(\\d+)\\.(\\d+)"));
  const QRegularExpressionMatch m = kVersion.match(release);
  if (!m.hasMatch()) return false;
  bool okMajor = false;
  bool okMinor = false;
  const uint a = m.captured(1).toUInt(&okMajor);
  const uint b = m.captured(2).toUInt(&okMinor);
  // toUInt fails when a run of digits overflows an unsigned int.
  if (!okMajor || !okMinor) return false;
  *major = a;
  *minor = b;
  return true;
}

QString FormatSystemVersion(const QString& systemName, unsigned major, unsigned minor) {
  // Example: ("Linux", 6, 1) gives "Linux 6.01"; a minor of 15 stays "15" and 123 stays "123".
  return QStringLiteral("%1 %2.%3").arg(systemName).arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

QString SystemVersionText() {
  utsname info;
  // If uname fails, the text is empty.
  if (uname(&info) != 0) return QString();
  const QString name = QString::fromLocal8Bit(info.sysname);
  unsigned major = 0;
  unsigned minor = 0;
  if (!ParseKernelVersion(QString::fromLocal8Bit(info.release), &major, &minor)) return name;
  return FormatSystemVersion(name, major, minor);
}

quint64 PhysicalMemoryKb() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Both factors are widened to 64 bits before multiplying. Example: 4,000,000 pages of 4096 bytes
  // gives 16,000,000 KB.
  return static_cast<quint64>(pages) * static_cast<quint64>(pageSize) / 1024u;
}

QList<Volume> MountedVolumes() {
  QList<Volume> volumes;
  for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
    if (!storage.isValid()) continue;
    Volume v;
    v.rootPath = storage.rootPath();
    const QString name = storage.name();
    // Example: root "/media/usb" with name "STICK" shows "/media/usb (STICK)"; without a name, the
    // root alone is shown.
    v.displayName = name.isEmpty() || name == v.rootPath
                        ? v.rootPath
                        : QStringLiteral("%1 (%2)").arg(v.rootPath, name);
    volumes.append(v);
  }
  std::sort(volumes.begin(), volumes.end(),
            [](const Volume& a, const Volume& b) { return a.rootPath < b.rootPath; });
  return volumes;
}

bool VolumeReady(const QString& rootPath) {
  if (rootPath.isEmpty()) return false;
  const QStorageInfo storage(rootPath);
  // A size of 0 counts as unusable even when the volume reports itself ready.
  return storage.isValid() && storage.isReady() && storage.bytesTotal() > 0;
}

}  // namespace lockmere
