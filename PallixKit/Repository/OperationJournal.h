#pragma once

#include "Repository/RepositoryContext.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace pallix {

// A note, in the repository's state directory, that an operation which can
// leave the repository half-way is running: a history rewrite, or a pull that
// merges or rebases. It is written before git starts and removed when the
// operation is over, whichever way it went. A note still there when the
// repository is opened again was left by a run that was killed; the
// repository is then put back the way that operation would have put it back
// itself, so that what the user finds is either the operation's result or
// the state before it.
class OperationJournal {
public:
    struct Note {
        QString operation;                    // for the log: "reword", "pull"...
        qint64 ownerProcess = 0;              // the process running the operation
        quint64 ownerStart = 0;               // when it started, so a reused pid is not taken for it
        QString branch;                       // the branch HEAD was on ("main"); empty when detached
        // ORIG_HEAD to restore after an abort: a value, or empty for "none"
        // (deleted); no value leaves ORIG_HEAD as git sets it.
        std::optional<QString> origHead;
        std::optional<QString> scratchFolder; // removed with the note

        bool operator==(const Note&) const = default;
        QByteArray encoded() const;
        static std::optional<Note> decode(const QByteArray& data);
    };

    explicit OperationJournal(RepositoryContext context);

    QString path() const;

    // Notes that `operation` starts on `branch`, owned by this process.
    QCoro::Task<void> begin(QString operation, QString branch, std::optional<QString> origHead,
                            std::optional<QString> scratchFolder = std::nullopt);
    // The operation is over: the note goes, and its scratch folder unless a
    // rebase left for the user still needs it.
    QCoro::Task<void> end(bool removeScratch = true);
    // Puts back what the noted operation left: aborts the rebase or merge in
    // progress (restoring ORIG_HEAD when noted), brings HEAD back onto its
    // branch when git was stopped right after leaving it, then ends. Whether
    // there was something to put back.
    QCoro::Task<bool> rollBack();
    // At opening: rolls back a note whose owner is gone. A failure is logged,
    // never thrown; the repository opens all the same. Whether it tried,
    // after which HEAD may have moved.
    QCoro::Task<bool> recoverLeftOver();

    // The start time of `pid` as the kernel counts it; none when no such
    // process runs.
    static std::optional<quint64> processStartTime(qint64 pid);

private:
    QCoro::Task<std::optional<Note>> read() const;
    // Whether HEAD points at no branch, read from the HEAD file; false when unreadable.
    QCoro::Task<bool> isHeadDetached() const;
    QCoro::Task<void> removeQuietly(QString path) const;

    RepositoryContext m_context;
};

}  // namespace pallix
