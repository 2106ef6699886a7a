#pragma once

#include "Core/Error.h"
#include "Records/WriteOptions.h"
#include "Repository/GitRepository.h"
#include "Repository/GitRepositoryProtocol.h"
#include "Repository/RepositoryWrites.h"
#include "Repository/UndoStep.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pallix {

// Undo and redo of git actions for one repository window. Each action that
// succeeded is recorded with a command that reverses it and one that does it
// again; Undo and Redo run the top action's command and move it to the
// other stack. Lives on the interface thread.
class GitUndoManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY stacksChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY stacksChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorChanged)
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY errorChanged)

public:
    using Command = std::function<QCoro::Task<void>()>;

    struct GitAction {
        QUuid id = QUuid::createUuid();
        QString description;  // "Stage 3 files", shown in the menu and in messages
        Command undoCommand;
        Command redoCommand;
    };

    class UndoError : public Error {
    public:
        // repositoryClosed: the window's repository went away while the
        // command ran, so the rest of it cannot be done.
        enum class Kind { dirtyWorkingTree, repositoryClosed };
        explicit UndoError(Kind kind) : m_kind(kind) {}
        Kind kind() const { return m_kind; }
        QString description() const override;

    private:
        Kind m_kind;
    };

    explicit GitUndoManager(QObject* parent = nullptr);

    const QList<GitAction>& undoStack() const { return m_undoStack; }
    const QList<GitAction>& redoStack() const { return m_redoStack; }
    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }
    std::optional<QString> undoDescription() const;
    std::optional<QString> redoDescription() const;
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const QString& errorTitle() const { return m_errorTitle; }

    // Called after every record.
    std::function<void(const GitAction&)> onActionRecorded;

    // Records every undoable write the repository announces on its write
    // path. The stacks empty when the repository goes away: their commands
    // act on it.
    void follow(GitRepository& repository);

    void record(GitAction action);
    // Runs the top action's command. A failure puts the action back where it
    // was, reports it ("Couldn't Undo") and is passed on.
    QCoro::Task<void> undo();
    QCoro::Task<void> redo();
    void reportError(const std::exception& error, bool redo);
    void dismissError();

    static GitAction checkoutAction(const QString& targetBranch, const QString& previousBranch,
                                    GitRepositoryProtocol& repository);
    static GitAction deleteBranchAction(const QString& branchName, const QString& sha,
                                        GitRepositoryProtocol& repository);
    static GitAction stageAction(const QStringList& paths, GitRepositoryProtocol& repository);
    static GitAction unstageAction(const QStringList& paths, GitRepositoryProtocol& repository);
    // Undo resets HEAD's branch to `from`, redo to `to`, both with `mode`; a
    // hard reset first checks that no tracked file has changes it would lose.
    static GitAction moveHeadAction(const QString& description, const QString& from, const QString& to,
                                    ResetMode mode, GitRepositoryProtocol& repository);
    // The action for a step a write announced.
    static GitAction action(const UndoStep& step, GitRepositoryProtocol& repository);

Q_SIGNALS:
    void stacksChanged();
    void errorChanged();

private:
    static GitAction groupAction(const UndoStep& group, GitRepositoryProtocol& repository);
    static QCoro::Task<void> undoAll(std::vector<GitAction> parts);
    static QCoro::Task<void> redoAll(std::vector<GitAction> parts);

    enum class Direction { undo, redo };
    QCoro::Task<void> replay(Direction direction);
    void clearStacks();

    QList<GitAction> m_undoStack;
    QList<GitAction> m_redoStack;
    std::optional<QString> m_errorMessage;
    QString m_errorTitle;
    // The followed repository's write path, so that the writes of an undo
    // or redo are not recorded as new actions.
    std::shared_ptr<RepositoryWrites> m_writes;
    QPointer<GitRepository> m_repository;
};

}  // namespace pallix
