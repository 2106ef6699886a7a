#pragma once

#include <QString>

namespace pallix {

// Compares names as a file browser orders them: runs of digits by their
// value ("repo2" before "repo10"), the text between them in the user's
// locale, case aside. Negative, zero or positive.
int naturalNameCompare(const QString& left, const QString& right);

inline bool naturalNameLess(const QString& left, const QString& right)
{
    return naturalNameCompare(left, right) < 0;
}

}  // namespace pallix
