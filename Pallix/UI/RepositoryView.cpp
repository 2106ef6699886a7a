/*
 * Shows one open repository: an error banner and an operation banner sit above a splitter. The
 * splitter's left column holds the list of screens and, once setRefActions has run, the refs
 * sidebar; the right side stacks the Changes and History screens. Errors from the workspace,
 * working copy, undo manager and ref actions all feed one banner. Head changes refresh the
 * operation banner, and status changes update the count on the Changes row.
 */
#include "UI/RepositoryView.h"

#include "Records/RepositoryState.h"
#include "Structure/GitUndoManager.h"
#include "UI/Banner.h"
#include "UI/ChangesScreen.h"
#include "UI/Detached.h"
#include "UI/History/HistoryScreen.h"
#include "UI/RefsSidebar.h"
#include "UI/RepositoryWorkspace.h"
#include "UI/ThemeIcon.h"
#include "Workspace/RefActionsViewModel.h"
#include "Workspace/WorkingCopyViewModel.h"

#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

// What the banner says while an operation waits for the user.
QString operationSentence(RepositoryState state)
{
    // The normal state gives an empty sentence, which hides the banner; plain and interactive
    // rebases share one sentence.
    switch (state) {
    case RepositoryState::merge: return QStringLiteral("A merge is in progress. Resolve the conflicts, then continue.");
    case RepositoryState::rebase:
    case RepositoryState::rebaseInteractive:
        return QStringLiteral("A rebase is in progress. Resolve the conflicts, then continue.");
    case RepositoryState::cherrypick:
        return QStringLiteral("A cherry-pick is in progress. Resolve the conflicts, then continue.");
    case RepositoryState::revert:
        return QStringLiteral("A revert is in progress. Resolve the conflicts, then continue.");
    case RepositoryState::bisect: return QStringLiteral("Bisecting: mark commits good or bad, or stop.");
    case RepositoryState::normal: break;
    }
    return {};
}

}  // namespace

// List rows and stack pages are added in the same order, Changes then History, because showScreen,
// showChangedCount and the row-to-page connection all rely on matching indices.
RepositoryView::RepositoryView(RepositoryWorkspace& workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace)
{
    m_errorBanner = new Banner(Banner::Kind::error, this);
    m_errorBanner->setObjectName(QStringLiteral("errorBanner"));
    m_errorBanner->setDismissable(true);
    m_errorBanner->hide();
    connect(m_errorBanner, &Banner::dismissed, this, &RepositoryView::dismissError);

    m_operationBanner = new Banner(Banner::Kind::information, this);
    m_operationBanner->setObjectName(QStringLiteral("operationBanner"));
    m_operationBanner->hide();
    // Continue and Abort run detached; nothing here waits for their result.
    connect(m_operationBanner->addButton(QStringLiteral("Continue")), &QPushButton::clicked, this,
            [this] { detach(m_workspace.continueOperation()); });
    connect(m_operationBanner->addButton(QStringLiteral("Abort")), &QPushButton::clicked, this,
            [this] { detach(m_workspace.abortOperation()); });

    m_sidebar = new QListWidget(this);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(18, 18));
    m_sidebar->setSpacing(1);
    m_sidebar->setAccessibleName(QStringLiteral("Screens"));
    auto* changesItem = new QListWidgetItem(ThemeIcon::get(QStringLiteral("document-edit"), QStringLiteral("±")),
                                            QStringLiteral("Changes"), m_sidebar);
    changesItem->setSizeHint(QSize(0, 30));
    auto* historyItem = new QListWidgetItem(
        ThemeIcon::get(QStringLiteral("view-history"), QStringLiteral("◷")), QStringLiteral("History"), m_sidebar);
    historyItem->setSizeHint(QSize(0, 30));

    m_changes = new ChangesScreen(workspace.workingCopy(), this);
    m_screens = new QStackedWidget(this);
    m_screens->addWidget(m_changes);
    m_history = new HistoryScreen(workspace, this);
    m_screens->addWidget(m_history);
    // A rebase that stops on a conflict is finished on the Changes screen.
    connect(m_history, &HistoryScreen::rebaseStopped, this, [this] { showScreen(Screen::changes); });
    // The list's row number is used directly as the stack's page index.
    connect(m_sidebar, &QListWidget::currentRowChanged, m_screens, &QStackedWidget::setCurrentIndex);
    // Ctrl+1 and Ctrl+2 switch screens from the keyboard, in the sidebar's order.
    for (const Screen screen : {Screen::changes, Screen::history}) {
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | (screen == Screen::changes ? Qt::Key_1 : Qt::Key_2)), this);
        connect(key, &QShortcut::activated, this, [this, screen] { showScreen(screen); });
    }
    m_sidebar->setCurrentRow(0);

    // The screens take the rows they need; the refs fill the rest below them.
    m_sidebar->setFixedHeight(2 * 32 + 6);
    // The fixed height of 70 pixels holds both rows, so the list never needs a scrollbar.
    m_sidebar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column starts as the list followed by a stretch; setRefActions replaces that stretch at
    // index 1.
    auto* sidebarColumn = new QWidget(this);
    m_sidebarColumn = new QVBoxLayout(sidebarColumn);
    m_sidebarColumn->setContentsMargins(0, 0, 0, 0);
    m_sidebarColumn->setSpacing(0);
    m_sidebarColumn->addWidget(m_sidebar);
    m_sidebarColumn->addStretch(1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(sidebarColumn);
    splitter->addWidget(m_screens);
    splitter->setStretchFactor(1, 1);
    // The screens get the extra width when the window grows, and neither side can be collapsed to
    // zero.
    splitter->setSizes({230, 1050});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_errorBanner);
    layout->addWidget(m_operationBanner);
    layout->addWidget(splitter, 1);

    // Three error sources are connected here; the ref actions' errors are connected in
    // setRefActions.
    WorkingCopyViewModel& workingCopy = workspace.workingCopy();
    connect(&workspace, &RepositoryWorkspace::errorMessageChanged, this, &RepositoryView::showError);
    connect(&workingCopy, &WorkingCopyViewModel::errorMessageChanged, this, &RepositoryView::showError);
    connect(&workspace.undoManager(), &GitUndoManager::errorChanged, this, &RepositoryView::showError);
    connect(&workspace, &RepositoryWorkspace::headChanged, this, &RepositoryView::showOperation);
    connect(&workingCopy, &WorkingCopyViewModel::statusEntriesChanged, this, &RepositoryView::showChangedCount);
    showError();
    showOperation();
    showChangedCount();
}

// Takes the model by reparenting it to this view, after deleting any previous sidebar and model;
// deleting null the first time does nothing. The new sidebar gets its parent from the layout.
// takeAt(1) removes the stretch, and its layout item is freed. Stashes are then loaded in the
// background.
void RepositoryView::setRefActions(RefActionsViewModel* model)
{
    delete m_refs;
    delete m_refActions;
    m_refActions = model;
    m_refActions->setParent(this);
    m_refs = new RefsSidebar(*model);
    // The refs take the room the stretch kept under the screens.
    delete m_sidebarColumn->takeAt(1);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    m_sidebarColumn->addWidget(line);
    m_sidebarColumn->addWidget(m_refs, 1);
    connect(model, &RefActionsViewModel::errorMessageChanged, this, &RepositoryView::showError);
    detach(model->refreshStashes());
}

// Setting the row fires currentRowChanged, which switches the stacked page.
void RepositoryView::showScreen(Screen screen)
{
    m_sidebar->setCurrentRow(screen == Screen::changes ? 0 : 1);
}

// Sources are checked in a fixed order (workspace, working copy, ref actions, undo manager), and
// the first non-empty one is shown. For example, with both a workspace error and an undo error,
// only the workspace text appears.
void RepositoryView::showError()
{
    // The newest failure is the one the user just caused; they share one banner.
    QString sentence = m_workspace.errorMessageText();
    if (sentence.isEmpty())
        sentence = m_workspace.workingCopy().errorMessageText();
    if (sentence.isEmpty() && m_refActions)
        sentence = m_refActions->errorMessageText();
    if (sentence.isEmpty())
        sentence = m_workspace.undoManager().errorMessageText();
    m_errorBanner->setText(sentence);
    m_errorBanner->setVisible(!sentence.isEmpty());
}

// All sources are cleared, not just the one shown, so a hidden error doesn't appear as soon as
// this one is dismissed.
void RepositoryView::dismissError()
{
    m_workspace.dismissError();
    m_workspace.workingCopy().dismissError();
    m_workspace.undoManager().dismissError();
    if (m_refActions)
        m_refActions->dismissError();
    showError();
}

void RepositoryView::showOperation()
{
    const QString sentence = operationSentence(m_workspace.repositoryState());
    m_operationBanner->setText(sentence);
    m_operationBanner->setVisible(!sentence.isEmpty());
}

// Item 0 is the Changes row; three status entries make it "Changes  (3)", and zero leaves the
// plain title.
void RepositoryView::showChangedCount()
{
    const qsizetype count = m_workspace.workingCopy().statusEntries().size();
    m_sidebar->item(0)->setText(count == 0 ? QStringLiteral("Changes") : QStringLiteral("Changes  (%1)").arg(count));
}

}  // namespace pallix::ui
