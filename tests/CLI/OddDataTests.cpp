// Valid but unusual data, each case made in a real repository and read
// through pallix-cli, then checked against what git's own plumbing says.
#include "support/CliProcess.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace pallix;
using pallix::test::CliRun;
using pallix::test::TempRepo;

namespace {

// Runs the CLI with -C and --json in the repository's isolated environment, from directory when it
// is given, else from the repository root. A failing run is recorded but its output is still
// parsed. Output that is not a JSON array becomes an object, which is empty when the text is not
// JSON at all.
QJsonValue cliJson(const TempRepo& repo, const QStringList& command, const QString& directory = {})
{
    const QString folder = directory.isEmpty() ? repo.path() : directory;
    const CliRun run = test::runCli(QStringList{QStringLiteral("-C"), folder, QStringLiteral("--json")} + command,
                                    repo.isolatedEnvironment());
    EXPECT_EQ(run.status, 0) << command.join(QLatin1Char(' ')).toStdString() << ": " << run.err.toStdString();
    const QJsonDocument document = QJsonDocument::fromJson(run.out);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Collects one string field from each record in order. A value that is not an array yields an
// empty list, and a record without the field contributes an empty string.
QStringList field(const QJsonValue& records, const char* name)
{
    QStringList values;
    for (const QJsonValue& record : records.toArray())
        values.append(record[QLatin1String(name)].toString());
    return values;
}

// Runs git in the repository or in directory and splits stdout into lines, dropping empty ones so
// the trailing newline adds no blank entry.
QStringList gitLines(const TempRepo& repo, const QStringList& arguments, const QString& directory = {})
{
    const QByteArray output = directory.isEmpty() ? repo.git(arguments) : repo.gitIn(directory, arguments).stdoutData;
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Writes the text as a commit object with hash-object -w, bypassing git commit, so headers such as
// dates and zones are stored exactly as written. Returns the new id without its newline.
QString commitObject(const TempRepo& repo, const QByteArray& text)
{
    return QString::fromLatin1(repo.git({QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("commit"),
                                         QStringLiteral("-w"), QStringLiteral("--stdin")},
                                        text)
                                   .trimmed());
}

QByteArray treeOfHead(const TempRepo& repo)
{
    return repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}).trimmed();
}

// One data case: name labels the test, and check builds the data in the repository and makes the
// assertions.
struct OddCase {
    const char* name;
    std::function<void(TempRepo&)> check;
};

// gtest prints a parameter through this overload, so failures show the case name.
void PrintTo(const OddCase& c, std::ostream* out)
{
    *out << c.name;
}

class OddDataTest : public testing::TestWithParam<OddCase> {};

// Every case starts from a repository holding one commit of a.txt.
TEST_P(OddDataTest, ReadsAsGitDoes)
{
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    GetParam().check(repo);
}

// 0x01 once ended log records: the commit vanished, and a page of one came
// back empty so that paging stopped early.
void separatorBytesInMessages(TempRepo& repo)
{
    // Each message is also written to a.txt so every commit has a change; commit -F - reads the
    // message from the bytes passed on stdin.
    for (const QByteArray& message : {QByteArray("one\x01two\n\nbody \x01 line\n"), QByteArray("\x01\n"),
                                      QByteArray("last\n\n\x01\x01\n")}) {
        repo.writeFile(QStringLiteral("a.txt"), message);
        repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("-F"),
                  QStringLiteral("-")},
                 message);
    }
    // Newest first: the three commits made here, then the base commit, so ids has four entries.
    const QStringList ids = gitLines(repo, {QStringLiteral("rev-list"), QStringLiteral("HEAD")});
    EXPECT_EQ(field(cliJson(repo, {QStringLiteral("log")}), "id"), ids);
    // Each one-commit page at each skip must hold exactly the commit at that position.
    for (int skip = 0; skip < ids.size(); ++skip) {
        const QJsonValue page = cliJson(repo, {QStringLiteral("log"), QStringLiteral("--max"), QStringLiteral("1"),
                                               QStringLiteral("--skip"), QString::number(skip)});
        EXPECT_EQ(field(page, "id"), QStringList{ids[skip]}) << "page " << skip;
    }
    // ids[1] is the commit whose whole message is the separator byte. git's subject for it, with
    // the newline chopped, is what show must report.
    const QString subject = QString::fromUtf8(
        repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"), ids[1]}).chopped(1));
    EXPECT_EQ(cliJson(repo, {QStringLiteral("show"), ids[1]})[QLatin1String("summary")].toString(), subject);
    EXPECT_EQ(cliJson(repo, {QStringLiteral("reflog")}).toArray().size(),
              gitLines(repo, {QStringLiteral("reflog"), QStringLiteral("--format=%H")}).size());
    // Comparing the oldest commit with HEAD must list every newer commit, newest first: all of ids
    // except the last.
    EXPECT_EQ(field(cliJson(repo, {QStringLiteral("compare"), ids.last(), QStringLiteral("HEAD")})[QLatin1String(
                                   "onlyInCompare")],
                    "id"),
              ids.mid(0, ids.size() - 1));
}

// The streamed listing writes each commit straight into the text, which must
// be exactly what the commit's JSON object gives: text that is not ASCII as
// UTF-8, quotes, backslashes and control characters escaped.
void messagesOfEveryKind(TempRepo& repo)
{
    for (const QByteArray& message : {QByteArray("caf\xe9 \"quoted\" back\\slash\n\n\ttabbed \xf0\x9f\x99\x82 body\n"),
                                      QByteArray("plain summary\n"), QByteArray("na\xc3\xafve\n\nbody\x7f with\rreturn\n")}) {
        repo.writeFile(QStringLiteral("a.txt"), message);
        repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("-F"),
                  QStringLiteral("-")},
                 message);
    }
    // Returns the raw stdout so that listings compare byte for byte rather than after parsing.
    const auto json = [&repo](const QStringList& command) {
        return test::runCli(QStringList{QStringLiteral("-C"), repo.path(), QStringLiteral("--json")} + command,
                            repo.isolatedEnvironment())
            .out;
    };
    const QByteArray streamed = json({QStringLiteral("log")});
    // Two ways of asking for the same listing must give identical bytes.
    EXPECT_EQ(streamed, json({QStringLiteral("log"), QStringLiteral("--branch"), QStringLiteral("main")}));
    // Checks escaping in the raw text: the newlines and carriage return become escapes, while the
    // 0x7f byte and the UTF-8 characters stay as they are.
    EXPECT_TRUE(streamed.contains("\"message\":\"na\xc3\xafve\\n\\nbody\x7f with\\rreturn\""));
    // git takes a message that is not UTF-8 for Latin-1 and converts it.
    EXPECT_TRUE(streamed.contains("caf\xc3\xa9 \\\"quoted\\\" back\\\\slash"));
}

// git's short forms are "heads/x" and "tags/x" when both exist.
void branchAndTagOfOneName(TempRepo& repo)
{
    const QString remote = repo.addRemote();
    repo.createBranch(QStringLiteral("x"));
    repo.commitFileOn(QStringLiteral("x"), QStringLiteral("b.txt"), "b\n", QStringLiteral("on x"));
    repo.tag(QStringLiteral("x"));
    repo.tag(QStringLiteral("main"), QStringLiteral("a tag named like the branch"));

    // The CLI's branch list is reduced to id=name pairs for an exact, ordered comparison.
    QStringList names;
    for (const QJsonValue& branch : cliJson(repo, {QStringLiteral("branches")}).toArray())
        names.append(branch[QLatin1String("id")].toString() + QLatin1Char('=') + branch[QLatin1String("name")].toString());
    QStringList expected;
    // Every ref that for-each-ref lists, named by the part after its second slash, so refs/heads/x
    // gives x; the CLI must list the same refs in the same order.
    for (const QString& ref : gitLines(repo, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)")}))
        expected.append(ref + QLatin1Char('=') + ref.section(QLatin1Char('/'), 2));
    EXPECT_EQ(names, expected);
    QStringList tags = field(cliJson(repo, {QStringLiteral("tags")}), "name");
    // Sorted because only the set of tag names matters here.
    tags.sort();
    EXPECT_EQ(tags, (QStringList{QStringLiteral("main"), QStringLiteral("x")}));

    const CliRun checkout = test::cliIn(repo, {QStringLiteral("checkout"), QStringLiteral("x")});
    EXPECT_EQ(checkout.status, 0) << checkout.err.toStdString();
    // The branch must win: HEAD must be the symbolic ref refs/heads/x, not detached at the tag.
    EXPECT_EQ(repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD")}), "refs/heads/x\n");
    const QJsonValue current = cliJson(repo, {QStringLiteral("state")})[QLatin1String("currentBranch")];
    EXPECT_EQ(current[QLatin1String("id")].toString(), QStringLiteral("refs/heads/x"));
    EXPECT_EQ(current[QLatin1String("name")].toString(), QStringLiteral("x"));

    const CliRun publish = test::cliIn(repo, {QStringLiteral("publish")});
    EXPECT_EQ(publish.status, 0) << publish.err.toStdString();
    // The remote must then hold exactly the branch refs main and x.
    EXPECT_EQ(repo.gitIn(remote, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"),
                                  QStringLiteral("refs/heads/")})
                  .stdoutData,
              "refs/heads/main\nrefs/heads/x\n");
}

// Commits and tags git and fsck accept: year 10000, offsets beyond a day.
void farDatesAndZones(TempRepo& repo)
{
    // Two commits are written by hand on top of HEAD: far with a year-ten-thousand timestamp and
    // offsets beyond a day, then its child zone with other extreme offsets. Finally main is moved
    // to zone.
    const QByteArray tree = treeOfHead(repo);
    const QString far = commitObject(repo, "tree " + tree + "\nparent " + repo.head().toLatin1()
                                               + "\nauthor A <a@x> 253402300800 +2500\n"
                                                 "committer C <c@x> 253402300800 -2530\n\nyear ten thousand\n");
    const QString zone = commitObject(repo, "tree " + tree + "\nparent " + far.toLatin1()
                                                + "\nauthor A <a@x> 1700000000 +9959\n"
                                                  "committer C <c@x> 1700000000 -9959\n\nfar zones\n");
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), zone});
    // An annotated tag on far whose tagger line carries the same far timestamp, written raw and
    // then referenced by refs/tags/far.
    const QString tag = QString::fromLatin1(
        repo.git({QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("tag"), QStringLiteral("-w"),
                  QStringLiteral("--stdin")},
                 "object " + far.toLatin1() + "\ntype commit\ntag far\ntagger T <t@x> 253402300800 +2500\n\nfar\n")
            .trimmed());
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/far"), tag});
    // fsck --strict must accept all of it, so the data counts as valid rather than broken.
    EXPECT_TRUE(repo.gitUnchecked({QStringLiteral("fsck"), QStringLiteral("--strict")}).status == 0);

    const QJsonValue log = cliJson(repo, {QStringLiteral("log")});
    EXPECT_EQ(field(log, "id"), gitLines(repo, {QStringLiteral("rev-list"), QStringLiteral("HEAD")}));
    // log lists newest first, so index 0 is zone and index 1 is far. Dates come out in UTC with a
    // Z whatever the offset, and value() gives an empty string if the list is short.
    EXPECT_EQ(field(log, "committerDate").value(1), QStringLiteral("10000-01-01T00:00:00Z"));
    EXPECT_EQ(field(log, "committerDate").value(0), QStringLiteral("2023-11-14T22:13:20Z"));
    EXPECT_EQ(cliJson(repo, {QStringLiteral("show"), far})[QLatin1String("authorDate")].toString(),
              QStringLiteral("10000-01-01T00:00:00Z"));
    const QJsonValue tags = cliJson(repo, {QStringLiteral("tags")});
    EXPECT_EQ(field(tags, "taggerDate"), QStringList{QStringLiteral("10000-01-01T00:00:00Z")});
    EXPECT_EQ(cliJson(repo, {QStringLiteral("reflog")}).toArray().size(),
              gitLines(repo, {QStringLiteral("reflog"), QStringLiteral("--format=%H")}).size());
}

// A tag names the commit it points at: its files, not its message.
void annotatedTagAsRevision(TempRepo& repo)
{
    repo.writeFile(QStringLiteral("b.txt"), "b\n");
    repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    const QString commit = repo.commit(QStringLiteral("tagged"));
    // The tag message is shaped like a file listing, so paths read from the message instead of the
    // commit would still look plausible.
    repo.tag(QStringLiteral("v1"), QStringLiteral("Release\n\nb.txt\nM\ta.txt\n"));

    QStringList expected;
    // Expected paths are diff-tree's name-status lines with the status column cut off at the tab.
    for (const QString& line : gitLines(repo, {QStringLiteral("diff-tree"), QStringLiteral("--no-commit-id"),
                                               QStringLiteral("-r"), QStringLiteral("--name-status"), commit}))
        expected.append(line.section(QLatin1Char('\t'), 1));
    // files-in-commit, diff-commit and a v1~1..v1 range must all peel the tag to its commit.
    EXPECT_EQ(field(cliJson(repo, {QStringLiteral("files-in-commit"), QStringLiteral("v1")}), "path"), expected);
    EXPECT_EQ(field(cliJson(repo, {QStringLiteral("diff-commit"), QStringLiteral("v1")}), "path"), expected);
    EXPECT_EQ(field(cliJson(repo, {QStringLiteral("numstat"), QStringLiteral("v1~1..v1")}), "path"), expected);
    EXPECT_EQ(cliJson(repo, {QStringLiteral("show"), QStringLiteral("v1")})[QLatin1String("id")].toString(), commit);
    EXPECT_EQ(field(cliJson(repo, {QStringLiteral("log"), QStringLiteral("--branch"), QStringLiteral("v1")}), "id"),
              gitLines(repo, {QStringLiteral("rev-list"), QStringLiteral("v1")}));
}

// A folder named "r\nx" must not be taken for the folder "r" beside it.
void lineBreakInTheRepositoryFolder(TempRepo& repo)
{
    // A decoy r and a folder named r, line break, x sit side by side under outer. Each commits
    // inner/f.txt holding its own path and uses that path as the message, so their histories
    // differ.
    const QString parent = QDir(repo.path()).filePath(QStringLiteral("outer"));
    const QString decoy = parent + QStringLiteral("/r");
    const QString odd = parent + QStringLiteral("/r\nx");
    for (const QString& folder : {decoy, odd}) {
        QDir().mkpath(folder + QStringLiteral("/inner"));
        repo.gitIn(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        QFile file(folder + QStringLiteral("/inner/f.txt"));
        file.open(QIODevice::WriteOnly);
        file.write(folder.toUtf8());
        file.close();
        repo.gitIn(folder, {QStringLiteral("add"), QStringLiteral("-A")});
        repo.gitIn(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), folder});
    }
    // git run inside odd gives the expected history. The guard below makes sure the decoy's
    // history differs, so a mix-up would show.
    const QStringList expected = gitLines(repo, {QStringLiteral("rev-list"), QStringLiteral("HEAD")}, odd);
    ASSERT_NE(expected, gitLines(repo, {QStringLiteral("rev-list"), QStringLiteral("HEAD")}, decoy));
    // Started from the inner subfolder, the CLI must find odd's repository and report the file
    // relative to that repository's root.
    EXPECT_EQ(field(cliJson(repo, {QStringLiteral("log")}, odd + QStringLiteral("/inner")), "id"), expected);
    EXPECT_EQ(cliJson(repo, {QStringLiteral("tracked-files")}, odd + QStringLiteral("/inner")).toArray(),
              QJsonArray{QStringLiteral("inner/f.txt")});
}

// A name that is not UTF-8 comes back as something that names it again.
void pathThatIsNotUtf8(TempRepo& repo)
{
    // The blob is written first so that the index entry can name it. With -z and --index-info each
    // record is mode, id, tab and path ended by a NUL, so the path bytes reach the index
    // unchanged.
    const QByteArray blob =
        repo.git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, QByteArray("x\n"))
            .trimmed();
    // Given to git as the bytes "caf\xe9.txt" through its own index plumbing.
    repo.git({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("-z"),
              QStringLiteral("--index-info")},
             "100644 " + blob + "\tcaf\xe9.txt" + QByteArray(1, '\0'));
    // status must show exactly one staged path. Whatever string the CLI gives for it is passed
    // back to diff --staged, which must name the same file and find hunks.
    const QStringList staged = field(cliJson(repo, {QStringLiteral("status")}), "path");
    ASSERT_EQ(staged.size(), 1);
    const QJsonValue diff = cliJson(repo, {QStringLiteral("diff"), staged.first(), QStringLiteral("--staged")});
    EXPECT_EQ(diff[QLatin1String("filePath")].toString(), staged.first());
    EXPECT_FALSE(diff[QLatin1String("hunks")].toArray().isEmpty());
}

// Each instance is named from its case's name, so those names must stay valid test-name
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    CLI, OddDataTest,
    testing::Values(OddCase{"separatorBytesInMessages", &separatorBytesInMessages},
                    OddCase{"branchAndTagOfOneName", &branchAndTagOfOneName},
                    OddCase{"farDatesAndZones", &farDatesAndZones},
                    OddCase{"annotatedTagAsRevision", &annotatedTagAsRevision},
                    OddCase{"lineBreakInTheRepositoryFolder", &lineBreakInTheRepositoryFolder},
                    OddCase{"pathThatIsNotUtf8", &pathThatIsNotUtf8},
                    OddCase{"messagesOfEveryKind", &messagesOfEveryKind}),
    [](const testing::TestParamInfo<OddCase>& info) { return std::string(info.param.name); });

}  // namespace
