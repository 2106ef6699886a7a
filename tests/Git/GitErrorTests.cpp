/*
 * Checks the exact user-facing sentences of GitRepositoryError, GitFlowError and SVNError, and
 * that each factory keeps its argument in the matching accessor. It also checks that a repository
 * error can be thrown and caught through the Error base, and how GitNaming derives all its names
 * from one prefix. Descriptions are computed when the table is built and compared as text.
 */
#include "Git/GitFlowError.h"
#include "Git/GitNaming.h"
#include "Git/GitRepositoryError.h"
#include "Git/SVNError.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pallix {
namespace {

using namespace Qt::StringLiterals;

struct DescriptionCase {
    const char* name;
    QString description;
    // The exact sentence, punctuation and quote marks included.
    QString expected;
};

// Lets gtest print a case by its name rather than dumping the struct's bytes.
void PrintTo(const DescriptionCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ErrorDescriptionTest : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(ErrorDescriptionTest, IsTheExactSentence)
{
    // Compares as std::string so a mismatch prints both sentences readably.
    EXPECT_EQ(GetParam().description.toStdString(), GetParam().expected.toStdString());
}

using RepoError = GitRepositoryError;

const DescriptionCase kDescriptionCases[] = {
    {"NotAGitRepository", RepoError::notAGitRepository(u"/home/u/notes"_s).description(),
     u"'/home/u/notes' is not a Git repository."_s},
    {"BranchNotFound", RepoError::branchNotFound(u"feature/x"_s).description(), u"Branch 'feature/x' not found."_s},
    {"CommitNotFound", RepoError::commitNotFound(u"abc1234"_s).description(), u"Commit 'abc1234' not found."_s},
    {"TagNotFound", RepoError::tagNotFound(u"v1.0"_s).description(), u"Tag 'v1.0' not found."_s},
    {"RemoteOperationFailed", RepoError::remoteOperationFailed(u"no upstream"_s).description(),
     u"Remote operation failed: no upstream"_s},
    {"StashIndexOutOfRange", RepoError::stashIndexOutOfRange(12).description(), u"Stash index 12 is out of range."_s},
    {"ApplyPatchFailed", RepoError::applyPatchFailed(u"corrupt patch at line 7"_s).description(),
     u"Failed to apply patch: corrupt patch at line 7"_s},
    {"DestinationExists", RepoError::destinationExists(u"backup"_s).description(),
     u"\u201Cbackup\u201D already exists."_s},
    {"InvalidCommitMessage", RepoError::invalidCommitMessage().description(), u"A commit message is required."_s},
    {"CommitReadbackFailed", RepoError::commitReadbackFailed().description(),
     u"Failed to read back the newly created commit."_s},
    {"CannotDeleteCurrentBranch", RepoError::cannotDeleteCurrentBranch().description(),
     u"Cannot delete the currently checked-out branch."_s},
    {"HistoryRewriteConflict", RepoError::historyRewriteConflict().description(),
     u"Newer commits depend on these changes, so rewriting history would conflict. Nothing was changed."_s},
    {"RebaseStopped", RepoError::rebaseStopped().description(),
     u"The rebase stopped on a conflict. Resolve it in Changes, then continue the rebase."_s},
    {"MergeCannotBeSquashed", RepoError::mergeCannotBeSquashed().description(),
     u"A merge commit can't be squashed into its parent. Nothing was changed."_s},
    {"OutsideRepository", RepoError::outsideRepository(u"../x"_s).description(), u"'../x' is outside the repository."_s},
    {"InGitDirectory", RepoError::inGitDirectory(u".git/config"_s).description(),
     u"'.git/config' is part of Git's own folder."_s},
    {"ThroughSymbolicLink", RepoError::throughSymbolicLink(u"link/a.txt"_s).description(),
     u"'link/a.txt' leads through a symbolic link."_s},
    {"NotARegularFile", RepoError::notARegularFile(u".gitignore"_s).description(),
     u"'.gitignore' is not a regular file."_s},
    {"LineBreakInPattern", RepoError::lineBreakInPattern(u"a\nb"_s).description(),
     u"The pattern 'a\nb' contains a line break."_s},
    {"InvalidBranchName", RepoError::invalidBranchName(u"a*"_s).description(), u"'a*' is not a valid branch name."_s},
    {"InvalidTagName", RepoError::invalidTagName(u"refs/tags/t1"_s).description(),
     u"'refs/tags/t1' is not a valid tag name."_s},
    {"InvalidSubmoduleName", RepoError::invalidSubmoduleName(u"evil/../lib"_s).description(),
     u"'evil/../lib' is not a valid submodule name."_s},
    {"NotASubmodule", RepoError::notASubmodule(u"src"_s).description(),
     u"'src' is not a submodule of this repository."_s},
    {"SubmoduleNotInitialized", RepoError::submoduleNotInitialized(u"lib"_s).description(),
     u"Submodule 'lib' is not initialized."_s},
    {"Interrupted", RepoError::interrupted().description(), u"Interrupted before the end. Nothing was changed."_s},
    {"RemoteNameWithAToken", RepoError::remoteOperationFailed(u"There is no remote named 'https://u:t@h/r'."_s).description(),
     u"Remote operation failed: There is no remote named 'https://h/r'."_s},
    {"FlowInvalidName", GitFlowError::invalidName(u"bad name"_s).description(),
     u"\u201Cbad name\u201D isn't a valid branch name."_s},
    {"FlowBranchExists", GitFlowError::branchExists(u"feature/a"_s).description(),
     u"A branch named \u201Cfeature/a\u201D already exists."_s},
    {"FlowNoCommits", GitFlowError::noCommits().description(),
     u"git-flow needs at least one commit on the production branch."_s},
    {"FlowNotInitialized", GitFlowError::notInitialized().description(), u"git-flow isn't set up in this repository."_s},
    {"SVNNotInstalled", SVNError::notInstalled().description(),
     u"git svn isn't installed. Install it with your package manager, e.g. \u201Csudo apt install git-svn\u201D, then try again."_s},
};

// Each instance is named after its case, so the names must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(Errors, ErrorDescriptionTest, ::testing::ValuesIn(kDescriptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GitRepositoryErrorTest, CarriesKindAndPayloadAndIsThrowable)
{
    try {
        // Throws the factory's result by value and catches it as the Error base.
        throw GitRepositoryError::stashIndexOutOfRange(3);
    } catch (const Error& error) {
        // A reference dynamic_cast throws std::bad_cast if the caught object is not a
        // GitRepositoryError, which ends the test as failed.
        const auto& repositoryError = dynamic_cast<const GitRepositoryError&>(error);
        EXPECT_EQ(repositoryError.kind(), GitRepositoryError::Kind::stashIndexOutOfRange);
        EXPECT_EQ(repositoryError.index(), 3);
        // what() carries the same sentence description() builds, with the index filled in.
        EXPECT_STREQ(error.what(), "Stash index 3 is out of range.");
    }
}

TEST(GitRepositoryErrorTest, KeepsEachPayloadInItsField)
{
    // Each factory stores its argument in its own accessor: a path, a name or a message.
    EXPECT_EQ(GitRepositoryError::notAGitRepository(u"/r"_s).path(), u"/r"_s);
    EXPECT_EQ(GitRepositoryError::branchNotFound(u"b"_s).name(), u"b"_s);
    EXPECT_EQ(GitRepositoryError::applyPatchFailed(u"m"_s).message(), u"m"_s);
    EXPECT_EQ(GitFlowError::branchExists(u"f"_s).name(), u"f"_s);
    EXPECT_EQ(GitFlowError::noCommits().kind(), GitFlowError::Kind::noCommits);
    EXPECT_EQ(SVNError::notInstalled().kind(), SVNError::Kind::notInstalled);
}

// --- GitNaming ---

TEST(GitNamingTest, DefaultInstanceUsesPallixkit)
{
    // A default-constructed GitNaming uses the prefix "pallixkit" and equals one built from
    // defaultPrefix().
    const GitNaming naming;
    EXPECT_EQ(naming.scratchPrefix, u"pallixkit-"_s);
    EXPECT_EQ(naming.stateDirectory, u"pallixkit"_s);
    EXPECT_EQ(naming.parentKey, u"pallixkit-parent"_s);
    EXPECT_EQ(naming, GitNaming(GitNaming::defaultPrefix()));
}

TEST(GitNamingTest, DerivesEveryNameFromOnePrefix)
{
    // From "acme", the scratch prefix adds a hyphen, the state directory is the prefix alone, and
    // the parent key adds "-parent".
    const GitNaming naming(u"acme"_s);
    EXPECT_EQ(naming.scratchPrefix, u"acme-"_s);
    EXPECT_EQ(naming.stateDirectory, u"acme"_s);
    EXPECT_EQ(naming.parentKey, u"acme-parent"_s);
    // parentConfigKey gives branch.<name>.<parentKey> with the branch name kept as is, slash
    // included.
    EXPECT_EQ(naming.parentConfigKey(u"feature/login"_s), u"branch.feature/login.acme-parent"_s);
}

TEST(GitNamingTest, DefaultParentConfigKey)
{
    EXPECT_EQ(GitNaming().parentConfigKey(u"stack-2"_s), u"branch.stack-2.pallixkit-parent"_s);
}

}  // namespace
}  // namespace pallix
