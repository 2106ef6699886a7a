#pragma once

#include "Repository/AreaCommands.h"
#include "Repository/RepositoryDiffOperations.h"

namespace pallix {

// Reading changes: working-copy and commit diffs, patches, statistics and
// stored versions of a file.
class DiffCommands : public AreaCommands, public RepositoryDiffOperations {
public:
    explicit DiffCommands(RepositoryParts parts) : AreaCommands(std::move(parts)) {}

    QCoro::Task<DiffResult> diff(StatusEntry entry, bool staged, bool ignoreWhitespace) override;
    QCoro::Task<QList<FileDiff>> diffForCommit(QString sha) override;
    QCoro::Task<DiffResult> diffForCommit(QString sha, QString path) override;
    QCoro::Task<DiffResult> diffBetween(QString from, QString to, QString path) override;
    QCoro::Task<DiffResult> diffSinceMergeBase(QString base, QString compared, QString path) override;
    QCoro::Task<QList<DiffParser::NameStatus>> filesInCommit(QString sha) override;
    QCoro::Task<QByteArray> patch(QStringList paths, bool staged) override;
    QCoro::Task<QList<ChangedFileStat>> numstat(QString range) override;
    QCoro::Task<DiffStats> shortstat(QString range) override;
    QCoro::Task<QStringList> treeFiles(QString sha) override;
    QCoro::Task<std::optional<QByteArray>> fileContents(QString path, FileRevision revision) override;

private:
    using TwoCommitArguments = QStringList (*)(const QString& from, const QString& to, const QString& path);

    QCoro::Task<QString> verifiedRange(QString range) const;
    // One file's diff that `arguments` asks of git for two revisions, each
    // checked and resolved to its commit first.
    QCoro::Task<DiffResult> diffOfTwoCommits(QString from, QString to, QString path, TwoCommitArguments arguments);
};

}  // namespace pallix
