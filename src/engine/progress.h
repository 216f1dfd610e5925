// Program-wide progress of the file being processed, in 8-byte blocks. The
// progress display reads them while the engine runs.
#pragma once

#include <cstdint>

namespace lockmere {

extern int32_t BlocksDone;
extern int32_t BlocksTotal;

}  // namespace lockmere
