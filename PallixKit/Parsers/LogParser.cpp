#include "Parsers/LogParser.h"

#include "Parsers/ByteSplitter.h"
#include "Records/GitDate.h"

namespace pallix::LogParser {

namespace {

// Fields are NUL-separated and records end with 0x01, so subjects and bodies
// with newlines need no escaping. The eleventh field is the signature letter,
// left empty where it is not needed because %G? makes git verify signatures.
const QString logFormat = QStringLiteral(
    "--format=%H%x00%s%x00%b%x00%an%x00%ae%x00%aI%x00%cn%x00%ce%x00%cI%x00%P%x00%x00%x01");
const QString detailFormat = QStringLiteral(
    "--format=%H%x00%s%x00%b%x00%an%x00%ae%x00%aI%x00%cn%x00%ce%x00%cI%x00%P%x00%G?%x00%x01");
const QString compareFormat = QStringLiteral(
    "--format=%m%x00%H%x00%s%x00%b%x00%an%x00%ae%x00%aI%x00%cn%x00%ce%x00%cI%x00%P%x00%x00%x01");

constexpr int commitFieldCount = 11;

// Hashes are plain ASCII: Latin-1 decoding is exact and cheaper than UTF-8.
QString hashText(QByteArrayView hash)
{
    return QString::fromLatin1(hash);
}

QStringList splitParents(QByteArrayView parents)
{
    QStringList ids;
    ids.reserve(2);
    ByteSplitter splitter(parents, ' ');
    QByteArrayView id;
    while (splitter.next(id)) {
        if (!id.isEmpty())
            ids.append(hashText(id));
    }
    return ids;
}

bool isSignedLetter(QByteArrayView letter)
{
    return letter == "G" || letter == "U" || letter == "E";
}

// `fields` starts at the hash; the caller has checked there are enough.
std::optional<CommitInfo> commitFromFields(const QByteArrayView* fields)
{
    std::optional<QDateTime> authorDate = GitDate::parseBytes(fields[5]);
    std::optional<QDateTime> committerDate = GitDate::parseBytes(fields[8]);
    if (!authorDate || !committerDate || fields[0].isEmpty())
        return std::nullopt;

    CommitInfo commit;
    commit.id = hashText(fields[0]);
    commit.summary = utf8(fields[1]);
    QString body = utf8(fields[2]).trimmed();
    if (body.isEmpty()) {
        commit.message = commit.summary;
    } else {
        commit.message = commit.summary + QStringLiteral("\n\n") + body;
        commit.body = std::move(body);
    }
    commit.authorName = utf8(fields[3]);
    commit.authorEmail = utf8(fields[4]);
    commit.authorDate = std::move(*authorDate);
    commit.committerName = utf8(fields[6]);
    commit.committerEmail = utf8(fields[7]);
    commit.committerDate = std::move(*committerDate);
    commit.parentIDs = splitParents(fields[9]);
    commit.isSigned = isSignedLetter(fields[10]);
    return commit;
}

// Calls `handle` with the fields of every non-empty record.
template <typename Handle>
void forEachRecord(const QByteArray& output, Handle&& handle)
{
    ByteSplitter records(output, '\x01');
    QByteArrayView record;
    while (records.next(record)) {
        record = trimNewlines(record);
        if (!record.isEmpty())
            handle(splitFields(record, '\0'));
    }
}

}  // namespace

QStringList logArguments(int maxCount, int skip, const std::optional<QString>& branch)
{
    QStringList arguments {QStringLiteral("log"), logFormat, QStringLiteral("--author-date-order"),
                           QStringLiteral("-%1").arg(maxCount), QStringLiteral("--skip=%1").arg(skip)};
    if (branch)
        arguments.append(*branch);
    arguments.append(QStringLiteral("--"));
    return arguments;
}

QStringList logStreamArguments(const std::optional<QString>& branch)
{
    QStringList arguments{QStringLiteral("log"), logFormat, QStringLiteral("--author-date-order")};
    if (branch)
        arguments.append(*branch);
    arguments.append(QStringLiteral("--"));
    return arguments;
}

qsizetype completeRecordsLength(QByteArrayView output)
{
    return output.lastIndexOf('\x01') + 1;
}

QStringList fileLogArguments(const QString& path, int maxCount)
{
    return {QStringLiteral("log"), logFormat, QStringLiteral("-%1").arg(maxCount), QStringLiteral("--follow"),
            QStringLiteral("--"), path};
}

QStringList commitDetailArguments(const QString& sha)
{
    return {QStringLiteral("log"), detailFormat, QStringLiteral("-1"), sha};
}

QStringList compareArguments(const QString& base, const QString& compare)
{
    const QString range = base + QStringLiteral("...") + compare;
    return {QStringLiteral("log"), QStringLiteral("--left-right"), QStringLiteral("--cherry-mark"),
            QStringLiteral("--date-order"), compareFormat, range};
}

QStringList rangeArguments(const QString& base, const QString& tip)
{
    const QString range = base + QStringLiteral("..") + tip;
    return {QStringLiteral("rev-list"), range, QStringLiteral("--")};
}

QList<CommitInfo> parse(const QByteArray& output)
{
    QList<CommitInfo> commits;
    forEachRecord(output, [&](const ByteFields& fields) {
        if (fields.size() < commitFieldCount)
            return;
        if (std::optional<CommitInfo> commit = commitFromFields(fields.data()))
            commits.append(std::move(*commit));
    });
    return commits;
}

BranchComparison parseComparison(const QByteArray& output)
{
    BranchComparison comparison;
    forEachRecord(output, [&](const ByteFields& fields) {
        if (fields.size() < commitFieldCount + 1)
            return;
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
        if (std::optional<CommitInfo> commit = commitFromFields(fields.data() + 1))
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
