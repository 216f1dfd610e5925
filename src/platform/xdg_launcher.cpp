#include "platform/xdg_launcher.h"

#include <errno.h>
#include <signal.h>
#include <sys/types.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/app_instances.h"

namespace lockmere {

namespace {

// ---- Key files: desktop entries and mimeapps.list share the format.

struct KeyFileGroup {
  QString name;
  std::vector<std::pair<QString, QString>> entries;  // key and raw value, in file order
};

std::vector<KeyFileGroup> ReadKeyFile(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  std::vector<KeyFileGroup> groups;
  const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      groups.push_back({line.mid(1, line.size() - 2), {}});
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0 || groups.empty()) continue;
    groups.back().entries.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return groups;
}

// Undoes the escapes of a string value (\s \n \t \r \\). Any other backslash
// stays, for the quoting rules of Exec to read.
QString UnescapeString(const QString& raw) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] == u'\\' && i + 1 < raw.size()) {
      const char16_t next = raw[i + 1].unicode();
      const char16_t plain = next == u's'    ? u' '
                             : next == u'n'  ? u'\n'
                             : next == u't'  ? u'\t'
                             : next == u'r'  ? u'\r'
                             : next == u'\\' ? u'\\'
                                             : 0;
      if (plain) {
        out += QChar(plain);
        ++i;
        continue;
      }
    }
    out += raw[i];
  }
  return out;
}

// A ";"-separated list value; "\;" is a semicolon inside an item.
QStringList SplitList(const QString& raw) {
  QStringList items;
  QString item;
  auto flush = [&] {
    const QString t = UnescapeString(item).trimmed();
    if (!t.isEmpty()) items << t;
    item.clear();
  };
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] == u'\\' && i + 1 < raw.size() && raw[i + 1] == u';') {
      item += u';';
      ++i;
    } else if (raw[i] == u';') {
      flush();
    } else {
      item += raw[i];
    }
  }
  flush();
  return items;
}

// The keys a translated value may have for the locale of messages, most
// specific first: Name[de_CH@euro], Name[de_CH], Name[de@euro], Name[de], Name.
QStringList LocalizedKeys(const QString& key) {
  QString locale = qEnvironmentVariable("LC_ALL");
  if (locale.isEmpty()) locale = qEnvironmentVariable("LC_MESSAGES");
  if (locale.isEmpty()) locale = qEnvironmentVariable("LANG");
  QString modifier;
  if (const qsizetype at = locale.indexOf(u'@'); at >= 0) {
    modifier = locale.mid(at + 1);
    locale.truncate(at);
  }
  if (const qsizetype dot = locale.indexOf(u'.'); dot >= 0) locale.truncate(dot);
  QStringList keys;
  if (!locale.isEmpty() && locale != u"C" && locale != u"POSIX") {
    const QString lang = locale.section(u'_', 0, 0);
    const bool hasCountry = locale.contains(u'_');
    auto add = [&](const QString& loc) {
      const QString k = key + u'[' + loc + u']';
      if (!keys.contains(k)) keys << k;
    };
    if (hasCountry && !modifier.isEmpty()) add(locale + u'@' + modifier);
    if (hasCountry) add(locale);
    if (!modifier.isEmpty()) add(lang + u'@' + modifier);
    add(lang);
  }
  keys << key;
  return keys;
}

// The file of a program named by Exec or TryExec: an absolute path as it is,
// a bare name looked up on PATH. Empty when it is not there or not executable.
QString ResolveProgram(const QString& name) {
  if (name.isEmpty()) return {};
  if (QDir::isAbsolutePath(name)) {
    const QFileInfo fi(name);
    return fi.isFile() && fi.isExecutable() ? name : QString();
  }
  if (name.contains(u'/')) return {};
  return QStandardPaths::findExecutable(name);
}

// Debian's name for the user's terminal emulator; every one of them takes -e
// and the command after it.
QString TerminalEmulator() {
  return QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
}

// ---- Exec

// Splits Exec into arguments: unquoted blanks separate them; inside double
// quotes, a backslash makes the following " ` $ or \ literal. Null when a
// quote is left open.
std::optional<QStringList> SplitExec(const QString& exec) {
  QStringList words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == u'"') {
        quoted = false;
      } else if (c == u'\\' && i + 1 < exec.size() &&
                 QStringView(u"\"`$\\").contains(exec[i + 1])) {
        word += exec[++i];
      } else {
        word += c;
      }
    } else if (c == u' ' || c == u'\t' || c == u'\n') {
      if (inWord) words << word;
      word.clear();
      inWord = false;
    } else if (c == u'"') {
      quoted = true;
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) return std::nullopt;
  if (inWord) words << word;
  return words;
}

}  // namespace

std::optional<DesktopEntry> ReadDesktopEntry(const QString& file, const QString& id) {
  const std::vector<KeyFileGroup> groups = ReadKeyFile(file);
  const KeyFileGroup* group = nullptr;
  for (const KeyFileGroup& g : groups) {
    if (g.name == u"Desktop Entry") {
      group = &g;
      break;
    }
  }
  if (!group) return std::nullopt;
  QHash<QString, QString> values;
  for (const auto& [key, value] : group->entries) {
    if (!values.contains(key)) values.insert(key, value);
  }
  auto string = [&](const QString& key) { return UnescapeString(values.value(key)); };

  DesktopEntry e;
  e.id = id;
  e.file = file;
  e.type = string(QStringLiteral("Type"));
  for (const QString& key : LocalizedKeys(QStringLiteral("Name"))) {
    if (values.contains(key)) {
      e.name = string(key);
      break;
    }
  }
  e.icon = string(QStringLiteral("Icon"));
  e.exec = string(QStringLiteral("Exec"));
  e.tryExec = string(QStringLiteral("TryExec"));
  e.workDir = string(QStringLiteral("Path"));
  e.mimeTypes = SplitList(values.value(QStringLiteral("MimeType")));
  e.hidden = values.value(QStringLiteral("Hidden")) == u"true";
  e.terminal = values.value(QStringLiteral("Terminal")) == u"true";
  return e;
}

QStringList ExpandExec(const DesktopEntry& entry, const QString& path) {
  const std::optional<QStringList> words = SplitExec(entry.exec);
  if (!words || words->isEmpty()) return {};
  const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);

  QStringList args;
  bool namedFile = false;
  for (const QString& word : *words) {
    // Codes standing alone as an argument.
    if (word == u"%f" || word == u"%F" || word == u"%u" || word == u"%U") {
      args << (word == u"%f" || word == u"%F" ? path : url);
      namedFile = true;
      continue;
    }
    if (word == u"%i") {
      if (!entry.icon.isEmpty()) args << QStringLiteral("--icon") << entry.icon;
      continue;
    }
    // Codes inside an argument are replaced in place; one that leaves nothing
    // of a non-empty argument removes the argument.
    QString out;
    for (qsizetype i = 0; i < word.size(); ++i) {
      if (word[i] != u'%') {
        out += word[i];
        continue;
      }
      if (i + 1 == word.size()) return {};
      const char16_t code = word[++i].unicode();
      switch (code) {
        case u'%':
          out += u'%';
          break;
        case u'f':
        case u'F':
          out += path;
          namedFile = true;
          break;
        case u'u':
        case u'U':
          out += url;
          namedFile = true;
          break;
        case u'c':
          out += entry.name;
          break;
        case u'k':
          out += entry.file;
          break;
        case u'i':
        case u'd':
        case u'D':
        case u'n':
        case u'N':
        case u'v':
        case u'm':
          break;
        default:
          return {};
      }
    }
    if (out.isEmpty() && !word.isEmpty()) continue;
    args << out;
  }
  if (args.isEmpty()) return {};
  if (!namedFile) args << path;
  return args;
}

namespace {

// ---- Where the XDG files are

QString EnvDir(const char* name, const QString& fallback) {
  const QString v = qEnvironmentVariable(name);
  return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : fallback;
}

QStringList EnvDirs(const char* name, const QString& fallback) {
  QStringList dirs;
  for (const QString& d : qEnvironmentVariable(name).split(u':', Qt::SkipEmptyParts)) {
    if (QDir::isAbsolutePath(d)) dirs << QDir::cleanPath(d);
  }
  return dirs.isEmpty() ? fallback.split(u':') : dirs;
}

QString ConfigHome() {
  return EnvDir("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}
QStringList ConfigDirs() {
  return EnvDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}
QString DataHome() {
  return EnvDir("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}
QStringList DataDirs() {
  return EnvDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

// ---- mimeapps.list

struct MimeAppsList {
  bool desktopSpecific = false;  // "$desktop-mimeapps.list": holds defaults only
  std::map<QString, QStringList> defaults, added, removed;
};

MimeAppsList ReadMimeAppsList(const QString& file, bool desktopSpecific) {
  MimeAppsList list;
  list.desktopSpecific = desktopSpecific;
  for (const KeyFileGroup& g : ReadKeyFile(file)) {
    std::map<QString, QStringList>* target = g.name == u"Default Applications"   ? &list.defaults
                                             : g.name == u"Added Associations"   ? &list.added
                                             : g.name == u"Removed Associations" ? &list.removed
                                                                                 : nullptr;
    if (!target || (desktopSpecific && target != &list.defaults)) continue;
    for (const auto& [key, value] : g.entries) (*target)[key] << SplitList(value);
  }
  return list;
}

// Every mimeapps.list in order of precedence, the desktop-specific ones of
// each directory before its plain one.
std::vector<MimeAppsList> ReadMimeAppsLists() {
  QStringList desktops;
  for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':')) {
    if (!d.trimmed().isEmpty()) desktops << d.trimmed().toLower();
  }
  QStringList dirs{ConfigHome()};
  dirs << ConfigDirs() << DataHome() + QStringLiteral("/applications");
  for (const QString& d : DataDirs()) dirs << d + QStringLiteral("/applications");

  std::vector<MimeAppsList> lists;
  for (const QString& dir : dirs) {
    for (const QString& desktop : desktops) {
      const QString file = dir + u'/' + desktop + QStringLiteral("-mimeapps.list");
      if (QFileInfo::exists(file)) lists.push_back(ReadMimeAppsList(file, true));
    }
    const QString file = dir + QStringLiteral("/mimeapps.list");
    if (QFileInfo::exists(file)) lists.push_back(ReadMimeAppsList(file, false));
  }
  return lists;
}

// ---- Installed desktop entries

class InstalledApps {
 public:
  // Indexes the desktop files under $XDG_DATA_HOME/applications and each
  // $XDG_DATA_DIRS/applications; of two files with one ID, the earlier
  // directory's wins.
  InstalledApps() {
    QStringList bases{DataHome()};
    bases << DataDirs();
    for (const QString& base : bases) {
      const QString root = base + QStringLiteral("/applications");
      QStringList relative;
      QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files,
                      QDirIterator::Subdirectories);
      while (it.hasNext()) relative << QDir(root).relativeFilePath(it.next());
      relative.sort();
      for (const QString& rel : relative) {
        QString id = rel;
        id.replace(u'/', u'-');
        if (files_.contains(id)) continue;
        files_.insert(id, root + u'/' + rel);
        ids_ << id;
      }
    }
  }

  const QStringList& Ids() const { return ids_; }

  // The entry with this ID as read, whether or not it can be started; null
  // when there is none.
  const DesktopEntry* Read(const QString& id) {
    auto it = read_.find(id);
    if (it == read_.end()) {
      const QString file = files_.value(id);
      it = read_.emplace(id, file.isEmpty() ? std::nullopt : ReadDesktopEntry(file, id)).first;
    }
    return it->second ? &*it->second : nullptr;
  }

  // The entry with this ID when it can be started; null otherwise.
  const DesktopEntry* Usable(const QString& id) {
    const DesktopEntry* e = Read(id);
    if (!e) return nullptr;
    auto it = startable_.find(id);
    if (it == startable_.end()) it = startable_.emplace(id, CanStart(*e)).first;
    return it->second ? e : nullptr;
  }

 private:
  static bool CanStart(const DesktopEntry& e) {
    if (e.type != u"Application" || e.hidden) return false;
    if (!e.tryExec.isEmpty() && ResolveProgram(e.tryExec).isEmpty()) return false;
    if (e.terminal && TerminalEmulator().isEmpty()) return false;
    const QStringList argv = ExpandExec(e, QStringLiteral("/"));
    return !argv.isEmpty() && !ResolveProgram(argv.first()).isEmpty();
  }

  QHash<QString, QString> files_;  // ID -> file
  QStringList ids_;                // in order of precedence
  std::map<QString, std::optional<DesktopEntry>> read_;
  std::map<QString, bool> startable_;
};

// The application for one type, known by these names (the type and its aliases).
std::optional<DesktopEntry> FindForType(const QStringList& names,
                                        const std::vector<MimeAppsList>& lists,
                                        InstalledApps& apps) {
  auto listed = [&](const std::map<QString, QStringList>& group) {
    QStringList ids;
    for (const QString& n : names) {
      if (auto it = group.find(n); it != group.end()) ids << it->second;
    }
    return ids;
  };

  // A default counts unless the same or a more important list removed it.
  QSet<QString> removed;
  for (const MimeAppsList& list : lists) {
    for (const QString& id : listed(list.removed)) removed.insert(id);
    for (const QString& id : listed(list.defaults)) {
      if (removed.contains(id)) continue;
      if (const DesktopEntry* e = apps.Usable(id)) return *e;
    }
  }

  // The most preferred association: added ones first, then the entries that
  // list the type themselves.
  removed.clear();
  for (const MimeAppsList& list : lists) {
    for (const QString& id : listed(list.removed)) removed.insert(id);
    for (const QString& id : listed(list.added)) {
      if (removed.contains(id)) continue;
      if (const DesktopEntry* e = apps.Usable(id)) return *e;
    }
  }
  for (const QString& id : apps.Ids()) {
    if (removed.contains(id)) continue;
    const DesktopEntry* e = apps.Read(id);
    if (!e) continue;
    for (const QString& n : names) {
      if (e->mimeTypes.contains(n) && apps.Usable(id)) return *e;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<DesktopEntry> FindDefaultApplication(const QString& mimeType) {
  const QMimeDatabase db;
  const QMimeType type = db.mimeTypeForName(mimeType);
  QStringList chain{type.isValid() ? type.name() : mimeType};
  if (type.isValid()) {
    for (const QString& ancestor : type.allAncestors()) {
      if (ancestor != u"application/octet-stream" && !chain.contains(ancestor)) chain << ancestor;
    }
  }

  const std::vector<MimeAppsList> lists = ReadMimeAppsLists();
  InstalledApps apps;
  for (const QString& name : chain) {
    QStringList names{name};
    const QMimeType t = db.mimeTypeForName(name);
    if (t.isValid()) names << t.aliases();
    if (std::optional<DesktopEntry> e = FindForType(names, lists, apps)) return e;
  }
  return std::nullopt;
}

namespace {

// ---- The started process

struct ProcStat {
  char state = 0;
  unsigned long long startTime = 0;  // clock ticks after boot
};

// Fields 3 (state) and 22 (starttime) of /proc/<pid>/stat.
std::optional<ProcStat> ReadProcStat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The command name (field 2) is in parentheses and may hold spaces and ")".
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 > line.size()) return std::nullopt;
  std::vector<std::string> fields;
  size_t pos = close + 2;
  while (pos <= line.size() && fields.size() < 20) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    fields.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
  if (fields.size() < 20 || fields[0].empty()) return std::nullopt;
  ProcStat s;
  s.state = fields[0][0];
  char* endp = nullptr;
  s.startTime = std::strtoull(fields[19].c_str(), &endp, 10);
  if (endp == fields[19].c_str()) return std::nullopt;
  return s;
}

bool Ended(const ProcStat& s) {
  return s.state == 'Z' || s.state == 'X';
}

// An application started detached: not our child, so it is watched through
// its process id. The start time recorded at launch tells it from a later
// process that gets the same id.
class DetachedApp : public AppProcess {
 public:
  DetachedApp(pid_t pid, const QElapsedTimer& sinceLaunch, const LaunchedAs& as)
      : pid_(pid), timer_(sinceLaunch), as_(as) {
    const std::optional<ProcStat> s = ReadProcStat(pid_);
    if (s) {
      startTime_ = s->startTime;
      if (Ended(*s)) endMs_ = timer_.elapsed();
    } else if (!Exists()) {
      endMs_ = timer_.elapsed();  // already gone
    }
  }

  bool Running() override {
    if (endMs_ < 0 && !Alive()) endMs_ = timer_.elapsed();
    return endMs_ < 0;
  }

  qint64 LifetimeMs() override { return Running() ? timer_.elapsed() : endMs_; }

  QString Name() const override { return as_.name; }

  std::unique_ptr<AppProcess> EarlierInstances() override {
    if (!as_.identity) return nullptr;
    // The start time of the launched process itself is on the same clock as
    // those of the others; the time of the launch serves when it was gone
    // before it could be read.
    const unsigned long long startedBy = startTime_ ? *startTime_ : as_.launchTicks;
    std::vector<ProcessRef> earlier = ProcessesOf(*as_.identity, startedBy, pid_);
    if (earlier.empty()) return nullptr;
    return std::make_unique<ProcessGroup>(std::move(earlier), as_.name);
  }

 private:
  bool Exists() const { return kill(pid_, 0) == 0 || errno == EPERM; }

  bool Alive() const {
    if (!Exists()) return false;
    // Without /proc, the id is all there is to go by.
    if (!startTime_) return true;
    const std::optional<ProcStat> s = ReadProcStat(pid_);
    // An ended process not yet reaped by whoever adopted it is a zombie.
    return s && !Ended(*s) && s->startTime == *startTime_;
  }

  pid_t pid_;
  QElapsedTimer timer_;
  std::optional<unsigned long long> startTime_;
  qint64 endMs_ = -1;  // when the end was first seen
  LaunchedAs as_;
};

}  // namespace

std::unique_ptr<AppProcess> StartDetachedApp(const QString& program, const QStringList& args,
                                             const QString& dir, LaunchedAs as) {
  if (!dir.isEmpty() && !QFileInfo(dir).isDir()) return nullptr;
  if (as.name.isEmpty()) as.name = QFileInfo(program).fileName();
  // Processes of the same program that started by now were running before it.
  as.launchTicks = TicksSinceBoot();
  QElapsedTimer sinceLaunch;
  sinceLaunch.start();
  qint64 pid = 0;
  if (!QProcess::startDetached(program, args, dir, &pid) || pid <= 0) return nullptr;
  return std::make_unique<DetachedApp>(static_cast<pid_t>(pid), sinceLaunch, as);
}

std::unique_ptr<AppProcess> XdgLauncher::Launch(const QString& path, const QString& dir,
                                                const QString& verb) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) return nullptr;
  const QString file = info.absoluteFilePath();

  if (verb == u"print") {
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) return nullptr;
    LaunchedAs as;
    as.name = QStringLiteral("lp");
    return StartDetachedApp(lp, {QStringLiteral("--"), file}, dir, as);
  }
  if (verb != u"open") return nullptr;

  const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
  const std::optional<DesktopEntry> app = FindDefaultApplication(type.name());
  if (!app) return nullptr;
  QStringList args = ExpandExec(*app, file);
  if (args.isEmpty()) return nullptr;
  QString program = ResolveProgram(args.takeFirst());
  if (program.isEmpty()) return nullptr;
  if (app->terminal) {
    const QString terminal = TerminalEmulator();
    if (terminal.isEmpty()) return nullptr;
    args.prepend(program);
    args.prepend(QStringLiteral("-e"));
    program = terminal;
  }
  LaunchedAs as;
  as.name = app->name;
  as.identity = IdentityOfCommand(program, args, file);
  return StartDetachedApp(program, args, app->workDir.isEmpty() ? dir : app->workDir, as);
}

}  // namespace lockmere
