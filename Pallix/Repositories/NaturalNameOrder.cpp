/*
 * Compares two names run by run: digit runs and other runs are taken in step from both names,
 * digits compared by value and other text by a case-insensitive collator. When one name runs out
 * first it sorts earlier; names equal but for case or leading zeros fall back to a plain
 * comparison.
 */
#include "Repositories/NaturalNameOrder.h"

#include <QCollator>

namespace pallix {

namespace {

// The next run of digits or of anything else, from `position`.
QStringView nextRun(const QString& text, qsizetype& position)
{
    const qsizetype start = position;
    // Called only with position inside text, so each run holds at least one character.
    const bool digits = text.at(position).isDigit();
    while (position < text.size() && text.at(position).isDigit() == digits)
        ++position;
    return QStringView(text).mid(start, position - start);
}

int compareNumbers(QStringView left, QStringView right)
{
    // Leading zeros go but one digit stays, so "007" equals "7"; then the shorter number is
    // smaller, and equal lengths compare digit by digit.
    while (left.size() > 1 && left.front() == QLatin1Char('0'))
        left = left.mid(1);
    while (right.size() > 1 && right.front() == QLatin1Char('0'))
        right = right.mid(1);
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

const QCollator& textCollator()
{
    static const QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

}  // namespace

int naturalNameCompare(const QString& left, const QString& right)
{
    qsizetype leftPosition = 0;
    qsizetype rightPosition = 0;
    while (leftPosition < left.size() && rightPosition < right.size()) {
        const QStringView leftRun = nextRun(left, leftPosition);
        const QStringView rightRun = nextRun(right, rightPosition);
        const bool numbers = leftRun.front().isDigit() && rightRun.front().isDigit();
        const int order = numbers ? compareNumbers(leftRun, rightRun) : textCollator().compare(leftRun, rightRun);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    if (leftPosition < left.size() || rightPosition < right.size())
        return leftPosition < left.size() ? 1 : -1;
    // Equal but for case or leading zeros: still a fixed order.
    return left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
}

}  // namespace pallix
