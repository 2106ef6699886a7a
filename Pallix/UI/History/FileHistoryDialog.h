#pragma once

#include "Records/CommitInfo.h"

#include <QCoro/QCoroTask>
#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace pallix {
class FileHistoryViewModel;
}

namespace pallix::ui {

class DiffView;

// The commits that changed one file, newest first, and the file's change in
// the chosen one, read-only; the chosen version can be put back into the
// working copy (after a confirmation) or saved elsewhere.
class FileHistoryDialog : public QDialog {
    Q_OBJECT

public:
    // Takes `history` over as its child.
    explicit FileHistoryDialog(FileHistoryViewModel* history, QWidget* parent = nullptr);

    FileHistoryViewModel& history() const { return *m_history; }
    QTreeWidget* commitList() const { return m_commits; }
    DiffView* diffView() const { return m_diff; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* exportButton() const { return m_export; }

private:
    void showCommits();
    void showStatus();
    void showDiff();
    void commitChosen();
    void updateButtons();
    void confirmRestore();
    void chooseExportFile();
    QCoro::Task<void> saveVersion(CommitInfo commit, QString file);

    FileHistoryViewModel* m_history;
    QLabel* m_status = nullptr;
    QTreeWidget* m_commits = nullptr;
    QLabel* m_diffTitle = nullptr;
    DiffView* m_diff = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_export = nullptr;
};

}  // namespace pallix::ui
