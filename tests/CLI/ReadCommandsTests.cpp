// The read commands of pallix-cli against real repositories, each --json
// record checked against what git's own plumbing says about the same thing,
// in SHA-1 and in SHA-256 repositories.
#include "Process/ProcessRunner.h"
#include "support/CliProcess.h"
#include "support/CommandWords.h"
#include "support/TempRepo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace pallix;
using pallix::test::ObjectFormat;
using pallix::test::TempRepo;

namespace {

using pallix::test::CliRun;

// Prepends "-C <directory>" so pallix-cli runs as if started in that folder, and passes the given
// environment through unchanged. Callers use either a repository's isolated environment or the
// hand-built one used for the folder outside any repository.
CliRun runCli(const Environment& environment, const QString& directory, const QStringList& arguments)
{
    return test::runCli(QStringList{QStringLiteral("-C"), directory} + arguments, environment);
}

// `pallix-cli --json -C <repo> command...`, which must succeed.
QJsonValue cliJson(const TempRepo& repo, const QStringList& command)
{
    // "--json" goes before the subcommand so the output parses as JSON. A non-zero exit is
    // reported with the command and its stderr. A parse failure is reported with the raw output,
    // but the call still returns.
    const CliRun run = runCli(repo.isolatedEnvironment(), repo.path(), QStringList{QStringLiteral("--json")} + command);
    EXPECT_EQ(run.status, 0) << command.join(QLatin1Char(' ')).toStdString() << ": " << run.err.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    // A document that is neither an array nor an object comes back as an empty QJsonObject. So a
    // failed run shows up as a record mismatch in the caller rather than a crash.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

std::string dump(const QJsonValue& value)
{
    // Compact JSON text lets EXPECT_EQ compare a whole record at once and print it readably.
    // QJsonObject keeps its keys sorted, so two records built with different insertion orders
    // produce the same text.
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return document.toJson(QJsonDocument::Compact).toStdString();
}

// The array and length checks come first. The records are then compared in order, each as its
// dump. When the lengths differ, the leading records are still compared, so the first diverging
// record is visible alongside the size failure.
void expectSameRecords(const QJsonValue& actual, const QJsonArray& expected, const char* what)
{
    ASSERT_TRUE(actual.isArray()) << what << ": " << dump(actual);
    const QJsonArray records = actual.toArray();
    EXPECT_EQ(records.size(), expected.size()) << what << ": " << dump(records);
    // Stopping at the shorter length keeps the loop from indexing past either array when the sizes
    // differ.
    for (qsizetype i = 0; i < std::min(records.size(), expected.size()); ++i)
        EXPECT_EQ(dump(records[i]), dump(expected[i])) << what << ", record " << i;
}

// Used where pallix and git list the same entries in different orders. The values are copied into
// a QList, sorted by their "path" string, and rebuilt into a new array.
QJsonArray sortedByPath(const QJsonArray& records)
{
    QList<QJsonValue> values(records.begin(), records.end());
    std::sort(values.begin(), values.end(), [](const QJsonValue& left, const QJsonValue& right) {
        // QString's operator< compares UTF-16 code units. A record without a "path" key sorts as
        // an empty string, ahead of the others.
        return left[QStringLiteral("path")].toString() < right[QStringLiteral("path")].toString();
    });
    QJsonArray sorted;
    for (const QJsonValue& value : std::as_const(values))
        sorted.append(value);
    return sorted;
}

QString gitText(const TempRepo& repo, const QStringList& arguments)
{
    // repo.git, not gitUnchecked, so the git command is expected to succeed. Its stdout is decoded
    // as UTF-8.
    return QString::fromUtf8(repo.git(arguments));
}

QStringList gitLines(const TempRepo& repo, const QStringList& arguments)
{
    // Empty lines are dropped, so git's trailing newline does not produce an empty last element.
    return gitText(repo, arguments).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// git prints "+00:00"; the command line prints UTC with "Z".
QString utc(const QString& gitDate)
{
    // Parses an ISO date with an offset, converts it to UTC and reprints it. For example,
    // "2024-01-15T13:30:00+02:00" becomes "2024-01-15T11:30:00Z", the value asserted for the merge
    // commit's committer date.
    return QDateTime::fromString(gitDate.trimmed(), Qt::ISODate).toUTC().toString(Qt::ISODate);
}

// Builds the record pallix-cli is expected to print for one commit from a single `git show -s`.
// Its format puts a NUL between fields, so subjects and messages containing spaces or newlines
// split cleanly. The indexes are: 0 id, 1 subject, 2 body, 3–5 author, 6–8 committer, 9 parents,
// 10 raw message.
QJsonObject commitFromGit(const TempRepo& repo, const QString& revision)
{
    const QList<QByteArray> fields =
        repo.git({QStringLiteral("show"), QStringLiteral("-s"),
                  QStringLiteral("--format=%H%x00%s%x00%b%x00%an%x00%ae%x00%aI%x00%cn%x00%ce%x00%cI%x00%P%x00%B"),
                  revision})
            .split('\0');
    // QList::value returns an empty QByteArray for an index past the end, so a short split yields
    // empty fields instead of an assertion.
    const auto field = [&](int i) { return QString::fromUtf8(fields.value(i)); };
    // "%P" lists parent ids separated by spaces. For a root commit it is empty, and SkipEmptyParts
    // turns that into an empty parentIDs array. isSigned is false in every expected record, and
    // "message" is the whole raw message, trimmed.
    QJsonObject commit{
        {QStringLiteral("id"), field(0)},
        {QStringLiteral("summary"), field(1)},
        {QStringLiteral("authorName"), field(3)},
        {QStringLiteral("authorEmail"), field(4)},
        {QStringLiteral("authorDate"), utc(field(5))},
        {QStringLiteral("committerName"), field(6)},
        {QStringLiteral("committerEmail"), field(7)},
        {QStringLiteral("committerDate"), utc(field(8))},
        {QStringLiteral("parentIDs"), QJsonArray::fromStringList(field(9).split(QLatin1Char(' '), Qt::SkipEmptyParts))},
        {QStringLiteral("isSigned"), false},
        {QStringLiteral("message"), field(10).trimmed()},
    };
    // "body" is added only when the body is non-empty after trimming. "Initial commit" gets no
    // body key. The two-paragraph message gets "The body says why.\nIt has two lines."
    if (!field(2).trimmed().isEmpty())
        commit.insert(QStringLiteral("body"), field(2).trimmed());
    return commit;
}

// Every ref git lists, as `branches` reports it; counts from rev-list, not from the track string.
QJsonArray branchesFromGit(const TempRepo& repo)
{
    // One record per line of for-each-ref, in git's own ref order, which is the order
    // expectSameRecords requires of the CLI.
    QJsonArray branches;
    // With no pattern, for-each-ref lists every ref, tags included. The NUL-separated fields are:
    // full name, short name, object id, upstream ref, and "*" when the ref is the current branch.
    const QStringList lines = gitLines(
        repo, {QStringLiteral("for-each-ref"),
               QStringLiteral("--format=%(refname)%00%(refname:short)%00%(objectname)%00%(upstream)%00%(HEAD)")});
    for (const QString& line : lines) {
        const QStringList f = line.split(QChar(0));
        // Refs outside refs/heads/ and refs/remotes/, such as tags, stay in the list with isLocal
        // and isRemote both false.
        const bool isRemote = f[0].startsWith(QLatin1String("refs/remotes/"));
        // Skips refs/remotes/<remote>/HEAD, the symbolic ref that `remote set-head` creates.
        if (isRemote && f[0].endsWith(QLatin1String("/HEAD")))
            continue;
        QJsonObject branch{
            {QStringLiteral("id"), f[0]},
            {QStringLiteral("name"), f[1]},
            {QStringLiteral("targetSHA"), f[2]},
            {QStringLiteral("isLocal"), f[0].startsWith(QLatin1String("refs/heads/"))},
            {QStringLiteral("isRemote"), isRemote},
            {QStringLiteral("isHEAD"), f[4] == QLatin1String("*")},
            {QStringLiteral("ahead"), 0},
            {QStringLiteral("behind"), 0},
        };
        if (isRemote)
            branch.insert(QStringLiteral("remoteName"), f[0].section(QLatin1Char('/'), 2, 2));
        // Only a ref with a configured upstream gets "upstream" and real counts. Every other ref
        // keeps ahead and behind at 0.
        if (!f[3].isEmpty()) {
            branch.insert(QStringLiteral("upstream"), f[3]);
            // For "A...B", `rev-list --left-right --count` prints "left<TAB>right". Left counts
            // commits only in the ref (ahead), right counts commits only in its upstream (behind).
            // In the refs test, main against origin/main gives "2\t2".
            const QStringList counts = gitText(repo, {QStringLiteral("rev-list"), QStringLiteral("--left-right"),
                                                      QStringLiteral("--count"), f[0] + QStringLiteral("...") + f[3]})
                                           .split(QLatin1Char('\t'));
            branch.insert(QStringLiteral("ahead"), counts.value(0).trimmed().toInt());
            branch.insert(QStringLiteral("behind"), counts.value(1).trimmed().toInt());
        }
        branches.append(branch);
    }
    return branches;
}

QString forEachRefAtom(const TempRepo& repo, const QString& ref, const char* atom)
{
    // Prints one format atom for exactly one ref, trimmed of the trailing newline.
    return gitText(repo, {QStringLiteral("for-each-ref"), QStringLiteral("--format=") + QLatin1String(atom), ref})
        .trimmed();
}

// Every case runs on a repository of each object format.
class ReadCommands : public testing::TestWithParam<ObjectFormat> {
protected:
    // The object format this run of a parameterised case was instantiated with.
    ObjectFormat format() const { return GetParam(); }
};

}  // namespace

// Every TEST_P in the suite runs once for each value in test::everyObjectFormat, and
// objectFormatCaseName names each instance.
INSTANTIATE_TEST_SUITE_P(ObjectFormats, ReadCommands, testing::ValuesIn(test::everyObjectFormat),
                         test::objectFormatCaseName);

// Builds one work tree holding every kind of change git reports: a merge conflict, a staged
// rename, a type change, a deletion, and a file that is both staged and modified. Each odd file
// name appears as tracked-and-modified, staged-new and untracked, and both status and
// tracked-files must keep those names byte for byte.
TEST_P(ReadCommands, StatusAndTrackedFilesKeepOddPathsExact)
{
    // The names hold a space, a tab, a double quote, a newline, a non-ASCII letter and a leading
    // dash. These are the characters that git quotes or that could be taken for options.
    const QStringList oddNames{QStringLiteral("with space.txt"), QStringLiteral("tab\there.txt"),
                               QStringLiteral("quote\"d.txt"),   QStringLiteral("new\nline.txt"),
                               QStringLiteral("\u00e9.txt"),     QStringLiteral("-leading.txt")};
    TempRepo repo(format());
    repo.writeFile(QStringLiteral("conflict.txt"), "base\n");
    repo.writeFile(QStringLiteral("rename me.txt"), "a file long enough to be recognised after its move\n");
    repo.writeFile(QStringLiteral("type.txt"), "becomes a link\n");
    repo.writeFile(QStringLiteral("gone.txt"), "deleted in the work tree\n");
    repo.writeFile(QStringLiteral("both.txt"), "one\n");
    for (const QString& name : oddNames)
        repo.writeFile(QStringLiteral("tracked/") + name, "one\n");
    // Base commits every file, including the three copies of each odd name under tracked/.
    repo.commit(QStringLiteral("Base"));
    repo.createBranch(QStringLiteral("other"));
    repo.commitFile(QStringLiteral("conflict.txt"), "main\n", QStringLiteral("Main side"));
    repo.commitFileOn(QStringLiteral("other"), QStringLiteral("conflict.txt"), "other\n", QStringLiteral("Other side"));
    // Both branches changed conflict.txt, so this merge stops with a conflict. gitUnchecked is
    // used because the merge exits non-zero.
    repo.gitUnchecked({QStringLiteral("merge"), QStringLiteral("other")});

    // Each odd name yields three status entries: modified in the work tree (tracked/), added to
    // the index (staged/) and untracked (untracked/).
    for (const QString& name : oddNames) {
        repo.writeFile(QStringLiteral("tracked/") + name, "two\n");
        repo.writeFile(QStringLiteral("staged/") + name, "new\n");
        repo.writeFile(QStringLiteral("untracked/") + name, "new\n");
    }
    // "--" ends option parsing, so the pathspec cannot be read as an option.
    repo.git({QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("staged")});
    // A staged rename, which is an "R" entry followed in v1 output by its original path.
    repo.git({QStringLiteral("mv"), QStringLiteral("rename me.txt"), QStringLiteral("renamed.txt")});
    QFile::remove(repo.filePath(QStringLiteral("type.txt")));
    // Replacing the regular file with a symlink makes git report a type change for type.txt in the
    // work tree.
    QFile::link(QStringLiteral("both.txt"), repo.filePath(QStringLiteral("type.txt")));
    // Deleted only from the work tree, so the index still has it and the work-tree side reads
    // "deleted".
    QFile::remove(repo.filePath(QStringLiteral("gone.txt")));
    repo.writeFile(QStringLiteral("both.txt"), "two\n");
    repo.git({QStringLiteral("add"), QStringLiteral("both.txt")});
    // Staging "two" and then writing "three" makes both.txt modified in the index and in the work
    // tree at once.
    repo.writeFile(QStringLiteral("both.txt"), "three\n");

    // The v1 porcelain is a different format from the one pallix reads: "XY path\0",
    // a rename followed by its original path, unmerged pairs such as "UU".
    QJsonArray expected;
    // With -z the entries are NUL-separated and paths are not quoted. Splitting on NUL leaves an
    // empty element after the final terminator.
    const QList<QByteArray> entries =
        repo.git({QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                  QStringLiteral("-uall")})
            .split('\0');
    // Maps one status letter to the name pallix uses. A space, or any letter not listed, maps to
    // "unmodified".
    const auto statusName = [](char letter) {
        switch (letter) {
        case 'M': return "modified";
        case 'A': return "added";
        case 'D': return "deleted";
        case 'R': return "renamed";
        case 'C': return "copied";
        case 'T': return "typeChange";
        case '?': return "untracked";  // the work-tree half of "??"
        default: return "unmodified";
        }
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray& entry = entries[i];
        // Skips anything shorter than a minimal "XY p" entry, which includes the empty element
        // left after the final NUL.
        if (entry.size() < 4)
            continue;
        const QByteArray xy = entry.left(2);
        // Any "U", or both sides added ("AA") or deleted ("DD"), is an unmerged pair. Both of its
        // statuses are then "conflicted".
        const bool unmerged = xy.contains('U') || xy == "AA" || xy == "DD";
        const bool untracked = xy == "??";
        // The path starts after the two status letters and their separating space.
        const QString path = QString::fromUtf8(entry.mid(3));
        expected.append(QJsonObject{
            {QStringLiteral("id"), path},
            {QStringLiteral("path"), path},
            {QStringLiteral("indexStatus"),
             QLatin1String(unmerged ? "conflicted" : untracked ? "unmodified" : statusName(xy[0]))},
            {QStringLiteral("workdirStatus"), QLatin1String(unmerged ? "conflicted" : statusName(xy[1]))},
        });
        // A rename or copy entry is followed by its original path, such as "rename me.txt" after
        // "R  renamed.txt". Skipping that entry keeps it from being read as a record.
        if (xy[0] == 'R' || xy[0] == 'C')
            ++i;
    }
    // 3 × 6 odd-name entries plus conflict.txt, renamed.txt, type.txt, gone.txt and both.txt gives
    // 23.
    ASSERT_EQ(expected.size(), 3 * oddNames.size() + 5);
    // v2 lists unmerged entries after the other changes, v1 in path order.
    expectSameRecords(sortedByPath(cliJson(repo, {QStringLiteral("status")}).toArray()), sortedByPath(expected),
                      "status");

    // --deduplicate lists conflict.txt once even though the index holds several stages for it. -z
    // keeps the newline in a name unquoted.
    const QStringList tracked = QString::fromUtf8(repo.git({QStringLiteral("ls-files"), QStringLiteral("-z"),
                                                            QStringLiteral("--deduplicate")}))
                                    .split(QChar(0), Qt::SkipEmptyParts);
    // Shows that the newline name came back intact rather than quoted or split, so the comparison
    // below covers it.
    ASSERT_TRUE(tracked.contains(QStringLiteral("staged/new\nline.txt")));
    // Compared in ls-files order, with no sorting.
    expectSameRecords(cliJson(repo, {QStringLiteral("tracked-files")}), QJsonArray::fromStringList(tracked),
                      "tracked-files");
}

// Builds a small history: an initial commit, a commit with a body, and a feature branch merged
// into main with --no-ff, the merge made at a fixed non-UTC time. Log, show and reflog output is
// then checked against rev-list, `git show` and `log -g`.
TEST_P(ReadCommands, LogShowAndReflogMatchGit)
{
    TempRepo repo(format());
    // The root commit is kept so that show can be checked on a commit without parents.
    const QString root = repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("Initial commit"));
    repo.commitFile(QStringLiteral("a.txt"), "2\n",
                    QStringLiteral("Explain the change\n\nThe body says why.\nIt has two lines."));
    repo.createBranch(QStringLiteral("feature"));
    repo.commitFile(QStringLiteral("main.txt"), "m\n", QStringLiteral("Work on main"));
    repo.checkout(QStringLiteral("feature"));
    repo.commitFile(QStringLiteral("feature.txt"), "f\n", QStringLiteral("Work on feature"));
    repo.checkout(QStringLiteral("main"));
    // Made two hours east of UTC: the command line prints it in UTC.
    const QString eastern = QStringLiteral("2024-01-15T13:30:00+02:00");
    // The date variables fix the merge commit's author and committer dates. That lets the UTC
    // conversion be checked against a literal below.
    repo.gitIn(repo.path(),
               {QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                QStringLiteral("Merge feature"), QStringLiteral("feature")},
               {{QStringLiteral("GIT_AUTHOR_DATE"), eastern}, {QStringLiteral("GIT_COMMITTER_DATE"), eastern}});
    const QString merge = repo.head();
    // Shows that TempRepo really created a repository of the parameter's format: 40 hex digits for
    // SHA-1, 64 for SHA-256.
    ASSERT_EQ(merge.size(), test::objectIdLength(format())) << "a repository of the wrong format";
    // An all-zero id of the format's length. It is the expected oldSHA for a reflog entry whose
    // commit has no parent.
    const QString nullID(merge.size(), QLatin1Char('0'));

    // Pairs the CLI's log arguments with rev-list arguments expected to select the same commits.
    // The plain command is compared with rev-list capped at 100, which here covers the whole
    // history.
    struct LogCase {
        QStringList cli;
        QStringList revList;
    };
    const LogCase logCases[] = {
        {{}, {QStringLiteral("--max-count=100"), QStringLiteral("HEAD")}},
        {{QStringLiteral("--max"), QStringLiteral("2"), QStringLiteral("--skip"), QStringLiteral("1")},
         {QStringLiteral("--max-count=2"), QStringLiteral("--skip=1"), QStringLiteral("HEAD")}},
        {{QStringLiteral("--branch"), QStringLiteral("feature")}, {QStringLiteral("--max-count=100"), QStringLiteral("feature")}},
    };
    for (const LogCase& c : logCases) {
        QJsonArray expected;
        // --author-date-order is the order the CLI's log records are expected in.
        const QStringList revList = QStringList{QStringLiteral("rev-list"), QStringLiteral("--author-date-order")} + c.revList;
        for (const QString& id : gitLines(repo, revList))
            expected.append(commitFromGit(repo, id));
        // Keeps an empty rev-list from passing against an empty CLI result.
        ASSERT_FALSE(expected.isEmpty());
        const QString what = QStringLiteral("log ") + c.cli.join(QLatin1Char(' '));
        // qPrintable's pointer is used only within this full expression, while its temporary
        // QByteArray still exists.
        expectSameRecords(cliJson(repo, QStringList{QStringLiteral("log")} + c.cli), expected, qPrintable(what));
    }

    // Checks the merge (two parents, a fixed date) and the root (no parents, no body).
    for (const QString& sha : {merge, root}) {
        const QJsonValue shown = cliJson(repo, {QStringLiteral("show"), sha});
        EXPECT_EQ(dump(shown), dump(commitFromGit(repo, sha)));
    }
    // 13:30 at +02:00 is 11:30 UTC.
    EXPECT_EQ(cliJson(repo, {QStringLiteral("show"), merge})[QStringLiteral("committerDate")].toString(),
              QStringLiteral("2024-01-15T11:30:00Z"));

    // A limit of 3 cuts the reflog short, and 100 goes past its end, so both the cap and the full
    // list are compared.
    for (const int maxCount : {3, 100}) {
        QJsonArray expected;
        // `log -g` walks HEAD's reflog newest first. "%gs" is each entry's reflog subject, which
        // becomes the expected message.
        const QStringList entries = gitLines(repo, {QStringLiteral("log"), QStringLiteral("-g"),
                                                    QStringLiteral("--format=%H%x00%gs"),
                                                    QStringLiteral("--max-count=%1").arg(maxCount), QStringLiteral("HEAD")});
        for (const QString& line : entries) {
            const QString sha = line.section(QChar(0), 0, 0);
            const QJsonObject commit = commitFromGit(repo, sha);
            // id is the entry's position, 0 for the newest. oldSHA is taken as the new commit's
            // first parent, and toString falls back to the zero id when at(0) on an empty parent
            // list is undefined. date is the commit's author date, not the reflog time.
            expected.append(QJsonObject{
                {QStringLiteral("id"), expected.size()},
                {QStringLiteral("newSHA"), sha},
                {QStringLiteral("oldSHA"), commit[QStringLiteral("parentIDs")].toArray().at(0).toString(nullID)},
                {QStringLiteral("committerName"), commit[QStringLiteral("committerName")]},
                {QStringLiteral("committerEmail"), commit[QStringLiteral("committerEmail")]},
                {QStringLiteral("date"), commit[QStringLiteral("authorDate")]},
                {QStringLiteral("message"), line.section(QChar(0), 1)},
            });
        }
        const QJsonValue reflog =
            cliJson(repo, {QStringLiteral("reflog"), QStringLiteral("--max"), QString::number(maxCount)});
        expectSameRecords(reflog, expected, "reflog");
    }
}

// Builds branches diverging from origin, lightweight and annotated tags (including tags of a tag,
// a tree and a blob), a second remote with its own push URL, and a patch-equivalent commit on two
// branches. Each listing and comparison is then checked against for-each-ref, rev-list and diff.
TEST_P(ReadCommands, RefsRemotesAndComparisonsMatchGit)
{
    TempRepo repo(format());
    const QString base = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Base"));
    // v0-light and v0 both name the base commit, one lightweight and one annotated.
    repo.tag(QStringLiteral("v0-light"));
    repo.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v0"), QStringLiteral("-m"),
              QStringLiteral("First cut"), base});
    repo.addRemote();
    // origin/main gets two commits that main then drops and replaces with one of its own.
    repo.commitFile(QStringLiteral("a.txt"), "b1\n", QStringLiteral("Remote one"));
    repo.commitFile(QStringLiteral("a.txt"), "b2\n", QStringLiteral("Remote two"));
    // The push sends the two commits to origin and moves refs/remotes/origin/main with them.
    repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("origin"), QStringLiteral("main")});
    // Resetting main to base leaves origin/main two commits ahead of it. The next commit on main
    // puts main one commit ahead as well.
    repo.git({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("--quiet"), base});
    repo.createBranch(QStringLiteral("feature"));
    // lonely stays at base, and the case expects it to have no upstream, as the ahead-behind
    // failure checks.
    repo.createBranch(QStringLiteral("lonely"));
    repo.commitFile(QStringLiteral("main.txt"), "m\n", QStringLiteral("Local only"));
    repo.checkout(QStringLiteral("feature"));
    // This commit is cherry-picked onto main, so each side of main...feature holds a
    // patch-equivalent copy.
    const QString picked = repo.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("Feature one"));
    // Binary content makes `diff --numstat` print "-" for both counts.
    repo.commitFile(QStringLiteral("image.bin"), QByteArray("\0\1\2\3", 4), QStringLiteral("Feature binary"));
    repo.tag(QStringLiteral("v1"), QStringLiteral("Release one"));
    // Tags of a tag, of a tree and of a blob: the target is what peeling ends at.
    repo.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v0-again"), QStringLiteral("-m"),
              QStringLiteral("Tag of a tag"), QStringLiteral("v0")});
    // "^{tree}" names the base commit's tree, so this tag points at a tree rather than a commit.
    repo.git({QStringLiteral("tag"), QStringLiteral("tree-light"), base + QStringLiteral("^{tree}")});
    // "base:a.txt" names the blob of a.txt at base, so this annotated tag points at a blob.
    repo.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("blob-note"), QStringLiteral("-m"),
              QStringLiteral("A blob"), base + QStringLiteral(":a.txt")});
    repo.checkout(QStringLiteral("main"));
    repo.git({QStringLiteral("cherry-pick"), picked});
    // Creates refs/remotes/origin/HEAD, which branchesFromGit leaves out.
    repo.git({QStringLiteral("remote"), QStringLiteral("set-head"), QStringLiteral("origin"), QStringLiteral("main")});
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("mirror"),
              QStringLiteral("https://example.invalid/mirror.git")});
    // A push URL that differs from the fetch URL makes this remote's record carry "pushURL".
    // Nothing here fetches from or pushes to it.
    repo.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--push"), QStringLiteral("mirror"),
              QStringLiteral("ssh://example.invalid/mirror.git")});

    const QJsonArray branches = branchesFromGit(repo);
    expectSameRecords(cliJson(repo, {QStringLiteral("branches")}), branches, "branches");
    // remote-branches is expected to list the isRemote records of branches, in the same order.
    QJsonArray remoteBranches;
    for (const QJsonValue& branch : branches) {
        if (branch[QStringLiteral("isRemote")].toBool())
            remoteBranches.append(branch);
    }
    expectSameRecords(cliJson(repo, {QStringLiteral("remote-branches")}), remoteBranches, "remote-branches");

    QJsonArray tags;
    // Newest first by creator date, which is the tagger date for an annotated tag and the commit
    // date for a lightweight one.
    const QStringList tagNames = gitLines(repo, {QStringLiteral("for-each-ref"), QStringLiteral("--sort=-creatordate"),
                                                 QStringLiteral("--format=%(refname:short)"), QStringLiteral("refs/tags/")});
    for (const QString& name : tagNames) {
        const QString ref = QStringLiteral("refs/tags/") + name;
        // Only an annotated tag ref points at a tag object. A lightweight one points straight at a
        // commit, tree or blob.
        const bool annotated = forEachRefAtom(repo, ref, "%(objecttype)") == QLatin1String("tag");
        QJsonObject tag{
            {QStringLiteral("id"), name},
            {QStringLiteral("name"), name},
            {QStringLiteral("targetSHA"), gitText(repo, {QStringLiteral("rev-parse"), ref + QStringLiteral("^{}")}).trimmed()},
            {QStringLiteral("isAnnotated"), annotated},
        };
        if (annotated) {
            // Only the subject line of the tag message is expected.
            tag.insert(QStringLiteral("message"), forEachRefAtom(repo, ref, "%(contents:subject)"));
            tag.insert(QStringLiteral("taggerName"), forEachRefAtom(repo, ref, "%(taggername)"));
            // The unix timestamp is reprinted in UTC with "Z", matching the CLI's date style.
            tag.insert(QStringLiteral("taggerDate"),
                       QDateTime::fromSecsSinceEpoch(forEachRefAtom(repo, ref, "%(taggerdate:unix)").toLongLong(), Qt::UTC)
                           .toString(Qt::ISODate));
        }
        tags.append(tag);
    }
    // v0-light, v0, v1, v0-again, tree-light and blob-note.
    ASSERT_EQ(tags.size(), 6);
    expectSameRecords(cliJson(repo, {QStringLiteral("tags")}), tags, "tags");

    QJsonArray remotes;
    // `git remote` lists the remote names, here origin and mirror, in the order the CLI is
    // expected to use.
    for (const QString& name : gitLines(repo, {QStringLiteral("remote")})) {
        const QString url = gitText(repo, {QStringLiteral("remote"), QStringLiteral("get-url"), name}).trimmed();
        const QString pushURL =
            gitText(repo, {QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--push"), name}).trimmed();
        QJsonObject remote{{QStringLiteral("id"), name}, {QStringLiteral("name"), name}, {QStringLiteral("url"), url}};
        // `get-url --push` falls back to the fetch URL when no push URL is set. So "pushURL"
        // appears only for a remote that sets its own.
        if (pushURL != url)
            remote.insert(QStringLiteral("pushURL"), pushURL);
        remotes.append(remote);
    }
    expectSameRecords(cliJson(repo, {QStringLiteral("remotes")}), remotes, "remotes");

    // main against its upstream, then every local branch against main.
    const QStringList upstreamCounts = gitText(repo, {QStringLiteral("rev-list"), QStringLiteral("--left-right"),
                                                      QStringLiteral("--count"), QStringLiteral("main...main@{u}")})
                                           .trimmed()
                                           .split(QLatin1Char('\t'));
    // main has "Local only" and the cherry-pick. origin/main has "Remote one" and "Remote two".
    ASSERT_EQ(upstreamCounts, (QStringList{QStringLiteral("2"), QStringLiteral("2")}));
    // With no arguments, ahead-behind compares the current branch, main, with its upstream.
    EXPECT_EQ(dump(cliJson(repo, {QStringLiteral("ahead-behind")})),
              dump(QJsonObject{{QStringLiteral("ahead"), upstreamCounts[0].toInt()},
                               {QStringLiteral("behind"), upstreamCounts[1].toInt()}}));
    QJsonArray againstMain;
    // main is in this list too, and against itself it counts 0 and 0.
    for (const QString& name : gitLines(repo, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname:short)"),
                                               QStringLiteral("refs/heads/")})) {
        const QStringList counts = gitText(repo, {QStringLiteral("rev-list"), QStringLiteral("--left-right"),
                                                  QStringLiteral("--count"), QStringLiteral("main...") + name})
                                       .trimmed()
                                       .split(QLatin1Char('\t'));
        // In "main...name", the right count is the branch's own commits, so it is "ahead", and the
        // left count is main's, so it is "behind". For example, lonely at base gives 0 ahead and 2
        // behind.
        againstMain.append(QJsonObject{{QStringLiteral("name"), name},
                                       {QStringLiteral("ahead"), counts.value(1).toInt()},
                                       {QStringLiteral("behind"), counts.value(0).toInt()}});
    }
    expectSameRecords(cliJson(repo, {QStringLiteral("ahead-behind"), QStringLiteral("--base"), QStringLiteral("main")}),
                      againstMain, "ahead-behind --base main");

    repo.checkout(QStringLiteral("lonely"));
    // On a branch without an upstream the command exits 1 with this exact sentence.
    const CliRun noUpstream = runCli(repo.isolatedEnvironment(), repo.path(), {QStringLiteral("ahead-behind")});
    EXPECT_EQ(noUpstream.status, 1);
    EXPECT_EQ(noUpstream.err, QStringLiteral("The current branch has no upstream.\n"));
    // Switching back restores main as HEAD, as the earlier checks had it.
    repo.checkout(QStringLiteral("main"));

    // The cherry-picked commit is on both sides, so git marks two commits "=".
    const QString range = QStringLiteral("main...feature");
    // Lists one side of main...feature in date order. --cherry-pick drops the patch-equivalent
    // pair, so the main side keeps "Local only" and the feature side keeps "Feature binary".
    const auto side = [&](const char* which) {
        QJsonArray commits;
        for (const QString& id : gitLines(repo, {QStringLiteral("rev-list"), QStringLiteral("--date-order"),
                                                 QStringLiteral("--cherry-pick"), QLatin1String(which), range}))
            commits.append(commitFromGit(repo, id));
        return commits;
    };
    QJsonArray files;
    // The three-dot diff runs from the merge base to feature. --no-renames makes each path a plain
    // entry.
    for (const QString& line : gitLines(repo, {QStringLiteral("diff"), QStringLiteral("--numstat"),
                                               QStringLiteral("--no-renames"), range})) {
        const QStringList f = line.split(QLatin1Char('\t'));
        QJsonObject file{{QStringLiteral("path"), f[2]}};
        // For the binary file both counts are "-", so its record holds only "path".
        if (f[0] != QLatin1String("-"))
            file.insert(QStringLiteral("additions"), f[0].toInt());
        if (f[1] != QLatin1String("-"))
            file.insert(QStringLiteral("deletions"), f[1].toInt());
        files.append(file);
    }
    // --cherry-mark prefixes each patch-equivalent commit with "=". The cherry-pick and "Feature
    // one" make two.
    const qsizetype equivalent = gitLines(repo, {QStringLiteral("rev-list"), QStringLiteral("--left-right"),
                                                 QStringLiteral("--cherry-mark"), range})
                                     .filter(QRegularExpression(QStringLiteral("^=")))
                                     .size();
    ASSERT_EQ(equivalent, 2);
    // The whole comparison is compared as one compact JSON text, so every key and every list order
    // must match.
    const QJsonObject comparison{
        {QStringLiteral("onlyInBase"), side("--left-only")},
        {QStringLiteral("onlyInCompare"), side("--right-only")},
        {QStringLiteral("equivalentCount"), int(equivalent)},
        {QStringLiteral("files"), files},
    };
    EXPECT_EQ(dump(cliJson(repo, {QStringLiteral("compare"), QStringLiteral("main"), QStringLiteral("feature")})),
              dump(comparison));
}

// Makes two stashes on different branches, the second with a colon in its message. Each is checked
// for its reflog message, commit id, date and the branch it was made on.
TEST_P(ReadCommands, StashesMatchGit)
{
    TempRepo repo(format());
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("Initial commit"));
    repo.createBranch(QStringLiteral("feature"));
    repo.writeFile(QStringLiteral("a.txt"), "dirty on main\n");
    repo.stash();
    repo.checkout(QStringLiteral("feature"));
    repo.writeFile(QStringLiteral("new.txt"), "untracked on feature\n");
    repo.stash(QStringLiteral("Try it: with a colon"));

    // The stash reflog lists the newest first, so stash@{0} is the one made on feature.
    const QStringList messages =
        gitLines(repo, {QStringLiteral("log"), QStringLiteral("-g"), QStringLiteral("--format=%gs"), QStringLiteral("refs/stash")});
    // Parallel to messages: newest first, so feature comes before main.
    const QStringList branchNames{QStringLiteral("feature"), QStringLiteral("main")};
    ASSERT_EQ(messages.size(), branchNames.size());
    QJsonArray expected;
    for (qsizetype n = 0; n < messages.size(); ++n) {
        // stash@{n} matches the reflog position used as the record's id. Its author date is the
        // expected "date".
        const QString selector = QStringLiteral("stash@{%1}").arg(n);
        expected.append(QJsonObject{
            {QStringLiteral("id"), int(n)},
            {QStringLiteral("message"), messages[n]},
            {QStringLiteral("sha"), gitText(repo, {QStringLiteral("rev-parse"), selector}).trimmed()},
            {QStringLiteral("date"), commitFromGit(repo, selector)[QStringLiteral("authorDate")]},
            {QStringLiteral("branchName"), branchNames[n]},
        });
    }
    expectSameRecords(cliJson(repo, {QStringLiteral("stashes")}), expected, "stashes");
}

// Creates linked worktrees in three states (on a branch, locked and detached, deleted from disk)
// and three submodules (as recorded, moved on, never initialised). Each listing is checked against
// git's own view.
TEST_P(ReadCommands, WorktreesAndSubmodulesMatchGit)
{
    TempRepo repo(format());
    repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("Initial commit"));
    // canonicalPath gives the repository's parent folder with symlinks resolved. The new worktrees
    // become siblings whose paths already match what git prints.
    const QString sibling = QFileInfo(repo.path()).canonicalPath();
    const QString linked = sibling + QStringLiteral("/linked");
    const QString locked = sibling + QStringLiteral("/locked");
    const QString removed = sibling + QStringLiteral("/removed");
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("-b"),
              QStringLiteral("side"), linked});
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("--lock"),
              QStringLiteral("--detach"), locked, QStringLiteral("HEAD")});
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"), QStringLiteral("-b"),
              QStringLiteral("gone"), removed});
    // Deleting the folder without `worktree remove` leaves git's record of it, which makes that
    // worktree prunable.
    QDir(removed).removeRecursively();

    // Every worktree was made at HEAD with no commits after, so all share this headSHA.
    const QString head = repo.head();
    const auto worktree = [&](const QString& path, const QString& branch, bool isMain, bool isPrunable, bool isLocked) {
        QJsonObject object{{QStringLiteral("path"), path},         {QStringLiteral("headSHA"), head},
                           {QStringLiteral("isMain"), isMain},     {QStringLiteral("isPrunable"), isPrunable},
                           {QStringLiteral("isLocked"), isLocked}};
        // The detached worktree has no branch, so its record omits the key.
        if (!branch.isEmpty())
            object.insert(QStringLiteral("branch"), branch);
        return object;
    };
    const QJsonArray worktrees{
        worktree(QFileInfo(repo.path()).canonicalFilePath(), QStringLiteral("main"), true, false, false),
        worktree(linked, QStringLiteral("side"), false, false, false),
        worktree(locked, QString(), false, false, true),
        worktree(removed, QStringLiteral("gone"), false, true, false),
    };
    // git's own listing names the same folders in the same order.
    const QStringList gitPaths = gitLines(repo, {QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain")})
                                     .filter(QRegularExpression(QStringLiteral("^worktree ")))
                                     .replaceInStrings(QRegularExpression(QStringLiteral("^worktree ")), QString());
    // git lists the main worktree first and then the others in the order they were added. The
    // expected array uses that same order.
    ASSERT_EQ(gitPaths, (QStringList{worktrees[0][QStringLiteral("path")].toString(), linked, locked, removed}));
    expectSameRecords(cliJson(repo, {QStringLiteral("worktrees")}), worktrees, "worktrees");

    // Three submodules: one as recorded, one moved on, one never initialised.
    TempRepo library(format());
    library.commitFile(QStringLiteral("lib.c"), "int x;\n", QStringLiteral("Library"));
    const QStringList paths{QStringLiteral("libs/current"), QStringLiteral("libs/moved"), QStringLiteral("libs/idle")};
    // protocol.file.allow=always lets git clone the submodule from a local path, which its default
    // submodule protocol policy can refuse.
    for (const QString& path : paths)
        repo.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                  QStringLiteral("add"), QStringLiteral("--quiet"), library.path(), path});
    // Commits the gitlinks and .gitmodules, so HEAD records each submodule's commit.
    repo.commit(QStringLiteral("Add submodules"));
    // deinit empties libs/idle's checkout while it stays recorded in HEAD, which makes it
    // "uninitialized".
    repo.git({QStringLiteral("submodule"), QStringLiteral("deinit"), QStringLiteral("--quiet"), QStringLiteral("libs/idle")});
    // A new commit inside libs/moved makes its checkout differ from the commit HEAD records, which
    // makes it "modified".
    repo.git({QStringLiteral("-C"), QStringLiteral("libs/moved"), QStringLiteral("commit"), QStringLiteral("--quiet"),
              QStringLiteral("--allow-empty"), QStringLiteral("-m"), QStringLiteral("Moved on")});

    // Parallel to paths: the expected state of each submodule, in the same order.
    const QStringList states{QStringLiteral("upToDate"), QStringLiteral("modified"), QStringLiteral("uninitialized")};
    QJsonArray submodules;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        // An initialised submodule reports its checked-out commit, another the recorded one.
        const QString sha = (states[i] == QLatin1String("uninitialized")
                                 ? gitText(repo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD:") + path})
                                 : gitText(repo, {QStringLiteral("-C"), path, QStringLiteral("rev-parse"), QStringLiteral("HEAD")}))
                                .trimmed();
        // `submodule add` without --name uses the path as the name. So the path also serves as the
        // key for the .gitmodules lookups.
        submodules.append(QJsonObject{
            {QStringLiteral("name"), path},
            {QStringLiteral("path"),
             gitText(repo, {QStringLiteral("config"), QStringLiteral("-f"), QStringLiteral(".gitmodules"),
                            QStringLiteral("submodule.") + path + QStringLiteral(".path")}).trimmed()},
            {QStringLiteral("url"),
             gitText(repo, {QStringLiteral("config"), QStringLiteral("-f"), QStringLiteral(".gitmodules"),
                            QStringLiteral("submodule.") + path + QStringLiteral(".url")}).trimmed()},
            {QStringLiteral("sha"), sha},
            {QStringLiteral("state"), states[i]},
        });
    }
    expectSameRecords(cliJson(repo, {QStringLiteral("submodules")}), submodules, "submodules");
}

// Each case starts from a fresh repository in which main and other both change f.txt. It enters
// one operation, then expects state to report that operation and HEAD as the current branch.
TEST_P(ReadCommands, StateReportsTheOperationInProgress)
{
    struct StateCase {
        const char* name;
        std::function<void(const TempRepo&)> enter;
        const char* expected;
    };
    // Wraps gitUnchecked, because most of these commands stop on a conflict and exit non-zero.
    const auto git = [](std::initializer_list<const char*> words) {
        return [arguments = test::argv(words)](const TempRepo& repo) { repo.gitUnchecked(arguments); };
    };
    // "rebase --apply" uses the apply backend. The sed editor changes the first "pick" to "edit",
    // so the rebase stops after that commit.
    const StateCase cases[] = {
        {"clean", [](const TempRepo&) {}, "normal"},
        {"detached HEAD", git({"checkout", "--quiet", "--detach", "HEAD~1"}), "normal"},
        {"merge conflict", git({"merge", "other"}), "merge"},
        {"rebase stopped by a conflict", git({"rebase", "--apply", "other"}), "rebase"},
        {"interactive rebase stopped to edit",
         [](const TempRepo& repo) {
             repo.gitIn(repo.path(), {QStringLiteral("rebase"), QStringLiteral("-i"), QStringLiteral("HEAD~1")},
                        {{QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("sed -i -e s/^pick/edit/")}});
         },
         "rebaseInteractive"},
        {"cherry-pick conflict", git({"cherry-pick", "other"}), "cherrypick"},
        {"revert conflict", git({"revert", "--no-edit", "HEAD~1"}), "revert"},
        {"bisect", git({"bisect", "start"}), "bisect"},
    };
    // Every commit touches f.txt, so merging, rebasing onto, cherry-picking from other, and
    // reverting "Main" under "Main again" all conflict.
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo(format());
        repo.commitFile(QStringLiteral("f.txt"), "base\n", QStringLiteral("Base"));
        repo.createBranch(QStringLiteral("other"));
        repo.commitFile(QStringLiteral("f.txt"), "main\n", QStringLiteral("Main"));
        repo.commitFile(QStringLiteral("f.txt"), "main again\n", QStringLiteral("Main again"));
        repo.commitFileOn(QStringLiteral("other"), QStringLiteral("f.txt"), "other\n", QStringLiteral("Other"));
        c.enter(repo);

        // symbolic-ref exits non-zero when HEAD is detached, as after the detached checkout or
        // mid-rebase. The expected branch is then the bare "HEAD", with isLocal false.
        const ProcessRunner::Output symbolic =
            repo.gitUnchecked({QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("HEAD")});
        const QString ref = symbolic.status == 0 ? QString::fromUtf8(symbolic.stdoutData).trimmed() : QStringLiteral("HEAD");
        // None of these branches has an upstream, so ahead and behind are expected to be 0.
        const QJsonObject branch{
            {QStringLiteral("id"), ref},
            {QStringLiteral("name"), ref == QLatin1String("HEAD") ? ref : ref.mid(QStringLiteral("refs/heads/").size())},
            {QStringLiteral("isLocal"), ref != QLatin1String("HEAD")},
            {QStringLiteral("isRemote"), false},
            {QStringLiteral("isHEAD"), true},
            {QStringLiteral("targetSHA"), repo.head()},
            {QStringLiteral("ahead"), 0},
            {QStringLiteral("behind"), 0},
        };
        const QJsonObject expected{{QStringLiteral("currentBranch"), branch},
                                   {QStringLiteral("repositoryState"), QLatin1String(c.expected)}};
        EXPECT_EQ(dump(cliJson(repo, {QStringLiteral("state")})), dump(expected));
    }
}

// No repository is made here, so this test is not run per object format.
TEST(ReadCommands, FolderOutsideARepositoryFailsAndMisuseExitsTwo)
{
    QTemporaryDir folder;
    // HOME points at the empty folder, system config is off, and global config is /dev/null, so no
    // user setting takes part. The ceiling at the folder's parent stops git from looking above the
    // folder for a repository.
    const Environment isolated{{QStringLiteral("HOME"), folder.path()},
                               {QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1")},
                               {QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null")},
                               {QStringLiteral("GIT_CEILING_DIRECTORIES"), QFileInfo(folder.path()).path()}};
    // Every read command, given valid arguments, must fail with exit 1 and the same sentence
    // naming the folder.
    const QList<QStringList> reads = {
        {QStringLiteral("status")},       {QStringLiteral("log")},
        {QStringLiteral("show"), QStringLiteral("HEAD")},
        {QStringLiteral("branches")},     {QStringLiteral("remote-branches")},
        {QStringLiteral("tags")},         {QStringLiteral("remotes")},
        {QStringLiteral("stashes")},      {QStringLiteral("reflog")},
        {QStringLiteral("worktrees")},    {QStringLiteral("submodules")},
        {QStringLiteral("state")},        {QStringLiteral("ahead-behind")},
        {QStringLiteral("compare"), QStringLiteral("main"), QStringLiteral("other")},
        {QStringLiteral("tracked-files")},
    };
    for (const QStringList& command : reads) {
        const CliRun run = runCli(isolated, folder.path(), command);
        EXPECT_EQ(run.status, 1) << command.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.err, QStringLiteral("'") + folder.path() + QStringLiteral("' is not a Git repository.\n"))
            << command.join(QLatin1Char(' ')).toStdString();
    }

    // Each misuse is a missing argument, a non-numeric or missing --max value, or an extra word.
    // They run in the same non-repository folder, so exit 2 rather than 1 expects argument errors
    // to be reported before any repository lookup.
    const QList<QStringList> misuses = {
        {QStringLiteral("show")},
        {QStringLiteral("compare"), QStringLiteral("main")},
        {QStringLiteral("log"), QStringLiteral("--max"), QStringLiteral("many")},
        {QStringLiteral("reflog"), QStringLiteral("--max")},
        {QStringLiteral("status"), QStringLiteral("extra")},
    };
    for (const QStringList& command : misuses) {
        const CliRun run = runCli(isolated, folder.path(), command);
        EXPECT_EQ(run.status, 2) << command.join(QLatin1Char(' ')).toStdString();
        // Only a non-empty message is required, not its wording.
        EXPECT_FALSE(run.err.isEmpty());
    }
}

// The diff commands print no ids: a SHA-256 repository made the same way as a
// SHA-1 one reads exactly the same through each of them.
TEST(ReadCommands, DiffCommandsReadSha256LikeSha1)
{
    // Builds the same history in the given format: a rename, an edit, a new binary file, then a
    // stash, then staged and unstaged edits to keep.txt and an untracked file. It then collects
    // each diff command's JSON output.
    const auto diffOutputs = [](ObjectFormat format) {
        TempRepo repo(format);
        repo.writeFile(QStringLiteral("keep.txt"), "1\n2\n3\n");
        repo.writeFile(QStringLiteral("old name.txt"), "a file long enough to be recognised after its move\n");
        // base and change are the only commit ids named in commands, so the key rewrite below
        // replaces both.
        const QString base = repo.commit(QStringLiteral("Base"));
        repo.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new name.txt")});
        repo.writeFile(QStringLiteral("keep.txt"), "1\ntwo\n3\n");
        repo.writeFile(QStringLiteral("image.bin"), QByteArray("\0\1\2", 3));
        const QString change = repo.commit(QStringLiteral("Change"));
        repo.writeFile(QStringLiteral("keep.txt"), "1\ntwo\nthree\n");
        repo.writeFile(QStringLiteral("stashed.txt"), "untracked\n");
        // After the stash, keep.txt is back to its "change" contents.
        repo.stash(QStringLiteral("Saved"));
        repo.writeFile(QStringLiteral("keep.txt"), "one\ntwo\n3\n");
        repo.git({QStringLiteral("add"), QStringLiteral("keep.txt")});
        // keep.txt now differs both between HEAD and the index and between the index and the work
        // tree. That gives diff and `diff --staged` different results.
        repo.writeFile(QStringLiteral("keep.txt"), "ONE\ntwo\n3\n");
        repo.writeFile(QStringLiteral("fresh.txt"), "new\n");

        const QList<QStringList> commands = {
            {QStringLiteral("diff"), QStringLiteral("keep.txt")},
            {QStringLiteral("diff"), QStringLiteral("--staged"), QStringLiteral("keep.txt")},
            {QStringLiteral("diff"), QStringLiteral("fresh.txt")},
            {QStringLiteral("diff-commit"), change},
            {QStringLiteral("diff-commit"), change, QStringLiteral("new name.txt")},
            {QStringLiteral("files-in-commit"), change},
            {QStringLiteral("stash-diff"), QStringLiteral("0")},
            {QStringLiteral("numstat"), base + QStringLiteral("..") + change},
            {QStringLiteral("numstat"), change},
            {QStringLiteral("shortstat"), base + QStringLiteral("...") + change},
        };
        // Keyed by the command with the commits named alike in both repositories.
        QMap<QString, QString> outputs;
        for (const QStringList& command : commands) {
            // Replacing the ids makes keys equal across formats. For example, "numstat
            // <base>..<change>" becomes "numstat BASE..CHANGE".
            const QString key =
                command.join(QLatin1Char(' ')).replace(change, QStringLiteral("CHANGE")).replace(base, QStringLiteral("BASE"));
            outputs.insert(key, QString::fromStdString(dump(cliJson(repo, command))));
        }
        return outputs;
    };

    const QMap<QString, QString> sha1 = diffOutputs(ObjectFormat::sha1);
    const QMap<QString, QString> sha256 = diffOutputs(ObjectFormat::sha256);
    // Both formats ran the same commands, so their key sets must match exactly.
    ASSERT_EQ(sha256.keys(), sha1.keys());
    // Every output must report at least one added line or a rename. Two empty or failed outputs
    // then cannot pass by matching each other.
    const QRegularExpression somethingRead(QStringLiteral(R"("additions":[1-9]|"status":"renamed")"));
    for (auto it = sha1.cbegin(); it != sha1.cend(); ++it) {
        EXPECT_TRUE(somethingRead.match(it.value()).hasMatch()) << it.key().toStdString() << " read nothing";
        // The SHA-256 output must equal the SHA-1 output for the same command.
        EXPECT_EQ(sha256.value(it.key()), it.value()) << it.key().toStdString();
    }
}
