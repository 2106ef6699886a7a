/*
 * Builds the arguments for git clone and reads its progress output. parseCloneProgress splits a
 * chunk at every carriage return and line feed and tries the lines from the last back, returning
 * the first one that parseLine accepts. parseLine matches a phase phrase and reads the
 * "(received/total)" pair; while fetching it also reads the size after that pair, which
 * parseGitSize turns into bytes.
 */
#include "Repositories/CloneProgressParser.h"

#include <QList>

#include <cmath>

namespace pallix {

namespace {

std::optional<ClonePhase> phaseOf(QStringView line)
{
    if (line.contains(u"Receiving objects"))
        return ClonePhase::fetching;
    if (line.contains(u"Resolving deltas"))
        return ClonePhase::indexing;
    if (line.contains(u"Updating files") || line.contains(u"Checking out files"))
        return ClonePhase::checkingOut;
    return std::nullopt;
}

// Only ASCII digits pass, so signs and spaces are refused before toLongLong, whose ok flag still
// catches a value too large for qint64.
std::optional<qint64> decimal(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// "Receiving objects:  45% (450/1000), 1.23 MiB | 2.00 MiB/s": the size
// between the count's ")," and the "|" before the rate.
std::optional<qint64> receivedBytesOf(QStringView line, qsizetype afterCount)
{
    QStringView rest = line.mid(afterCount);
    if (!rest.startsWith(u','))
        return std::nullopt;
    rest = rest.mid(1);
    const qsizetype bar = rest.indexOf(u'|');
    const qsizetype comma = rest.indexOf(u',');
    // The size ends at the "|" before the rate, else at a further comma, else at the line's end:
    // ", 1.23 MiB | 2.00 MiB/s" gives "1.23 MiB".
    qsizetype end = rest.size();
    if (bar >= 0)
        end = bar;
    else if (comma >= 0)
        end = comma;
    return parseGitSize(rest.first(end).trimmed());
}

std::optional<CloneProgress> parseLine(QStringView line)
{
    const std::optional<ClonePhase> phase = phaseOf(line);
    if (!phase)
        return std::nullopt;
    // The first "(" and the next ")" bound the count: "(450/1000)" yields 450 received of 1000.
    const qsizetype open = line.indexOf(u'(');
    if (open < 0)
        return std::nullopt;
    const qsizetype close = line.indexOf(u')', open + 1);
    if (close < 0)
        return std::nullopt;
    const QList<QStringView> counts = line.mid(open + 1, close - open - 1).split(u'/');
    if (counts.size() != 2)
        return std::nullopt;
    const std::optional<qint64> received = decimal(counts[0]);
    const std::optional<qint64> total = decimal(counts[1]);
    if (!received || !total)
        return std::nullopt;
    CloneProgress progress{*phase, *received, *total, std::nullopt};
    // Other phases leave receivedBytes empty.
    if (*phase == ClonePhase::fetching)
        progress.receivedBytes = receivedBytesOf(line, close + 1);
    return progress;
}

}  // namespace

QStringList cloneArguments(const QString& url, const QString& destination)
{
    return {QStringLiteral("clone"), QStringLiteral("--progress"), QStringLiteral("--"), url, destination};
}

std::optional<CloneProgress> parseCloneProgress(QStringView chunk)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    // Running one past the end takes a last line that has no line end; the empty piece between
    // "\r" and "\n" is skipped.
    for (qsizetype i = 0; i <= chunk.size(); ++i) {
        if (i == chunk.size() || chunk[i] == u'\r' || chunk[i] == u'\n') {
            if (i > start)
                lines.append(chunk.mid(start, i - start));
            start = i + 1;
        }
    }
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (std::optional<CloneProgress> progress = parseLine(*it))
            return progress;
    }
    return std::nullopt;
}

std::optional<qint64> parseGitSize(QStringView text)
{
    // A space must split number and unit and cannot come first: "1.23 MiB" is 1.23 × 1048576 =
    // 1289748.48, rounded to 1289748 bytes.
    const qsizetype space = text.indexOf(u' ');
    if (space <= 0)
        return std::nullopt;
    bool ok = false;
    const double amount = text.first(space).toDouble(&ok);
    if (!ok || amount < 0)
        return std::nullopt;
    const QStringView unit = text.mid(space + 1);
    static const QList<std::pair<QStringView, double>> units = {
        {u"bytes", 1.0}, {u"byte", 1.0}, {u"KiB", 1024.0}, {u"MiB", 1024.0 * 1024},
        {u"GiB", 1024.0 * 1024 * 1024}, {u"TiB", 1024.0 * 1024 * 1024 * 1024},
    };
    for (const auto& [name, factor] : units) {
        if (unit == name)
            return qint64(std::llround(amount * factor));
    }
    return std::nullopt;
}

}  // namespace pallix
