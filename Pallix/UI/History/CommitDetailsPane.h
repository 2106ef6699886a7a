#pragma once

#include <QWidget>

class QListWidget;
class QMenu;
class QTabBar;
class QTextBrowser;

namespace pallix {
class HistoryViewModel;
}

namespace pallix::ui {

class DiffView;

// The selected commit: its hash, parents (a click reveals one), author and
// committer, signature and message; then its changed files or its tree,
// and the chosen file's diff, read-only.
class CommitDetailsPane : public QWidget {
    Q_OBJECT

public:
    explicit CommitDetailsPane(HistoryViewModel& history, QWidget* parent = nullptr);

    QTextBrowser* header() const { return m_header; }
    QListWidget* fileList() const { return m_files; }
    DiffView* diffView() const { return m_diff; }
    // The menu of the file at `row` of the list; the caller owns it.
    QMenu* makeFileMenu(int row);

Q_SIGNALS:
    void parentClicked(const QString& sha);
    // "File History" was chosen on a file of the list.
    void fileHistoryRequested(const QString& path);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showCommit();
    void showFiles();
    void showDiff();
    void showFileMenu(const QPoint& position);

    HistoryViewModel& m_history;
    QTextBrowser* m_header = nullptr;
    QTabBar* m_tabs = nullptr;
    QListWidget* m_files = nullptr;
    DiffView* m_diff = nullptr;
};

}  // namespace pallix::ui
