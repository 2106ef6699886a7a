#include "Parsers/LogParser.h"

#include "Parsers/ByteSplitter.h"
#include "Records/GitDate.h"

namespace pallix::LogParser {

namespace {

// Fields are NUL-separated and, with -z, every record ends with a NUL too.
// Every record has the same number of fields, so records are cut by counting
// fields: no byte a message may hold (newlines, 0x01) can split one. The
// eleventh field is the signature letter, left empty where it is not needed
// because %G? makes git verify signatures. Dates are seconds since 1970,
// which git prints for any year and any offset.
const QString logFormat = QStringLiteral(
    "--format=%H%x00%s%x00%b%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%P%x00");
const QString detailFormat = QStringLiteral(
    "--format=%H%x00%s%x00%b%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%P%x00%G?");
const QString compareFormat = QStringLiteral(
    "--format=%m%x00%H%x00%s%x00%b%x00%an%x00%ae%x00%at%x00%cn%x00%ce%x00%ct%x00%P%x00");

// Whatever encoding a commit was written in, names and messages arrive as UTF-8.
const QStringList recordOptions = {QStringLiteral("-z"), QStringLiteral("--encoding=UTF-8")};

constexpr int commitFieldCount = 11;

QStringList splitParents(QByteArrayView parents, CommitTextCache& cache)
{
    QStringList ids;
    ids.reserve(2);
    ByteSplitter splitter(parents, ' ');
    QByteArrayView id;
    while (splitter.next(id)) {
        if (!id.isEmpty())
            ids.append(cache.parentID(id));
    }
    return ids;
}

bool isSignedLetter(QByteArrayView letter)
{
    return letter == "G" || letter == "U" || letter == "E";
}

// The summary, and the body after a blank line when there is one, in a
// buffer of exactly that size: a full history holds tens of thousands.
QByteArray fullMessage(QByteArrayView summary, QByteArrayView body)
{
    QByteArray message;
    message.reserve(summary.size() + (body.isEmpty() ? 0 : 2 + body.size()));
    message.append(summary);
    if (!body.isEmpty())
        message.append("\n\n").append(body);
    return message;
}

// `fields` starts at the hash; the caller has checked there are enough.
std::optional<CommitInfo> commitFromFields(const QByteArrayView* fields, CommitTextCache& cache)
{
    std::optional<QDateTime> authorDate = GitDate::parseEpoch(fields[5]);
    std::optional<QDateTime> committerDate = GitDate::parseEpoch(fields[8]);
    if (!authorDate || !committerDate || fields[0].isEmpty())
        return std::nullopt;

    CommitInfo commit;
    commit.id = cache.commitID(fields[0]);
    commit.summary = utf8(fields[1]);
    commit.messageUtf8 = fullMessage(fields[1], fields[2].trimmed());
    commit.authorName = cache.person(fields[3]);
    commit.authorEmail = cache.person(fields[4]);
    commit.authorDate = std::move(*authorDate);
    commit.committerName = cache.person(fields[6]);
    commit.committerEmail = cache.person(fields[7]);
    commit.committerDate = std::move(*committerDate);
    commit.parentIDs = splitParents(fields[9], cache);
    commit.isSigned = isSignedLetter(fields[10]);
    return commit;
}

}  // namespace

QStringList logArguments(int maxCount, int skip, const std::optional<QString>& branch)
{
    QStringList arguments = QStringList{QStringLiteral("log"), logFormat} + recordOptions
                            + QStringList{QStringLiteral("--author-date-order"), QStringLiteral("-%1").arg(maxCount),
                                          QStringLiteral("--skip=%1").arg(skip)};
    if (branch)
        arguments.append(*branch);
    arguments.append(QStringLiteral("--"));
    return arguments;
}

QStringList logStreamArguments(const std::optional<QString>& branch)
{
    QStringList arguments = QStringList{QStringLiteral("log"), logFormat} + recordOptions;
    arguments.append(QStringLiteral("--author-date-order"));
    if (branch)
        arguments.append(*branch);
    arguments.append(QStringLiteral("--"));
    return arguments;
}

qsizetype completeRecordsLength(QByteArrayView output)
{
    // Records are cut by counting fields, as parse() does.
    qsizetype end = 0;
    qsizetype fieldsInRecord = 0;
    for (qsizetype at = output.indexOf('\0'); at >= 0; at = output.indexOf('\0', at + 1)) {
        if (++fieldsInRecord < commitFieldCount)
            continue;
        end = at + 1;
        fieldsInRecord = 0;
    }
    return end;
}

QStringList fileLogArguments(const QString& path, int maxCount)
{
    return QStringList{QStringLiteral("log"), logFormat} + recordOptions
           + QStringList{QStringLiteral("-%1").arg(maxCount), QStringLiteral("--follow"), QStringLiteral("--"), path};
}

QStringList commitDetailArguments(const QString& sha)
{
    return QStringList{QStringLiteral("log"), detailFormat} + recordOptions
           + QStringList{QStringLiteral("-1"), sha, QStringLiteral("--")};
}

QStringList compareArguments(const QString& base, const QString& compare)
{
    const QString range = base + QStringLiteral("...") + compare;
    return QStringList{QStringLiteral("log"), QStringLiteral("--left-right"), QStringLiteral("--cherry-mark"),
                       QStringLiteral("--date-order"), compareFormat}
           + recordOptions + QStringList{range};
}

QStringList rangeArguments(const QString& base, const QString& tip)
{
    const QString range = base + QStringLiteral("..") + tip;
    return {QStringLiteral("rev-list"), range, QStringLiteral("--")};
}

QList<CommitInfo> parse(const QByteArray& output)
{
    CommitTextCache cache;
    return parseSharing(output, cache);
}

QList<CommitInfo> parseSharing(QByteArrayView output, CommitTextCache& cache)
{
    QList<CommitInfo> commits;
    forEachFixedRecord(output, commitFieldCount, [&](const ByteFields& fields) {
        if (std::optional<CommitInfo> commit = commitFromFields(fields.data(), cache))
            commits.append(std::move(*commit));
    });
    return commits;
}

BranchComparison parseComparison(const QByteArray& output)
{
    BranchComparison comparison;
    CommitTextCache cache;
    forEachFixedRecord(output, commitFieldCount + 1, [&](const ByteFields& fields) {
        const QByteArrayView mark = fields[0];
        if (mark == "=") {
            ++comparison.equivalentCount;
            return;
        }
        QList<CommitInfo>* side = mark == "<" ? &comparison.onlyInBase
                                 : mark == ">" ? &comparison.onlyInCompare
                                               : nullptr;
        if (!side)
            return;
        if (std::optional<CommitInfo> commit = commitFromFields(fields.data() + 1, cache))
            side->append(std::move(*commit));
    });
    return comparison;
}

QStringList parseCommitIDs(const QByteArray& output)
{
    QStringList ids;
    ByteSplitter lines(output, '\n');
    QByteArrayView line;
    while (lines.next(line)) {
        line = line.trimmed();
        if (!line.isEmpty())
            ids.append(utf8(line));
    }
    return ids;
}

}  // namespace pallix::LogParser
