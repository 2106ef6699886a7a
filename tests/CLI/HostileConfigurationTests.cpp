// Settings a user may well have, in the repository or in their own global
// configuration, that change what git prints. Every read command of
// pallix-cli must give the same records with each of them as without.
#include "support/CliProcess.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using namespace pallix;
using pallix::test::CliRun;
using pallix::test::TempRepo;

namespace {

// Chooses the git config flag apply uses: --local writes into the sample repository, --global into
// the user configuration that git sees in this environment.
enum class Scope { repository, global };

// One configuration row. Its settings are all written before the reads and unset afterwards.
struct HostileCase {
    const char* name;
    QList<std::pair<QString, QString>> settings;  // "{dir}" in a value is the test's scratch folder
    Scope scope = Scope::repository;
    const char* needs = nullptr;  // a program the row needs, skipped without it
};

// Lets gtest print a failing row by its name.
void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

// A commit carrying an OpenPGP signature block that no keyring can check.
QByteArray fakeSignedCommit(const TempRepo& repo)
{
    // Builds a commit object by hand with HEAD's tree and HEAD as its only parent, so it adds a
    // commit without changing any file. hash-object -t commit -w stores it without any signature
    // check, and the caller then points main at it.
    const QByteArray tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")}).trimmed();
    const QByteArray parent = repo.head().toLatin1();
    const QByteArray object = "tree " + tree + "\nparent " + parent
                              + "\nauthor Ada Lovelace <ada@example.com> 1700000000 +0000"
                                "\ncommitter Charles Babbage <charles@example.com> 1700000000 +0000"
                                "\ngpgsig -----BEGIN PGP SIGNATURE-----\n \n"
                                " iQEzBAABCAAdFiEEAAAAAAAAAAAAAAAAAAAAAAAAAAAFAmVkAAAACgkQAAAAAAAA\n"
                                " AAAAAAgAmZmZmZmZ\n =AAAA\n -----END PGP SIGNATURE-----\n\nSigned, they say\n";
    return repo.git({QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("commit"),
                     QStringLiteral("-w"), QStringLiteral("--stdin")},
                    object)
        .trimmed();
}

// One repository holding what the settings act on: a root commit, a rename,
// non-ASCII names and messages, a binary file, a file with a textconv
// attribute, a blank context line, a submodule, a branch, an annotated tag,
// a signed commit, a stash, and staged, unstaged and untracked changes.
struct Sample {
    TempRepo repo;
    QTemporaryDir scratch;
    QString root, submoduleCommit, renameCommit;

    // Builds the history step by step. Each commit id is captured right after its commit, and each
    // later step depends on the state the earlier ones left. The .gitattributes line assigns *.txt
    // to the "upper" diff driver, so the textconv and diff command rows act on the text files.
    Sample()
    {
        repo.writeFile(QStringLiteral(".gitattributes"), "*.txt diff=upper\n");
        repo.writeFile(QString::fromUtf8("caf\xc3\xa9.txt"), "one\n\ntwo\nthree\n");
        repo.writeFile(QStringLiteral("old name.txt"), "alpha\nbeta\ngamma\ndelta\nepsilon\n");
        repo.writeFile(QStringLiteral("image.bin"), QByteArray("\x89PNG\0\x01\x02\x03", 8));
        root = repo.commit(QStringLiteral("Root commit"));

        // A nested repository named sub inside the work tree. It gets two commits before the "Add
        // the submodule" commit records it.
        repo.git({QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("main"),
                  QStringLiteral("sub")});
        const QString sub = repo.filePath(QStringLiteral("sub"));
        for (const char* message : {"sub one", "sub two"})
            repo.gitIn(sub, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                             QStringLiteral("-m"), QString::fromLatin1(message)});
        submoduleCommit = repo.commit(QStringLiteral("Add the submodule"));
        // A third commit in sub, staged with git add sub, so the index holds a newer submodule
        // head than the last commit.
        repo.gitIn(sub, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                         QStringLiteral("-m"), QStringLiteral("sub three")});
        repo.git({QStringLiteral("add"), QStringLiteral("sub")});

        // A rename and an edit of café.txt go into one commit, so renameCommit shows a rename
        // beside a modification under a non-ASCII message.
        repo.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new name.txt")});
        repo.writeFile(QString::fromUtf8("caf\xc3\xa9.txt"), "one\n\ntwo\nthree changed\n");
        renameCommit = repo.commit(QString::fromUtf8("Rename and r\xc3\xa9write, \xc3\xbcnicode"));

        // side starts at root and gets a commit of its own, giving compare and log --branch side
        // something to differ on. v1 carries a message.
        repo.createBranch(QStringLiteral("side"), root);
        repo.commitFileOn(QStringLiteral("side"), QStringLiteral("side.txt"), "side\n", QStringLiteral("On the side"));
        repo.tag(QStringLiteral("v1"), QStringLiteral("Release one"));
        // Moves main to the hand-built commit with the signature header, whose parent is
        // repo.head() at this point.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"),
                  QString::fromLatin1(fakeSignedCommit(repo))});

        // An edit to the renamed file is stashed, so stashes and stash-diff 0 have an entry to
        // read.
        repo.writeFile(QStringLiteral("new name.txt"), "alpha\nbeta\ngamma\ndelta\nstashed\n");
        repo.stash(QStringLiteral("saved work"));

        // After the stash comes a mix of changes. sub gets one more commit that is left unstaged,
        // café.txt gets an unstaged line, image.bin is staged as a changed binary, a second rename
        // is staged, and untracked.txt stays untracked.
        repo.gitIn(sub, {QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                         QStringLiteral("-m"), QStringLiteral("sub four")});
        repo.writeFile(QString::fromUtf8("caf\xc3\xa9.txt"), "one\n\ntwo\nthree changed\nfour\n");
        repo.writeFile(QStringLiteral("image.bin"), QByteArray("\x89PNG\0\x04\x05", 7));
        repo.git({QStringLiteral("add"), QStringLiteral("image.bin")});
        repo.git({QStringLiteral("mv"), QStringLiteral("new name.txt"), QStringLiteral("renamed again.txt")});
        repo.writeFile(QStringLiteral("untracked.txt"), "new\n");

        // The script prints one fixed line instead of a patch. It is made executable so the
        // diff.external and diff.upper.command rows can run it from the scratch folder.
        QFile external(scratch.filePath(QStringLiteral("external-diff")));
        external.open(QIODevice::WriteOnly);
        external.write("#!/bin/sh\necho EXTERNAL DIFF OF \"$1\"\n");
        external.close();
        external.setPermissions(external.permissions() | QFile::ExeOwner);
        // The diff.orderFile list: sub, then *.bin, then untracked.txt, for the contextAndOrder
        // row.
        QFile order(scratch.filePath(QStringLiteral("order")));
        order.open(QIODevice::WriteOnly);
        order.write("sub\n*.bin\nuntracked.txt\n");
    }

    // The read commands, with every kind of record they print.
    QList<QStringList> readCommands() const
    {
        // café.txt is named once here and reused by the diff, diff-commit and patch entries.
        const QString cafe = QString::fromUtf8("caf\xc3\xa9.txt");
        return {
            {QStringLiteral("log"), QStringLiteral("--max"), QStringLiteral("50")},
            {QStringLiteral("log"), QStringLiteral("--branch"), QStringLiteral("side")},
            {QStringLiteral("show"), QStringLiteral("HEAD")},
            {QStringLiteral("show"), root},
            {QStringLiteral("reflog")},
            {QStringLiteral("branches")},
            {QStringLiteral("tags")},
            {QStringLiteral("status")},
            {QStringLiteral("tracked-files")},
            {QStringLiteral("stashes")},
            {QStringLiteral("stash-diff"), QStringLiteral("0")},
            {QStringLiteral("diff"), cafe},
            {QStringLiteral("diff"), QStringLiteral("image.bin"), QStringLiteral("--staged")},
            {QStringLiteral("diff-commit"), root},
            {QStringLiteral("diff-commit"), submoduleCommit},
            {QStringLiteral("diff-commit"), renameCommit},
            {QStringLiteral("diff-commit"), renameCommit, cafe},
            {QStringLiteral("files-in-commit"), root},
            {QStringLiteral("files-in-commit"), renameCommit},
            {QStringLiteral("compare"), QStringLiteral("main"), QStringLiteral("side")},
            {QStringLiteral("numstat"), root + QStringLiteral("..HEAD")},
            {QStringLiteral("shortstat"), root + QStringLiteral("..HEAD")},
            {QStringLiteral("patch"), cafe, QStringLiteral("sub"), QStringLiteral("untracked.txt")},
            {QStringLiteral("patch"), QStringLiteral("--staged"), QStringLiteral("image.bin"),
             QStringLiteral("new name.txt"), QStringLiteral("renamed again.txt")},
            {QStringLiteral("format-patch"), renameCommit},
        };
    }

    // Each read command's standard output, by command.
    QMap<QString, QByteArray> readEverything() const
    {
        // Each command runs once under --json and is keyed by its arguments joined with spaces. A
        // nonzero exit is reported, but its output is still stored, so the later comparison shows
        // it too.
        QMap<QString, QByteArray> outputs;
        for (const QStringList& command : readCommands()) {
            const QString name = command.join(QLatin1Char(' '));
            const CliRun run = test::cliIn(repo, QStringList{QStringLiteral("--json")} + command);
            EXPECT_EQ(run.status, 0) << name.toStdString() << ": " << run.err.toStdString();
            outputs.insert(name, run.out);
        }
        return outputs;
    }
};

// Sample and its clean outputs are built once per suite. Each row sets its configuration, reads
// everything, then unsets it, so every row starts from the same configuration as the clean read.
class HostileConfigurationTest : public testing::TestWithParam<HostileCase> {
protected:
    static void SetUpTestSuite()
    {
        // The clean read comes before any row has applied settings, so it records what each
        // command gives without them.
        sample = std::make_unique<Sample>();
        clean = std::make_unique<QMap<QString, QByteArray>>(sample->readEverything());
    }

    static void TearDownTestSuite()
    {
        // clean goes first, then sample with its repository and scratch folder.
        clean.reset();
        sample.reset();
    }

    // When set is true, each key is written with git config. When false, every value of the key is
    // removed with --unset-all through gitUnchecked. "{dir}" is replaced with the scratch folder
    // path, so rows point at the files Sample wrote.
    void apply(const HostileCase& c, bool set) const
    {
        const QString scope = c.scope == Scope::global ? QStringLiteral("--global") : QStringLiteral("--local");
        for (const auto& [key, value] : c.settings) {
            QString filled = value;
            filled.replace(QStringLiteral("{dir}"), sample->scratch.path());
            if (set)
                sample->repo.git({QStringLiteral("config"), scope, key, filled});
            else
                sample->repo.gitUnchecked({QStringLiteral("config"), scope, QStringLiteral("--unset-all"), key});
        }
    }

    static std::unique_ptr<Sample> sample;
    static std::unique_ptr<QMap<QString, QByteArray>> clean;
};

std::unique_ptr<Sample> HostileConfigurationTest::sample;
std::unique_ptr<QMap<QString, QByteArray>> HostileConfigurationTest::clean;

TEST_P(HostileConfigurationTest, ReadCommandsGiveTheRecordsOfTheCleanRepository)
{
    const HostileCase& c = GetParam();
    // Only rows that name a program, here gpg, are skipped, and only when that program is not on
    // the PATH.
    if (c.needs && QStandardPaths::findExecutable(QString::fromLatin1(c.needs)).isEmpty())
        GTEST_SKIP() << c.needs << " is not installed";
    // The settings are removed right after the read and before any check, so a mismatch does not
    // leave them in place for the next rows.
    apply(c, true);
    const QMap<QString, QByteArray> outputs = sample->readEverything();
    apply(c, false);

    // Walks the clean map, so a command missing from outputs compares as an empty byte array.
    // Converting to std::string makes gtest print both outputs when they differ.
    for (auto it = clean->cbegin(); it != clean->cend(); ++it)
        EXPECT_EQ(outputs.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
}

using Settings = QList<std::pair<QString, QString>>;

// A Settings list of one pair, for example one("diff.noprefix", "true").
Settings one(const char* key, const char* value)
{
    return {{QString::fromLatin1(key), QString::fromLatin1(value)}};
}

// Each row sets one or several keys at once. Most write into the repository; the rows marked
// Scope::global write the user configuration instead. Row names become test names through the
// lambda.
INSTANTIATE_TEST_SUITE_P(
    CLI, HostileConfigurationTest,
    testing::Values(
        HostileCase{"showSignature", one("log.showSignature", "true"), Scope::repository, "gpg"},
        HostileCase{"showSignatureOfTheUser", one("log.showSignature", "true"), Scope::global, "gpg"},
        HostileCase{"rootCommitsHidden", one("log.showRoot", "false")},
        HostileCase{"legacyLogEncoding", one("i18n.logOutputEncoding", "ISO-8859-1")},
        HostileCase{"legacyCommitEncoding", one("i18n.commitEncoding", "ISO-8859-1")},
        HostileCase{"submoduleLog", one("diff.submodule", "log")},
        HostileCase{"submoduleDiff", one("diff.submodule", "diff")},
        HostileCase{"textconvDriver", one("diff.upper.textconv", "tr a-z A-Z <")},
        HostileCase{"externalDiff", one("diff.external", "{dir}/external-diff")},
        HostileCase{"externalDiffDriver", one("diff.upper.command", "{dir}/external-diff")},
        HostileCase{"colourAlways",
                    Settings{{QStringLiteral("color.ui"), QStringLiteral("always")},
                             {QStringLiteral("color.diff"), QStringLiteral("always")},
                             {QStringLiteral("color.status"), QStringLiteral("always")},
                             {QStringLiteral("color.branch"), QStringLiteral("always")},
                             {QStringLiteral("diff.wsErrorHighlight"), QStringLiteral("all")},
                             {QStringLiteral("diff.colorMoved"), QStringLiteral("zebra")}}},
        HostileCase{"pager", one("core.pager", "rev")},
        HostileCase{"noPrefix", one("diff.noprefix", "true")},
        HostileCase{"mnemonicPrefix", one("diff.mnemonicPrefix", "true")},
        HostileCase{"relative", one("diff.relative", "true")},
        HostileCase{"renamesOff", one("diff.renames", "false")},
        HostileCase{"copies", one("diff.renames", "copies")},
        HostileCase{"statusRenamesOff", one("status.renames", "false")},
        HostileCase{"unquotedPaths", one("core.quotePath", "false")},
        HostileCase{"abbreviatedAndDecorated",
                    Settings{{QStringLiteral("log.abbrevCommit"), QStringLiteral("true")},
                             {QStringLiteral("log.decorate"), QStringLiteral("full")},
                             {QStringLiteral("core.abbrev"), QStringLiteral("5")},
                             {QStringLiteral("format.pretty"), QStringLiteral("oneline")},
                             {QStringLiteral("log.date"), QStringLiteral("relative")}}},
        HostileCase{"contextAndOrder",
                    Settings{{QStringLiteral("diff.context"), QStringLiteral("0")},
                             {QStringLiteral("diff.interHunkContext"), QStringLiteral("10")},
                             {QStringLiteral("diff.orderFile"), QStringLiteral("{dir}/order")},
                             {QStringLiteral("diff.suppressBlankEmpty"), QStringLiteral("true")}}},
        HostileCase{"statusShape",
                    Settings{{QStringLiteral("status.showUntrackedFiles"), QStringLiteral("no")},
                             {QStringLiteral("status.relativePaths"), QStringLiteral("true")},
                             {QStringLiteral("status.showStash"), QStringLiteral("true")},
                             {QStringLiteral("status.branch"), QStringLiteral("true")},
                             {QStringLiteral("status.short"), QStringLiteral("true")}}},
        HostileCase{"stashShow",
                    Settings{{QStringLiteral("stash.showStat"), QStringLiteral("true")},
                             {QStringLiteral("stash.showPatch"), QStringLiteral("true")},
                             {QStringLiteral("stash.showIncludeUntracked"), QStringLiteral("false")}}},
        HostileCase{"listing",
                    Settings{{QStringLiteral("column.ui"), QStringLiteral("always")},
                             {QStringLiteral("branch.sort"), QStringLiteral("-refname")},
                             {QStringLiteral("tag.sort"), QStringLiteral("refname")},
                             {QStringLiteral("log.follow"), QStringLiteral("true")}}},
        HostileCase{"everythingAtOnceForTheUser",
                    Settings{{QStringLiteral("log.showRoot"), QStringLiteral("false")},
                             {QStringLiteral("i18n.logOutputEncoding"), QStringLiteral("ISO-8859-1")},
                             {QStringLiteral("diff.submodule"), QStringLiteral("log")},
                             {QStringLiteral("diff.upper.textconv"), QStringLiteral("tr a-z A-Z <")},
                             {QStringLiteral("diff.noprefix"), QStringLiteral("true")},
                             {QStringLiteral("color.ui"), QStringLiteral("always")}},
                    Scope::global}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
