// Temporary outputs left behind by a Lockmere that was killed on a file
// system without unnamed files: hidden ".lockmere-XXXXXX" files that may hold
// plain text. They are wiped on the next run in their directory, once no
// running Lockmere can still be writing them.
#pragma once

#include <ctime>
#include <string>

namespace lockmere {

// The start time (seconds since the epoch) of the oldest running lockmere or
// lockmere-cli process of this user, this process included.
std::time_t OldestRunningLockmereStart();

// Wipes the leftovers in `dir` ("/a/b", no trailing separator needed) that
// belong to this user and were last written before `olderThan`. Returns how
// many were wiped.
int WipeStaleTempOutputs(const std::string& dir, std::time_t olderThan);
// The same with OldestRunningLockmereStart() as the limit, which is looked up
// (a walk through /proc) only when the directory holds a leftover at all.
int WipeStaleTempOutputs(const std::string& dir);

}  // namespace lockmere
