#pragma once

#include <QTreeWidget>

class QMenu;

#include <functional>
#include <optional>

namespace pallix {
class RefActionsViewModel;
struct BranchTreeNode;
}

namespace pallix::ui {

// The sidebar's references under the screens: local branches as a tree of
// "/" folders with their ahead/behind counts and the current one marked,
// each remote with its branches, the tags and the stashes. Double-clicking a
// local branch checks it out; the context menus run the model's actions.
class RefsSidebar : public QTreeWidget {
    Q_OBJECT

public:
    enum class Kind { section, folder, localBranch, remote, remoteBranch, tag, stash };
    static constexpr int kindRole = Qt::UserRole + 1;
    // The branch, tag or remote name; the stash's index.
    static constexpr int nameRole = Qt::UserRole + 2;
    static constexpr int remoteRole = Qt::UserRole + 3;

    explicit RefsSidebar(RefActionsViewModel& model, QWidget* parent = nullptr);

    RefActionsViewModel& model() const { return m_model; }
    // The row of a local branch, a remote branch ("origin/main"), a tag or a
    // stash ("stash@{0}"), or none.
    QTreeWidgetItem* findRef(Kind kind, const QString& name) const;
    // Fills the menu a right-click on the row shows.
    void fillMenu(QMenu& menu, QTreeWidgetItem* item);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showRefs();
    QTreeWidgetItem* addSection(const QString& title, const QString& icon, const QString& symbol);
    void addBranchNodes(QTreeWidgetItem* parent, const QList<BranchTreeNode>& nodes);
    void activate(QTreeWidgetItem* item);
    void showContextMenu(const QPoint& position);
    void fillLocalBranchMenu(QMenu& menu, const QString& branch);
    void fillRemoteBranchMenu(QMenu& menu, const QString& branch, const QString& remote);
    void fillCommonMenu(QMenu& menu, const QString& ref);
    void askName(const QString& title, const QString& label, const QString& text, bool branch,
                 std::function<void(const QString&)> done);
    void confirm(const QString& question, const QString& detail, const QString& action,
                 std::function<void()> done);

    RefActionsViewModel& m_model;
    QSet<QString> m_collapsed;
};

}  // namespace pallix::ui
