#pragma once

#include "Process/LocalGitRunner.h"
#include "support/ObjectFormat.h"

#include <QTemporaryDir>

#include <memory>

namespace pallix::test {

// A real repository in a temporary folder. Git never sees the developer's own
// configuration (GIT_CONFIG_GLOBAL points at a file inside the folder and
// GIT_CONFIG_NOSYSTEM is set), and identities and dates are pinned, so commit
// ids are the same on every run. Each commit advances the clock by a minute.
class TempRepo {
public:
    // Makes a SHA-1 repository on branch "main"; `bare` makes a bare one.
    explicit TempRepo(bool bare = false);
    // The same with objects named by `format`; remotes it adds use it too.
    explicit TempRepo(ObjectFormat format, bool bare = false);

    const QString& path() const { return m_path; }
    QString filePath(const QString& relativePath) const;

    // The variables every git child of a test gets.
    Environment isolatedEnvironment() const;
    // A runner whose children get the isolated environment.
    std::shared_ptr<LocalGitRunner> runner() const;

    // Runs git in the repository; a non-zero exit fails the test and throws.
    QByteArray git(const QStringList& arguments, const std::optional<QByteArray>& input = std::nullopt) const;
    // Runs git and returns whatever happened.
    ProcessRunner::Output gitUnchecked(const QStringList& arguments,
                                       const std::optional<QByteArray>& input = std::nullopt) const;
    // Runs git in `directory` (a linked worktree, a submodule, a clone beside
    // the repository) with `extra` laid over the isolated variables, and
    // returns whatever happened. Standard input is empty.
    ProcessRunner::Output gitIn(const QString& directory, const QStringList& arguments,
                                const Environment& extra = {}) const;

    void writeFile(const QString& relativePath, const QByteArray& content) const;
    // Adds lines to the configuration git reads as the user's global one.
    void appendGlobalConfig(const QByteArray& text) const;
    // Makes git sign every commit with a new SSH key kept in `keyFolder`, with
    // an allowed-signers file that trusts it for the pinned committer.
    void configureSshSigning(const QString& keyFolder) const;
    // Stages everything and commits; returns the new commit id.
    QString commit(const QString& message);
    // Writes one file and commits it.
    QString commitFile(const QString& relativePath, const QByteArray& content, const QString& message);
    // The same on `branch`, then back to the branch checked out before.
    QString commitFileOn(const QString& branch, const QString& relativePath, const QByteArray& content,
                         const QString& message);
    // Commits `relativePath` holding "base\n", then changes its one line to
    // "main\n" on main and to "side\n" on a new branch "side". main stays
    // checked out; merging side stops on a conflict in that file.
    void makeConflictingBranches(const QString& relativePath = QStringLiteral("f.txt"));
    QString head() const;
    // Status (ignored files too), the index, and every file on disk outside
    // .git with its content: what must not change when only refs or stashes may.
    QString workTreeState() const;

    void createBranch(const QString& name, const QString& startPoint = QStringLiteral("HEAD")) const;
    void checkout(const QString& name) const;
    void tag(const QString& name, const QString& annotation = {}) const;
    void stash(const QString& message = {});
    // Makes a bare repository next to this one, adds it as `name` and pushes
    // `branch` to it with upstream tracking. Returns the bare repository's path.
    QString addRemote(const QString& name = QStringLiteral("origin"), const QString& branch = QStringLiteral("main"));

private:
    Environment datedEnvironment();

    QTemporaryDir m_root;
    QString m_path;
    ObjectFormat m_format;
    int m_clock = 0;
    std::vector<std::unique_ptr<TempRepo>> m_remotes;
};

}  // namespace pallix::test
