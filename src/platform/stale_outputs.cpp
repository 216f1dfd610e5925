/*
 * Finds when the oldest running lockmere or lockmere-cli of this user began, and wipes the
 * leftover temporary outputs of a directory last written before a limit. A start time is the boot
 * time from /proc/stat plus field 22 of /proc/<pid>/stat divided by the clock ticks per second.
 * WipeStale takes its limit as a callable. This lets the variant without a limit walk /proc only
 * when a leftover passes the name, type and owner checks, and only once per call.
 */
#include "platform/stale_outputs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/temp_output.h"
#include "engine/wipe.h"

namespace lockmere {
namespace {

std::time_t BootTime() {
  std::ifstream stat("/proc/stat");
  std::string key;
  long long value;
  while (stat >> key) {
    // The line reads "btime <seconds>"; any other line is skipped to its end. Without it, 0 is
    // returned and start times count from boot.
    if (key == "btime" && stat >> value) return static_cast<std::time_t>(value);
    stat.ignore(1 << 16, '\n');
  }
  return 0;
}

// The start of process `pid` in seconds since the epoch, or -1.
std::time_t StartOf(const std::string& pid, std::time_t boot, long ticks) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // The name is in parentheses and may hold spaces: fields count after it.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  // close + 2 skips ")" and the blank after it, so the stream begins at field 3.
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  // Field 22 of the line is the start time; fields 3 to 21 come first.
  for (int i = 3; i < 22; ++i) fields >> field;
  unsigned long long start = 0;
  if (!(fields >> start)) return -1;
  // Example: 250000 ticks at 100 ticks per second is 2500 seconds after boot.
  return boot + static_cast<std::time_t>(start / static_cast<unsigned long long>(ticks));
}

}  // namespace

std::time_t OldestRunningLockmereStart() {
  const std::time_t boot = BootTime();
  // 100 ticks per second serves when sysconf cannot tell.
  const long ticks = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
  // Starting from now keeps the result no later than now even when no process can be read.
  std::time_t oldest = std::time(nullptr);
  const std::time_t self = StartOf("self", boot, ticks);
  if (self >= 0 && self < oldest) oldest = self;
  DIR* proc = opendir("/proc");
  if (!proc) return oldest;
  const uid_t me = getuid();
  while (dirent* e = readdir(proc)) {
    const std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat st;
    // The owner of /proc/<pid> is the process's user; other users' processes are skipped.
    if (stat(("/proc/" + pid).c_str(), &st) != 0 || st.st_uid != me) continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name != "lockmere" && name != "lockmere-cli") continue;
    const std::time_t start = StartOf(pid, boot, ticks);
    if (start >= 0 && start < oldest) oldest = start;
  }
  closedir(proc);
  return oldest;
}

namespace {

template <class Limit>
int WipeStale(const std::string& dir, Limit olderThan) {
  // Example: "/a/b" becomes "/a/b/"; an empty dir lists the current directory through ".".
  const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  DIR* d = opendir(base.empty() ? "." : base.c_str());
  if (!d) return 0;
  const uid_t me = getuid();
  int wiped = 0;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (!IsTempOutputName(name)) continue;
    struct stat st;
    const std::string path = base + name;
    // lstat keeps a symbolic link from being followed; only regular files of this user qualify.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me) continue;
    // Written since the oldest running Lockmere began: it may be working on it.
    if (st.st_mtime >= olderThan()) continue;
    const FileIdentity seen = FileIdentity::Of(st);
    // The identity seen by lstat goes to WipeFile with the path; only a return of 0 counts as
    // wiped.
    if (WipeFile(path, DefaultFileIo(), &seen) == 0) ++wiped;
  }
  closedir(d);
  return wiped;
}

}  // namespace

int WipeStaleTempOutputs(const std::string& dir, std::time_t olderThan) {
  return WipeStale(dir, [olderThan] { return olderThan; });
}

int WipeStaleTempOutputs(const std::string& dir) {
  std::time_t limit = -1;
  return WipeStale(dir, [&limit] {
    // -1 marks a limit not yet looked up; the walk result is never negative, so it runs once.
    if (limit < 0) limit = OldestRunningLockmereStart();
    return limit;
  });
}

}  // namespace lockmere
