/*
 * Builds and drives a real git repository inside a QTemporaryDir: the repository lives in a "repo"
 * subfolder, and the root holds an empty global configuration file and serves as HOME. Every git
 * child runs blocking through a LocalGitRunner invocation with isolatedEnvironment(). Commits and
 * stashes use datedEnvironment() instead, which advances a per-repository minute counter so each
 * gets its own pinned time. Bare remotes made by addRemote are owned by this object, so they stay
 * on disk as long as it does.
 */
#include "support/TempRepo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <stdexcept>

namespace pallix::test {

namespace {

const QString baseDate = QStringLiteral("2024-01-15T10:%1:00Z");

// Turns a minute count into a time of the pinned day counted from 10:00, with two zero-padded
// digits: 75 gives hour 10 + 1 = 11 and minute 15, so "T11:15:00+00:00".
QString dateAt(int minutes)
{
    return QStringLiteral("2024-01-15T%1:%2:00+00:00")
        .arg(10 + minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TempRepo::TempRepo(bool bare)
    : TempRepo(ObjectFormat::sha1, bare)
{
}

TempRepo::TempRepo(ObjectFormat format, bool bare)
    : m_format(format)
{
    // Every path below depends on the temporary folder, so construction stops if it cannot be
    // made.
    if (!m_root.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    m_path = QDir(m_root.path()).filePath(QStringLiteral("repo"));
    QDir().mkpath(m_path);
    // Opening for writing creates the global configuration file empty, so GIT_CONFIG_GLOBAL names
    // a file that exists from the start.
    QFile(QDir(m_root.path()).filePath(QStringLiteral("gitconfig"))).open(QIODevice::WriteOnly);
    // The format is always named: GIT_DEFAULT_HASH in the environment would otherwise choose it.
    QStringList init{QStringLiteral("init"), QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("main"),
                     QStringLiteral("--object-format=") + objectFormatName(format)};
    if (bare)
        init << QStringLiteral("--bare");
    // Runs with the isolated variables and throws through git() if init fails.
    git(init);
}

QString TempRepo::filePath(const QString& relativePath) const
{
    // Joined by hand: QDir takes a name starting with ":" for a Qt resource.
    return m_path + QLatin1Char('/') + relativePath;
}

Environment TempRepo::isolatedEnvironment() const
{
    // HOME is the temporary root, so git looks for its per-user files there. Author and committer
    // dates sit at minute 0 for calls that do not go through datedEnvironment().
    return {
        {QStringLiteral("GIT_CONFIG_GLOBAL"), QDir(m_root.path()).filePath(QStringLiteral("gitconfig"))},
        {QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1")},
        {QStringLiteral("HOME"), m_root.path()},
        {QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Ada Lovelace")},
        {QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("ada@example.com")},
        {QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Charles Babbage")},
        {QStringLiteral("GIT_COMMITTER_EMAIL"), QStringLiteral("charles@example.com")},
        {QStringLiteral("GIT_AUTHOR_DATE"), dateAt(0)},
        {QStringLiteral("GIT_COMMITTER_DATE"), dateAt(0)},
    };
}

Environment TempRepo::datedEnvironment()
{
    // Incremented first, so the first commit is dated minute 1 and each later one a minute after,
    // which keeps commit times strictly increasing and ids repeatable.
    ++m_clock;
    Environment environment = isolatedEnvironment();
    environment.insert(QStringLiteral("GIT_AUTHOR_DATE"), dateAt(m_clock));
    environment.insert(QStringLiteral("GIT_COMMITTER_DATE"), dateAt(m_clock));
    return environment;
}

std::shared_ptr<LocalGitRunner> TempRepo::runner() const
{
    const Environment isolation = isolatedEnvironment();
    // The callback ignores the invocation and environment it is given and returns the same
    // captured variables, so every child of this runner gets the isolated environment.
    return std::make_shared<LocalGitRunner>(std::nullopt, [isolation](const GitInvocation&, const Environment&) {
        return isolation;
    });
}

ProcessRunner::Output TempRepo::gitUnchecked(const QStringList& arguments,
                                             const std::optional<QByteArray>& input) const
{
    // The input travels in the invocation and is also passed to runBlocking.
    GitInvocation invocation{arguments, m_path, {}, isolatedEnvironment(), input};
    const LocalGitRunner runner;
    return ProcessRunner::runBlocking(runner.launchFor(invocation), input);
}

ProcessRunner::Output TempRepo::gitIn(const QString& directory, const QStringList& arguments,
                                      const Environment& extra) const
{
    GitInvocation invocation{arguments, directory, {}, isolatedEnvironment(), QByteArray()};
    layEnvironment(invocation.environment, extra);
    return ProcessRunner::runBlocking(LocalGitRunner().launchFor(invocation), invocation.input);
}

QByteArray TempRepo::git(const QStringList& arguments, const std::optional<QByteArray>& input) const
{
    const ProcessRunner::Output output = gitUnchecked(arguments, input);
    // A failure both marks the test and throws, so a fixture step stops instead of building on a
    // broken repository.
    if (output.status != 0) {
        ADD_FAILURE() << "git " << arguments.join(QLatin1Char(' ')).toStdString() << " exited " << output.status
                      << ": " << output.stderrData.toStdString();
        throw std::runtime_error("git failed in a test fixture");
    }
    return output.stdoutData;
}

void TempRepo::writeFile(const QString& relativePath, const QByteArray& content) const
{
    const QString target = filePath(relativePath);
    // Missing parent folders are created first, so nested paths such as "a/b/c.txt" work in an
    // empty repository.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    // Truncate replaces any earlier content; a failed open or a short write throws.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write a fixture file");
}

void TempRepo::appendGlobalConfig(const QByteArray& text) const
{
    // Uses the path the isolated environment gives git, so the lines reach exactly the file git
    // reads as its global configuration.
    QFile config(isolatedEnvironment().value(QStringLiteral("GIT_CONFIG_GLOBAL")));
    if (!config.open(QIODevice::Append) || config.write(text) != text.size())
        throw std::runtime_error("cannot write the test's global git configuration");
}

void TempRepo::configureSshSigning(const QString& keyFolder) const
{
    const QString key = QDir(keyFolder).filePath(QStringLiteral("key"));
    // -N with an empty string gives a key without a passphrase, so ssh-keygen never prompts; the
    // pair is written as `key` and `key.pub` in keyFolder.
    const QStringList keygen{QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                             QString(), QStringLiteral("-C"), QStringLiteral("test"), QStringLiteral("-f"), key};
    const ProcessRunner::Output made =
        ProcessRunner::runBlocking({QStringLiteral("/usr/bin/ssh-keygen"), keygen, keyFolder, {}}, std::nullopt);
    QFile publicKey(key + QStringLiteral(".pub"));
    if (made.status != 0 || !publicKey.open(QIODevice::ReadOnly))
        throw std::runtime_error("ssh-keygen failed in a test fixture");
    const QString signers = QDir(keyFolder).filePath(QStringLiteral("allowed_signers"));
    QFile allowed(signers);
    if (!allowed.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the allowed signers file");
    // The allowed-signers entry pairs the pinned committer's address with the new public key, so
    // signatures on this repository's commits verify for that committer.
    allowed.write("charles@example.com " + publicKey.readAll());
    allowed.close();
    // user.email matches the allowed-signers entry, signingkey points at the public key file, and
    // commit.gpgsign signs every later commit. Because the lines go into the global file, they
    // affect only git children given the isolated environment.
    appendGlobalConfig(QStringLiteral("[user]\n\temail = charles@example.com\n\tsigningkey = %1.pub\n"
                                      "[gpg]\n\tformat = ssh\n[gpg \"ssh\"]\n\tallowedSignersFile = %2\n"
                                      "[commit]\n\tgpgsign = true\n")
                           .arg(key, signers)
                           .toUtf8());
}

QString TempRepo::commit(const QString& message)
{
    // Stages additions, changes and deletions alike before committing.
    git({QStringLiteral("add"), QStringLiteral("-A")});
    const Environment dated = datedEnvironment();
    // --allow-empty lets the commit succeed with nothing staged. It is run by hand rather than
    // through git() so that it uses the dated variables.
    GitInvocation invocation{{QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("--allow-empty"),
                              QStringLiteral("-m"), message},
                             m_path, {}, dated, std::nullopt};
    const ProcessRunner::Output output = ProcessRunner::runBlocking(LocalGitRunner().launchFor(invocation), {});
    if (output.status != 0) {
        ADD_FAILURE() << "commit failed: " << output.stderrData.toStdString();
        throw std::runtime_error("commit failed in a test fixture");
    }
    // The id is read back with rev-parse, so its length follows the object format.
    return head();
}

QString TempRepo::commitFile(const QString& relativePath, const QByteArray& content, const QString& message)
{
    writeFile(relativePath, content);
    return commit(message);
}

QString TempRepo::commitFileOn(const QString& branch, const QString& relativePath, const QByteArray& content,
                               const QString& message)
{
    checkout(branch);
    const QString id = commitFile(relativePath, content, message);
    // "-" checks out the branch that was checked out before, undoing the first checkout.
    checkout(QStringLiteral("-"));
    return id;
}

void TempRepo::makeConflictingBranches(const QString& relativePath)
{
    // Order matters: side is made at the base commit before main moves, so both branches change
    // the same line from "base\n", and commitFileOn leaves main checked out.
    commitFile(relativePath, "base\n", QStringLiteral("base"));
    createBranch(QStringLiteral("side"));
    commitFile(relativePath, "main\n", QStringLiteral("on main"));
    commitFileOn(QStringLiteral("side"), relativePath, "side\n", QStringLiteral("on side"));
}

QString TempRepo::head() const
{
    return QString::fromUtf8(git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")})).trimmed();
}

QString TempRepo::workTreeState() const
{
    // ls-files -s adds each index entry's mode and blob id, so a change to staged content shows
    // even when the status lines stay the same.
    QString state =
        QString::fromUtf8(git({QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-uall"),
                               QStringLiteral("--ignored")}))
        + QString::fromUtf8(git({QStringLiteral("ls-files"), QStringLiteral("-s")}));
    QStringList files;
    // Hidden files are included and anything under .git is skipped below; the names are sorted so
    // the result does not depend on directory order.
    QDirIterator it(m_path, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(m_path).relativeFilePath(it.next());
        if (!relative.startsWith(QStringLiteral(".git/")))
            files.append(relative);
    }
    files.sort();
    for (const QString& relative : std::as_const(files)) {
        QFile file(filePath(relative));
        file.open(QIODevice::ReadOnly);
        state += relative + QStringLiteral(": ") + QString::fromUtf8(file.readAll());
    }
    return state;
}

void TempRepo::createBranch(const QString& name, const QString& startPoint) const
{
    git({QStringLiteral("branch"), name, startPoint});
}

void TempRepo::checkout(const QString& name) const
{
    git({QStringLiteral("checkout"), QStringLiteral("--quiet"), name});
}

void TempRepo::tag(const QString& name, const QString& annotation) const
{
    // An empty annotation makes a lightweight tag; otherwise the tag is annotated, and its tagger
    // date comes from the isolated variables.
    if (annotation.isEmpty())
        git({QStringLiteral("tag"), name});
    else
        git({QStringLiteral("tag"), QStringLiteral("-a"), name, QStringLiteral("-m"), annotation});
}

void TempRepo::stash(const QString& message)
{
    // --include-untracked puts untracked files in the stash too, leaving the work tree without
    // them.
    QStringList arguments{QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--quiet"),
                          QStringLiteral("--include-untracked")};
    if (!message.isEmpty())
        arguments << QStringLiteral("-m") << message;
    // Stashing writes commits, so it advances the clock the way commit() does.
    const Environment dated = datedEnvironment();
    GitInvocation invocation{arguments, m_path, {}, dated, std::nullopt};
    const ProcessRunner::Output output = ProcessRunner::runBlocking(LocalGitRunner().launchFor(invocation), {});
    // A failure marks the test but does not throw, unlike commit().
    if (output.status != 0)
        ADD_FAILURE() << "stash failed: " << output.stderrData.toStdString();
}

QString TempRepo::addRemote(const QString& name, const QString& branch)
{
    // git 2.39 cannot fetch or push between repositories of different formats.
    auto remote = std::make_unique<TempRepo>(m_format, true);
    const QString remotePath = remote->path();
    // Owned here so that the remote's temporary folder lasts as long as this repository.
    m_remotes.push_back(std::move(remote));
    git({QStringLiteral("remote"), QStringLiteral("add"), name, remotePath});
    // An empty branch adds the remote without pushing; -u sets the branch's upstream to the
    // remote's copy.
    if (!branch.isEmpty())
        git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u"), name, branch});
    return remotePath;
}

}  // namespace pallix::test
