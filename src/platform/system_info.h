// What the about box and the drive box tell about the machine: the system's
// name and kernel version, the size of the physical memory, and the mounted
// volumes with whether each can be used.
#pragma once

#include <QList>
#include <QString>

namespace lockmere {

// The kernel's major and minor version from a release string such as
// "6.1.0-18-amd64". False when the string does not start with "major.minor".
bool ParseKernelVersion(const QString& release, unsigned* major, unsigned* minor);
// "<system> <major>.<minor>", the minor with at least two digits: "Linux 6.01".
QString FormatSystemVersion(const QString& systemName, unsigned major, unsigned minor);
// The running system's version in that form; the system's name alone when
// its release cannot be read as a version.
QString SystemVersionText();

// The physical memory in KB (bytes divided by 1024); 0 when it cannot be read.
quint64 PhysicalMemoryKb();

// A mounted volume: its mount path and what the drive box shows for it.
struct Volume {
  QString rootPath;
  QString displayName;
};

// The mounted volumes that hold files, sorted by mount path.
QList<Volume> MountedVolumes();
// The volume at rootPath can be used: it is mounted, ready, and reports a
// total size above 0.
bool VolumeReady(const QString& rootPath);

}  // namespace lockmere
