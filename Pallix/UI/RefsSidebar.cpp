/*
 * Shows the repository's refs as a tree with four sections (local branches grouped into folders,
 * each remote with its branches, tags and stashes) and turns double clicks and context-menu
 * choices into calls on the RefActionsViewModel. The tree is never patched: showRefs rebuilds all
 * of it whenever RepositoryRefs, the model's stashes or the palette change. Each row carries its
 * Kind in kindRole and a key in nameRole, and that key is what keeps fold state (m_collapsed) and
 * the selection across rebuilds. Destructive choices go through confirm, naming ones through
 * askName, and every task the model returns is handed to detach.
 */
#include "UI/RefsSidebar.h"

#include "Structure/BranchTreeNode.h"
#include "Structure/RepositoryRefs.h"
#include "UI/Detached.h"
#include "UI/ThemeIcon.h"
#include "Workspace/RefActionsViewModel.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace pallix::ui {

namespace {

// "↑2 ↓1", or nothing when the branch is level with its upstream.
QString aheadBehindText(const BranchInfo& branch)
{
    // Example: ahead 2, behind 1 gives "↑2 ↓1"; ahead 0, behind 3 gives "↓3"; both 0 give an empty
    // string, so column 1 stays blank.
    QStringList parts;
    if (branch.ahead > 0)
        parts.append(QStringLiteral("↑%1").arg(branch.ahead));
    if (branch.behind > 0)
        parts.append(QStringLiteral("↓%1").arg(branch.behind));
    return parts.join(QLatin1Char(' '));
}

// Index 2 gives "stash@{2}", the form used in tooltips, the drop question and findRef's
// comparison.
QString stashName(int index)
{
    return QStringLiteral("stash@{%1}").arg(index);
}

}  // namespace

RefsSidebar::RefsSidebar(RefActionsViewModel& model, QWidget* parent) : QTreeWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("refsSidebar"));
    setAccessibleName(QStringLiteral("Branches, remotes, tags and stashes"));
    // Column 0 holds the name and stretches; column 1 holds the ahead/behind text and is only as
    // wide as that text.
    setColumnCount(2);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setIndentation(14);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // activate already toggles rows with children, so Qt's own toggle on double click would undo
    // it.
    setExpandsOnDoubleClick(false);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { activate(item); });
    connect(this, &QTreeWidget::customContextMenuRequested, this, &RefsSidebar::showContextMenu);
    // Folded rows stay folded across reloads.
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { m_collapsed.insert(item->data(0, nameRole).toString()); });
    // Keys come from nameRole, so a fold survives showRefs as long as the row's key stays the
    // same.
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { m_collapsed.remove(item->data(0, nameRole).toString()); });

    RepositoryRefs& refs = model.refs();
    // Any of these four signals rebuilds the whole tree.
    for (const auto signal : {&RepositoryRefs::localBranchesChanged, &RepositoryRefs::remoteBranchesChanged,
                              &RepositoryRefs::tagsChanged, &RepositoryRefs::remotesChanged})
        connect(&refs, signal, this, &RefsSidebar::showRefs);
    connect(&model, &RefActionsViewModel::stashesChanged, this, &RefsSidebar::showRefs);
    // Fills the tree once, before any of the signals above has fired.
    showRefs();
}

void RefsSidebar::changeEvent(QEvent* event)
{
    // The base class handles the event first. addSection reads the palette only when it creates a
    // row, so existing section titles would keep the old colour without the rebuild.
    QTreeWidget::changeEvent(event);
    // The section titles take their colour from the palette.
    if (event->type() == QEvent::PaletteChange)
        showRefs();
}

QTreeWidgetItem* RefsSidebar::addSection(const QString& title, const QString& icon, const QString& symbol)
{
    // Sections can be enabled but not selected, so they never become the current item. The
    // "section:" prefix keeps their keys apart from ref names.
    auto* item = new QTreeWidgetItem(this, {title});
    item->setData(0, kindRole, int(Kind::section));
    item->setData(0, nameRole, QString(QStringLiteral("section:") + title));
    item->setIcon(0, ThemeIcon::get(icon, symbol));
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = item->font(0);
    font.setBold(true);
    // The title is scaled to 92% of the item font, e.g. 10pt becomes 9.2pt.
    font.setPointSizeF(font.pointSizeF() * 0.92);
    item->setFont(0, font);
    item->setForeground(0, palette().color(QPalette::PlaceholderText));
    return item;
}

void RefsSidebar::addBranchNodes(QTreeWidgetItem* parent, const QList<BranchTreeNode>& nodes)
{
    // Recurses into folders. A node that is not a folder must carry a branch, because it is
    // dereferenced without a check.
    for (const BranchTreeNode& node : nodes) {
        auto* item = new QTreeWidgetItem(parent, {node.title});
        if (node.isFolder()) {
            item->setData(0, kindRole, int(Kind::folder));
            // Folder keys use node.id behind "folder:", so a folder and a branch with the same
            // text still fold separately.
            item->setData(0, nameRole, QString(QStringLiteral("folder:") + node.id));
            item->setIcon(0, ThemeIcon::get(QStringLiteral("folder"), QStyle::SP_DirIcon));
            item->setFlags(Qt::ItemIsEnabled);
            addBranchNodes(item, node.children);
            continue;
        }
        const BranchInfo& branch = *node.branch;
        item->setData(0, kindRole, int(Kind::localBranch));
        item->setData(0, nameRole, branch.name);
        item->setText(1, aheadBehindText(branch));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // Example: "main — tracks origin/main"; a branch without an upstream shows just its name.
        item->setToolTip(0, branch.upstream ? QStringLiteral("%1 — tracks %2").arg(branch.name, *branch.upstream)
                                            : branch.name);
        if (branch.isHEAD) {
            item->setIcon(0, ThemeIcon::get(QStringLiteral("checkmark"), QStringLiteral("✓")));
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            // Appends to the tooltip set above, e.g. "main — tracks origin/main (current branch)".
            item->setToolTip(0, QStringLiteral("%1 (current branch)").arg(item->toolTip(0)));
        } else {
            item->setIcon(0, ThemeIcon::get(QStringLiteral("vcs-branch"), QStringLiteral("⎇")));
        }
    }
}

void RefsSidebar::showRefs()
{
    const RepositoryRefs& refs = m_model.refs();
    // The key is read before clear() deletes the items, so the same row can be selected again
    // afterwards.
    const QString current = currentItem() ? currentItem()->data(0, nameRole).toString() : QString();
    // Blocks itemExpanded and itemCollapsed while rows are rebuilt and expanded, so restoring the
    // fold state cannot write back into m_collapsed.
    const QSignalBlocker blocker(this);
    clear();

    QTreeWidgetItem* branches = addSection(QStringLiteral("Branches"), QStringLiteral("vcs-branch"),
                                           QStringLiteral("⎇"));
    addBranchNodes(branches, BranchTreeNode::build(refs.localBranches()));

    QTreeWidgetItem* remotes = addSection(QStringLiteral("Remotes"), QStringLiteral("network-server"),
                                          QStringLiteral("☁"));
    // Each remote scans the full remote-branch list and keeps only its own branches.
    for (const RemoteInfo& remote : refs.remotes()) {
        auto* remoteItem = new QTreeWidgetItem(remotes, {remote.name});
        remoteItem->setData(0, kindRole, int(Kind::remote));
        remoteItem->setData(0, nameRole, QString(QStringLiteral("remote:") + remote.name));
        remoteItem->setIcon(0, ThemeIcon::get(QStringLiteral("folder-remote"), QStyle::SP_DriveNetIcon));
        remoteItem->setToolTip(0, remote.url);
        remoteItem->setFlags(Qt::ItemIsEnabled);
        const QString prefix = remote.name + QLatin1Char('/');
        for (const BranchInfo& branch : refs.remoteBranches()) {
            // Skips other remotes' branches and the symbolic "<remote>/HEAD" entry.
            if (branch.remoteName != remote.name || branch.name == prefix + QStringLiteral("HEAD"))
                continue;
            // The label drops the remote prefix: "origin/feature/x" under "origin" shows as
            // "feature/x". nameRole keeps the full name, and remoteRole keeps the remote for the
            // context menu.
            auto* item = new QTreeWidgetItem(remoteItem, {branch.name.mid(prefix.size())});
            item->setData(0, kindRole, int(Kind::remoteBranch));
            item->setData(0, nameRole, branch.name);
            item->setData(0, remoteRole, remote.name);
            item->setIcon(0, ThemeIcon::get(QStringLiteral("vcs-branch"), QStringLiteral("⎇")));
        }
    }

    QTreeWidgetItem* tags = addSection(QStringLiteral("Tags"), QStringLiteral("tag"), QStringLiteral("◇"));
    for (const TagInfo& tag : refs.tags()) {
        auto* item = new QTreeWidgetItem(tags, {tag.name});
        item->setData(0, kindRole, int(Kind::tag));
        item->setData(0, nameRole, tag.name);
        item->setIcon(0, ThemeIcon::get(QStringLiteral("tag"), QStringLiteral("◇")));
        // A tag without a message gets no tooltip.
        if (tag.message)
            item->setToolTip(0, *tag.message);
    }

    QTreeWidgetItem* stashes = addSection(QStringLiteral("Stashes"), QStringLiteral("document-save-as"),
                                          QStringLiteral("⊟"));
    for (const StashEntry& stash : m_model.stashes()) {
        auto* item = new QTreeWidgetItem(stashes, {stash.message});
        item->setData(0, kindRole, int(Kind::stash));
        // A stash's key is its integer index rather than a name. findRef and fillMenu read it back
        // with toInt.
        item->setData(0, nameRole, stash.id);
        item->setIcon(0, ThemeIcon::get(QStringLiteral("document-save-as"), QStringLiteral("⊟")));
        item->setToolTip(0, QStringLiteral("%1: %2").arg(stashName(stash.id), stash.message));
    }

    // Rows with children open unless the user folded them, so new rows start expanded. An empty
    // section has no children and is left alone.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem* item = *it;
        const QString name = item->data(0, nameRole).toString();
        if (item->childCount() > 0)
            item->setExpanded(!m_collapsed.contains(name));
        // Reselects the row whose key matches the one saved before the rebuild. On the first fill
        // nothing was current, so nothing is selected.
        if (!current.isEmpty() && name == current)
            setCurrentItem(item);
    }
}

// Linear search over every row. Stashes are matched in "stash@{n}" form, so callers pass e.g.
// "stash@{2}". Returns nullptr when no row of that kind has the name.
QTreeWidgetItem* RefsSidebar::findRef(Kind kind, const QString& name) const
{
    // QTreeWidgetItemIterator takes a non-const tree, hence the cast in this const method.
    for (QTreeWidgetItemIterator it(const_cast<RefsSidebar*>(this)); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (item->data(0, kindRole).toInt() != int(kind))
            continue;
        const QString itemName = kind == Kind::stash ? stashName(item->data(0, nameRole).toInt())
                                                     : item->data(0, nameRole).toString();
        if (itemName == name)
            return item;
    }
    return nullptr;
}

void RefsSidebar::activate(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const auto kind = Kind(item->data(0, kindRole).toInt());
    // Double-clicking the branch that is already current does nothing. When refs report no current
    // branch, any local branch is checked out.
    if (kind == Kind::localBranch) {
        const QString branch = item->data(0, nameRole).toString();
        const std::optional<BranchInfo> current = m_model.refs().currentBranch();
        if (!current || current->name != branch)
            detach(m_model.checkout(branch));
        return;
    }
    // Tags, stashes and remote branches have no children, so double-clicking them does nothing.
    if (item->childCount() > 0)
        item->setExpanded(!item->isExpanded());
}

void RefsSidebar::showContextMenu(const QPoint& position)
{
    // exec() blocks until the menu closes, so the stack-allocated menu outlives its actions.
    QMenu menu(this);
    fillMenu(menu, itemAt(position));
    // Sections, folders, remotes and blank space add no actions, so no menu appears for them.
    if (!menu.isEmpty())
        menu.exec(viewport()->mapToGlobal(position));
}

void RefsSidebar::fillMenu(QMenu& menu, QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString name = item->data(0, nameRole).toString();
    switch (Kind(item->data(0, kindRole).toInt())) {
    case Kind::localBranch: fillLocalBranchMenu(menu, name); break;
    case Kind::remoteBranch: fillRemoteBranchMenu(menu, name, item->data(0, remoteRole).toString()); break;
    case Kind::tag:
        fillCommonMenu(menu, name);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Delete Tag…"), this, [this, name] {
            confirm(QStringLiteral("Delete the tag “%1”?").arg(name),
                    QStringLiteral("The tag is removed from this repository only."), QStringLiteral("Delete Tag"),
                    [this, name] { detach(m_model.deleteTag(name)); });
        });
        break;
    case Kind::stash: {
        // The index comes from nameRole, where showRefs stored the stash id.
        const int index = item->data(0, nameRole).toInt();
        // The second argument to applyStash is true only for Pop.
        menu.addAction(QStringLiteral("Apply Stash"), this, [this, index] { detach(m_model.applyStash(index, false)); });
        menu.addAction(QStringLiteral("Pop Stash"), this, [this, index] { detach(m_model.applyStash(index, true)); });
        menu.addSeparator();
        menu.addAction(QStringLiteral("Drop Stash…"), this, [this, index] {
            confirm(QStringLiteral("Drop %1?").arg(stashName(index)),
                    QStringLiteral("Its changes are deleted and can't be applied later."),
                    QStringLiteral("Drop Stash"), [this, index] { detach(m_model.dropStash(index)); });
        });
        break;
    }
    case Kind::section:
    case Kind::folder:
    case Kind::remote: break;
    }
}

void RefsSidebar::fillLocalBranchMenu(QMenu& menu, const QString& branch)
{
    const std::optional<BranchInfo> current = m_model.refs().currentBranch();
    // Check Out and Delete are disabled on the current branch.
    const bool isCurrent = current && current->name == branch;
    QAction* checkout = menu.addAction(QStringLiteral("Check Out"), this, [this, branch] {
        detach(m_model.checkout(branch));
    });
    checkout->setEnabled(!isCurrent);
    fillCommonMenu(menu, branch);
    menu.addAction(QStringLiteral("Rename…"), this, [this, branch] {
        askName(QStringLiteral("Rename Branch"), QStringLiteral("New name for “%1”:").arg(branch), branch, true,
                [this, branch](const QString& name) { detach(m_model.renameBranch(branch, name)); });
    });
    QAction* remove = menu.addAction(QStringLiteral("Delete…"), this, [this, branch] {
        confirm(QStringLiteral("Delete the branch “%1”?").arg(branch),
                QStringLiteral("Commits only this branch holds stay reachable through Undo."),
                QStringLiteral("Delete Branch"), [this, branch] { detach(m_model.deleteBranch(branch, true)); });
    });
    remove->setEnabled(!isCurrent);
    menu.addSeparator();

    QMenu* upstream = menu.addMenu(QStringLiteral("Set Upstream"));
    for (const BranchInfo& remoteBranch : m_model.refs().remoteBranches()) {
        // Leaves out the symbolic "/HEAD" entries as upstream choices.
        if (remoteBranch.name.endsWith(QStringLiteral("/HEAD")))
            continue;
        upstream->addAction(remoteBranch.name, this, [this, branch, name = remoteBranch.name] {
            detach(m_model.setUpstream(branch, name));
        });
    }
    // With no remote branches or no remotes, the submenu is still shown but greyed out.
    upstream->setEnabled(!upstream->isEmpty());
    QMenu* push = menu.addMenu(QStringLiteral("Push To"));
    for (const RemoteInfo& remote : m_model.refs().remotes()) {
        push->addAction(remote.name, this, [this, branch, name = remote.name] {
            detach(m_model.pushBranch(branch, name));
        });
    }
    push->setEnabled(!push->isEmpty());
}

void RefsSidebar::fillRemoteBranchMenu(QMenu& menu, const QString& branch, const QString& remote)
{
    fillCommonMenu(menu, branch);
    menu.addSeparator();
    // Example: branch "origin/feature/x" with remote "origin" gives mid(7), which is "feature/x".
    const QString shortName = branch.mid(remote.size() + 1);
    menu.addAction(QStringLiteral("Delete from %1…").arg(remote), this, [this, shortName, remote] {
        confirm(QStringLiteral("Delete “%1” from %2?").arg(shortName, remote),
                QStringLiteral("The branch is deleted on the remote for everyone."), QStringLiteral("Delete"),
                [this, shortName, remote] { detach(m_model.deleteRemoteBranch(shortName, remote)); });
    });
}

// What any branch or tag offers: a new branch or tag from it, and merging or
// rebasing the current branch with it.
void RefsSidebar::fillCommonMenu(QMenu& menu, const QString& ref)
{
    // Fetched once per menu and used only for the merge and rebase items.
    const std::optional<BranchInfo> current = m_model.refs().currentBranch();
    menu.addAction(QStringLiteral("New Branch from “%1”…").arg(ref), this, [this, ref] {
        askName(QStringLiteral("New Branch"), QStringLiteral("Name of the branch from “%1”:").arg(ref), QString(), true,
                [this, ref](const QString& name) { detach(m_model.createBranch(name, ref)); });
    });
    menu.addAction(QStringLiteral("Create Tag…"), this, [this, ref] {
        askName(QStringLiteral("Create Tag"), QStringLiteral("Name of the tag on “%1”:").arg(ref), QString(), false,
                [this, ref](const QString& name) { detach(m_model.createTag(name, ref)); });
    });
    // Merge and rebase are offered only when there is a current branch and it is not this ref
    // itself.
    if (!current || current->name == ref)
        return;
    menu.addSeparator();
    menu.addAction(QStringLiteral("Merge “%1” into “%2”").arg(ref, current->name), this,
                   [this, ref] { detach(m_model.mergeIntoCurrent(ref)); });
    // With "main" current and ref "feature", this reads "Rebase “main” onto “feature”".
    menu.addAction(QStringLiteral("Rebase “%1” onto “%2”").arg(current->name, ref), this,
                   [this, ref] { detach(m_model.rebaseOnto(ref)); });
    menu.addSeparator();
}

void RefsSidebar::askName(const QString& title, const QString& label, const QString& text, bool branch,
                          std::function<void(const QString&)> done)
{
    // The dialog is non-modal through open() and deletes itself when it closes, so nothing here
    // owns it afterwards.
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("refNameDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextValue(text);
    // The OK label is "Rename" only when the title's first word is "Rename"; otherwise it is
    // "Create".
    dialog->setOkButtonText(title.section(QLatin1Char(' '), 0, 0) == QStringLiteral("Rename")
                                ? QStringLiteral("Rename")
                                : QStringLiteral("Create"));
    // The tag list is captured when the dialog opens, and the validation closure checks against
    // that copy.
    QStringList tags;
    for (const TagInfo& tag : m_model.refs().tags())
        tags.append(tag.name);
    // The reason a name can't be used shows under the field, and OK waits for a good one.
    const auto check = [this, dialog, label, text, branch, tags](const QString& value) {
        // Branch names are checked by the model; tag names by the static validator against the
        // captured tags. A nullopt result means the name is usable.
        std::optional<QString> problem = branch ? m_model.validateBranchName(value)
                                                : RefActionsViewModel::validateName(value, tags);
        // An unchanged rename becomes an empty problem: no message appears, but OK stays disabled
        // because the optional still holds a value.
        if (branch && value == text && !text.isEmpty())
            problem = QString();
        // The reason is hidden while the field is empty, yet OK still follows the result.
        dialog->setLabelText(problem && !problem->isEmpty() && !value.isEmpty()
                                 ? QStringLiteral("%1\n%2").arg(label, *problem)
                                 : label);
        // QInputDialog offers no accessor for its OK button, so the button is found among the
        // dialog's children.
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                ok->setEnabled(!problem);
        }
    };
    // The dialog is the connection's context, so the check lambda and its captured dialog pointer
    // go away together with the dialog.
    connect(dialog, &QInputDialog::textValueChanged, dialog, check);
    // A value equal to the starting text is dropped, so an unchanged rename calls nothing.
    connect(dialog, &QInputDialog::textValueSelected, this, [done = std::move(done), text](const QString& value) {
        if (value != text)
            done(value);
    });
    dialog->open();
    // Runs once to set the label and OK button for the starting text before any typing.
    check(text);
}

void RefsSidebar::confirm(const QString& question, const QString& detail, const QString& action,
                          std::function<void()> done)
{
    // The window title is the action's name, and the dialog is non-modal, deleting itself on
    // close.
    auto* box = new QMessageBox(QMessageBox::Warning, action, question, QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("refConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(detail);
    // The action gets its own button with the destructive role, while Cancel stays the default, so
    // pressing Enter cancels.
    QPushButton* accept = box->addButton(action, QMessageBox::DestructiveRole);
    box->setDefaultButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::buttonClicked, this, [accept, done = std::move(done)](QAbstractButton* button) {
        // Only a click on that action button runs done. Cancel, Escape or closing the box does
        // nothing.
        if (button == accept)
            done();
    });
    box->open();
}

}  // namespace pallix::ui
