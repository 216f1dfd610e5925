/*
 * Zeroes a buffer through explicit_bzero, skipping a null pointer or zero length.
 */
#include "secure_memory.h"

#include <string.h>

namespace lockmere {

void SecureZero(void* p, std::size_t n) noexcept {
  if (p && n) explicit_bzero(p, n);
}

}  // namespace lockmere
