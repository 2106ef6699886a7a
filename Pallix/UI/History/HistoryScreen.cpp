/*
 * Shows the repository history as a commit list above a details pane, with a toolbar for a branch
 * filter, a text filter and a graph/table toggle, all driven through the workspace's
 * HistoryViewModel. Selection travels both ways: selectionFromView writes the list's selection
 * into the model, and applySelection copies the model's selection back, with m_syncingSelection
 * keeping the two from feeding each other. Loading is asked for in setVisible just before the
 * screen shows, or in showEvent when it appears with its window. Context menu entries start
 * actions through confirmAction, which builds a consequence sentence, registers the action with
 * requestAction and opens a HistoryActionDialog whose accept performs the action and whose reject
 * cancels it. Asynchronous steps run as detached tasks that recheck a QPointer to the screen after
 * each await.
 */
#include "UI/History/HistoryScreen.h"

#include "Records/StatusEntry.h"
#include "UI/Banner.h"
#include "UI/Detached.h"
#include "UI/History/BranchComparisonDialog.h"
#include "UI/History/CommitDetailsPane.h"
#include "UI/History/CommitListModel.h"
#include "UI/History/CommitListView.h"
#include "UI/History/CommitRowDelegate.h"
#include "UI/History/FileHistoryDialog.h"
#include "UI/History/HistoryActionDialog.h"
#include "UI/History/RebaseEditorDialog.h"
#include "Repositories/RepositorySession.h"
#include "UI/RepositoryWorkspace.h"
#include "UI/ThemeIcon.h"
#include "Workspace/BranchComparisonViewModel.h"
#include "Workspace/ExportName.h"
#include "Workspace/FileHistoryViewModel.h"
#include "Workspace/HistorySource.h"
#include "Workspace/HistoryViewModel.h"
#include "Workspace/InteractiveRebaseViewModel.h"
#include "Workspace/WorkingCopyViewModel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pallix::ui {

namespace {

using Kind = HistoryAction::Kind;

// A reveal reports its miss through the model's error; the view needs no answer.
QCoro::Task<void> revealing(HistoryViewModel& history, QString sha)
{
    co_await history.reveal(sha);
}

// Quotes at most three summaries and falls back to the first seven characters of an id that has no
// summary. Example: five ids with summaries A to E give "“A”, “B”, “C” and 2 more".
QString quotedSummaries(const QStringList& ids, const QHash<QString, QString>& summaries)
{
    constexpr int shown = 3;
    QStringList quoted;
    for (const QString& id : ids.mid(0, shown))
        quoted.append(QStringLiteral("“%1”").arg(summaries.value(id, id.left(7))));
    QString text = quoted.join(QStringLiteral(", "));
    if (ids.size() > shown)
        text += QStringLiteral(" and %1 more").arg(ids.size() - shown);
    return text;
}

// Example: one leaving commit "Fix" on branch main, hard mode and 2 changed files give "1 commit
// leaves main: “Fix”. Their changes are lost. The uncommitted changes in 2 files are discarded."
// The %2 and %3 arguments pick the plural "s" for exactly one of "commit" and "leave".
QString resetConsequence(const QStringList& leaving, const QHash<QString, QString>& summaries, ResetMode mode,
                         qsizetype changedFiles, const QString& branch)
{
    QString text;
    if (leaving.isEmpty())
        text = QStringLiteral("No commit leaves %1.").arg(branch);
    else
        text = QStringLiteral("%1 commit%2 leave%3 %4: %5.")
                   .arg(leaving.size())
                   .arg(leaving.size() == 1 ? "" : "s")
                   .arg(leaving.size() == 1 ? "s" : "")
                   .arg(branch, quotedSummaries(leaving, summaries));
    // Only a hard reset mentions uncommitted files, counted by the caller; with no leaving
    // commits, each mode adds nothing about commit changes.
    switch (mode) {
    case ResetMode::soft:
        return text + (leaving.isEmpty() ? QString() : QStringLiteral(" Their changes stay staged."));
    case ResetMode::mixed:
        return text
               + (leaving.isEmpty() ? QString() : QStringLiteral(" Their changes stay in the working copy, unstaged."));
    case ResetMode::hard:
        text += leaving.isEmpty() ? QString() : QStringLiteral(" Their changes are lost.");
        if (changedFiles > 0)
            text += QStringLiteral(" The uncommitted changes in %1 file%2 are discarded.")
                        .arg(changedFiles)
                        .arg(changedFiles == 1 ? "" : "s");
        return text;
    }
    return text;
}

// What an action other than a reset does beyond its title.
QString plainConsequence(Kind kind, const QString& branch)
{
    // The empty string for other kinds makes the dialog skip its consequence label.
    switch (kind) {
    case Kind::revert: return QStringLiteral("A new commit on %1 undoes this commit's changes.").arg(branch);
    case Kind::drop:
        return QStringLiteral("The commit and its changes leave %1; the commits after it are replayed.").arg(branch);
    case Kind::reword:
    case Kind::squash:
    case Kind::squashCommits: return QStringLiteral("The commits after it are replayed with new hashes.");
    default: return {};
    }
}

}  // namespace

HistoryScreen::HistoryScreen(RepositoryWorkspace& workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace)
{
    // All parts of the screen share this model: the list model, row delegate and details pane read
    // from it, and the signals below redraw from it.
    HistoryViewModel& model = history();
    m_errorBanner = new Banner(Banner::Kind::error, this);
    m_errorBanner->setObjectName(QStringLiteral("historyErrorBanner"));
    m_errorBanner->setDismissable(true);
    m_errorBanner->hide();
    connect(m_errorBanner, &Banner::dismissed, m_errorBanner, &QWidget::hide);

    m_model = new CommitListModel(model, this);
    m_delegate = new CommitRowDelegate(model, this);
    m_list = new CommitListView(this);
    m_list->setObjectName(QStringLiteral("commitList"));
    m_list->setAccessibleName(QStringLiteral("Commits"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Uniform sizes let the view size all rows from one, which keeps scrolling a long history
    // cheap.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &HistoryScreen::showContextMenu);
    // Both selection and current-row changes are routed to selectionFromView, because the model's
    // Selection keeps the rows as well as the focus.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &HistoryScreen::selectionFromView);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, &HistoryScreen::selectionFromView);
    // A model reset reapplies the model's selection with reveal on, so the focused commit is
    // scrolled back into view.
    connect(m_model, &QAbstractItemModel::modelReset, this, &HistoryScreen::showSelection);
    // After the rows are painted: the details of the chosen commit take longer
    // to lay out than the rows, and the list is what is looked at first.
    connect(m_model, &QAbstractItemModel::modelReset, this, &HistoryScreen::selectFirstCommit, Qt::QueuedConnection);
    // Queued like the reset, so each appended page or refilled list can also pick the newest
    // commit if nothing is selected yet.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &HistoryScreen::selectFirstCommit, Qt::QueuedConnection);
    // A reload empties the list first: the selection returns to the rows as they come back.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { applySelection(false); });

    m_details = new CommitDetailsPane(model, this);
    // Revealing the clicked parent selects and scrolls to it; a miss surfaces through the model's
    // error banner.
    connect(m_details, &CommitDetailsPane::parentClicked, this, [this](const QString& sha) {
        detach(revealing(history(), sha));
    });
    connect(m_details, &CommitDetailsPane::fileHistoryRequested, this, &HistoryScreen::openFileHistory);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_list);
    splitter->addWidget(m_details);
    // The list gets three parts of the extra height to the details' two; setSizes only gives the
    // starting split.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({440, 300});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeToolbar());
    layout->addWidget(m_errorBanner);
    layout->addWidget(splitter, 1);

    auto* find = new QShortcut(QKeySequence::Find, this);
    // Limited to this screen and its children, so Find works only while focus is inside the
    // history screen.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &HistoryScreen::focusFilter);

    connect(&model, &HistoryViewModel::selectionChanged, this, &HistoryScreen::showSelection);
    connect(&model, &HistoryViewModel::errorMessageChanged, this, &HistoryScreen::showError);
    connect(&model, &HistoryViewModel::branchesChanged, this, &HistoryScreen::showBranches);
    connect(&model, &HistoryViewModel::filterBranchChanged, this, &HistoryScreen::showBranches);
    // A change in the graph's width only repaints the viewport; the rows themselves are unchanged.
    connect(&model, &HistoryViewModel::maxGraphColumnsChanged, m_list->viewport(), qOverload<>(&QWidget::update));
    // A stale history is reloaded only while the screen is visible and no action is running.
    connect(&model, &HistoryViewModel::isStaleChanged, this, [this] {
        if (isVisible() && history().isStale() && !history().isPerformingAction())
            detach(history().reloadIfStale());
    });
    // The model keeps this callback, so it holds a QPointer and emits only while the screen still
    // exists.
    const QPointer<HistoryScreen> self(this);
    model.onRebaseStopped = [self] {
        if (self)
            Q_EMIT self->rebaseStopped();
    };
    // Brings the branch chooser, banner and selection up to date with whatever the model already
    // holds.
    showBranches();
    showError();
    // The session may have read the history before the screen was made.
    selectFirstCommit();
    showSelection();
}

HistoryViewModel& HistoryScreen::history() const
{
    return m_workspace.history();
}

QWidget* HistoryScreen::makeToolbar()
{
    auto* bar = new QWidget(this);
    m_branches = new QComboBox(bar);
    m_branches->setObjectName(QStringLiteral("branchChooser"));
    m_branches->setAccessibleName(QStringLiteral("Branch"));
    m_branches->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_branches->setMinimumContentsLength(14);
    // activated fires only on a user's choice. The first entry and separators carry no data, so
    // choosing them clears the branch filter.
    connect(m_branches, &QComboBox::activated, this, [this](int index) {
        const QVariant branch = m_branches->itemData(index);
        detach(history().setFilterBranch(branch.isValid() ? std::optional<QString>(branch.toString()) : std::nullopt));
    });

    m_filter = new QLineEdit(bar);
    m_filter->setObjectName(QStringLiteral("historyFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter by message, author or SHA"));
    m_filter->setClearButtonEnabled(true);
    m_filter->addAction(ThemeIcon::get(QStringLiteral("edit-find"), QStringLiteral("⌕")), QLineEdit::LeadingPosition);
    // Each keystroke updates the search; pressing Enter may also jump to a commit through
    // revealOrFilter.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& text) { history().setSearchText(text); });
    connect(m_filter, &QLineEdit::returnPressed, this, &HistoryScreen::revealOrFilter);

    m_graphToggle = new QToolButton(bar);
    m_graphToggle->setObjectName(QStringLiteral("graphToggle"));
    m_graphToggle->setText(QStringLiteral("Graph"));
    m_graphToggle->setToolTip(QStringLiteral("Show the commit graph, or a plain table"));
    m_graphToggle->setCheckable(true);
    // Set before the toggled connection so the initial state does not write the layout back to the
    // model.
    m_graphToggle->setChecked(history().layout() == HistoryLayout::graph);
    m_graphToggle->setAutoRaise(true);
    connect(m_graphToggle, &QToolButton::toggled, this, [this](bool graph) {
        history().setLayout(graph ? HistoryLayout::graph : HistoryLayout::table);
        // The layout changes how rows are painted, not which rows exist, so a repaint is enough.
        m_list->viewport()->update();
    });

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(m_branches);
    layout->addWidget(m_filter, 1);
    layout->addWidget(m_graphToggle);
    return bar;
}

void HistoryScreen::setVisible(bool visible)
{
    // Asked for before the screen polishes, lays out and paints itself, when
    // it is about to show (not while its window is hidden): git reads the
    // first page meanwhile. The show event comes within QWidget::setVisible.
    const bool showsNow = visible && !isVisible() && (isWindow() || parentWidget()->isVisible());
    // The flag tells showEvent, which runs inside QWidget::setVisible, that the load was already
    // asked for. It is cleared afterwards so a later show that comes through a parent loads in
    // showEvent instead.
    if (showsNow) {
        m_loadAskedBeforeShow = true;
        detach(history().load());
    }
    QWidget::setVisible(visible);
    m_loadAskedBeforeShow = false;
}

// Covers the case where the screen becomes visible because its window shows, when showsNow in
// setVisible was false.
void HistoryScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Keys go to the commits once the screen shows, not to a hidden screen's field.
    if (!isAncestorOf(QApplication::focusWidget()))
        m_list->setFocus(Qt::OtherFocusReason);
    // Shown with its window (no call to setVisible), it asks now.
    if (!std::exchange(m_loadAskedBeforeShow, false))
        detach(history().load());
}

void HistoryScreen::focusFilter()
{
    m_filter->setFocus(Qt::ShortcutFocusReason);
    m_filter->selectAll();
}

// Example: "Cafe" trims and lowers to "cafe" and matches the 4 to 64 hex-digit pattern. It is
// revealed if the filtered list is empty or any shown commit id starts with "cafe"; otherwise
// Enter does nothing and the text keeps filtering.
void HistoryScreen::revealOrFilter()
{
    static const QRegularExpression hash(QStringLiteral("^[0-9a-fA-F]{4,64}$"));
    const QString text = m_filter->text().trimmed().toLower();
    if (!hash.match(text).hasMatch())
        return;
    // Words that happen to be hexadecimal keep filtering the messages.
    const QList<CommitInfo> shown = history().filteredCommits();
    if (!shown.isEmpty()
        && std::none_of(shown.cbegin(), shown.cend(), [&text](const CommitInfo& c) { return c.id.startsWith(text); }))
        return;
    // The commit is shown in the whole history, selected, and the keys go to
    // the list; one that is not loaded yet is read on until it is.
    m_filter->clear();
    // Clearing the filter resets the search before the reveal, so the commit is sought in the
    // whole history.
    m_list->setFocus(Qt::ShortcutFocusReason);
    detach(revealing(history(), text));
}

void HistoryScreen::showBranches()
{
    // Signals are blocked while the combo is rebuilt, so clearing and refilling it does not emit
    // selection signals.
    const QSignalBlocker blocker(m_branches);
    m_branches->clear();
    const std::optional<QString> current = m_workspace.currentBranchName();
    // The first entry stands for the current branch or a detached HEAD and carries no data, which
    // is why the local HEAD branch is skipped below.
    m_branches->addItem(ThemeIcon::get(QStringLiteral("vcs-branch"), QStringLiteral("⎇")),
                        current ? QStringLiteral("%1 (current)").arg(*current) : QStringLiteral("HEAD (detached)"));
    bool remoteSeparator = false;
    for (const BranchInfo& branch : history().branches()) {
        if (branch.isLocal && branch.isHEAD)
            continue;
        // A single separator goes in before the first remote branch met in the model's order.
        if (branch.isRemote && !remoteSeparator) {
            m_branches->insertSeparator(m_branches->count());
            remoteSeparator = true;
        }
        m_branches->addItem(branch.name, branch.name);
    }
    const std::optional<QString>& chosen = history().filterBranch();
    // findData gives -1 when the chosen branch is no longer listed, and std::max turns that into
    // the first entry, e.g. after a filtered branch is deleted.
    m_branches->setCurrentIndex(chosen ? std::max(0, m_branches->findData(*chosen)) : 0);
}

void HistoryScreen::showError()
{
    const QString sentence = history().errorMessageText();
    m_errorBanner->setText(sentence);
    // An empty message hides the banner, so clearing the model's error also dismisses it.
    m_errorBanner->setVisible(!sentence.isEmpty());
}

void HistoryScreen::selectionFromView()
{
    // Set while applySelection writes the model's selection into the view, so those changes are
    // not sent back to the model.
    if (m_syncingSelection)
        return;
    HistoryViewModel::Selection selection;
    for (const QModelIndex& index : m_list->selectionModel()->selectedIndexes())
        selection.rows.insert(index.data(CommitListModel::shaRole).toString());
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    if (current.isValid())
        selection.focus = current.data(CommitListModel::shaRole).toString();
    // With Shift held, an existing anchor is kept for range extension; otherwise the anchor moves
    // to the focus. Example: anchor A, Shift-click on D keeps anchor A with focus D.
    const bool extending = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
    selection.anchor = extending && history().selection().anchor ? history().selection().anchor : selection.focus;
    // An unchanged selection is not sent again, which avoids extra model updates.
    if (selection == history().selection())
        return;
    detach(history().setSelection(std::move(selection)));
}

void HistoryScreen::showSelection()
{
    applySelection(true);
}

// Commits not in the loaded rows (rowOf < 0) are skipped. ClearAndSelect replaces the view's
// selection with the model's. reveal false is used when rows arrive, so the view is not scrolled.
void HistoryScreen::applySelection(bool reveal)
{
    const HistoryViewModel::Selection& selection = history().selection();
    QItemSelection rows;
    for (const QString& sha : selection.rows) {
        const int row = m_model->rowOf(sha);
        if (row >= 0)
            rows.select(m_model->index(row), m_model->index(row));
    }
    m_syncingSelection = true;
    m_list->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    if (selection.focus) {
        const QModelIndex focus = m_model->index(m_model->rowOf(*selection.focus));
        // Moving the current row scrolls to it: a page added below must not pull the view back.
        if (focus.isValid() && (reveal || focus != m_list->currentIndex()))
            m_list->selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
        if (focus.isValid() && reveal)
            m_list->scrollTo(focus);
    }
    m_syncingSelection = false;
}

void HistoryScreen::selectFirstCommit()
{
    // The newest commit is chosen when the list fills, so the details are never blank.
    if (history().selection().isEmpty() && !m_model->commits().isEmpty() && history().searchText().isEmpty())
        detach(history().select(m_model->commits().first().id));
}

void HistoryScreen::showContextMenu(const QPoint& position)
{
    QModelIndex index = m_list->indexAt(position);
    // A day header is not a commit, so a click on one counts as a click on no row.
    if (index.data(CommitListModel::isDayHeaderRole).toBool())
        index = {};
    QPoint at = position;
    // The menu key asks at no row in particular: the menu is then for the selection.
    if (!index.isValid() && m_list->currentIndex().isValid() && !history().selection().isEmpty()) {
        index = m_list->currentIndex();
        // The menu opens below the current row, past the graph column plus an 8-pixel gap, where
        // the commit text begins.
        at = m_list->visualRect(index).bottomLeft() + QPoint(m_delegate->graphWidth(m_list->viewport()->width()) + 8, 0);
    }
    if (!index.isValid())
        return;
    // A right-click on an unselected row makes it the only selected one, so the menu applies to
    // that row.
    if (!m_list->selectionModel()->isSelected(index))
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // The menu is owned here and deleted when exec returns; an empty menu is never shown.
    std::unique_ptr<QMenu> menu(makeContextMenu());
    if (!menu->isEmpty())
        menu->exec(m_list->viewport()->mapToGlobal(at));
}

// A single commit gets its own actions, and several get a squash. With no selected commits the
// menu stays empty. Commits are captured by value, so each action works on the commits chosen when
// the menu was built.
QMenu* HistoryScreen::makeContextMenu()
{
    auto* menu = new QMenu(this);
    const QList<CommitInfo> commits = history().selectedCommits();
    const auto add = [this, menu](const QString& name, const QString& title, auto slot) {
        QAction* action = menu->addAction(title);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    if (commits.size() == 1) {
        addCommitActions(*menu, commits.first());
    } else if (commits.size() > 1) {
        add(QStringLiteral("squash-commits"), QStringLiteral("Squash %1 Commits…").arg(commits.size()),
            [this, commits] { startAction(HistoryAction::squashing(commits)); });
        menu->addSeparator();
    }
    if (commits.isEmpty())
        return menu;
    add(QStringLiteral("copy-hash"), commits.size() == 1 ? QStringLiteral("Copy Hash") : QStringLiteral("Copy Hashes"),
        [this, commits] { copyHashes(commits); });
    add(QStringLiteral("save-patch"), QStringLiteral("Save as Patch…"), [this, commits] { savePatch(commits); });
    menu->addSeparator();
    add(QStringLiteral("compare"), QStringLiteral("Compare with a Branch…"), [this] { openComparison(); });
    if (commits.size() == 1)
        add(QStringLiteral("export-files"), QStringLiteral("Export Files…"),
            [this, commit = commits.first()] { exportFiles(commit); });
    return menu;
}

// Merges cannot be reverted, reworded, squashed or dropped, and a root commit has no parent to
// squash into. The mode argument matters only to the reset submenu; other kinds pass mixed, which
// the dialog uses only in reset titles.
void HistoryScreen::addCommitActions(QMenu& menu, const CommitInfo& commit)
{
    const auto add = [this, &menu, &commit](const QString& name, const QString& title, Kind kind,
                                            ResetMode mode = ResetMode::mixed, QMenu* into = nullptr) {
        QAction* action = (into ? into : &menu)->addAction(title);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this,
                [this, kind, mode, commit] { startAction(HistoryAction::forCommit(kind, commit), mode); });
        return action;
    };
    const bool isMerge = commit.parentIDs.size() > 1;
    const bool isRoot = commit.parentIDs.isEmpty();
    const QString branch = m_workspace.currentBranchName().value_or(QStringLiteral("HEAD"));

    add(QStringLiteral("create-branch"), QStringLiteral("New Branch Here…"), Kind::createBranch);
    add(QStringLiteral("create-tag"), QStringLiteral("New Tag Here…"), Kind::createTag);
    menu.addSeparator();
    add(QStringLiteral("revert"), QStringLiteral("&Revert Commit…"), Kind::revert)->setEnabled(!isMerge);
    QMenu* reset = menu.addMenu(QStringLiteral("Reset %1 to Here").arg(branch));
    add(QStringLiteral("reset-soft"), QStringLiteral("Soft: keep the changes staged…"), Kind::reset, ResetMode::soft, reset);
    add(QStringLiteral("reset-mixed"), QStringLiteral("Mixed: keep the changes unstaged…"), Kind::reset,
        ResetMode::mixed, reset);
    add(QStringLiteral("reset-hard"), QStringLiteral("Hard: discard the changes…"), Kind::reset, ResetMode::hard, reset);
    menu.addSeparator();
    add(QStringLiteral("reword"), QStringLiteral("Reword…"), Kind::reword)->setEnabled(!isMerge);
    add(QStringLiteral("squash"), QStringLiteral("Squash into Parent…"), Kind::squash)->setEnabled(!isMerge && !isRoot);
    add(QStringLiteral("drop"), QStringLiteral("Drop Commit…"), Kind::drop)->setEnabled(!isMerge);
    QAction* rebase = menu.addAction(QStringLiteral("Interactive Rebase from Here…"));
    rebase->setObjectName(QStringLiteral("interactive-rebase"));
    connect(rebase, &QAction::triggered, this, [this, commit] { detach(openRebaseEditor(commit)); });
    // Rebase needs the commit to be loaded, not to be the newest listed commit, and no branch
    // filter; the rowOf check comes first so first() is only read when the list is non-empty.
    rebase->setEnabled(m_model->rowOf(commit.id) >= 0 && commit.id != m_model->commits().first().id
                       && !history().filterBranch());
    menu.addSeparator();
}

void HistoryScreen::startAction(HistoryAction action, ResetMode resetMode)
{
    detach(confirmAction(std::move(action), resetMode));
}

// The consequence sentence and any squash message are gathered before requestAction, and the
// screen is rechecked after each await. The squash message overwrites the dialog's empty editor,
// which exists for both squash kinds. open() is window-modal and returns at once, so the outcome
// arrives through accepted or rejected.
QCoro::Task<void> HistoryScreen::confirmAction(HistoryAction action, ResetMode resetMode)
{
    const QPointer<HistoryScreen> self(this);
    const QString text = co_await consequence(action, resetMode);
    if (!self)
        co_return;
    std::optional<QString> message;
    if (action.kind == Kind::squash || action.kind == Kind::squashCommits) {
        message = co_await history().squashMessage(action);
        if (!self)
            co_return;
    }
    history().requestAction(action);
    auto* dialog = new HistoryActionDialog(action, text, history().forcePushWarning(action.commits), resetMode, this);
    if (message)
        dialog->messageField()->setPlainText(*message);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { detach(history().performAction(dialog->input())); });
    connect(dialog, &QDialog::rejected, this, [this] { history().cancelAction(); });
    dialog->open();
}

// Only a reset reads git here: commitIDs from the target to HEAD are the commits that leave the
// branch. If that read fails the list stays empty, and the sentence says no commit leaves.
QCoro::Task<QString> HistoryScreen::consequence(const HistoryAction& action, ResetMode resetMode)
{
    const QString branch = m_workspace.currentBranchName().value_or(QStringLiteral("HEAD"));
    if (action.kind != Kind::reset)
        co_return plainConsequence(action.kind, branch);
    const QPointer<HistoryScreen> self(this);
    const std::shared_ptr<HistorySource> source = m_workspace.historySource();
    QStringList leaving;
    try {
        leaving = co_await source->commitIDs(action.commits.first().id, QStringLiteral("HEAD"));
    } catch (const std::exception&) {
        // The sentence then names no commits; git still says what it does.
    }
    if (!self)
        co_return QString();
    // Summaries come only from the loaded commits, so leaving commits that are not loaded are
    // named by their short id.
    QHash<QString, QString> summaries;
    for (const CommitInfo& commit : history().commits())
        summaries.insert(commit.id, commit.summary);
    co_return resetConsequence(leaving, summaries, resetMode, m_workspace.workingCopy().statusEntries().size(), branch);
}

// Reads the ids from the base to HEAD, reverses them and loads each one's details. Any failure
// clears the list, and no editor opens. The plan is parented to the dialog so it is deleted with
// it. On accept, the rebase is registered against the base and performed with the edited steps.
QCoro::Task<void> HistoryScreen::openRebaseEditor(CommitInfo base)
{
    const QPointer<HistoryScreen> self(this);
    const std::shared_ptr<HistorySource> source = m_workspace.historySource();
    QList<CommitInfo> commits;
    try {
        QStringList ids = co_await source->commitIDs(base.id, QStringLiteral("HEAD"));
        std::reverse(ids.begin(), ids.end());
        for (const QString& id : std::as_const(ids))
            commits.append(co_await source->commitDetail(id));
    } catch (const std::exception&) {
        commits.clear();
    }
    if (!self || commits.isEmpty())
        co_return;
    auto* plan = new InteractiveRebaseViewModel(base, commits);
    auto* dialog = new RebaseEditorDialog(*plan, this);
    plan->setParent(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, plan, base] {
        history().requestAction(HistoryAction::forCommit(Kind::interactiveRebase, base));
        HistoryActionInput input;
        input.rebaseSteps = plan->steps();
        detach(history().performAction(std::move(input)));
    });
    dialog->open();
}

// The view model is handed to the dialog, which loads it after showing. The workspace is held by a
// QPointer because the dialog can outlive the screen's workspace.
FileHistoryDialog* HistoryScreen::openFileHistory(const QString& path)
{
    auto* history = new FileHistoryViewModel(m_workspace.session().sharedRepository(), path);
    // A restored file shows on the Changes screen at once.
    history->onRepositoryChanged = [workspace = QPointer<RepositoryWorkspace>(&m_workspace)]() -> QCoro::Task<void> {
        if (workspace)
            co_await workspace->reload();
    };
    auto* dialog = new FileHistoryDialog(history, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    detach(dialog->history().load());
    return dialog;
}

// Offers every local or remote branch except the current one. A given branch starts its comparison
// as soon as the dialog shows.
BranchComparisonDialog* HistoryScreen::openComparison(const std::optional<QString>& branch)
{
    const std::optional<QString> current = m_workspace.currentBranchName();
    QStringList others;
    for (const BranchInfo& candidate : history().branches()) {
        if ((candidate.isLocal || candidate.isRemote) && candidate.name != current)
            others.append(candidate.name);
    }
    auto* dialog = new BranchComparisonDialog(new BranchComparisonViewModel(m_workspace.session().sharedRepository()),
                                              current.value_or(QStringLiteral("HEAD")), others, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    if (branch)
        dialog->compareWith(*branch);
    return dialog;
}

void HistoryScreen::copyHashes(const QList<CommitInfo>& commits)
{
    QStringList ids;
    for (const CommitInfo& commit : commits)
        ids.append(commit.id);
    // Hashes are joined one per line, in selection order.
    QGuiApplication::clipboard()->setText(ids.join(QLatin1Char('\n')));
}

void HistoryScreen::savePatch(const QList<CommitInfo>& commits)
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save as Patch"),
                                                      QDir::home().filePath(ExportName::patchFileName(commits)),
                                                      QStringLiteral("Patches (*.patch)"));
    // A cancelled file dialog returns an empty path, and nothing is exported.
    if (!file.isEmpty())
        detach(history().exportPatch(commits, file));
}

void HistoryScreen::exportFiles(const CommitInfo& commit)
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Export Files"),
                                                      QDir::home().filePath(ExportName::archiveFileName(commit)));
    // The default name comes from ExportName for the commit and is placed in the home directory;
    // cancelling exports nothing.
    if (!file.isEmpty())
        detach(history().exportFiles(commit, file));
}

}  // namespace pallix::ui
