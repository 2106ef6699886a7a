/*
 * Pins down how git's stderr becomes a message for the user. known() maps recognised output to one
 * fixed sentence per group, trying groups in a set order and ignoring case. cleanedLines() keeps
 * git's meaningful lines with prefixes, hints and progress counters removed, and isProgressLine()
 * spots those counters. message() tries known, then cleanedLines, then a generic "git <command>
 * failed." Each behaviour is a table of named cases fed to a parameterised test named after its
 * case.
 */
#include "Git/GitErrorMessage.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace pallix {
namespace {

using namespace Qt::StringLiterals;

// Converts to std::string so gtest prints the text readably when an expectation fails.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Keeps nullopt apart from an empty string, so a function that returns "" where nothing is
// expected still fails.
std::optional<std::string> utf8(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

// --- known(): one row per group, with a realistic stderr sample ---

struct KnownCase {
    // Names the test instance through PrintTo and the naming lambda.
    const char* name;
    QString stderrText;
    // nullopt when known() must recognise nothing in the sample.
    std::optional<QString> sentence;
};

// Lets gtest print a case by its name rather than dumping the struct's bytes.
void PrintTo(const KnownCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class KnownTest : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownTest, GivesTheGroupSentence)
{
    EXPECT_EQ(utf8(GitErrorMessage::known(GetParam().stderrText)), utf8(GetParam().sentence));
}

// Beyond one row per group, the rows fix finer rules. index.lock with Permission denied or
// Read-only file system counts as a permission problem, not a lock. File names come from the
// tab-indented lines and are joined with ", ", and an ambiguous short hash is reported before the
// unknown revision git also prints. The missing name is taken from between quotes or, when bare,
// up to the end of the line, so "nope~3" stays whole. A 403 with "Permission ... denied" belongs
// to no group.
const KnownCase kKnownCases[] = {
    {"StaleInfo",
     u"To github.com:o/r.git\n ! [rejected]        main -> main (stale info)\nerror: failed to push some refs to 'github.com:o/r.git'\n"_s,
     u"Someone pushed to the remote branch since your last fetch. Fetch, check their commits, then push again."_s},
    {"ProtectedBranchGH006",
     u"remote: error: GH006: Protected branch update failed for refs/heads/main.\nTo github.com:o/r.git\n ! [remote rejected] main -> main (protected branch hook declined)\n"_s,
     u"The remote doesn't allow pushing to this protected branch. Push to another branch and open a pull request."_s},
    {"FetchFirst",
     u"To host:o/r.git\n ! [rejected]        main -> main (fetch first)\nerror: failed to push some refs"_s,
     u"The remote has commits you don't have yet. Pull them first, then push again."_s},
    {"NonFastForward",
     u" ! [rejected]        main -> main (non-fast-forward)\nerror: failed to push some refs to 'o/r'\n"_s,
     u"The remote has commits you don't have yet. Pull them first, then push again."_s},
    {"BehindTip",
     u"hint: Updates were rejected because the tip of your current branch is behind\nhint: its remote counterpart.\n"_s,
     u"The remote has commits you don't have yet. Pull them first, then push again."_s},
    {"TagExists",
     u"To github.com:o/r.git\n ! [rejected]        v1.0 -> v1.0 (already exists)\nhint: Updates were rejected because the tag already exists in the remote.\n"_s,
     u"A tag with this name already exists on the remote."_s},
    {"DivergentBranches",
     u"hint: You have divergent branches and need to specify how to reconcile them.\n"
     u"fatal: Need to specify how to reconcile divergent branches.\n"_s,
     u"Your branch and the remote have both moved on. Pull with merge or rebase to combine them."_s},
    {"NotPossibleToFastForward",
     u"fatal: Not possible to fast-forward, aborting.\n"_s,
     u"Your branch and the remote have both moved on. Pull with merge or rebase to combine them."_s},
    {"LocalChanges",
     u"error: Your local changes to the following files would be overwritten by checkout:\n\tREADME.md\n"
     u"Please commit your changes or stash them before you switch branches.\nAborting"_s,
     u"Your uncommitted changes would be overwritten: README.md. Commit or stash them first."_s},
    {"UntrackedOverwritten",
     u"error: The following untracked working tree files would be overwritten by merge:\n\tnotes.txt\n"
     u"Please move or remove them before you merge.\nAborting\n"_s,
     u"Untracked files would be overwritten: notes.txt. Move or delete them first."_s},
    {"UntrackedRemoved",
     u"error: The following untracked working tree files would be removed by checkout:\n\tbuild/a.o\n\tbuild/b.o\nAborting\n"_s,
     u"Untracked files would be overwritten: build/a.o, build/b.o. Move or delete them first."_s},
    {"AutomaticMergeFailed",
     u"Auto-merging a.txt\nCONFLICT (content): Merge conflict in a.txt\nAutomatic merge failed; fix conflicts and then commit the result.\n"_s,
     u"There are conflicts to resolve. Fix the conflicted files, then continue."_s},
    {"CouldNotApply",
     u"error: could not apply 1a2b3c4... Change greeting\nhint: Resolve all conflicts manually\n"_s,
     u"There are conflicts to resolve. Fix the conflicted files, then continue."_s},
    {"IndexLock",
     u"fatal: Unable to create '/home/u/r/.git/index.lock': File exists.\n\nAnother git process seems to be running in this repository\n"_s,
     u"Another git process is using this repository. If none is running, delete .git/index.lock."_s},
    {"ReadOnlyRepositoryIsNotALock",
     u"fatal: Unable to create '/srv/r/.git/index.lock': Permission denied\n"_s,
     u"Permission denied: you can't write to this repository. Check who owns its files and folders."_s},
    {"ReadOnlyObjectDatabase",
     u"error: insufficient permission for adding an object to repository database .git/objects\n"
     u"error: Error building trees\n"_s,
     u"Permission denied: you can't write to this repository. Check who owns its files and folders."_s},
    {"ReadOnlyRef",
     u"error: cannot lock ref 'refs/heads/x': unable to create directory for .git/refs/heads/x: Permission denied\n"_s,
     u"Permission denied: you can't write to this repository. Check who owns its files and folders."_s},
    {"ReadOnlyFileSystem",
     u"fatal: Unable to create '/mnt/r/.git/index.lock': Read-only file system\n"_s,
     u"Permission denied: you can't write to this repository. Check who owns its files and folders."_s},
    {"NothingStaged",
     u"On branch main\nChanges not staged for commit:\n\tmodified:   a.txt\n\n"
     u"no changes added to commit (use \"git add\" and/or \"git commit -a\")\n"_s,
     u"There is nothing to commit: no changes are staged. Stage the changes to commit first."_s},
    {"NothingAtAll",
     u"On branch main\nnothing to commit, working tree clean\n"_s,
     u"There is nothing to commit: no changes are staged. Stage the changes to commit first."_s},
    {"AuthenticationFailed",
     u"remote: Invalid username or token.\nfatal: Authentication failed for 'https://github.com/o/r.git/'\n"_s,
     u"The remote didn't accept your credentials. Check your account or SSH key for this host."_s},
    {"CouldNotReadUsername",
     u"fatal: could not read Username for 'https://github.com': terminal prompts disabled\n"_s,
     u"The remote didn't accept your credentials. Check your account or SSH key for this host."_s},
    {"PublicKey",
     u"git@github.com: Permission denied (publickey).\nfatal: Could not read from remote repository.\n"_s,
     u"The remote didn't accept your credentials. Check your account or SSH key for this host."_s},
    {"RepositoryNotFound",
     u"remote: Repository not found.\nfatal: repository 'https://github.com/o/missing.git/' not found\n"_s,
     u"The remote repository wasn't found, or you don't have access to it."_s},
    {"QuotedUrlNotFound",
     u"fatal: repository 'https://example.com/o/missing.git/' not found\n"_s,
     u"The remote repository wasn't found, or you don't have access to it."_s},
    {"NotAGitRepository",
     u"fatal: 'upstream' does not appear to be a git repository\nfatal: Could not read from remote repository.\n"_s,
     u"The remote repository wasn't found, or you don't have access to it."_s},
    {"CouldNotResolveHost",
     u"fatal: unable to access 'https://github.com/o/r.git/': Could not resolve host: github.com\n"_s,
     u"Couldn't reach the remote. Check your internet connection."_s},
    {"FailedToConnect",
     u"fatal: unable to access 'https://h/o/r.git/': Failed to connect to h port 443 after 3 ms: Connection refused\n"_s,
     u"Couldn't reach the remote. Check your internet connection."_s},
    {"NetworkUnreachable",
     u"ssh: connect to host h port 22: Network is unreachable\nfatal: Could not read from remote repository.\n"_s,
     u"Couldn't reach the remote. Check your internet connection."_s},
    // Ordering: several groups match; the earliest one wins.
    {"FirstMatchStaleInfoBeforeNonFastForward",
     u" ! [rejected] main -> main (stale info)\n ! [rejected] dev -> dev (non-fast-forward)\n"_s,
     u"Someone pushed to the remote branch since your last fetch. Fetch, check their commits, then push again."_s},
    {"FirstMatchConflictBeforeIndexLock",
     u"CONFLICT (content): Merge conflict in a.txt\nfatal: Unable to create '.git/index.lock': File exists.\n"_s,
     u"There are conflicts to resolve. Fix the conflicted files, then continue."_s},
    {"FirstMatchCredentialsBeforeRepositoryNotFound",
     u"fatal: Authentication failed for 'https://h/o/r.git/'\nremote: Repository not found.\n"_s,
     u"The remote didn't accept your credentials. Check your account or SSH key for this host."_s},
    // Matching ignores case.
    {"CaseInsensitiveUpperCase",
     u"FATAL: COULD NOT RESOLVE HOST: EXAMPLE.COM"_s,
     u"Couldn't reach the remote. Check your internet connection."_s},
    // "repository '<url>' not found" needs both of its halves.
    {"OnlyOneHalfOfRepositoryNotFoundPair",
     u"fatal: repository 'https://h/o/r.git/' is locked\n"_s, std::nullopt},
    {"PermissionDenied403MatchesNothing",
     u"remote: Permission to o/r.git denied to u.\nfatal: unable to access 'https://github.com/o/r.git/': The requested URL returned error: 403\n"_s,
     std::nullopt},
    {"Empty", u""_s, std::nullopt},
    // A revision that names nothing: one sentence naming it, whichever way git says so.
    {"UnknownRevisionWithItsHints",
     u"fatal: ambiguous argument 'HEAD~999': unknown revision or path not in the working tree.\n"
     u"Use '--' to separate paths from revisions, like this:\n'git <command> [<revision>...] -- [<file>...]'\n"_s,
     u"No commit, branch or tag named 'HEAD~999' was found."_s},
    {"AmbiguousShortHashBeforeUnknownRevision",
     u"error: short object ID 6d80 is ambiguous\nhint: The candidates are:\nhint:   6d80083 blob\n"
     u"hint:   6d80397 blob\nfatal: ambiguous argument '6d80': unknown revision or path not in the working tree.\n"_s,
     u"The short hash '6d80' matches more than one object; give more of its characters."_s},
    {"BadRevision", u"fatal: bad revision 'nope'\n"_s, u"No commit, branch or tag named 'nope' was found."_s},
    {"InvalidReference", u"fatal: invalid reference: nope\n"_s,
     u"No commit, branch or tag named 'nope' was found."_s},
    {"QuotedObjectName", u"fatal: not a valid object name: 'nope'\n"_s,
     u"No commit, branch or tag named 'nope' was found."_s},
    {"BareObjectName", u"fatal: not a valid object name: nope~3\n"_s,
     u"No commit, branch or tag named 'nope~3' was found."_s},
    {"UnresolvableTagTarget", u"fatal: Failed to resolve 'nope' as a valid ref.\n"_s,
     u"No commit, branch or tag named 'nope' was found."_s},
    {"InvalidUpstream", u"fatal: invalid upstream 'nope'\n"_s, u"No commit, branch or tag named 'nope' was found."_s},
    {"NothingToMerge", u"merge: nope - not something we can merge\n"_s,
     u"No commit, branch or tag named 'nope' was found."_s},
};

// The lambda names each instance after its case, so the names must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(GitErrorMessage, KnownTest, ::testing::ValuesIn(kKnownCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the file lists of the overwrite refusals ---

struct FileListCase {
    const char* name;
    // How many names localChangesStderr puts into the refusal.
    int fileCount;
    // The text spliced in after "overwritten", colon included, or empty when no names are listed.
    QString expectedList;
};

void PrintTo(const FileListCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class FileListTest : public ::testing::TestWithParam<FileListCase> {};

// Builds git's refusal for a merge with fileCount tab-indented names f1 to fN between the header
// and the advice line; with 0 the header is followed straight by the advice.
QString localChangesStderr(int fileCount)
{
    QString text = u"error: Your local changes to the following files would be overwritten by merge:\n"_s;
    for (int i = 1; i <= fileCount; ++i)
        text += u"\tf"_s + QString::number(i) + u"\n"_s;
    // Ending with the advice and Aborting lines, as git does, bounds the block of names.
    text += u"Please commit your changes or stash them before you merge.\nAborting\n"_s;
    return text;
}

TEST_P(FileListTest, ListsAtMostThreeNames)
{
    // With 0 files the sentence has no colon: "Your uncommitted changes would be overwritten.
    // Commit or stash them first."
    const QString expected =
        u"Your uncommitted changes would be overwritten"_s + GetParam().expectedList + u". Commit or stash them first."_s;
    EXPECT_EQ(utf8(GitErrorMessage::known(localChangesStderr(GetParam().fileCount))), utf8(expected));
}

// Up to three names are listed in full; beyond that the first three are followed by a count of the
// rest, so 7 files give "f1, f2, f3 and 4 more".
const FileListCase kFileListCases[] = {
    {"NoFiles", 0, u""_s},
    {"OneFile", 1, u": f1"_s},
    {"ThreeFiles", 3, u": f1, f2, f3"_s},
    {"FourFiles", 4, u": f1, f2, f3 and 1 more"_s},
    {"SevenFiles", 7, u": f1, f2, f3 and 4 more"_s},
};

INSTANTIATE_TEST_SUITE_P(GitErrorMessage, FileListTest, ::testing::ValuesIn(kFileListCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The line indented with four spaces is not taken as a name, while the tab-indented names lose
// their surrounding spaces but keep the space inside "spaced name.txt".
TEST(GitErrorMessageFileList, OnlyTabIndentedLinesAreNamesAndAreTrimmed)
{
    const QString stderrText =
        u"error: The following untracked working tree files would be overwritten by checkout:\n"
        u"\t  spaced name.txt  \n"
        u"    four-spaces.txt\n"
        u"\tdir/b.txt\n"
        u"Aborting\n"_s;
    EXPECT_EQ(utf8(GitErrorMessage::known(stderrText)),
              utf8(u"Untracked files would be overwritten: spaced name.txt, dir/b.txt. Move or delete them first."_s));
}

// --- cleanedLines() ---

struct CleanedCase {
    const char* name;
    QString stderrText;
    // nullopt when nothing meaningful is left after cleaning.
    std::optional<QString> expected;
};

void PrintTo(const CleanedCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class CleanedLinesTest : public ::testing::TestWithParam<CleanedCase> {};

TEST_P(CleanedLinesTest, KeepsGitsMeaningfulLines)
{
    // Compared through the optional overload of utf8 so an unexpected empty string is told apart
    // from no result.
    EXPECT_EQ(utf8(GitErrorMessage::cleanedLines(GetParam().stderrText)), utf8(GetParam().expected));
}

// Prefixes are removed only at the start of a line and only in the order remote:, error:, fatal:.
// So "remote: error: fatal: nested" loses all three, while "fatal: remote: late" keeps "remote:".
// Hint, To, From, " ! ", Cloning, progress and bare remote: lines are dropped, and lines are
// trimmed with empty ones skipped. Only the first character of the whole result is upper-cased,
// and the kept lines are joined by newlines.
const CleanedCase kCleanedCases[] = {
    {"PermissionDenied403",
     u"remote: Permission to o/r.git denied to u.\nfatal: unable to access 'https://github.com/o/r.git/': The requested URL returned error: 403\n"_s,
     u"Permission to o/r.git denied to u.\nunable to access 'https://github.com/o/r.git/': The requested URL returned error: 403"_s},
    {"PrefixesRemovedInOrderRemoteErrorFatal",
     u"remote: error: fatal: nested\n"_s, u"Nested"_s},
    {"PrefixBeforeRemoteIsNotRemovedAfterIt",
     u"fatal: remote: late\n"_s, u"Remote: late"_s},
    {"ErrorPrefixOnlyAtStart",
     u"bad thing, error: inside\n"_s, u"Bad thing, error: inside"_s},
    {"DropsHintsToFromBangAndCloning",
     u"Cloning into 'r'...\nTo github.com:o/r.git\nFrom github.com:o/r\n ! [rejected] main -> main\nhint: try again\nerror: kept line\n"_s,
     u"Kept line"_s},
    {"DropsProgressLines",
     u"remote: Enumerating objects: 5, done.\nremote: Counting objects: 100% (5/5), done.\n"
     u"Compressing objects: 100% (3/3), done.\nTotal 3 (delta 0), reused 0 (delta 0)\nReceiving objects:  40% (2/5)\nfatal: broken\n"_s,
     u"Broken"_s},
    {"DropsRemoteAlone",
     u"remote: \nremote:\nremote: something happened\n"_s, u"Something happened"_s},
    {"UpperCasesOnlyFirstCharacterOfFirstLine",
     u"error: first line\nerror: second line\nfatal: third\n"_s, u"First line\nsecond line\nthird"_s},
    {"TrimsWhiteSpaceAndSkipsEmptyLines",
     u"\n\n   fatal: spaced out   \n\n"_s, u"Spaced out"_s},
    {"OnlyHintsAndProgress",
     u"hint: one\nhint: two\nremote: Counting objects: 100% (1/1), done.\n"_s, std::nullopt},
    {"Empty", u""_s, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(GitErrorMessage, CleanedLinesTest, ::testing::ValuesIn(kCleanedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- isProgressLine() ---

struct ProgressCase {
    const char* name;
    // A plain C string, so rows stay short; the test converts it with fromUtf8.
    const char* line;
    bool progress;
};

void PrintTo(const ProgressCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ProgressLineTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLineTest, RecognisesGitsCounters)
{
    // Streams the raw line into the failure message so a failing row shows which line was
    // misjudged.
    EXPECT_EQ(GitErrorMessage::isProgressLine(QString::fromUtf8(GetParam().line)), GetParam().progress)
        << GetParam().line;
}

// A counter is Enumerating, Counting or Compressing objects, or the whole word Total, with or
// without a leading "remote: ". Matching is case-sensitive, so lower case or any other prefix is
// not a counter, and "Totally" does not count as "Total".
const ProgressCase kProgressCases[] = {
    {"RemoteEnumerating", "remote: Enumerating objects: 5, done.", true},
    {"Enumerating", "Enumerating objects: 5, done.", true},
    {"RemoteCounting", "remote: Counting objects: 100% (5/5)", true},
    {"Counting", "Counting objects: 1", true},
    {"RemoteCompressing", "remote: Compressing objects: 100% (3/3)", true},
    {"Compressing", "Compressing objects: 1", true},
    {"RemoteTotal", "remote: Total 3 (delta 0)", true},
    {"Total", "Total 3 (delta 0)", true},
    {"TotallyIsNoCounter", "Totally broken", false},
    {"LowerCaseCounting", "counting objects: 1", false},
    {"CounterAfterErrorPrefix", "error: Counting objects", false},
    {"Empty", "", false},
};

INSTANTIATE_TEST_SUITE_P(GitErrorMessage, ProgressLineTest, ::testing::ValuesIn(kProgressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- message() ---

struct MessageCase {
    const char* name;
    // The git subcommand, used only in the generic fallback sentence.
    QString command;
    QString stderrText;
    QString expected;
};

void PrintTo(const MessageCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class MessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, PrefersKnownThenCleanedThenGeneric)
{
    // A known sentence takes precedence over cleaned lines, which take precedence over the generic
    // sentence.
    EXPECT_EQ(utf8(GitErrorMessage::message(GetParam().command, GetParam().stderrText)), utf8(GetParam().expected));
}

// One row per tier: a recognised sample gives its sentence and an unrecognised one its cleaned
// lines. Output with nothing left after cleaning, including empty stderr, gives "git <command>
// failed.".
const MessageCase kMessageCases[] = {
    {"KnownSentence", u"push"_s,
     u"To host:o/r.git\n ! [rejected]        main -> main (fetch first)\nerror: failed to push some refs"_s,
     u"The remote has commits you don't have yet. Pull them first, then push again."_s},
    {"CleanedLines", u"push"_s,
     u"remote: Permission to o/r.git denied to u.\nfatal: unable to access ...: The requested URL returned error: 403"_s,
     u"Permission to o/r.git denied to u.\nunable to access ...: The requested URL returned error: 403"_s},
    {"HintsAndProgressOnly", u"pull"_s,
     u"hint: Pulling without specifying how to reconcile\nremote: Total 3 (delta 0), reused 0\nReceiving objects: 100% (3/3)\n"_s,
     u"git pull failed."_s},
    {"EmptyStderr", u"push"_s, u""_s, u"git push failed."_s},
};

INSTANTIATE_TEST_SUITE_P(GitErrorMessage, MessageTest, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pallix
