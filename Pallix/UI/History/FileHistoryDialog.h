#pragma once

#include <QDialog>

class QLabel;
class QTreeWidget;

namespace pallix {
class FileHistoryViewModel;
}

namespace pallix::ui {

class DiffView;

// The commits that changed one file, newest first, and the file's change in
// the chosen one, read-only.
class FileHistoryDialog : public QDialog {
    Q_OBJECT

public:
    // Takes `history` over as its child.
    explicit FileHistoryDialog(FileHistoryViewModel* history, QWidget* parent = nullptr);

    FileHistoryViewModel& history() const { return *m_history; }
    QTreeWidget* commitList() const { return m_commits; }
    DiffView* diffView() const { return m_diff; }

private:
    void showCommits();
    void showStatus();
    void showDiff();
    void commitChosen();

    FileHistoryViewModel* m_history;
    QLabel* m_status = nullptr;
    QTreeWidget* m_commits = nullptr;
    QLabel* m_diffTitle = nullptr;
    DiffView* m_diff = nullptr;
};

}  // namespace pallix::ui
