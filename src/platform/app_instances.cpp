/*
 * Finds the running processes of a program through /proc and watches them until they end.
 * IdentityOfCommand turns a command into a ProgramIdentity. For a native executable that is its
 * device and inode. For a script it is the interpreter's family name, with the interpreter's inode
 * when it is a binary, plus the script file's device and inode. ProcessesOf scans /proc for live
 * matching processes started before a tick count that TicksSinceBoot supplies. ProcessGroup then
 * polls those members, dropping each one that dies, to tell whether any still runs and how long
 * the group lived.
 */
#include "platform/app_instances.h"

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdlib>
#include <fstream>
#include <string>

namespace lockmere {
namespace {

std::string Native(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Device and inode identify a file however it is named, through links or relative paths.
bool StatOf(const std::string& path, dev_t* dev, ino_t* ino) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  *dev = st.st_dev;
  *ino = st.st_ino;
  return true;
}

// "python" for python3.11, "sh" for sh, "perl" for perl5.36.
QString Family(const QString& name) {
  QString base = QFileInfo(name).fileName();
  static const QRegularExpression version(QStringLiteral("[0-9.]+$"));
  // Only a trailing run of digits and dots is removed, so digits inside a name stay.
  base.remove(version);
  return base;
}

bool IsInterpreter(const QString& program) {
  static const QStringList known = {
      QStringLiteral("sh"),     QStringLiteral("bash"), QStringLiteral("dash"),
      QStringLiteral("zsh"),    QStringLiteral("ksh"),  QStringLiteral("python"),
      QStringLiteral("perl"),   QStringLiteral("ruby"), QStringLiteral("node"),
      QStringLiteral("nodejs"), QStringLiteral("lua"),  QStringLiteral("php"),
      QStringLiteral("tclsh"),  QStringLiteral("wish"), QStringLiteral("gjs")};
  return known.contains(Family(program));
}

// The first line of a file when it is a "#!" line.
QString ShebangLine(const QString& program) {
  QFile f(program);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // Only the first 256 bytes are read, so a longer "#!" line is cut there.
  const QByteArray head = f.read(256);
  if (!head.startsWith("#!")) return {};
  const qsizetype end = head.indexOf('\n');
  // Without a newline in those bytes, the rest of the read is the line.
  return QString::fromLocal8Bit(head.mid(2, end < 0 ? -1 : end - 2)).trimmed();
}

// The interpreter of a "#!" line, through env when it is named there.
QString InterpreterOf(const QString& shebang) {
  QStringList words = shebang.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (words.isEmpty()) return {};
  QString interpreter = words.takeFirst();
  if (QFileInfo(interpreter).fileName() == u"env") {
    for (const QString& w : words) {
      // Options of env and VAR=value assignments are skipped; "/usr/bin/env -S python3 -u" gives
      // python3 as found on PATH.
      if (w.startsWith(u'-') || w.contains(u'=')) continue;
      // A bare name is looked up on PATH; an empty result means it was not found.
      return w.contains(u'/') ? w : QStandardPaths::findExecutable(w);
    }
    return {};
  }
  return interpreter;
}

std::vector<std::string> CommandLineOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

struct ProcStat {
  char state = 0;
  unsigned long long startTime = 0;
};

// Fields 3 (state) and 22 (start time) of /proc/<pid>/stat.
std::optional<ProcStat> ReadStat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The command name in parentheses may hold spaces or ")", so fields are counted from the last
  // ")", and field 3 begins two characters after it.
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 > line.size()) return std::nullopt;
  ProcStat s;
  size_t pos = close + 2;
  for (int field = 3; field <= 22; ++field) {
    size_t end = line.find(' ', pos);
    if (end == std::string::npos) end = line.size();
    if (field == 3 && end > pos) s.state = line[pos];
    if (field == 22) {
      const std::string value = line.substr(pos, end - pos);
      char* endp = nullptr;
      // The start time is in clock ticks since boot, the unit TicksSinceBoot returns.
      s.startTime = std::strtoull(value.c_str(), &endp, 10);
      if (endp == value.c_str()) return std::nullopt;
      return s;
    }
    if (end >= line.size()) break;
    pos = end + 1;
  }
  return std::nullopt;
}

qint64 NowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

std::optional<ProgramIdentity> IdentityOfCommand(const QString& program, const QStringList& args,
                                                 const QString& document) {
  ProgramIdentity id;
  const QString shebang = ShebangLine(program);
  if (IsInterpreter(program)) {
    // An interpreter named on the command line, perhaps through a wrapper
    // (a version manager's shim is a script of its own): the process runs
    // some file of that kind of interpreter, on the script given to it.
    id.exeFamily = Family(program);
    // A wrapper script is not the file the process executes, so its inode stays unset and
    // ProcessRuns matches by family instead; a binary interpreter must be found on disk.
    if (shebang.isEmpty() && !StatOf(Native(program), &id.exeDev, &id.exeIno)) {
      return std::nullopt;
    }
    for (const QString& a : args) {
      if (a.startsWith(u'-')) continue;
      // The first non-option argument is the script, unless it is the document itself, in which
      // case no script is recorded.
      if (a == document) break;
      id.hasScript = StatOf(Native(a), &id.scriptDev, &id.scriptIno);
      break;
    }
    return id;
  }
  if (!shebang.isEmpty()) {
    const QString interpreter = InterpreterOf(shebang);
    if (interpreter.isEmpty()) return std::nullopt;
    // The interpreter's inode is recorded only when it is a binary; the family also lets
    // ProcessRuns accept another file of the same kind.
    if (ShebangLine(interpreter).isEmpty()) {
      StatOf(Native(interpreter), &id.exeDev, &id.exeIno);
    }
    id.exeFamily = Family(interpreter);
    id.hasScript = StatOf(Native(program), &id.scriptDev, &id.scriptIno);
    // A script that cannot be found on disk gives no identity.
    return id.hasScript ? std::optional(id) : std::nullopt;
  }
  if (!StatOf(Native(program), &id.exeDev, &id.exeIno)) return std::nullopt;
  return id;
}

bool ProcessRuns(pid_t pid, const ProgramIdentity& identity) {
  const std::string proc = "/proc/" + std::to_string(pid);
  dev_t dev = 0;
  ino_t ino = 0;
  if (!StatOf(proc + "/exe", &dev, &ino)) return false;
  // An exeIno of 0 means no executable was recorded, so it never matches.
  const bool sameExe = identity.exeIno != 0 && dev == identity.exeDev && ino == identity.exeIno;
  if (!identity.hasScript) return sameExe;
  if (!sameExe) {
    // An interpreter reached through a wrapper: the same kind of interpreter.
    char target[4096];
    // One byte is kept free for the terminator that readlink does not write.
    const ssize_t n = ::readlink((proc + "/exe").c_str(), target, sizeof target - 1);
    if (n <= 0 || identity.exeFamily.isEmpty()) return false;
    target[n] = '\0';
    if (Family(QFile::decodeName(target)) != identity.exeFamily) return false;
  }
  // The script is the interpreter's first argument that is not an option.
  const std::vector<std::string> argv = CommandLineOf(pid);
  for (size_t i = 1; i < argv.size(); ++i) {
    if (argv[i].empty() || argv[i][0] == '-') continue;
    // A relative script path is resolved against the process's own working directory through its
    // cwd link.
    const std::string path = argv[i][0] == '/' ? argv[i] : proc + "/cwd/" + argv[i];
    return StatOf(path, &dev, &ino) && dev == identity.scriptDev && ino == identity.scriptIno;
  }
  return false;
}

unsigned long long TicksSinceBoot() {
  std::ifstream in("/proc/uptime");
  double seconds = 0;
  in >> seconds;
  // 100.5 seconds of uptime at 100 ticks per second gives 10050.
  return static_cast<unsigned long long>(seconds * static_cast<double>(sysconf(_SC_CLK_TCK)));
}

std::vector<ProcessRef> ProcessesOf(const ProgramIdentity& identity, unsigned long long startedBy,
                                    pid_t except) {
  std::vector<ProcessRef> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (const dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Only all-digit names are processes; the pid passed as except is skipped.
    if (pid <= 0 || *end || pid == except) continue;
    const std::optional<ProcStat> s = ReadStat(static_cast<pid_t>(pid));
    // Zombie and dead processes are skipped, as are any started at or after startedBy.
    if (!s || s->state == 'Z' || s->state == 'X' || s->startTime >= startedBy) continue;
    if (ProcessRuns(static_cast<pid_t>(pid), identity)) {
      found.push_back({static_cast<pid_t>(pid), s->startTime});
    }
  }
  ::closedir(proc);
  return found;
}

bool ProcessAlive(const ProcessRef& ref) {
  // EPERM means the process exists under another user, so it still counts.
  if (::kill(ref.pid, 0) != 0 && errno != EPERM) return false;
  const std::optional<ProcStat> s = ReadStat(ref.pid);
  // Comparing the start time keeps a reused pid from being taken for the original process.
  return s && s->state != 'Z' && s->state != 'X' && s->startTime == ref.startTime;
}

ProcessGroup::ProcessGroup(std::vector<ProcessRef> members, QString name)
    : members_(std::move(members)), name_(std::move(name)), startMs_(NowMs()) {}

bool ProcessGroup::Running() {
  // Once ended, a group stays ended.
  if (endMs_ >= 0) return false;
  std::erase_if(members_, [](const ProcessRef& r) { return !ProcessAlive(r); });
  // The end time is taken at the first poll that finds no member alive, so it is only as exact as
  // the polling.
  if (members_.empty()) endMs_ = NowMs();
  return endMs_ < 0;
}

qint64 ProcessGroup::LifetimeMs() {
  // The time from construction to the end, or to now while members still run.
  return (Running() ? NowMs() : endMs_) - startMs_;
}

}  // namespace lockmere
