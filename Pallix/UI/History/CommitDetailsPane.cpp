/*
 * Shows the commit selected in a HistoryViewModel: an HTML header with its hash, parents, people,
 * signature and message, then a list of either its changed files or its tree, then the chosen
 * file's diff. The view model's signals drive showCommit and showFiles, and the file list's
 * current row drives showDiff. The tab bar writes the detail tab into the view model;
 * detailTabChanged then comes back through showFiles, which sets the tab bar with its signals
 * blocked, so the two never loop. Clicking a parent's link emits parentClicked, and the file
 * list's context menu offers File History for the file under the cursor.
 */
#include "UI/History/CommitDetailsPane.h"

#include "UI/Detached.h"
#include "UI/DiffView.h"
#include "UI/FileStatusIcon.h"
#include "Workspace/HistoryViewModel.h"

#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace pallix::ui {

namespace {

// Builds one header table row. The role is used as given, while the name and email are
// HTML-escaped; the date uses the user's locale in long format.
QString personLine(const QString& role, const QString& name, const QString& email, const QDateTime& date)
{
    return QStringLiteral("<tr><td style='padding-right:12px'><i>%1</i></td><td>%2 &lt;%3&gt; · %4</td></tr>")
        .arg(role, name.toHtmlEscaped(), email.toHtmlEscaped(), QLocale().toString(date, QLocale::LongFormat));
}

// An empty string means "no signature row", so a missing status and any unmatched value both
// produce nothing in the header.
QString signatureText(const std::optional<SignatureStatus>& signature)
{
    if (!signature)
        return {};
    switch (*signature) {
    case SignatureStatus::verified: return QStringLiteral("Good signature");
    case SignatureStatus::unverified: return QStringLiteral("Signed, but the signature could not be verified");
    case SignatureStatus::unsigned_: return QStringLiteral("Not signed");
    }
    return {};
}

}  // namespace

CommitDetailsPane::CommitDetailsPane(HistoryViewModel& history, QWidget* parent)
    : QWidget(parent), m_history(history)
{
    m_header = new QTextBrowser(this);
    m_header->setObjectName(QStringLiteral("commitHeader"));
    // Links are not followed by the browser itself. A click emits anchorClicked instead, and since
    // each href holds a parent's full hash, url.path() passes that hash on.
    m_header->setOpenLinks(false);
    m_header->setFrameShape(QFrame::NoFrame);
    m_header->setAccessibleName(QStringLiteral("Commit"));
    connect(m_header, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Q_EMIT parentClicked(url.path()); });

    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(QStringLiteral("Changeset"));
    m_tabs->addTab(QStringLiteral("Tree"));
    // Tab 0 is "Changeset" and tab 1 is "Tree", in the order they were added above.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        detach(m_history.setDetailTab(tab == 0 ? HistoryViewModel::DetailTab::changeset
                                               : HistoryViewModel::DetailTab::tree));
    });

    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("commitFiles"));
    m_files->setAccessibleName(QStringLiteral("Changed files"));
    m_files->setUniformItemSizes(true);
    // Each change of the current row redraws the diff, except while showFiles holds the list's
    // signals blocked.
    connect(m_files, &QListWidget::currentRowChanged, this, &CommitDetailsPane::showDiff);
    m_files->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_files, &QWidget::customContextMenuRequested, this, &CommitDetailsPane::showFileMenu);

    m_diff = new DiffView(this);
    m_diff->setReadOnly(true);
    m_diff->setEmptyText(QStringLiteral("Choose a file to see its changes."));

    // The commit and its files on the left, the chosen file's diff taking the rest.
    auto* fileColumn = new QWidget(this);
    auto* fileLayout = new QVBoxLayout(fileColumn);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->setSpacing(0);
    fileLayout->addWidget(m_tabs);
    fileLayout->addWidget(m_files, 1);

    // The header sits above the tabs and the file list in one column, and the splitter lets the
    // user trade height between them.
    auto* column = new QSplitter(Qt::Vertical, this);
    column->setChildrenCollapsible(false);
    column->addWidget(m_header);
    column->addWidget(fileColumn);
    column->setSizes({170, 150});

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(column);
    splitter->addWidget(m_diff);
    // Only the diff side has a stretch factor, so extra width from resizing goes to the diff
    // rather than the commit column.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({420, 700});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // Commit and signature changes redraw only the header; diffs, tree files and tab changes
    // rebuild only the list.
    connect(&history, &HistoryViewModel::selectedCommitChanged, this, &CommitDetailsPane::showCommit);
    connect(&history, &HistoryViewModel::selectedSignatureChanged, this, &CommitDetailsPane::showCommit);
    connect(&history, &HistoryViewModel::commitDiffsChanged, this, &CommitDetailsPane::showFiles);
    connect(&history, &HistoryViewModel::treeFilesChanged, this, &CommitDetailsPane::showFiles);
    connect(&history, &HistoryViewModel::detailTabChanged, this, &CommitDetailsPane::showFiles);
    // Draws the current selection once, since the connections above only react to later changes.
    showCommit();
    showFiles();
}

void CommitDetailsPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The header's links and grey text take their colours when it is written.
    if (event->type() == QEvent::PaletteChange)
        showCommit();
}

void CommitDetailsPane::showCommit()
{
    const std::optional<CommitInfo>& commit = m_history.selectedCommit();
    if (!commit) {
        // With several rows selected there is no single commit, so the header shows the count, for
        // example "3 commits selected". With one or none it shows a muted prompt.
        const qsizetype count = m_history.selection().rows.size();
        m_header->setHtml(count > 1 ? QStringLiteral("<p><b>%1 commits selected</b></p>").arg(count)
                                    : QStringLiteral("<p style='color:%1'>Select a commit to see its details.</p>")
                                          .arg(palette().color(QPalette::PlaceholderText).name()));
        return;
    }
    QStringList parents;
    // Each parent links to its full hash but shows only its first 10 characters, in the palette's
    // link colour. That colour is why a palette change rewrites the header.
    for (const QString& parent : commit->parentIDs)
        parents.append(QStringLiteral("<a href='%1' style='color:%3'><code>%2</code></a>")
                           .arg(parent, parent.left(10), palette().color(QPalette::Link).name()));
    QString html = QStringLiteral("<table cellspacing='0' cellpadding='1'>");
    html += QStringLiteral("<tr><td style='padding-right:12px'><i>Commit</i></td><td><code>%1</code></td></tr>")
                .arg(commit->id);
    if (!parents.isEmpty())
        html += QStringLiteral("<tr><td style='padding-right:12px'><i>%1</i></td><td>%2</td></tr>")
                    .arg(parents.size() == 1 ? QStringLiteral("Parent") : QStringLiteral("Parents"),
                         parents.join(QStringLiteral(" ")));
    html += personLine(QStringLiteral("Author"), commit->authorName, commit->authorEmail, commit->authorDate);
    // The committer row appears only when the name or the date differs from the author's; a
    // different email alone does not add it.
    if (commit->committerName != commit->authorName || commit->committerDate != commit->authorDate)
        html += personLine(QStringLiteral("Committer"), commit->committerName, commit->committerEmail,
                           commit->committerDate);
    if (const QString signature = signatureText(m_history.selectedSignature()); !signature.isEmpty())
        html += QStringLiteral("<tr><td style='padding-right:12px'><i>Signature</i></td><td>%1</td></tr>").arg(signature);
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p><b>%1</b></p>").arg(commit->summary.toHtmlEscaped());
    // pre-wrap keeps the message's own line breaks and still wraps long lines to the header's
    // width.
    if (const std::optional<QString> body = commit->body())
        html += QStringLiteral("<pre style='white-space:pre-wrap; font-family:sans-serif'>%1</pre>")
                    .arg(body->toHtmlEscaped());
    m_header->setHtml(html);
}

void CommitDetailsPane::showFiles()
{
    const bool tree = m_history.detailTab() == HistoryViewModel::DetailTab::tree;
    {
        // This blocker lives only in this block, so syncing the tab bar does not call setDetailTab
        // again; the list is refilled after it ends.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(tree ? 1 : 0);
    }
    // The current file's path is saved before clear(), so the same file can be made current again
    // after the rebuild.
    const QString current = m_files->currentItem() ? m_files->currentItem()->data(Qt::UserRole).toString() : QString();
    // This blocker is held to the end of the method, so clear() and setCurrentRow don't each call
    // showDiff; showDiff is called once at the end.
    const QSignalBlocker blocker(m_files);
    m_files->clear();
    if (tree) {
        for (const QString& path : m_history.treeFiles()) {
            auto* item = new QListWidgetItem(path, m_files);
            item->setData(Qt::UserRole, path);
        }
    } else {
        for (const FileDiff& file : m_history.commitDiffs()) {
            QString text = file.path;
            // Counts are appended only when a file has changed lines. For example, "src/a.cpp
            // +12 −3"; a file with no changed lines shows just its path.
            if (file.stats.additions > 0 || file.stats.deletions > 0)
                text += QStringLiteral("   +%1 −%2").arg(file.stats.additions).arg(file.stats.deletions);
            auto* item = new QListWidgetItem(FileStatusIcon::icon(file.status), text, m_files);
            item->setData(Qt::UserRole, file.path);
            item->setToolTip(FileStatusIcon::description(file.status) + QStringLiteral(": ") + file.path);
        }
    }
    // If the saved path is no longer listed, row 0 becomes current. If the path appears more than
    // once, the last match wins.
    int row = 0;
    for (int i = 0; i < m_files->count(); ++i) {
        if (m_files->item(i)->data(Qt::UserRole).toString() == current)
            row = i;
    }
    // An empty list is left with no current row, and showDiff then clears the diff.
    if (m_files->count() > 0)
        m_files->setCurrentRow(row);
    showDiff();
}

QMenu* CommitDetailsPane::makeFileMenu(int row)
{
    // An empty menu is returned for a row with no item, so the caller always has a menu to own and
    // delete.
    auto* menu = new QMenu(this);
    const QListWidgetItem* item = m_files->item(row);
    if (!item)
        return menu;
    const QString path = item->data(Qt::UserRole).toString();
    QAction* history = menu->addAction(QStringLiteral("File History…"));
    history->setObjectName(QStringLiteral("file-history"));
    // The path is captured by value, so the action still names the right file even if the list is
    // rebuilt while the menu is open.
    connect(history, &QAction::triggered, this, [this, path] { Q_EMIT fileHistoryRequested(path); });
    return menu;
}

void CommitDetailsPane::showFileMenu(const QPoint& position)
{
    // A right-click on empty space opens no menu.
    QListWidgetItem* item = m_files->itemAt(position);
    if (!item)
        return;
    // The clicked file is made current first, so its diff is showing while the menu is open.
    m_files->setCurrentItem(item);
    // exec blocks until the menu closes; the unique_ptr then deletes the menu.
    std::unique_ptr<QMenu> menu(makeFileMenu(m_files->row(item)));
    menu->exec(m_files->viewport()->mapToGlobal(position));
}

void CommitDetailsPane::showDiff()
{
    const QListWidgetItem* item = m_files->currentItem();
    // The tree tab never shows a diff, since its paths have no per-file diffs.
    if (!item || m_history.detailTab() == HistoryViewModel::DetailTab::tree) {
        m_diff->setDiff(std::nullopt, DiffSide::staged);
        return;
    }
    const QString path = item->data(Qt::UserRole).toString();
    // Finds the diff with a linear search by path. A path that is not in commitDiffs, which can
    // happen when the diffs changed under the list, clears the view.
    for (const FileDiff& file : m_history.commitDiffs()) {
        if (file.path == path) {
            m_diff->setDiff(file.diff, DiffSide::staged);
            return;
        }
    }
    m_diff->setDiff(std::nullopt, DiffSide::staged);
}

}  // namespace pallix::ui
