// File name patterns of the command line: "*" stands for any run of
// characters and "?" for one character; every other character, brackets,
// braces and backslashes included, stands for itself.
#pragma once

#include <QString>

namespace lockmere {

bool HasWildcards(const QString& name);
// Whether `name` matches `pattern` as a whole, letter case kept.
bool MatchesPattern(const QString& pattern, const QString& name);

}  // namespace lockmere
