// Valid ".cry" files for the harnesses: the three methods the encrypt
// operation writes, through the engine itself, and the two legacy DES
// layouts that only the reader knows, built here.
#pragma once

#include <string>

#include "fuzz_support.h"

namespace lockmere::fuzz {

// The encryption of `plain` under `password` with method code 0 to 4.
Bytes CryFile(int method, const std::string& password, const Bytes& plain);

}  // namespace lockmere::fuzz
