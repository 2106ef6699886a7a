#pragma once

#include "Records/CommitInfo.h"
#include "Records/WriteOptions.h"
#include "Workspace/HistoryAction.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QComboBox;
class QListView;
class QLineEdit;
class QMenu;
class QToolButton;

namespace pallix {
class HistoryViewModel;
}

namespace pallix::ui {

class Banner;
class BranchComparisonDialog;
class FileHistoryDialog;
class CommitDetailsPane;
class CommitListModel;
class CommitRowDelegate;
class RepositoryWorkspace;

// The commits of the repository with their graph and labels, the filter and
// branch chooser above them and the selected commit's details below. Every
// action of the context menu is asked through HistoryViewModel.
class HistoryScreen : public QWidget {
    Q_OBJECT

public:
    explicit HistoryScreen(RepositoryWorkspace& workspace, QWidget* parent = nullptr);

    HistoryViewModel& history() const;
    QLineEdit* filterField() const { return m_filter; }
    QComboBox* branchChooser() const { return m_branches; }
    QListView* commitList() const { return m_list; }
    CommitListModel* listModel() const { return m_model; }
    CommitRowDelegate* rowDelegate() const { return m_delegate; }
    CommitDetailsPane* details() const { return m_details; }
    Banner* errorBanner() const { return m_errorBanner; }

    // The context menu for the selected commits; its actions are named after
    // what they do ("revert", "reset-hard", ...). The caller owns it.
    QMenu* makeContextMenu();
    void focusFilter();
    // Opens the history of one file, or the comparison of the current branch
    // with another (chosen in the dialog when none is given).
    FileHistoryDialog* openFileHistory(const QString& path);
    BranchComparisonDialog* openComparison(const std::optional<QString>& branch = std::nullopt);
    // Opens the plan of an interactive rebase of the commits above `base`.
    QCoro::Task<void> openRebaseEditor(CommitInfo base);

    void setVisible(bool visible) override;

Q_SIGNALS:
    // A rebase stopped on a conflict: the Changes screen takes over.
    void rebaseStopped();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeToolbar();
    void showBranches();
    void showError();
    void showSelection();
    // Marks the model's selection in the list; `reveal` scrolls to its focus.
    void applySelection(bool reveal);
    void selectFirstCommit();
    void selectionFromView();
    void showContextMenu(const QPoint& position);
    void revealOrFilter();

    void addCommitActions(QMenu& menu, const CommitInfo& commit);
    void startAction(HistoryAction action, ResetMode resetMode = ResetMode::mixed);
    QCoro::Task<void> confirmAction(HistoryAction action, ResetMode resetMode);
    QCoro::Task<QString> consequence(const HistoryAction& action, ResetMode resetMode);
    void copyHashes(const QList<CommitInfo>& commits);
    void savePatch(const QList<CommitInfo>& commits);
    void exportFiles(const CommitInfo& commit);

    RepositoryWorkspace& m_workspace;
    Banner* m_errorBanner = nullptr;
    QLineEdit* m_filter = nullptr;
    QComboBox* m_branches = nullptr;
    QToolButton* m_graphToggle = nullptr;
    QListView* m_list = nullptr;
    CommitListModel* m_model = nullptr;
    CommitRowDelegate* m_delegate = nullptr;
    CommitDetailsPane* m_details = nullptr;
    bool m_syncingSelection = false;
    // The history was asked for when the screen was made visible, ahead of its show event.
    bool m_loadAskedBeforeShow = false;
};

}  // namespace pallix::ui
