/*
 * Shows the commits FileHistoryViewModel reports for one file and, below them, the file's diff in
 * the chosen commit. The dialog owns the model and mostly reacts to its signals. Choosing a row
 * calls select(), and the model's fileDiffChanged then brings showDiff. A restore request comes
 * back through pendingRestoreChanged to a confirmation box, which settles it with confirmRestore
 * or cancelRestore. Saving another version goes from a file chooser to exportFile. The list, the
 * status line and the buttons are rebuilt whole from the model's state each time a relevant signal
 * fires.
 */
#include "UI/History/FileHistoryDialog.h"

#include "UI/Detached.h"
#include "UI/DiffView.h"
#include "UI/History/ListColumns.h"
#include "Workspace/FileHistoryViewModel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

// Column order of the list; it must match the header titles passed to ListColumns::setUp.
enum Column { subjectColumn, authorColumn, dateColumn, hashColumn };

// "notes (1c431c8f).txt" for notes.txt as commit 1c431c8f… had it.
QString exportName(const QString& path, const CommitInfo& commit)
{
    const QFileInfo file(path);
    const QString suffix = file.suffix();
    // completeBaseName drops only the last suffix, so archive.tar.gz becomes "archive.tar (…).gz"
    // with the short id inside; a name with no suffix gets no trailing dot.
    return QStringLiteral("%1 (%2)%3")
        .arg(file.completeBaseName(), commit.id.left(8), suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

}  // namespace

FileHistoryDialog::FileHistoryDialog(FileHistoryViewModel* history, QWidget* parent)
    : QDialog(parent), m_history(history)
{
    // The model becomes a child of the dialog and is deleted with it.
    history->setParent(this);
    setObjectName(QStringLiteral("fileHistoryDialog"));
    setWindowTitle(QStringLiteral("History of %1").arg(history->filePath()));
    resize(1000, 640);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("fileHistoryStatus"));
    m_status->setWordWrap(true);

    m_commits = new QTreeWidget(this);
    m_commits->setObjectName(QStringLiteral("fileCommits"));
    m_commits->setAccessibleName(QStringLiteral("Commits that changed the file"));
    ListColumns::setUp(*m_commits, {QStringLiteral("Subject"), QStringLiteral("Author"), QStringLiteral("Date"),
                                    QStringLiteral("Commit")});
    // Clicks and arrow keys both change the current item, so either one asks the model for that
    // commit's diff.
    connect(m_commits, &QTreeWidget::currentItemChanged, this, &FileHistoryDialog::commitChosen);

    m_diff = new DiffView(this);
    m_diff->setReadOnly(true);
    m_diff->setEmptyText(QStringLiteral("Choose a commit to see how it changed the file."));

    m_diffTitle = new QLabel(this);
    m_diffTitle->setObjectName(QStringLiteral("fileHistoryDiffTitle"));
    m_diffTitle->setTextFormat(Qt::RichText);
    m_restore = new QPushButton(QStringLiteral("Restore This Version…"), this);
    m_restore->setObjectName(QStringLiteral("restoreVersion"));
    m_restore->setToolTip(QStringLiteral("Put the file back into the working copy as this commit had it"));
    // Only asks the model; confirmRestore opens the box once pendingRestoreChanged follows.
    connect(m_restore, &QPushButton::clicked, this, [this] {
        if (const std::optional<CommitInfo>& commit = m_history->selectedCommit())
            m_history->requestRestore(*commit);
    });
    m_export = new QPushButton(QStringLiteral("Save This Version As…"), this);
    m_export->setObjectName(QStringLiteral("exportVersion"));
    connect(m_export, &QPushButton::clicked, this, &FileHistoryDialog::chooseExportFile);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(m_diffTitle, 1);
    titleRow->addWidget(m_restore);
    titleRow->addWidget(m_export);

    auto* diffColumn = new QWidget(this);
    auto* diffLayout = new QVBoxLayout(diffColumn);
    diffLayout->setContentsMargins(0, 6, 0, 0);
    diffLayout->setSpacing(4);
    diffLayout->addLayout(titleRow);
    diffLayout->addWidget(m_diff, 1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_commits);
    splitter->addWidget(diffColumn);
    // The diff starts with the larger share of the height, and neither pane can be collapsed away.
    splitter->setSizes({220, 400});

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    // commitsChanged reaches showCommits before showStatus, because they are connected in this
    // order.
    connect(history, &FileHistoryViewModel::commitsChanged, this, &FileHistoryDialog::showCommits);
    connect(history, &FileHistoryViewModel::fileDiffChanged, this, &FileHistoryDialog::showDiff);
    connect(history, &FileHistoryViewModel::pendingRestoreChanged, this, &FileHistoryDialog::confirmRestore);
    // The status line depends on all five of these, so any one of them rebuilds it.
    for (const auto signal : {&FileHistoryViewModel::isLoadingChanged, &FileHistoryViewModel::errorMessageChanged,
                              &FileHistoryViewModel::commitsChanged, &FileHistoryViewModel::restoredCommitChanged,
                              &FileHistoryViewModel::isRestoringChanged})
        connect(history, signal, this, &FileHistoryDialog::showStatus);
    for (const auto signal : {&FileHistoryViewModel::selectedCommitChanged, &FileHistoryViewModel::isRestoringChanged})
        connect(history, signal, this, &FileHistoryDialog::updateButtons);
    // The model may already hold commits or an error, so the views are filled once now rather than
    // waiting for a signal.
    showCommits();
    showStatus();
    updateButtons();
}

void FileHistoryDialog::updateButtons()
{
    // A restore needs a chosen commit and no restore already running; a save only needs a chosen
    // commit.
    const bool chosen = m_history->selectedCommit().has_value();
    m_restore->setEnabled(chosen && !m_history->isRestoring());
    m_export->setEnabled(chosen);
}

void FileHistoryDialog::confirmRestore()
{
    const std::optional<CommitInfo>& commit = m_history->pendingRestore();
    // An empty pending restore leaves nothing to confirm.
    if (!commit)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Restore File"),
                                QStringLiteral("Restore %1 as it was in “%2”?").arg(m_history->filePath(), commit->summary),
                                QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("restoreConfirmation"));
    // open() shows the box window-modal and returns at once; WA_DeleteOnClose frees it after it
    // closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(QStringLiteral("The file in the working copy is replaced by that version; "
                                           "changes to it that are not committed are lost."));
    QPushButton* restore = box->addButton(QStringLiteral("Restore"), QMessageBox::DestructiveRole);
    // Cancel is the default button, so pressing Enter does not overwrite the working copy.
    box->setDefaultButton(QMessageBox::Cancel);
    // A guarded pointer, because the lambda outlives this call; the check inside skips the answer
    // if the model is gone by then.
    const QPointer<FileHistoryViewModel> history(m_history);
    // However the box goes (a button, Escape, its close button), the request is settled.
    connect(box, &QDialog::finished, this, [history, box, restore] {
        if (!history)
            return;
        // Any ending but the Restore button, Escape and the window's close button included,
        // cancels the request.
        if (box->clickedButton() == restore)
            detach(history->confirmRestore());
        else
            history->cancelRestore();
    });
    box->open();
}

void FileHistoryDialog::chooseExportFile()
{
    // Copied, not referenced: the selection can change while the chooser is open, and the lambda
    // saves the commit chosen when the chooser opened.
    const std::optional<CommitInfo> commit = m_history->selectedCommit();
    if (!commit)
        return;
    // Starts in the home folder with the name exportName builds.
    auto* chooser = new QFileDialog(this, QStringLiteral("Save This Version As"),
                                    QDir::home().filePath(exportName(m_history->filePath(), *commit)));
    chooser->setObjectName(QStringLiteral("exportChooser"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setFileMode(QFileDialog::AnyFile);
    // detach() starts the save without waiting for it; saveVersion reports the outcome itself.
    connect(chooser, &QFileDialog::fileSelected, this, [this, commit = *commit](const QString& file) {
        if (!file.isEmpty())
            detach(saveVersion(commit, file));
    });
    chooser->open();
}

// commit and file are taken by value, because the coroutine runs on after the caller that passed
// them has returned.
QCoro::Task<void> FileHistoryDialog::saveVersion(CommitInfo commit, QString file)
{
    // The dialog can be closed while exportFile runs, so `self` is checked before m_status is
    // touched after resuming.
    const QPointer<FileHistoryDialog> self(this);
    const bool saved = co_await m_history->exportFile(commit, file);
    // A failed save leaves the status text as it was; the message written here lasts until
    // showStatus next runs.
    if (self && saved)
        m_status->setText(QStringLiteral("Saved <b>%1</b> as it was in “%2” to %3.")
                              .arg(m_history->filePath().toHtmlEscaped(), commit.summary.toHtmlEscaped(),
                                   file.toHtmlEscaped()));
}

void FileHistoryDialog::showStatus()
{
    // The first state that holds wins: an error, a restore under way, a finished restore, loading,
    // no commits, and otherwise the count. When the list holds maxCount commits or more, the count
    // adds "(the most recent ones)"; a single commit reads "1 commit changed".
    QString text;
    if (m_history->errorMessage())
        text = *m_history->errorMessage();
    else if (m_history->isRestoring())
        text = QStringLiteral("Restoring %1…").arg(m_history->filePath());
    else if (const std::optional<CommitInfo>& restored = m_history->restoredCommit())
        text = QStringLiteral("<b>%1</b> is back as it was in “%2” (%3).")
                   .arg(m_history->filePath().toHtmlEscaped(), restored->summary.toHtmlEscaped(), restored->id.left(8));
    else if (m_history->isLoading())
        text = QStringLiteral("Reading the history of %1…").arg(m_history->filePath());
    else if (m_history->commits().isEmpty())
        text = QStringLiteral("No commit changed %1.").arg(m_history->filePath());
    else
        text = QStringLiteral("%1 commit%2 changed <b>%3</b>%4.")
                   .arg(m_history->commits().size())
                   .arg(m_history->commits().size() == 1 ? "" : "s")
                   .arg(m_history->filePath().toHtmlEscaped())
                   .arg(m_history->commits().size() >= FileHistoryViewModel::maxCount
                            ? QStringLiteral(" (the most recent ones)")
                            : QString());
    m_status->setText(text);
}

void FileHistoryDialog::showCommits()
{
    // Blocks currentItemChanged while the list is rebuilt, so clearing and refilling it does not
    // request a diff for each item; the first row is then chosen by hand, with a direct call to
    // commitChosen.
    const QSignalBlocker blocker(m_commits);
    m_commits->clear();
    for (const CommitInfo& commit : m_history->commits()) {
        auto* item = new QTreeWidgetItem(m_commits);
        item->setText(subjectColumn, commit.summary);
        item->setText(authorColumn, commit.authorName);
        item->setText(dateColumn, QLocale().toString(commit.authorDate, QLocale::ShortFormat));
        item->setText(hashColumn, commit.id.left(8));
        // The full id is kept on the item; commitChosen goes by the row index, which matches
        // commits() because the items are added in that order.
        item->setData(subjectColumn, Qt::UserRole, commit.id);
        item->setToolTip(subjectColumn, commit.summary);
    }
    ListColumns::fit(*m_commits);
    if (m_commits->topLevelItemCount() > 0) {
        m_commits->setCurrentItem(m_commits->topLevelItem(0));
        commitChosen();
    }
}

void FileHistoryDialog::commitChosen()
{
    const int row = m_commits->indexOfTopLevelItem(m_commits->currentItem());
    // The row is -1 when no item is current, and the list may lag behind commits(); in either case
    // nothing is selected.
    if (row < 0 || row >= m_history->commits().size())
        return;
    // detach() runs the selection without awaiting it; the diff arrives later through
    // fileDiffChanged.
    detach(m_history->select(m_history->commits()[row]));
}

void FileHistoryDialog::showDiff()
{
    // Either value may be empty: the diff view is still handed the diff, empty or not, and the
    // title is cleared unless both are present.
    const std::optional<DiffResult>& diff = m_history->fileDiff();
    const std::optional<CommitInfo>& commit = m_history->selectedCommit();
    m_diff->setDiff(diff, DiffSide::staged);
    // The name the file had in that commit, which a rename may have changed since.
    m_diffTitle->setText(diff && commit ? QStringLiteral("<b>%1</b> in “%2”")
                                              .arg(diff->filePath.toHtmlEscaped(), commit->summary.toHtmlEscaped())
                                        : QString());
}

}  // namespace pallix::ui
