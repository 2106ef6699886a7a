#include "Core/WaitFor.h"
#include "Git/GitShellError.h"
#include "Git/SigningConfig.h"
#include "Git/SigningTest.h"
#include "Repository/GitRepository.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace pallix;

namespace {

// Points the system temporary folder at a fresh one while alive, so that
// signing tests running in parallel never see each other's folders.
class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder() : m_saved(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(m_folder.path())); }
    ~PrivateTemporaryFolder() { qputenv("TMPDIR", m_saved); }

private:
    QTemporaryDir m_folder;
    QByteArray m_saved;
};

QStringList signingFolders(const QString& temporary)
{
    return QDir(temporary).entryList({QStringLiteral("pallix-signing-*")}, QDir::Dirs);
}

}  // namespace

namespace {

struct VerdictCase {
    const char* name;
    const char* output;
    const char* verdict;
};

void PrintTo(const VerdictCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

const VerdictCase verdictCases[] = {
    {"good", "G ann key", "Signed and verified."},
    {"untrusted", "U ann key", "Signed; the key isn't marked as trusted."},
    {"cannotVerify", "N", "Signed. git can't verify it here, e.g. SSH signing without an allowed signers file."},
    {"cannotCheck", "E", "Signed. git couldn't check it, e.g. the public key is missing."},
    {"bad", "B ann key", "Signed."},
    {"noLetter", "", "Signed."},
};

class SigningVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(SigningVerdict, FollowsGitsLetter)
{
    EXPECT_EQ(SigningTest::verdict(QString::fromUtf8(GetParam().output)), QString::fromUtf8(GetParam().verdict));
}

INSTANTIATE_TEST_SUITE_P(Cases, SigningVerdict, testing::ValuesIn(verdictCases), testing::PrintToStringParamName());

}  // namespace

TEST(SigningTest, SignsWithAnSshKeyAndCleansUp)
{
    test::TempRepo repo;
    QTemporaryDir keys;
    repo.configureSshSigning(keys.path());
    const PrivateTemporaryFolder isolated;
    const QString temporary = repo.runner()->temporaryDirectory();
    const QStringList before = signingFolders(temporary);

    const GitShell shell(repo.path(), repo.runner());
    EXPECT_EQ(waitForTask(SigningTest::run(shell, {})), QStringLiteral("Signed and verified."));
    EXPECT_EQ(signingFolders(temporary), before);

    const SigningConfig config = waitForTask(SigningConfig::load(shell));
    EXPECT_EQ(config.format, QStringLiteral("ssh"));
    EXPECT_TRUE(config.signsCommits);
    EXPECT_FALSE(config.signsTags);
    EXPECT_EQ(config.signingKey, keys.filePath(QStringLiteral("key.pub")));
    EXPECT_EQ(config.allowedSignersFile, keys.filePath(QStringLiteral("allowed_signers")));
    EXPECT_EQ(config.program, std::nullopt);

    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    EXPECT_TRUE(waitForTask(repository->config().isSigningConfigured()));
}

TEST(SigningTest, FailureCarriesGitsSentenceAndCleansUp)
{
    test::TempRepo repo;
    repo.appendGlobalConfig("[gpg]\n\tformat = ssh\n[user]\n\tsigningkey = /no/such/key.pub\n");
    const PrivateTemporaryFolder isolated;
    const QString temporary = repo.runner()->temporaryDirectory();
    const QStringList before = signingFolders(temporary);
    try {
        waitForTask(SigningTest::run(GitShell(repo.path(), repo.runner()), {}));
        ADD_FAILURE() << "signing with a missing key succeeded";
    } catch (const GitShellError& error) {
        EXPECT_EQ(error.command(), QStringLiteral("-c"));
        EXPECT_FALSE(error.description().isEmpty());
        EXPECT_FALSE(error.description().startsWith(QStringLiteral("git ")));
    }
    EXPECT_EQ(signingFolders(temporary), before);

    const SigningConfig defaults = waitForTask(SigningConfig::load(GitShell(repo.path(), repo.runner())));
    EXPECT_EQ(defaults.format, QStringLiteral("ssh"));
    std::unique_ptr<GitRepository> repository = waitForTask(GitRepository::open(repo.path(), repo.runner()));
    EXPECT_FALSE(waitForTask(repository->config().isSigningConfigured()));
}
