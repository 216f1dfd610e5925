/*
 * Storage for the two shared counters, both starting at zero.
 */
#include "progress.h"

namespace lockmere {

int32_t BlocksDone = 0;
int32_t BlocksTotal = 0;

}  // namespace lockmere
