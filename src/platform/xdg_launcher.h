// Opens and prints files the way the Linux desktop does: "open" starts the
// default application of the file's MIME type, found through the
// freedesktop.org MIME-apps files (mimeapps.list) and desktop entries; "print"
// hands the file to the CUPS client `lp`. The started application is detached
// from Lockmere: it keeps the document open after Lockmere ends.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/app_instances.h"
#include "platform/app_launcher.h"

namespace lockmere {

// The values of a desktop entry's [Desktop Entry] group that launching uses.
struct DesktopEntry {
  QString id;    // desktop file ID, e.g. "vendor-viewer.desktop" for vendor/viewer.desktop
  QString file;  // where the entry was read from
  QString type;  // "Application", "Link", "Directory"
  QString name;  // Name, translated for the current locale where the entry has it
  QString icon;
  QString exec;  // string escapes undone; the quoting of arguments is still in place
  QString tryExec;
  QString workDir;  // Path
  QStringList mimeTypes;
  bool hidden = false;
  bool terminal = false;
};

// Reads the [Desktop Entry] group of a desktop file. Null when the file cannot
// be read or has no such group.
std::optional<DesktopEntry> ReadDesktopEntry(const QString& file, const QString& id = {});

// The command line that starts entry for the file at path (absolute), program
// first: Exec split into arguments by its quoting rules, then its field codes
// expanded (%f %F: the path; %u %U: its file URL; %i: "--icon" and the icon;
// %c: the name; %k: the entry's file; %%: "%"; deprecated codes: nothing).
// The path is appended when Exec has no file code. Empty when Exec is empty,
// badly quoted or uses a field code that does not exist.
QStringList ExpandExec(const DesktopEntry& entry, const QString& path);

// The application that opens files of mimeType, from the environment's XDG
// directories: the [Default Applications] of the mimeapps.list files in order
// of precedence, skipping associations a [Removed Associations] group of the
// same or a more important file takes away; then [Added Associations]; then
// the desktop entries whose MimeType lists the type. Only entries that can be
// started count (Type=Application, not Hidden, TryExec and the program found,
// a terminal emulator when the entry needs one).
// When nothing handles the type itself, its parent types are tried, most
// specific first (application/octet-stream is not one of them: it would hand
// any file to whatever opens raw bytes). Null when no application is found.
std::optional<DesktopEntry> FindDefaultApplication(const QString& mimeType);

class XdgLauncher : public AppLauncher {
 public:
  // verb "open": the default application of the file's type; "print": `lp --
  // path`. The path is made absolute; the program runs in dir (in the entry's
  // Path when it names one). Null for another verb, a missing file, no
  // application, or a failed start.
  std::unique_ptr<AppProcess> Launch(const QString& path, const QString& dir,
                                     const QString& verb) override;
};

// What a started application is known as: its name for messages (the
// program's file name when empty) and the program it runs, by which the
// instances that were already running are found after a hand-over.
struct LaunchedAs {
  QString name;
  std::optional<ProgramIdentity> identity;
  unsigned long long launchTicks = 0;  // set by StartDetachedApp
};

// Starts program detached, so that it outlives Lockmere, and tracks it by its
// process id and start time. Null when it cannot be started.
std::unique_ptr<AppProcess> StartDetachedApp(const QString& program, const QStringList& args,
                                             const QString& dir, LaunchedAs as = {});

}  // namespace lockmere
