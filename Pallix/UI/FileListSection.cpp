/*
 * Builds a titled file list: a bold label and header buttons above a FileListView that paints rows
 * with the path delegate, backed by the section's own FileListModel. User moves of the current row
 * and selection edits become signals, while m_showing is raised around changes made from code
 * (setEntries, showCurrent) so those stay silent. An event filter on the list turns plain Space
 * and the Delete key sequence into toggle and discard requests. The title shows the entry count
 * and is refreshed after each setEntries and each model reset.
 */
#include "UI/FileListSection.h"

#include "UI/FileListView.h"
#include "UI/FilePathDelegate.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

namespace pallix::ui {

FileListSection::FileListSection(FileListModel::Group group, QString title, QString emptyText, QWidget* parent)
    : QWidget(parent), m_model(new FileListModel(group, this)), m_titleText(std::move(title))
{
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    // The header layout gets no parent here; it is taken over when added to the outer layout
    // below.
    m_header = new QHBoxLayout;
    m_header->setContentsMargins(8, 4, 4, 2);
    m_header->addWidget(m_title, 1);

    m_view = new FileListView(std::move(emptyText), this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new FilePathDelegate(m_view));
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setUniformItemSizes(true);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setIconSize(QSize(16, 16));
    m_view->setAccessibleName(m_titleText);
    m_view->setTextElideMode(Qt::ElideMiddle);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(m_header);
    layout->addWidget(m_view, 1);

    // A view's selection model exists only once setModel has run, so these connections must follow
    // it.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Rows past the entries are ignored, so a stale index never reads out of range.
                if (m_showing || !current.isValid() || current.row() >= m_model->entries().size())
                    return;
                Q_EMIT entryActivated(m_model->entries()[current.row()]);
            });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_showing)
            Q_EMIT selectionEdited();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &FileListSection::updateTitle);
    m_view->installEventFilter(this);
    updateTitle();
}

bool FileListSection::eventFilter(QObject* watched, QEvent* event)
{
    // The list would take Space to select; here it moves files between lists.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only unmodified Space is taken; Shift- and Ctrl-Space still reach the list for its own
        // selection handling.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            Q_EMIT toggleRequested();
            // Returning true consumes the key, so the list never sees it.
            return true;
        }
        if (key->matches(QKeySequence::Delete)) {
            Q_EMIT discardRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QToolButton* FileListSection::addHeaderButton(const QString& text, const QString& toolTip)
{
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    m_header->addWidget(button);
    return button;
}

void FileListSection::setEntries(const QList<StatusEntry>& entries)
{
    // The flag hides the model's own selection and current-row changes from the signal lambdas, so
    // new entries are not announced as user choices.
    m_showing = true;
    m_model->setEntries(entries);
    m_showing = false;
    // Called directly because the in-place dataChanged path emits no modelReset.
    updateTitle();
}

QList<StatusEntry> FileListSection::selectedEntries() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows follows the order rows were selected in; sorting gives top-to-bottom order.
    std::sort(rows.begin(), rows.end());
    QList<StatusEntry> entries;
    for (const int row : rows) {
        if (row < m_model->entries().size())
            entries.append(m_model->entries()[row]);
    }
    return entries;
}

void FileListSection::showCurrent(const std::optional<QString>& path)
{
    // A path not in the list gives -1, and index(-1) is an invalid index.
    const int row = path ? m_model->rowOf(*path) : -1;
    const QModelIndex index = m_model->index(row);
    // The row the user just moved to keeps whatever selection they are
    // making around it (Ctrl-click, Shift-click).
    if (row >= 0 && m_view->currentIndex() == index)
        return;
    // Raised so the lambdas emit neither entryActivated nor selectionEdited for this change.
    m_showing = true;
    if (row < 0) {
        m_view->selectionModel()->clear();
    } else {
        // ClearAndSelect leaves the shown row as the only selected one.
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_view->scrollTo(index);
    }
    m_showing = false;
}

void FileListSection::updateTitle()
{
    const int count = int(m_model->entries().size());
    // For example "Staged Changes  3", with two spaces; an empty list shows the bare title.
    m_title->setText(count == 0 ? m_titleText : QStringLiteral("%1  %2").arg(m_titleText).arg(count));
}

}  // namespace pallix::ui
