// Results of the file engine and of the password database.
#pragma once

#include <cstdint>

namespace lockmere {

enum CryptResult : int8_t {
  crOk = 0,
  crOpenFailed = -2,
  crCreateFailed = -9,
  crReadFailed = -10,
  crBadPassword = -11,
  crNoMemory = -12,
  crNotCrypted = -13,
  crAborted = -14,
  crWriteFailed = -15,
  crTooLarge = -16,
  // The source changed while it was read (written to by another program).
  crSourceChanged = -17,
};

// The message shown for a result, with "%s" where the file name goes; null for crOk.
const char* CryptResultMessage(CryptResult result) noexcept;

}  // namespace lockmere
