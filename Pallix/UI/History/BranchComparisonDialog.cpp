/*
 * Shows how a base branch differs from one the user picks, driven by a BranchComparisonViewModel
 * that the dialog takes over as its child. Picking a branch in the chooser calls compareWith,
 * which asks the view model to compare; the view model's signals then redraw the dialog through
 * showComparison (summary and commit lists), showFiles (the changed files) and showFileDiff (the
 * chosen file's change). Choosing a file in the list calls the view model's selectFile, whose
 * result comes back through the same diff signals. The constructor draws all three parts once, so
 * the dialog is consistent before any signal fires.
 */
#include "UI/History/BranchComparisonDialog.h"

#include "UI/Detached.h"
#include "UI/DiffView.h"
#include "UI/History/ListColumns.h"
#include "Workspace/BranchComparisonViewModel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

// Gives the count with the noun agreeing: 1 gives "1 commit", while 0 and 3 give "0 commits" and
// "3 commits".
QString commitCount(qsizetype count)
{
    return QStringLiteral("%1 commit%2").arg(count).arg(count == 1 ? "" : "s");
}

// Rebuilds the list from scratch, so rows from an earlier comparison never remain.
void fillCommits(QTreeWidget& list, const QList<CommitInfo>& commits)
{
    list.clear();
    for (const CommitInfo& commit : commits) {
        auto* item = new QTreeWidgetItem(&list);
        item->setText(0, commit.summary);
        item->setText(1, commit.authorName);
        // The column shows only the first 8 characters of the hash; the full id is kept in
        // Qt::UserRole on column 0 below.
        item->setText(2, commit.id.left(8));
        item->setData(0, Qt::UserRole, commit.id);
        item->setToolTip(0, commit.summary);
    }
    ListColumns::fit(list);
}

// Stacks a title above its content with no margins; the content gets stretch 1, so it takes any
// extra height and the title keeps its natural size.
QWidget* titled(QLabel* title, QWidget* content, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addWidget(content, 1);
    return box;
}

}  // namespace

BranchComparisonDialog::BranchComparisonDialog(BranchComparisonViewModel* comparison, QString base,
                                               const QStringList& branches, QWidget* parent)
    : QDialog(parent), m_comparison(comparison), m_base(std::move(base))
{
    // From here on the dialog owns the view model, which Qt's parent-child ownership deletes
    // together with the dialog.
    comparison->setParent(this);
    setObjectName(QStringLiteral("branchComparisonDialog"));
    setWindowTitle(QStringLiteral("Compare %1 with a Branch").arg(m_base));
    resize(1100, 700);

    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("compareBranchChooser"));
    m_chooser->setAccessibleName(QStringLiteral("Branch to compare with"));
    m_chooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_chooser->setMinimumContentsLength(16);
    m_chooser->addItems(branches);
    // With no current item the placeholder text shows and no branch looks chosen before the user
    // picks one.
    m_chooser->setCurrentIndex(-1);
    m_chooser->setPlaceholderText(QStringLiteral("Choose a branch"));
    // QComboBox::activated fires only on a user's choice, so the setCurrentIndex call inside
    // compareWith does not feed back into this handler.
    connect(m_chooser, &QComboBox::activated, this, [this](int index) { compareWith(m_chooser->itemText(index)); });

    auto* chooserRow = new QHBoxLayout;
    // The base name is HTML-escaped because this label's text contains markup.
    auto* chooserLabel = new QLabel(QStringLiteral("Compare <b>%1</b> with").arg(m_base.toHtmlEscaped()), this);
    chooserLabel->setBuddy(m_chooser);
    chooserRow->addWidget(chooserLabel);
    chooserRow->addWidget(m_chooser);
    chooserRow->addStretch(1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("comparisonSummary"));
    m_summary->setWordWrap(true);

    m_baseTitle = new QLabel(this);
    m_comparedTitle = new QLabel(this);
    m_onlyInBase = makeCommitList(QStringLiteral("onlyInBase"));
    m_onlyInCompared = makeCommitList(QStringLiteral("onlyInCompared"));

    m_files = new QTreeWidget(this);
    m_files->setObjectName(QStringLiteral("comparedFiles"));
    m_files->setAccessibleName(QStringLiteral("Changed files"));
    ListColumns::setUp(*m_files, {QStringLiteral("File"), QStringLiteral("Added"), QStringLiteral("Removed")});
    auto* filesTitle = new QLabel(QStringLiteral("<b>Files changed on the compared branch</b>"), this);
    // The item can be null, for example when the current item goes away, so the guard keeps a
    // missing item from reaching selectFile.
    connect(m_files, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            detach(m_comparison->selectFile(item->data(0, Qt::UserRole).toString()));
    });

    m_diffTitle = new QLabel(this);
    m_diffTitle->setObjectName(QStringLiteral("comparedFileTitle"));
    m_diff = new DiffView(this);
    m_diff->setReadOnly(true);
    m_diff->setEmptyText(QStringLiteral("Choose a file to see how the compared branch changed it."));

    auto* filesAndDiff = new QSplitter(Qt::Vertical, this);
    filesAndDiff->setChildrenCollapsible(false);
    filesAndDiff->addWidget(titled(filesTitle, m_files, filesAndDiff));
    filesAndDiff->addWidget(titled(m_diffTitle, m_diff, filesAndDiff));
    filesAndDiff->setSizes({200, 420});

    auto* commits = new QSplitter(Qt::Vertical, this);
    commits->setChildrenCollapsible(false);
    commits->addWidget(titled(m_baseTitle, m_onlyInBase, commits));
    commits->addWidget(titled(m_comparedTitle, m_onlyInCompared, commits));

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(commits);
    splitter->addWidget(filesAndDiff);
    splitter->setSizes({500, 600});

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(chooserRow);
    layout->addWidget(m_summary);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    // The three signals all feed showComparison: it reads the error, the loading flag and the
    // result together, so it must rerun when any of them changes.
    for (const auto signal : {&BranchComparisonViewModel::comparisonChanged,
                              &BranchComparisonViewModel::isLoadingChanged,
                              &BranchComparisonViewModel::errorMessageChanged})
        connect(comparison, signal, this, &BranchComparisonDialog::showComparison);
    // The file list is rebuilt only when the comparison itself changes, so loading or error
    // changes alone leave the user's chosen file in place.
    connect(comparison, &BranchComparisonViewModel::comparisonChanged, this, &BranchComparisonDialog::showFiles);
    for (const auto signal : {&BranchComparisonViewModel::fileDiffChanged, &BranchComparisonViewModel::fileDiffErrorChanged})
        connect(comparison, signal, this, &BranchComparisonDialog::showFileDiff);
    // The files of the comparison on its way out are not to be chosen.
    connect(comparison, &BranchComparisonViewModel::isLoadingChanged, this,
            [this] { m_files->setEnabled(!m_comparison->isLoading()); });
    // Draws the view model's current state once, since the connections above only react to later
    // changes.
    showComparison();
    showFiles();
    showFileDiff();
}

QTreeWidget* BranchComparisonDialog::makeCommitList(const QString& name)
{
    auto* list = new QTreeWidget(this);
    list->setObjectName(name);
    ListColumns::setUp(*list, {QStringLiteral("Subject"), QStringLiteral("Author"), QStringLiteral("Commit")});
    return list;
}

void BranchComparisonDialog::compareWith(const QString& branch)
{
    // A branch that is not in the chooser leaves the chooser unchanged, yet the comparison still
    // runs with it.
    const int index = m_chooser->findText(branch);
    if (index >= 0)
        m_chooser->setCurrentIndex(index);
    detach(m_comparison->compare(m_base, branch));
}

void BranchComparisonDialog::showComparison()
{
    // Nothing in the view model is copied here; `comparison` stays a reference to its current
    // result.
    const QString compared = m_comparison->compared();
    const std::optional<BranchComparison>& comparison = m_comparison->comparison();
    m_baseTitle->setText(QStringLiteral("<b>Only in %1</b>").arg(m_base.toHtmlEscaped()));
    m_comparedTitle->setText(
        QStringLiteral("<b>Only in %1</b>").arg(compared.isEmpty() ? QStringLiteral("the other branch") : compared.toHtmlEscaped()));
    // An error takes priority over the loading text, and loading takes priority over the prompt to
    // choose a branch. When a result is present and neither an error nor loading applies, the
    // summary is written further down.
    if (m_comparison->errorMessage())
        m_summary->setText(*m_comparison->errorMessage());
    else if (m_comparison->isLoading())
        m_summary->setText(QStringLiteral("Comparing %1 with %2…").arg(m_base, compared));
    else if (!comparison)
        m_summary->setText(QStringLiteral("Choose the branch to compare %1 with.").arg(m_base));
    // With no result both commit lists are emptied and the method ends early, leaving only the
    // titles and the summary set above.
    if (!comparison) {
        m_onlyInBase->clear();
        m_onlyInCompared->clear();
        return;
    }
    // While a new comparison loads, the previous result can still be present, so these lists keep
    // showing it until the new one replaces it.
    fillCommits(*m_onlyInBase, comparison->onlyInBase);
    fillCommits(*m_onlyInCompared, comparison->onlyInCompare);
    m_baseTitle->setText(QStringLiteral("<b>Only in %1</b> · %2")
                             .arg(m_base.toHtmlEscaped(), commitCount(comparison->onlyInBase.size())));
    m_comparedTitle->setText(QStringLiteral("<b>Only in %1</b> · %2")
                                 .arg(compared.toHtmlEscaped(), commitCount(comparison->onlyInCompare.size())));
    // The counted summary is written only for a settled result. For example, 2 commits only on
    // main, 1 only on topic and 3 equivalent give "2 commits only in main, 1 commit only in topic;
    // 3 commits with the same change on both sides."
    if (!m_comparison->isLoading() && !m_comparison->errorMessage()) {
        QString text = QStringLiteral("%1 only in %2, %3 only in %4")
                           .arg(commitCount(comparison->onlyInBase.size()), m_base,
                                commitCount(comparison->onlyInCompare.size()), compared);
        if (comparison->equivalentCount > 0)
            text += QStringLiteral("; %1 with the same change on both sides")
                        .arg(commitCount(comparison->equivalentCount));
        m_summary->setText(text + QStringLiteral("."));
    }
}

void BranchComparisonDialog::showFiles()
{
    // The blocker stops clear() and the refill from emitting currentItemChanged, which would
    // otherwise call selectFile for rows that are only being rebuilt.
    const QSignalBlocker blocker(m_files);
    m_files->clear();
    const std::optional<BranchComparison>& comparison = m_comparison->comparison();
    // With no result the list stays empty.
    if (!comparison)
        return;
    for (const ChangedFileStat& file : comparison->files) {
        auto* item = new QTreeWidgetItem(m_files);
        item->setText(0, file.path);
        item->setData(0, Qt::UserRole, file.path);
        item->setToolTip(0, file.path);
        // If either count is missing, the file is labelled "binary" in the muted placeholder
        // colour and the Removed column stays blank.
        if (!file.additions || !file.deletions) {
            item->setText(1, QStringLiteral("binary"));
            item->setForeground(1, palette().color(QPalette::PlaceholderText));
        } else {
            // For example, 12 additions and 3 deletions show as "+12" in green and "−3" in red.
            showCount(*item, 1, *file.additions, u'+', QColor(0x2e, 0x9d, 0x5e));
            showCount(*item, 2, *file.deletions, u'−', QColor(0xd0, 0x4a, 0x4a));
        }
        // Both count columns are right-aligned, so the digits line up down the list.
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    ListColumns::fit(*m_files);
}

void BranchComparisonDialog::showFileDiff()
{
    const std::optional<DiffResult>& diff = m_comparison->fileDiff();
    m_diff->setDiff(diff, DiffSide::staged);
    // A read error takes priority over a diff. Otherwise the title names the file, the compared
    // branch and the base, and with neither it falls back to a plain "Change".
    if (const std::optional<QString>& error = m_comparison->fileDiffError())
        m_diffTitle->setText(QStringLiteral("<b>The change could not be read:</b> %1").arg(error->toHtmlEscaped()));
    else if (diff)
        m_diffTitle->setText(QStringLiteral("<b>%1</b> on %2 since it left %3")
                                 .arg(diff->filePath.toHtmlEscaped(), m_comparison->compared().toHtmlEscaped(),
                                      m_base.toHtmlEscaped()));
    else
        m_diffTitle->setText(QStringLiteral("<b>Change</b>"));
}

// For example, count 5 with sign '+' shows "+5" in the given colour, while a count of 0 shows a
// plain "0" in the placeholder colour.
void BranchComparisonDialog::showCount(QTreeWidgetItem& item, int column, int count, QChar sign, QColor color) const
{
    // A zero is no change: it stays quiet instead of taking the change's colour.
    item.setText(column, count == 0 ? QStringLiteral("0") : sign + QString::number(count));
    item.setForeground(column, count == 0 ? palette().color(QPalette::PlaceholderText) : color);
}

}  // namespace pallix::ui
