/*
 * Lays out the working-copy screen as a file column of conflict, staged and unstaged lists plus
 * the commit composer, beside a diff column, and keeps them in step with WorkingCopyViewModel.
 * Model signals drive the show methods, which refill the lists, the current-row markers, the diff
 * header and the diff. User input becomes calls to the model, and each returned task is handed to
 * detach rather than awaited. Discards take two steps: the model publishes a pending request, this
 * screen asks with a message box, and the answer goes back as confirm or cancel.
 */
#include "UI/ChangesScreen.h"

#include "UI/CommitComposer.h"
#include "UI/Detached.h"
#include "UI/DiffView.h"
#include "UI/FileListSection.h"
#include "Workspace/WorkingCopyViewModel.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

// Keeps the entries' order; an empty list gives an empty list, which callers check before calling
// the model.
QStringList pathsOf(const QList<StatusEntry>& entries)
{
    QStringList paths;
    for (const StatusEntry& entry : entries)
        paths.append(entry.path);
    return paths;
}

// Takes one side for each file in turn: each is one change of the model's,
// with its own undo entry.
QCoro::Task<void> resolveEach(QPointer<WorkingCopyViewModel> model, QStringList paths, ConflictSide side)
{
    // The model and the paths are taken by value, so they live in the coroutine frame after the
    // caller returns. The QPointer is tested before each await because the model can be destroyed
    // while an earlier resolve is suspended; the remaining paths are then dropped.
    for (const QString& path : paths) {
        if (!model)
            co_return;
        co_await model->resolveConflict(path, side);
    }
}

}  // namespace

ChangesScreen::ChangesScreen(WorkingCopyViewModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    // The columns are built before the connections below, because makeFileColumn creates
    // m_composer and makeDiffColumn creates m_diffView; connecting first would use null pointers.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(makeFileColumn());
    splitter->addWidget(makeDiffColumn());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({340, 900});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Ctrl+Return and Ctrl+Enter (the keypad key) both commit; WidgetWithChildrenShortcut limits
    // these keys to when focus is inside this screen.
    auto* commit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    commit->setContext(Qt::WidgetWithChildrenShortcut);
    connect(commit, &QShortcut::activated, m_composer, &CommitComposer::commit);
    auto* commitEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    commitEnter->setContext(Qt::WidgetWithChildrenShortcut);
    connect(commitEnter, &QShortcut::activated, m_composer, &CommitComposer::commit);
    auto* stageAllKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this);
    stageAllKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(stageAllKey, &QShortcut::activated, this, &ChangesScreen::stageAll);

    connect(&m_model, &WorkingCopyViewModel::statusEntriesChanged, this, &ChangesScreen::showEntries);
    connect(&m_model, &WorkingCopyViewModel::hasLoadedStatusChanged, this, &ChangesScreen::showEntries);
    // selectionChanged updates both the list markers and, on the next line, the diff pane.
    connect(&m_model, &WorkingCopyViewModel::selectionChanged, this, &ChangesScreen::showSelection);
    connect(&m_model, &WorkingCopyViewModel::selectionChanged, this, &ChangesScreen::showDiff);
    connect(&m_model, &WorkingCopyViewModel::currentDiffChanged, this, &ChangesScreen::showDiff);
    connect(&m_model, &WorkingCopyViewModel::operationContextChanged, this, &ChangesScreen::showConflictLabels);
    connect(&m_model, &WorkingCopyViewModel::pendingHunkDiscardChanged, this, &ChangesScreen::askHunkDiscard);
    connect(&m_model, &WorkingCopyViewModel::pendingDiscardChanged, this, &ChangesScreen::askFileDiscard);
    // Keeps the checkbox in step when the model's setting changes from elsewhere.
    connect(&m_model, &WorkingCopyViewModel::ignoreWhitespaceChanged, this,
            [this] { m_ignoreWhitespace->setChecked(m_model.ignoreWhitespace()); });
    connect(m_diffView, &DiffView::hunkActionRequested, this,
            [this](HunkAction action, const HunkData& hunk, const QList<DiffLine>& lines) {
                // The line selection is cleared first, as it belongs to the diff the action is
                // about to change.
                m_diffView->clearSelection();
                detach(m_model.performHunkAction(action, hunk, lines));
            });
    // Fills the widgets from the model's present state, since the signals above only report later
    // changes.
    showEntries();
    showConflictLabels();
    showDiff();
}

QWidget* ChangesScreen::makeFileColumn()
{
    // No empty text is needed: the whole conflict area is hidden when there are no conflicts (see
    // showEntries).
    m_conflicts = new FileListSection(FileListModel::Group::conflicted, QStringLiteral("Conflicts"), QString());
    m_staged = new FileListSection(FileListModel::Group::staged, QStringLiteral("Staged Changes"),
                                   QStringLiteral("Nothing staged yet. Press Space on a file to stage it."));
    m_unstaged = new FileListSection(FileListModel::Group::unstaged, QStringLiteral("Changes"),
                                     QStringLiteral("No unstaged changes."));
    // Unstages every staged file, not just the selected ones.
    connect(m_staged->addHeaderButton(QStringLiteral("Unstage All"), QStringLiteral("Unstage every staged file")),
            &QToolButton::clicked, this, [this] { detach(m_model.unstage(pathsOf(m_model.stagedFiles()))); });
    connect(m_unstaged->addHeaderButton(QStringLiteral("Stage All"),
                                        QStringLiteral("Stage every changed file (Ctrl+Shift+A)")),
            &QToolButton::clicked, this, &ChangesScreen::stageAll);
    for (FileListSection* section : {m_conflicts, m_staged, m_unstaged})
        addListActions(section);

    m_conflictArea = new QWidget;
    auto* conflictLayout = new QVBoxLayout(m_conflictArea);
    conflictLayout->setContentsMargins(0, 0, 0, 0);
    conflictLayout->setSpacing(0);
    conflictLayout->addWidget(m_conflicts, 1);
    conflictLayout->addWidget(makeConflictButtons());

    // Created here so it exists before the constructor connects the commit shortcuts to it.
    m_composer = new CommitComposer(m_model);

    // The sections and the composer have no parent yet; this splitter takes them over.
    auto* lists = new QSplitter(Qt::Vertical);
    lists->setChildrenCollapsible(false);
    lists->addWidget(m_conflictArea);
    lists->addWidget(m_staged);
    lists->addWidget(m_unstaged);
    lists->addWidget(m_composer);
    // The unstaged list gets twice the extra height of the conflict and staged lists, and the
    // composer none, so it keeps its own size as the window grows.
    lists->setStretchFactor(0, 1);
    lists->setStretchFactor(1, 1);
    lists->setStretchFactor(2, 2);
    lists->setStretchFactor(3, 0);
    return lists;
}

QWidget* ChangesScreen::makeConflictButtons()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 6);
    m_useOurs = new QPushButton(QStringLiteral("Use Ours"), row);
    m_useTheirs = new QPushButton(QStringLiteral("Use Theirs"), row);
    m_markResolved = new QPushButton(QStringLiteral("Mark Resolved"), row);
    m_markResolved->setToolTip(QStringLiteral("Stage the files as they are now"));
    layout->addWidget(m_useOurs);
    layout->addWidget(m_useTheirs);
    layout->addStretch(1);
    layout->addWidget(m_markResolved);
    connect(m_useOurs, &QPushButton::clicked, this, [this] { resolveSelected(ConflictSide::ours); });
    connect(m_useTheirs, &QPushButton::clicked, this, [this] { resolveSelected(ConflictSide::theirs); });
    // No side means staging the files as they are now.
    connect(m_markResolved, &QPushButton::clicked, this, [this] { resolveSelected(std::nullopt); });
    return row;
}

QWidget* ChangesScreen::makeDiffColumn()
{
    auto* column = new QWidget;
    m_diffTitle = new QLabel(column);
    QFont bold = m_diffTitle->font();
    bold.setBold(true);
    m_diffTitle->setFont(bold);
    m_diffTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_diffSide = new QLabel(column);
    m_additions = new QLabel(column);
    m_deletions = new QLabel(column);
    QPalette green = m_additions->palette();
    green.setColor(QPalette::WindowText, QColor(0x2e, 0xa0, 0x43));
    m_additions->setPalette(green);
    QPalette red = m_deletions->palette();
    red.setColor(QPalette::WindowText, QColor(0xd7, 0x3a, 0x49));
    m_deletions->setPalette(red);
    m_ignoreWhitespace = new QCheckBox(QStringLiteral("Ignore Whitespace"), column);
    // clicked fires only on user input, not on setChecked, so the box being updated from
    // ignoreWhitespaceChanged does not call setIgnoreWhitespace again.
    connect(m_ignoreWhitespace, &QCheckBox::clicked, this,
            [this](bool checked) { detach(m_model.setIgnoreWhitespace(checked)); });
    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 6, 10, 6);
    header->setSpacing(10);
    header->addWidget(m_diffTitle);
    header->addWidget(m_diffSide);
    header->addWidget(m_additions);
    header->addWidget(m_deletions);
    header->addStretch(1);
    header->addWidget(m_ignoreWhitespace);
    m_diffView = new DiffView(column);
    auto* line = new QFrame(column);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(line);
    layout->addWidget(m_diffView, 1);
    return column;
}

void ChangesScreen::addListActions(FileListSection* section)
{
    QListView* view = section->view();
    // Space (toggleRequested) and a double-click both run the list's main action.
    connect(section, &FileListSection::toggleRequested, this, [this, section] { toggleSelected(section); });
    connect(view, &QListView::doubleClicked, this, [this, section] { toggleSelected(section); });
    // Only unstaged changes can be discarded from a list.
    if (section == m_unstaged)
        connect(section, &FileListSection::discardRequested, this, &ChangesScreen::discardSelected);
    connect(section, &FileListSection::entryActivated, this, [this, section](const StatusEntry& entry) {
        // The conflict list selects with the unstaged side, as the unstaged list does; only the
        // staged list shows the staged side.
        select(entry, section == m_staged ? DiffSide::staged : DiffSide::unstaged, section);
    });
    connect(section, &FileListSection::selectionEdited, this, [this, section] { publishFileSelection(section); });

    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, section, view](const QPoint& position) {
        // No menu at all when nothing is selected, so every action below has something to act on.
        if (section->selectedEntries().isEmpty())
            return;
        QMenu menu(view);
        if (section == m_unstaged) {
            connect(menu.addAction(QStringLiteral("Stage")), &QAction::triggered, this,
                    [this, section] { toggleSelected(section); });
            connect(menu.addAction(QStringLiteral("Discard Changes…")), &QAction::triggered, this,
                    &ChangesScreen::discardSelected);
        } else if (section == m_staged) {
            connect(menu.addAction(QStringLiteral("Unstage")), &QAction::triggered, this,
                    [this, section] { toggleSelected(section); });
        } else {
            // The conflict actions click the buttons, so they share resolveSelected and show the
            // same labels, including the operation's ours and theirs names.
            connect(menu.addAction(m_useOurs->text()), &QAction::triggered, m_useOurs, &QPushButton::click);
            connect(menu.addAction(m_useTheirs->text()), &QAction::triggered, m_useTheirs, &QPushButton::click);
            connect(menu.addAction(QStringLiteral("Mark Resolved")), &QAction::triggered, m_markResolved,
                    &QPushButton::click);
        }
        // exec blocks until the menu closes, so the stack-allocated menu outlives its actions.
        menu.exec(view->viewport()->mapToGlobal(position));
    });
}

void ChangesScreen::stageAll()
{
    const QStringList paths = pathsOf(m_model.unstagedFiles());
    // Nothing is sent to the model when there are no unstaged files.
    if (!paths.isEmpty())
        detach(m_model.stage(paths));
}

void ChangesScreen::toggleSelected(FileListSection* section)
{
    const QStringList paths = pathsOf(section->selectedEntries());
    if (paths.isEmpty())
        return;
    // In the conflict list the toggle marks the selection resolved by staging it through
    // resolveSelected.
    if (section == m_unstaged)
        detach(m_model.stage(paths));
    else if (section == m_staged)
        detach(m_model.unstage(paths));
    else
        resolveSelected(std::nullopt);
}

void ChangesScreen::discardSelected()
{
    const QList<StatusEntry> entries = m_unstaged->selectedEntries();
    // This only asks the model; the files are discarded after askFileDiscard gets a confirmation.
    if (!entries.isEmpty())
        m_model.requestDiscard(entries);
}

void ChangesScreen::focusSubject()
{
    m_composer->subjectField()->setFocus(Qt::OtherFocusReason);
}

void ChangesScreen::resolveSelected(std::optional<ConflictSide> side)
{
    QList<StatusEntry> entries = m_conflicts->selectedEntries();
    // With nothing selected the conflict buttons act on every conflicted file, so Use Ours with an
    // empty selection takes ours for all of them.
    if (entries.isEmpty())
        entries = m_model.conflictedFiles();
    const QStringList paths = pathsOf(entries);
    if (paths.isEmpty())
        return;
    // With a side the files are resolved one at a time through resolveEach; without one, a single
    // stage call marks them all resolved.
    if (side)
        detach(resolveEach(QPointer<WorkingCopyViewModel>(&m_model), paths, *side));
    else
        detach(m_model.stage(paths));
}

void ChangesScreen::select(const StatusEntry& entry, DiffSide side, FileListSection* from)
{
    // One list holds the selection at a time, as one file's diff is shown.
    for (FileListSection* section : {m_conflicts, m_staged, m_unstaged}) {
        // The list the click came from keeps its marker; the others drop theirs.
        if (section != from)
            section->showCurrent(std::nullopt);
    }
    detach(m_model.select(entry, side));
}

void ChangesScreen::publishFileSelection(FileListSection* from)
{
    // The conflict list publishes its rows with the unstaged side.
    const DiffSide side = from == m_staged ? DiffSide::staged : DiffSide::unstaged;
    // A set, so a path selected twice counts once.
    QSet<FileRow> rows;
    for (const StatusEntry& entry : from->selectedEntries())
        rows.insert(FileRow{entry.path, side});
    m_model.setFileSelection(rows);
}

void ChangesScreen::showEntries()
{
    m_conflicts->setEntries(m_model.conflictedFiles());
    m_staged->setEntries(m_model.stagedFiles());
    m_unstaged->setEntries(m_model.unstagedFiles());
    m_conflictArea->setVisible(!m_model.conflictedFiles().isEmpty());
    // Markers are redrawn after the lists are refilled, since setEntries replaced their rows; then
    // a first file is picked if none is selected, and the diff is shown last so it sees that
    // selection.
    showSelection();
    selectFirstFileIfNone();
    showDiff();
}

QString ChangesScreen::emptyDiffText() const
{
    // The checks run in order: no changes at all, then no selection, then a conflicted selection,
    // then an empty or loading diff.
    if (m_model.statusEntries().isEmpty())
        return QStringLiteral("No local changes.");
    const std::optional<QString>& path = m_model.selectedPath();
    if (!path)
        return QStringLiteral("Select a file to see its changes.");
    if (m_conflicts->model().rowOf(*path) >= 0)
        return QStringLiteral("%1 has conflicts.\n\nTake one side with %2 or %3, or edit the file and "
                              "choose Mark Resolved.")
            .arg(*path, m_useOurs->text(), m_useTheirs->text());
    // While the diff loads no text is shown, so "No changes to show." does not flash before it
    // arrives.
    return m_model.isDiffLoading() ? QString() : QStringLiteral("No changes to show.");
}

void ChangesScreen::selectFirstFileIfNone()
{
    // Waits for the first status load, so an empty list before it does not count, and a selection
    // already made is never replaced.
    if (m_model.selectedPath() || !m_model.hasLoadedStatus())
        return;
    // Conflicts come first, then unstaged, then staged: with a conflicted a.txt and an unstaged
    // b.txt, a.txt is selected.
    if (!m_model.conflictedFiles().isEmpty())
        detach(m_model.select(m_model.conflictedFiles().first()));
    else if (!m_model.unstagedFiles().isEmpty())
        detach(m_model.select(m_model.unstagedFiles().first(), DiffSide::unstaged));
    else if (!m_model.stagedFiles().isEmpty())
        detach(m_model.select(m_model.stagedFiles().first(), DiffSide::staged));
}

void ChangesScreen::showSelection()
{
    const std::optional<QString>& path = m_model.selectedPath();
    // Membership in the conflict list decides first; otherwise the model's side picks the staged
    // or the unstaged list.
    const bool conflicted = path && m_conflicts->model().rowOf(*path) >= 0;
    FileListSection* current = conflicted                                   ? m_conflicts
                               : m_model.selectedSide() == DiffSide::staged ? m_staged
                                                                            : m_unstaged;
    for (FileListSection* section : {m_conflicts, m_staged, m_unstaged}) {
        // A multi-selection the user made in the current list stays.
        if (section == current && path && section->selectedEntries().size() > 1)
            continue;
        section->showCurrent(section == current ? path : std::nullopt);
    }
}

void ChangesScreen::showDiff()
{
    const std::optional<DiffResult>& diff = m_model.currentDiff();
    // The empty text is set before the diff, so the view has it when the diff turns out empty.
    m_diffView->setEmptyText(emptyDiffText());
    m_diffView->setDiff(diff, m_model.selectedSide());
    const std::optional<QString>& path = m_model.selectedPath();
    m_diffTitle->setText(path.value_or(QString()));
    if (!path)
        m_diffSide->clear();
    else if (m_conflicts->model().rowOf(*path) >= 0)
        m_diffSide->setText(QStringLiteral("· Conflicted"));
    else
        m_diffSide->setText(m_model.selectedSide() == DiffSide::staged ? QStringLiteral("· Staged")
                                                                        : QStringLiteral("· Unstaged"));
    // Binary diffs show no counts, and a zero count leaves its label empty rather than showing +0.
    const bool counted = diff && !diff->isBinary;
    m_additions->setText(counted && diff->stats.additions > 0 ? QStringLiteral("+%1").arg(diff->stats.additions)
                                                              : QString());
    m_deletions->setText(counted && diff->stats.deletions > 0 ? QStringLiteral("−%1").arg(diff->stats.deletions)
                                                              : QString());
}

void ChangesScreen::showConflictLabels()
{
    const std::optional<OperationContext>& context = m_model.operationContext();
    // An operation label is added in parentheses when the context has one; no context or an empty
    // label leaves the plain text.
    m_useOurs->setText(context && !context->oursLabel.isEmpty()
                           ? QStringLiteral("Use Ours (%1)").arg(context->oursLabel)
                           : QStringLiteral("Use Ours"));
    m_useTheirs->setText(context && !context->theirsLabel.isEmpty()
                             ? QStringLiteral("Use Theirs (%1)").arg(context->theirsLabel)
                             : QStringLiteral("Use Theirs"));
}

void ChangesScreen::askHunkDiscard()
{
    const std::optional<PendingHunkDiscard>& pending = m_model.pendingHunkDiscard();
    // The signal also fires when the pending request clears, and then there is nothing to ask.
    if (!pending)
        return;
    // The box is opened with open and deletes itself on close, so this method returns at once and
    // the answer arrives through finished.
    auto* box = new QMessageBox(QMessageBox::Warning, pending->title(),
                                QStringLiteral("The changes in %1 will be lost.").arg(pending->path),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("hunkDiscardConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* discard = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Cancel is the default, so Enter does not discard.
    box->setDefaultButton(QMessageBox::Cancel);
    auto* dontAsk = new QCheckBox(QStringLiteral("Don't ask again"), box);
    box->setCheckBox(dontAsk);
    connect(box, &QMessageBox::finished, this, [this, box, discard, dontAsk] {
        // Any way of closing other than Discard, Escape included, cancels, so the model hears
        // confirm or cancel whichever way the box closes.
        if (box->clickedButton() == discard)
            detach(m_model.confirmHunkDiscard(dontAsk->isChecked()));
        else
            m_model.cancelHunkDiscard();
    });
    box->open();
}

void ChangesScreen::askFileDiscard()
{
    const std::optional<QList<StatusEntry>>& pending = m_model.pendingDiscard();
    if (!pending)
        return;
    // One file is named, "Discard changes to a.txt?"; three give "Discard changes to 3 files?".
    const QString title = pending->size() == 1
                              ? QStringLiteral("Discard changes to %1?").arg(pending->first().path)
                              : QStringLiteral("Discard changes to %1 files?").arg(pending->size());
    auto* box = new QMessageBox(QMessageBox::Warning, title,
                                QStringLiteral("The changes will be lost."),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("fileDiscardConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* discard = box->addButton(QStringLiteral("Discard Changes"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    // As in askHunkDiscard, every way of closing the box ends in confirm or cancel.
    connect(box, &QMessageBox::finished, this, [this, box, discard] {
        if (box->clickedButton() == discard)
            detach(m_model.confirmDiscard());
        else
            m_model.cancelDiscard();
    });
    box->open();
}

}  // namespace pallix::ui
