// The diff commands of pallix-cli against real repositories: the --json
// records, patch bytes as git writes them, statistics, and misuse.
#include "support/CliProcess.h"
#include "support/CommandWords.h"
#include "support/TempRepo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pallix;
using namespace pallix::test;

namespace {

QByteArray cliJson(const TempRepo& repo, const QStringList& arguments)
{
    // --json is prefixed here. A nonzero exit is a non-fatal failure that shows the arguments and
    // stderr. The output is trimmed, so the trailing newline does not spoil byte comparisons with
    // compact().
    const CliRun run = cliIn(repo, QStringList{QStringLiteral("--json")} + arguments);
    EXPECT_EQ(run.status, 0) << arguments.join(QLatin1Char(' ')).toStdString() << ": " << run.err.toStdString();
    return run.out.trimmed();
}

QByteArray compact(const QJsonObject& object)
{
    // Qt writes a compact QJsonObject with its keys sorted, so the comparisons also require the
    // tool to print keys in alphabetical order with no spaces.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds one expected line record. A line number is left out when absent: a deletion has only
// oldLineNumber and an addition only newLineNumber.
QJsonObject line(const char* id, const char* type, const char* content, std::optional<int> oldNumber,
                 std::optional<int> newNumber)
{
    QJsonObject object{{QStringLiteral("id"), QLatin1String(id)},
                       {QStringLiteral("type"), QLatin1String(type)},
                       {QStringLiteral("content"), QString::fromUtf8(content)}};
    if (oldNumber)
        object.insert(QStringLiteral("oldLineNumber"), *oldNumber);
    if (newNumber)
        object.insert(QStringLiteral("newLineNumber"), *newNumber);
    return object;
}

}  // namespace

TEST(DiffCommands, JsonRecordsCarryHunksLinesAndNumbers)
{
    TempRepo repo;
    // Lines end in CRLF, and the expected contents keep the "\r" before the line end.
    repo.writeFile(QStringLiteral("dos.txt"), "a\r\nb\r\nc\r\n");
    repo.writeFile(QStringLiteral("old \u00e9.txt"), "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n");
    const QString base = repo.commit(QStringLiteral("base"));
    // The rename moves a file whose name has a space and a non-ASCII letter to a name containing a
    // tab. The last of its ten lines is also edited, so the commit is a rename with changes.
    repo.git({QStringLiteral("mv"), QStringLiteral("old \u00e9.txt"), QStringLiteral("new\tname.txt")});
    repo.writeFile(QStringLiteral("new\tname.txt"), "1\n2\n3\n4\n5\n6\n7\n8\n9\nten\n");
    const QString renamed = repo.commit(QStringLiteral("rename"));
    repo.writeFile(QStringLiteral("dos.txt"), "a\r\nB\r\nc\r\n");

    // The unstaged diff of dos.txt has one hunk with three lines of context. The hunk id is its
    // index, and each line's id is "hunk-line", for example 0-2 for the third line.
    const QJsonObject hunk{
        {QStringLiteral("id"), QStringLiteral("0")},
        {QStringLiteral("header"), QStringLiteral("@@ -1,3 +1,3 @@")},
        {QStringLiteral("oldStart"), 1},
        {QStringLiteral("oldCount"), 3},
        {QStringLiteral("newStart"), 1},
        {QStringLiteral("newCount"), 3},
        {QStringLiteral("lines"), QJsonArray{line("0-0", "context", "a\r", 1, 1), line("0-1", "deletion", "b\r", 2, {}),
                                             line("0-2", "addition", "B\r", {}, 2), line("0-3", "context", "c\r", 3, 3)}},
    };
    const QJsonObject dos{
        {QStringLiteral("filePath"), QStringLiteral("dos.txt")},
        {QStringLiteral("isBinary"), false},
        {QStringLiteral("hunks"), QJsonArray{hunk}},
        {QStringLiteral("stats"), QJsonObject{{QStringLiteral("additions"), 1}, {QStringLiteral("deletions"), 1}}},
    };
    EXPECT_EQ(cliJson(repo, {QStringLiteral("diff"), QStringLiteral("dos.txt")}), compact(dos));
    // Nothing of dos.txt is staged, yet a record still comes back, with empty hunks and zero
    // counts.
    EXPECT_EQ(cliJson(repo, {QStringLiteral("diff"), QStringLiteral("--staged"), QStringLiteral("dos.txt")}),
              compact(QJsonObject{{QStringLiteral("filePath"), QStringLiteral("dos.txt")},
                                  {QStringLiteral("isBinary"), false},
                                  {QStringLiteral("hunks"), QJsonArray()},
                                  {QStringLiteral("stats"), QJsonObject{{QStringLiteral("additions"), 0},
                                                                        {QStringLiteral("deletions"), 0}}}}));

    const QJsonArray files =
        QJsonDocument::fromJson(cliJson(repo, {QStringLiteral("diff-commit"), renamed})).array();
    ASSERT_EQ(files.size(), 1);
    const QJsonObject file = files[0].toObject();
    EXPECT_EQ(file[QStringLiteral("path")].toString(), QStringLiteral("new\tname.txt"));
    EXPECT_EQ(file[QStringLiteral("status")].toString(), QStringLiteral("renamed"));
    EXPECT_EQ(file[QStringLiteral("diff")][QStringLiteral("oldPath")].toString(), QStringLiteral("old \u00e9.txt"));
    EXPECT_EQ(file[QStringLiteral("diff")][QStringLiteral("hunks")][0][QStringLiteral("lines")].toArray().size(), 5);
    // The tab in the path is written as \t in the JSON text.
    EXPECT_EQ(cliJson(repo, {QStringLiteral("files-in-commit"), renamed}),
              QByteArray(R"([{"path":"new\tname.txt","status":"renamed"}])"));

    // Statistics over a range, as git counts them.
    const QString range = base + QStringLiteral("..") + renamed;
    // shortstat counts the rename as one changed line. numstat below lists the two paths
    // separately, with all ten lines added to one and deleted from the other.
    EXPECT_EQ(cliJson(repo, {QStringLiteral("shortstat"), range}), QByteArray(R"({"additions":1,"deletions":1})"));
    EXPECT_EQ(cliJson(repo, {QStringLiteral("numstat"), range}),
              QByteArray(R"([{"additions":10,"deletions":0,"path":"new\tname.txt"},)"
                         R"({"additions":0,"deletions":10,"path":"old é.txt"}])"));
}

// The patch is git's own bytes: tracked changes, then each untracked file
// against /dev/null; binary content included.
TEST(DiffCommands, PatchPrintsGitsBytes)
{
    TempRepo repo;
    // The content is not valid UTF-8, and data.bin holds a NUL, so the patch must carry raw bytes
    // and a binary patch.
    repo.writeFile(QStringLiteral("latin1.txt"), "caf\xe9\n");
    repo.writeFile(QStringLiteral("data.bin"), QByteArray("\0\1", 2));
    repo.commit(QStringLiteral("base"));
    repo.writeFile(QStringLiteral("latin1.txt"), "na\xefve\n");
    repo.writeFile(QStringLiteral("data.bin"), QByteArray("\0\2", 2));
    repo.writeFile(QStringLiteral("new.txt"), "new\n");

    // The expected bytes come from git itself. gitUnchecked is used for the --no-index diff
    // because that form exits 1 when the files differ.
    const QByteArray expected =
        repo.git(words("diff --binary --no-color --no-ext-diff -- latin1.txt data.bin new.txt"))
        + repo.gitUnchecked(words("diff --binary --no-color --no-ext-diff --no-index -- /dev/null new.txt")).stdoutData;
    // Makes sure the expected patch really holds the binary part and the untracked file, so an
    // equal result is not trivially equal.
    ASSERT_TRUE(expected.contains("GIT binary patch") && expected.contains("+++ b/new.txt"));
    const CliRun run = cliIn(repo, words("patch latin1.txt data.bin new.txt"));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, expected);
}

// The table shows each line's numbers and git's own bytes for the line.
TEST(DiffCommands, TablePrintsLinesAsGitsBytes)
{
    TempRepo repo;
    repo.writeFile(QStringLiteral("latin1.txt"), "caf\xe9\nkeep\r\n");
    repo.commit(QStringLiteral("base"));
    repo.writeFile(QStringLiteral("latin1.txt"), "na\xefve\nkeep\r\n");
    const CliRun run = cliIn(repo, words("diff latin1.txt"));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The header gives the path and its counts. Old and new numbers are right-aligned and left
    // blank where absent, followed by the marker and the line's raw bytes, with the CR kept before
    // the newline.
    EXPECT_EQ(run.out, QByteArray("latin1.txt  +1 -1\n"
                                  "@@ -1,2 +1,2 @@\n"
                                  "    1       -caf\xe9\n"
                                  "          1 +na\xefve\n"
                                  "    2     2  keep\r\n"));
}

// One file's diff is written straight into the text; inside a commit's list
// of files it is the JSON object's: both texts must be the same.
TEST(DiffCommands, OneFilesJsonIsTheListsText)
{
    TempRepo repo;
    // The contents mix bytes that are not UTF-8 with quotes, a backslash, a CR and a tab, all of
    // which need escaping in JSON. A multi-byte UTF-8 character is added later.
    repo.writeFile(QStringLiteral("odd.txt"), "caf\xe9\n\"quoted\" \\ back\r\n\ttab\n");
    repo.commit(QStringLiteral("base"));
    repo.writeFile(QStringLiteral("odd.txt"), "na\xefve\n\"quoted\" \\ back\r\n\ttab\nnew \xe2\x82\xac\n");
    const QString sha = repo.commit(QStringLiteral("change"));
    const CliRun one = cliIn(repo, {QStringLiteral("--json"), QStringLiteral("diff-commit"), sha, QStringLiteral("odd.txt")});
    const CliRun all = cliIn(repo, {QStringLiteral("--json"), QStringLiteral("diff-commit"), sha});
    ASSERT_EQ(one.status, 0) << one.err.toStdString();
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    // The single-file JSON must appear verbatim as the diff value, followed by a comma, inside the
    // whole commit's list. Both outputs must therefore escape identically.
    EXPECT_TRUE(all.out.contains(QByteArray("\"diff\":" + one.out.trimmed() + ","))) << one.out.toStdString() << "\n"
                                                                       << all.out.toStdString();
}

TEST(DiffCommands, MisuseExitsTwoAndFailuresOne)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
    // Each entry is a usage error: a missing required argument, an unusable one, or a surplus
    // word. Each must exit 2 with text on stderr.
    const QList<QStringList> misuses = {
        {QStringLiteral("diff")},
        {QStringLiteral("diff-commit")},
        {QStringLiteral("files-in-commit")},
        {QStringLiteral("stash-diff"), QStringLiteral("first")},
        {QStringLiteral("patch"), QStringLiteral("--staged")},
        {QStringLiteral("numstat")},
        {QStringLiteral("shortstat"), QStringLiteral("a..b"), QStringLiteral("extra")},
    };
    for (const QStringList& command : misuses) {
        const CliRun run = cliIn(repo, command);
        EXPECT_EQ(run.status, 2) << command.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    // A commit name that resolves to nothing is a failure (exit 1), not misuse.
    const CliRun unknown = cliIn(repo, {QStringLiteral("diff-commit"), QStringLiteral("no-such-commit")});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_FALSE(unknown.err.isEmpty());
    // The word after -- is taken as a commit name even though it looks like an option, and the
    // error quotes it back unchanged.
    const CliRun hostile = cliIn(repo, {QStringLiteral("files-in-commit"), QStringLiteral("--"),
                                        QStringLiteral("--output=x")});
    EXPECT_EQ(hostile.status, 1);
    EXPECT_EQ(hostile.err, QStringLiteral("Commit '--output=x' not found.\n"));
}
