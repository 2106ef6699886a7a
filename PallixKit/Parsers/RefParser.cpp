/*
 * Builds git for-each-ref and rev-list argument lists and parses their output into branch, tip,
 * merged-name and ahead/behind records. Each for-each-ref format joins its fields with %00, so one
 * record stays on one line. forEachLine splits the output into lines, skips empty ones, splits
 * each by NUL and hands the fields to a per-command lambda that drops short or incomplete records.
 * shortRefName and the prefix constants turn full ref names into the display names used as labels
 * and hash keys.
 */
#include "Parsers/RefParser.h"

#include "Parsers/ByteSplitter.h"
#include "Records/GitDate.h"

namespace pallix::RefParser {

namespace {

constexpr QByteArrayView headsPrefix = "refs/heads/";
constexpr QByteArrayView remotesPrefix = "refs/remotes/";
constexpr QByteArrayView tagsPrefix = "refs/tags/";
constexpr QByteArrayView refsPrefix = "refs/";

// The number after `word` in a track string such as "[ahead 2, behind 1]"; 0 when missing.
int trackCount(QByteArrayView track, QByteArrayView word)
{
    // For example, in "[ahead 2, behind 1]" the word "behind " is found and the digits after it
    // give 1. An absent word or an unreadable number gives 0.
    const qsizetype at = track.indexOf(word);
    if (at < 0)
        return 0;
    qsizetype end = at + word.size();
    const qsizetype start = end;
    while (end < track.size() && track[end] >= '0' && track[end] <= '9')
        ++end;
    return decimal(track.sliced(start, end - start)).value_or(0);
}

std::optional<QString> remoteNameOf(QByteArrayView refName)
{
    // The caller has already checked for refs/remotes/. "refs/remotes/origin/main" gives "origin",
    // and a name with no further slash is taken whole.
    const QByteArrayView rest = refName.sliced(remotesPrefix.size());
    const qsizetype slash = rest.indexOf('/');
    return nonEmptyUtf8(slash < 0 ? rest : rest.first(slash));
}

std::optional<BranchInfo> branchFromFields(const ByteFields& fields)
{
    // A record needs all five fields of branchesArguments' format, with a ref name and an object
    // id; anything less is dropped.
    if (fields.size() < 5 || fields[0].isEmpty() || fields[1].isEmpty())
        return std::nullopt;
    const QByteArrayView refName = fields[0];
    const bool isRemote = refName.startsWith(remotesPrefix);
    // A remote's symbolic HEAD, such as refs/remotes/origin/HEAD, names no branch of its own and
    // is skipped.
    if (isRemote && refName.endsWith("/HEAD"))
        return std::nullopt;

    BranchInfo branch;
    branch.id = utf8(refName);
    branch.name = utf8(shortRefName(refName));
    branch.isLocal = refName.startsWith(headsPrefix);
    branch.isRemote = isRemote;
    // %(HEAD) prints "*" only for the checked-out branch.
    branch.isHEAD = fields[4] == "*";
    branch.targetSHA = utf8(fields[1]);
    if (isRemote)
        branch.remoteName = remoteNameOf(refName);
    branch.upstream = nonEmptyUtf8(fields[2]);
    // The track field looks like "[ahead 2, behind 1]", "[ahead 3]" or is empty; a side it does
    // not mention counts as 0.
    branch.ahead = trackCount(fields[3], "ahead ");
    branch.behind = trackCount(fields[3], "behind ");
    return branch;
}

// "A B" or "A\tB".
std::optional<AheadBehind> parseCountPair(QByteArrayView text)
{
    text = text.trimmed();
    qsizetype gap = 0;
    // For example, "3\t5" stops the gap at index 1 and gives 3 and 5. A single number with no
    // separator gives no value.
    while (gap < text.size() && text[gap] != ' ' && text[gap] != '\t')
        ++gap;
    if (gap == text.size())
        return std::nullopt;
    const std::optional<int> first = decimal(text.first(gap));
    const std::optional<int> second = decimal(text.sliced(gap + 1).trimmed());
    if (!first || !second)
        return std::nullopt;
    return AheadBehind {*first, *second};
}

// Lines of NUL-separated fields; `handle` sees each non-empty line's fields.
template <typename Handle>
void forEachLine(const QByteArray& output, Handle&& handle)
{
    ByteSplitter lines(output, '\n');
    QByteArrayView line;
    while (lines.next(line)) {
        if (!line.isEmpty())
            handle(splitFields(line, '\0'));
    }
}

}  // namespace

QByteArrayView shortRefName(QByteArrayView refName)
{
    // refs/ is tried last so that the more specific prefixes are stripped whole. A name equal to a
    // prefix, such as "refs/heads/", is returned unchanged.
    for (const QByteArrayView prefix : {headsPrefix, remotesPrefix, tagsPrefix, refsPrefix}) {
        if (refName.startsWith(prefix) && refName.size() > prefix.size())
            return refName.sliced(prefix.size());
    }
    return refName;
}

QStringList branchesArguments()
{
    return {QStringLiteral("for-each-ref"),
            QStringLiteral("--format=%(refname)%00%(objectname)%00%(upstream)%00%(upstream:track)%00%(HEAD)")};
}

QList<BranchInfo> parseBranches(const QByteArray& output)
{
    QList<BranchInfo> branches;
    forEachLine(output, [&](const ByteFields& fields) {
        if (std::optional<BranchInfo> branch = branchFromFields(fields))
            branches.append(std::move(*branch));
    });
    return branches;
}

QStringList branchTipsArguments()
{
    // Only local branches are listed. committerdate:unix prints epoch seconds for
    // GitDate::parseEpoch.
    return {QStringLiteral("for-each-ref"), QStringLiteral("refs/heads"),
            QStringLiteral("--format=%(refname)%00%(objectname)%00%(committerdate:unix)"
                           "%00%(authorname)%00%(contents:subject)")};
}

QList<BranchTip> parseBranchTips(const QByteArray& output)
{
    QList<BranchTip> tips;
    forEachLine(output, [&](const ByteFields& fields) {
        if (fields.size() < 5 || fields[0].isEmpty() || fields[1].isEmpty())
            return;
        tips.append(BranchTip {utf8(shortRefName(fields[0])), utf8(fields[1]), GitDate::parseEpoch(fields[2]),
                               utf8(fields[3]), utf8(fields[4])});
    });
    return tips;
}

QStringList mergedBranchesArguments(const QString& base)
{
    return {QStringLiteral("for-each-ref"), QStringLiteral("--merged=") + base, QStringLiteral("--format=%(refname)"),
            QStringLiteral("refs/heads/")};
}

QStringList parseMergedBranches(const QByteArray& output)
{
    QStringList names;
    ByteSplitter lines(output, '\n');
    QByteArrayView line;
    while (lines.next(line)) {
        // Lines that are not under refs/heads/ are ignored.
        if (line.startsWith(headsPrefix))
            names.append(utf8(shortRefName(line)));
    }
    return names;
}

QStringList aheadBehindArguments(const QString& base)
{
    // Each local branch is compared with the local branch named base, and the counts come out as
    // "ahead behind".
    const QString format = QStringLiteral("--format=%(refname)%00%(ahead-behind:refs/heads/") + base
                           + QStringLiteral(")");
    return {QStringLiteral("for-each-ref"), format, QStringLiteral("refs/heads/")};
}

QHash<QString, AheadBehind> parseAheadBehind(const QByteArray& output)
{
    QHash<QString, AheadBehind> counts;
    forEachLine(output, [&](const ByteFields& fields) {
        if (fields.size() < 2 || fields[0].isEmpty())
            return;
        // A line whose count pair cannot be read is left out. A repeated short name keeps the last
        // pair, because insert replaces.
        if (std::optional<AheadBehind> pair = parseCountPair(fields[1]))
            counts.insert(utf8(shortRefName(fields[0])), *pair);
    });
    return counts;
}

QStringList leftRightCountArguments(const QString& left, const QString& right)
{
    // With --left-right --count over left...right, rev-list prints the count of commits only on
    // the left, a tab, then the count only on the right.
    const QString range = left + QStringLiteral("...") + right;
    return {QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"), range};
}

std::optional<AheadBehind> parseLeftRightCount(const QByteArray& output)
{
    // The whole output is one pair, and the trimming in parseCountPair removes the trailing
    // newline.
    return parseCountPair(output);
}

}  // namespace pallix::RefParser
