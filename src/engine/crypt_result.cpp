/*
 * Maps a file-engine result to the text shown to the user, a printf-style format with the file
 * name at %s.
 */
#include "crypt_result.h"

namespace lockmere {

const char* CryptResultMessage(CryptResult result) noexcept {
  switch (result) {
    case crOk:
      return nullptr;
    case crOpenFailed:
      return "Couldn't open file %s .";
    // No %s here or for crNoMemory: formatting with the file name as an extra argument leaves the
    // text unchanged.
    case crCreateFailed:
      return "Couldn't create a new file.";
    case crReadFailed:
      return "Couldn't read file %s .";
    case crBadPassword:
      return "Invalid password for the file %s !Press 'All' button to abort processing the file "
             "list.";
    case crNoMemory:
      return "No memory.";
    case crNotCrypted:
      return "Cannot identify file %s as a valid crypted file.";
    case crAborted:
      return "You have aborted processing %s.";
    case crWriteFailed:
      return "Processing file %s has been aborted. The disk may be full.";
    case crTooLarge:
      return "File %s is too large to be encrypted: the limit is 2 GB.";
    case crSourceChanged:
      return "File %s was changed by another program while it was processed. It was left as it "
             "is; please try again.";
  }
  // A value outside the named results, such as a raw int8_t cast, falls out of the switch and gets
  // null, as crOk does.
  return nullptr;
}

}  // namespace lockmere
