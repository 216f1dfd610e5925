#include "shell/name_pattern.h"

#include <QList>

namespace lockmere {

bool HasWildcards(const QString& name) {
  return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

bool MatchesPattern(const QString& patternText, const QString& nameText) {
  // Whole characters, so that "?" also stands for one outside the BMP.
  const QList<uint> pattern = patternText.toUcs4();
  const QList<uint> name = nameText.toUcs4();
  const uint star = '*', any = '?';
  // Iterative matching with one remembered star: no recursion that a hostile
  // pattern could drive deep.
  qsizetype p = 0, n = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == star) {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == any || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == star) ++p;
  return p == pattern.size();
}

}  // namespace lockmere
