#pragma once

#include "Repository/WriteScope.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace pallix {

// The one path every write to a repository takes. An operation that changes
// the repository (refs, index, work tree, configuration, stashes) begins a
// write here before it runs git and ends it when it returns or fails; what
// wants to know about Pallix's own writes listens: the undo journal, the
// watcher (so that it can tell its own changes from the user's), the busy
// indicator and the log.
//
// Lives on the interface thread; shared by the repository and every area's
// commands, so it outlives the repository while a write is still running.
class RepositoryWrites : public QObject, public std::enable_shared_from_this<RepositoryWrites> {
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    explicit RepositoryWrites(QByteArray logName);

    // `operation` names the write for listeners and the log ("checkout",
    // "stash-pop", ...). The write ends when the returned scope goes away.
    WriteScope begin(const QString& operation);

    // While a Replay lives, the writes that begin are the undo manager's own
    // undoing or redoing: they are not announced as new undoable writes.
    class Replay {
    public:
        explicit Replay(std::shared_ptr<RepositoryWrites> writes);
        Replay(Replay&& other) noexcept = default;
        Replay(const Replay&) = delete;
        Replay& operator=(const Replay&) = delete;
        Replay& operator=(Replay&&) = delete;
        ~Replay();

    private:
        std::shared_ptr<RepositoryWrites> m_writes;
    };
    Replay replaying() { return Replay(shared_from_this()); }

    // While a Group lives, the undoable writes that finish are gathered into
    // one action with the group's description, announced when the group
    // ends. An empty description lets a single write keep its own.
    class Group {
    public:
        Group(std::shared_ptr<RepositoryWrites> writes, QString description);
        Group(Group&& other) noexcept = default;
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;
        Group& operator=(Group&&) = delete;
        ~Group();

    private:
        std::shared_ptr<RepositoryWrites> m_writes;
        quint64 m_id = 0;
    };
    Group grouping(QString description) { return Group(shared_from_this(), std::move(description)); }

    bool isBusy() const { return !m_running.isEmpty(); }
    int runningCount() const { return int(m_running.size()); }

Q_SIGNALS:
    void writeStarted(quint64 id, const QString& operation);
    void writeFinished(quint64 id, const QString& operation, bool succeeded);
    void busyChanged(bool busy);
    // A write that can be undone succeeded (not one replayed by undo or redo).
    void undoableWriteFinished(const pallix::UndoStep& step);

private:
    friend class WriteScope;
    void finish(quint64 id, const QString& operation, bool succeeded, std::optional<UndoStep> undo);

    struct Running {
        QElapsedTimer timer;
        bool isReplay = false;
    };

    QByteArray m_logName;
    quint64 m_lastID = 0;
    QHash<quint64, Running> m_running;
    int m_replays = 0;
    struct OpenGroup {
        quint64 id = 0;
        QString description;
        std::vector<UndoStep> steps;
    };
    QList<OpenGroup> m_groups;
    quint64 m_lastGroupID = 0;
    void announce(UndoStep step);
};

}  // namespace pallix
