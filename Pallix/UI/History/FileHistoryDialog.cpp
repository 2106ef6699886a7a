#include "UI/History/FileHistoryDialog.h"

#include "UI/Detached.h"
#include "UI/DiffView.h"
#include "UI/History/ListColumns.h"
#include "Workspace/FileHistoryViewModel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

enum Column { subjectColumn, authorColumn, dateColumn, hashColumn };

}  // namespace

FileHistoryDialog::FileHistoryDialog(FileHistoryViewModel* history, QWidget* parent)
    : QDialog(parent), m_history(history)
{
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
    connect(m_commits, &QTreeWidget::currentItemChanged, this, &FileHistoryDialog::commitChosen);

    m_diff = new DiffView(this);
    m_diff->setReadOnly(true);
    m_diff->setEmptyText(QStringLiteral("Choose a commit to see how it changed the file."));

    m_diffTitle = new QLabel(this);
    m_diffTitle->setObjectName(QStringLiteral("fileHistoryDiffTitle"));
    m_diffTitle->setTextFormat(Qt::RichText);
    auto* diffColumn = new QWidget(this);
    auto* diffLayout = new QVBoxLayout(diffColumn);
    diffLayout->setContentsMargins(0, 6, 0, 0);
    diffLayout->setSpacing(4);
    diffLayout->addWidget(m_diffTitle);
    diffLayout->addWidget(m_diff, 1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_commits);
    splitter->addWidget(diffColumn);
    splitter->setSizes({220, 400});

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    connect(history, &FileHistoryViewModel::commitsChanged, this, &FileHistoryDialog::showCommits);
    connect(history, &FileHistoryViewModel::fileDiffChanged, this, &FileHistoryDialog::showDiff);
    for (const auto signal : {&FileHistoryViewModel::isLoadingChanged, &FileHistoryViewModel::errorMessageChanged,
                              &FileHistoryViewModel::commitsChanged})
        connect(history, signal, this, &FileHistoryDialog::showStatus);
    showCommits();
    showStatus();
}

void FileHistoryDialog::showStatus()
{
    QString text;
    if (m_history->errorMessage())
        text = *m_history->errorMessage();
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
    const QSignalBlocker blocker(m_commits);
    m_commits->clear();
    for (const CommitInfo& commit : m_history->commits()) {
        auto* item = new QTreeWidgetItem(m_commits);
        item->setText(subjectColumn, commit.summary);
        item->setText(authorColumn, commit.authorName);
        item->setText(dateColumn, QLocale().toString(commit.authorDate, QLocale::ShortFormat));
        item->setText(hashColumn, commit.id.left(8));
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
    if (row < 0 || row >= m_history->commits().size())
        return;
    detach(m_history->select(m_history->commits()[row]));
}

void FileHistoryDialog::showDiff()
{
    const std::optional<DiffResult>& diff = m_history->fileDiff();
    const std::optional<CommitInfo>& commit = m_history->selectedCommit();
    m_diff->setDiff(diff, DiffSide::staged);
    // The name the file had in that commit, which a rename may have changed since.
    m_diffTitle->setText(diff && commit ? QStringLiteral("<b>%1</b> in “%2”")
                                              .arg(diff->filePath.toHtmlEscaped(), commit->summary.toHtmlEscaped())
                                        : QString());
}

}  // namespace pallix::ui
