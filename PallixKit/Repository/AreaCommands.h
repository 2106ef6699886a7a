#pragma once

#include "Git/GitArgs.h"
#include "Repository/GitVersionCache.h"
#include "Repository/RepositoryContext.h"
#include "Repository/RepositoryHead.h"
#include "Repository/RepositoryWrites.h"

#include <memory>

namespace pallix {

// What every area's commands share about one open repository.
struct RepositoryParts {
    RepositoryContext context;
    std::shared_ptr<RepositoryHead> head;
    std::shared_ptr<RepositoryWrites> writes;
    std::shared_ptr<GitVersionCache> version;
};

// The base of one feature area's commands (stashes, branches, remotes, ...).
//
// Commands are held by shared pointer, and every operation starts with
// `const auto alive = keepAlive();`: its coroutine frame then keeps the
// commands, and through them the head and the write path, until it ends. So
// a repository may be closed while git still runs for it; the operation
// finishes on objects that still exist, and the head publishes nothing more.
class AreaCommands : public std::enable_shared_from_this<AreaCommands> {
public:
    virtual ~AreaCommands() = default;

protected:
    explicit AreaCommands(RepositoryParts parts) : m_parts(std::move(parts)) {}

    std::shared_ptr<const AreaCommands> keepAlive() const { return shared_from_this(); }

    const RepositoryContext& context() const { return m_parts.context; }
    const GitShell& shell() const { return m_parts.context.shell; }
    QByteArray logName() const { return m_parts.context.logName(); }
    RepositoryHead& head() const { return *m_parts.head; }
    // Every write starts here; keep the scope until the write is done.
    WriteScope beginWrite(const QString& operation) const { return m_parts.writes->begin(operation); }
    QCoro::Task<std::optional<GitVersion>> gitVersion() const { return m_parts.version->version(shell()); }
    // The branch HEAD is on as last read; empty when detached.
    QString currentBranchName() const;
    // Where HEAD is as last read: the short name of its branch, or the commit
    // id when detached; empty before the first commit when detached.
    QString headPosition() const;
    // The commit HEAD points at now; empty before the first commit.
    QCoro::Task<QString> readHeadCommit() const;

    // Runs git for an operation that can stop half-way (on a conflict), then
    // re-detects the state, and only then passes on git's failure.
    QCoro::Task<void> runThenRedetect(GitArgs arguments, QString operation, Environment environment = {}) const;
    // The same for a command that talks to the network and so is stopped
    // with us (a pull): when that happens half-way, the merge or rebase it
    // left is put back and the operation fails with `interrupted`. Noted in
    // the operation journal while git runs.
    QCoro::Task<void> runRollingBackOnInterruption(GitArgs arguments, QString operation) const;

    // The full id of the commit `revision` names. Many git commands take a
    // word that names no commit for a path (and then quietly work on the
    // wrong thing); this asks first, and fails with `notFound` naming the
    // revision when it names no commit, or with ambiguousRevision when it is
    // a short hash of more than one object; git's words are kept as details.
    QCoro::Task<QString> verifiedCommit(QString revision,
                                        GitArgs::NotFound notFound = &GitRepositoryError::commitNotFound) const;
    // A short branch or tag name from outside, checked as git checks one
    // before it goes into a ref name or a refspec: a pattern ("*"), a full
    // ref name ("refs/tags/t1") or a shorthand ("@{-1}") fails with
    // invalidBranchName or invalidTagName.
    QCoro::Task<void> requireBranchName(QString name) const;
    QCoro::Task<void> requireTagName(QString name) const;

private:
    RepositoryParts m_parts;
};

}  // namespace pallix
