/*
 * Draws one file's diff as a scrolling list of hunk headers and lines, with old and new
 * line-number gutters, and lets the user choose lines inside one hunk. setDiff builds the DiffRows
 * layout that every geometry method reads, and rowTop, rowAt and rowRect turn rows into pixels
 * using the heights that updateMetrics measures. The anchor and cursor rows hold the selection.
 * buttonsOf and buttonAction decide which stage, unstage or discard actions a header offers, and a
 * release on a pressed header button emits hunkActionRequested. A diff past largeDiffRows shows a
 * message and a button until the user accepts it.
 */
#include "UI/DiffView.h"

#include "UI/ColorMix.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>

#include <algorithm>

namespace pallix::ui {

namespace {

bool isDark(const QPalette& palette)
{
    // A base colour lighter than the middle of the 0–255 range counts as a light palette.
    return palette.color(QPalette::Base).lightness() < 128;
}

// Tints strong enough to tell added from deleted at a glance on either
// palette, faint enough to keep the text readable.
struct DiffColors {
    QColor base, text, quiet, addedLine, addedGutter, deletedLine, deletedGutter, header, headerText, selection,
        selectionBar, gutter, separator;

    explicit DiffColors(const QPalette& palette)
    {
        const bool dark = isDark(palette);
        base = palette.color(QPalette::Base);
        text = palette.color(QPalette::Text);
        // Line numbers and notes sit 45% of the way from the background towards the text colour.
        quiet = mixedColor(base, text, 0.45);
        const QColor green = dark ? QColor(0x3f, 0xb9, 0x50) : QColor(0x1a, 0x7f, 0x37);
        const QColor red = dark ? QColor(0xf8, 0x51, 0x49) : QColor(0xcf, 0x22, 0x2e);
        // Dark palettes take a stronger mix, so the tints stay visible against a dark base.
        addedLine = mixedColor(base, green, dark ? 0.16 : 0.12);
        addedGutter = mixedColor(base, green, dark ? 0.28 : 0.22);
        deletedLine = mixedColor(base, red, dark ? 0.16 : 0.10);
        deletedGutter = mixedColor(base, red, dark ? 0.28 : 0.20);
        const QColor accent = palette.color(QPalette::Highlight);
        header = mixedColor(base, accent, dark ? 0.14 : 0.08);
        headerText = mixedColor(base, text, 0.65);
        selection = accent;
        selectionBar = accent;
        gutter = mixedColor(base, text, dark ? 0.04 : 0.03);
        separator = mixedColor(base, text, 0.12);
    }
};

QString expandedTabs(const QString& text)
{
    if (!text.contains(QLatin1Char('\t')))
        return text;
    QString expanded;
    expanded.reserve(text.size() + 16);
    for (const QChar character : text) {
        if (character == QLatin1Char('\t'))
            expanded.append(QString(DiffRows::tabWidth - expanded.size() % DiffRows::tabWidth, QLatin1Char(' ')));
        else
            expanded.append(character);
    }
    return expanded;
}

int digits(int number)
{
    // Anything below 1 counts as a single digit, so zero or a minus sign does not change the
    // gutter width.
    return int(QString::number(std::max(number, 1)).size());
}

}  // namespace

DiffView::DiffView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Diff"));
    m_showLargeDiff = new QPushButton(QStringLiteral("Show Diff"), viewport());
    // Stays hidden until updateLargeDiffButton finds a diff above the row limit.
    m_showLargeDiff->hide();
    connect(m_showLargeDiff, &QPushButton::clicked, this, [this] {
        // The acceptance holds across reloads of the same file and side, and setDiff resets it for
        // any other diff.
        m_largeDiffAccepted = true;
        updateLargeDiffButton();
        updateScrollBars();
        viewport()->update();
    });
    updateMetrics();
}

DiffView::~DiffView() = default;

void DiffView::setDiff(std::optional<DiffResult> diff, DiffSide side)
{
    // A reload counts as the same only when an old and a new diff both exist for the same path and
    // side.
    const bool sameFile = m_diff && diff && m_diff->filePath == diff->filePath && m_side == side;
    // The scroll position is read before updateScrollBars changes the range, so it can be restored
    // afterwards.
    const int keptScroll = verticalScrollBar()->value();
    if (!sameFile)
        m_largeDiffAccepted = false;
    m_diff = std::move(diff);
    m_side = side;
    m_rows = m_diff ? DiffRows(*m_diff) : DiffRows();
    m_hover.reset();
    m_pressed.reset();
    // A reload of the same file keeps the chosen lines when they are still
    // there; anything else starts over.
    if (!sameFile || (m_anchorRow && *m_anchorRow >= m_rows.size()))
        clearSelection();
    updateLargeDiffButton();
    updateScrollBars();
    // Set after the range is updated, so a kept position past the new end is clamped by the scroll
    // bar.
    verticalScrollBar()->setValue(sameFile ? keptScroll : 0);
    if (!sameFile)
        horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void DiffView::setEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

QString DiffView::message() const
{
    if (!m_diff)
        return m_emptyText;
    if (m_diff->isBinary)
        return QStringLiteral("This is a binary file; its changes are not shown.");
    if (m_diff->hunks.isEmpty())
        return QStringLiteral("No changes to the file's content.");
    // Large diffs show only this message and the button until m_largeDiffAccepted is set.
    if (m_rows.size() > largeDiffRows && !m_largeDiffAccepted)
        return QStringLiteral("This diff is too large to show at once (%L1 lines).").arg(m_rows.size());
    return {};
}

bool DiffView::showsRows() const
{
    // Rows are laid out, drawn and clickable only when there is no message to show instead.
    return message().isEmpty();
}

void DiffView::selectLines(int hunk, int first, int last)
{
    if (hunk < 0 || hunk >= m_rows.hunkCount())
        return;
    // Only the hunk index is checked; first and last must be line indexes inside that hunk.
    m_anchorRow = m_rows.rowOf(hunk, first);
    m_cursorRow = m_rows.rowOf(hunk, last);
    viewport()->update();
}

void DiffView::clearSelection()
{
    m_anchorRow.reset();
    m_cursorRow.reset();
    viewport()->update();
}

std::optional<int> DiffView::selectedHunk() const
{
    if (!m_anchorRow || *m_anchorRow >= m_rows.size())
        return std::nullopt;
    return m_rows.at(*m_anchorRow).hunk;
}

QList<DiffLine> DiffView::selectedLines() const
{
    QList<DiffLine> lines;
    // A missing hunk (an empty optional) means nothing is chosen.
    if (!m_anchorRow || !m_cursorRow || !m_diff || !selectedHunk())
        return lines;
    const HunkData& hunk = m_diff->hunks[*selectedHunk()];
    // The anchor lies below the cursor after an upward drag, so the range is ordered here.
    const int first = std::min(*m_anchorRow, *m_cursorRow);
    const int last = std::max(*m_anchorRow, *m_cursorRow);
    for (int row = first; row <= last && row < m_rows.size(); ++row) {
        const DiffRow& at = m_rows.at(row);
        if (at.isHeader())
            continue;
        const DiffLine& line = hunk.lines[at.line];
        // Context lines are dropped, so a choice of only context lines gives an empty list and the
        // buttons fall back to whole-hunk actions.
        if (line.type != DiffLineType::context)
            lines.append(line);
    }
    return lines;
}

void DiffView::updateMetrics()
{
    m_monoFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The code font is 95% of the widget font, at least 8 points; this also covers a font sized in
    // pixels, whose point size reads as -1.
    m_monoFont.setPointSizeF(std::max(font().pointSizeF() * 0.95, 8.0));
    const QFontMetrics mono(m_monoFont);
    const QFontMetrics ui(font());
    // At least 1, because paintLine divides the horizontal scroll by this width.
    m_charWidth = std::max(mono.horizontalAdvance(QLatin1Char('m')), 1);
    // Four pixels of padding per line, with the baseline two pixels below the top of the text.
    m_lineHeight = mono.height() + 4;
    m_ascent = mono.ascent() + 2;
    // A header must hold a code line with room to spare, plus a push button in the widget font.
    m_headerHeight = std::max(m_lineHeight + 8, ui.height() + 14);
    updateScrollBars();
}

int DiffView::rowTop(int row) const
{
    if (row >= m_rows.size())
        return contentHeight();
    const DiffRow& at = m_rows.at(row);
    // A header row counts only the headers before it; a line row also counts its own hunk's
    // header.
    const int headersBefore = at.isHeader() ? at.hunk : at.hunk + 1;
    // Each header adds the extra height over a line. With lines of 18 and headers of 30, a header
    // at row 4 after one earlier hunk starts at 4*18 + 12 = 84.
    return row * m_lineHeight + headersBefore * (m_headerHeight - m_lineHeight);
}

int DiffView::contentHeight() const
{
    // All rows at line height, plus the extra height of every header.
    return m_rows.size() * m_lineHeight + m_rows.hunkCount() * (m_headerHeight - m_lineHeight);
}

// Returns size() when contentY lies below the last row, and every caller checks for that.
int DiffView::rowAt(int contentY) const
{
    // The first row whose bottom is below `contentY`.
    int low = 0;
    int high = m_rows.size();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const int bottom = rowTop(middle) + (m_rows.at(middle).isHeader() ? m_headerHeight : m_lineHeight);
        if (bottom <= contentY)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int DiffView::gutterWidth() const
{
    // Room for at least three digits plus two columns of padding: a largest number of 1200 gives 4
    // + 2 = 6 columns.
    return m_charWidth * std::max(digits(m_rows.largestLineNumber()), 3) + m_charWidth * 2;
}

int DiffView::textLeft() const
{
    // Text starts after both gutters and two columns kept for the +/− sign.
    return gutterWidth() * 2 + m_charWidth * 2;
}

QRect DiffView::rowRect(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const int height = m_rows.at(row).isHeader() ? m_headerHeight : m_lineHeight;
    // Rows are placed in viewport coordinates by subtracting the scroll position.
    return QRect(0, rowTop(row) - verticalScrollBar()->value(), viewport()->width(), height);
}

void DiffView::scrollToRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const int top = rowTop(row);
    const int viewTop = verticalScrollBar()->value();
    const int viewHeight = viewport()->height();
    // The bottom test uses the header height, so a header row scrolled into view is shown whole.
    if (top < viewTop)
        verticalScrollBar()->setValue(top);
    else if (top + m_headerHeight > viewTop + viewHeight)
        verticalScrollBar()->setValue(top + m_headerHeight - viewHeight);
}

void DiffView::updateScrollBars()
{
    if (!showsRows()) {
        verticalScrollBar()->setRange(0, 0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    const int viewHeight = viewport()->height();
    // One extra line of room, so the last row can scroll clear of the bottom edge.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - viewHeight + m_lineHeight));
    verticalScrollBar()->setPageStep(viewHeight);
    verticalScrollBar()->setSingleStep(m_lineHeight * 3);
    const int textWidth = viewport()->width() - textLeft();
    // Four spare columns after the widest line, so its end is not flush with the edge.
    const int widest = m_rows.widestLine() * m_charWidth + m_charWidth * 4;
    horizontalScrollBar()->setRange(0, std::max(0, widest - textWidth));
    horizontalScrollBar()->setPageStep(std::max(textWidth, 1));
    horizontalScrollBar()->setSingleStep(m_charWidth * 4);
}

void DiffView::updateLargeDiffButton()
{
    // The same test as the large-diff message, except that a binary file, whose own message comes
    // first, never gets the button.
    const bool tooLarge = m_diff && !m_diff->isBinary && m_rows.size() > largeDiffRows && !m_largeDiffAccepted;
    m_showLargeDiff->setVisible(tooLarge);
    if (tooLarge) {
        m_showLargeDiff->adjustSize();
        const QSize size = m_showLargeDiff->sizeHint();
        // Centred just below the middle; paintMessage keeps the message text above it.
        m_showLargeDiff->move((viewport()->width() - size.width()) / 2, viewport()->height() / 2 + 16);
    }
}

void DiffView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Both ranges depend on the viewport size, and the button is re-centred for it.
    updateScrollBars();
    updateLargeDiffButton();
}

void DiffView::changeEvent(QEvent* event)
{
    // A new font or style changes every row and gutter measure.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateMetrics();
    if (event->type() == QEvent::PaletteChange)
        viewport()->update();
    QAbstractScrollArea::changeEvent(event);
}

void DiffView::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    viewport()->update();
}

// The list is the same for every hunk and depends only on read-only mode and the side. The primary
// action comes last, so buttonRect places it rightmost.
QList<DiffView::HunkButton> DiffView::buttonsOf(int) const
{
    if (m_readOnly)
        return {};
    if (m_side == DiffSide::staged)
        return {HunkButton::primary};
    return {HunkButton::discard, HunkButton::primary};
}

std::optional<HunkAction> DiffView::buttonAction(int hunk, HunkButton button) const
{
    if (!buttonsOf(hunk).contains(button))
        return std::nullopt;
    // Line actions apply only when the chosen lines are in this hunk and include at least one
    // added or deleted line.
    const bool lines = selectedHunk() == hunk && !selectedLines().isEmpty();
    if (button == HunkButton::discard)
        return lines ? HunkAction::discardLines : HunkAction::discardHunk;
    if (m_side == DiffSide::staged)
        return lines ? HunkAction::unstageLines : HunkAction::unstageHunk;
    return lines ? HunkAction::stageLines : HunkAction::stageHunk;
}

QString DiffView::buttonTitle(int hunk, HunkButton button) const
{
    // A button that is not offered gets the stage-hunk title.
    switch (buttonAction(hunk, button).value_or(HunkAction::stageHunk)) {
    case HunkAction::stageHunk: return QStringLiteral("Stage Hunk");
    case HunkAction::unstageHunk: return QStringLiteral("Unstage Hunk");
    case HunkAction::discardHunk: return QStringLiteral("Discard Hunk…");
    case HunkAction::stageLines: return QStringLiteral("Stage Lines");
    case HunkAction::unstageLines: return QStringLiteral("Unstage Lines");
    case HunkAction::discardLines: return QStringLiteral("Discard Lines…");
    }
    return {};
}

QRect DiffView::buttonRect(int hunk, HunkButton button) const
{
    if (!showsRows() || hunk < 0 || hunk >= m_rows.hunkCount())
        return {};
    const QRect header = rowRect(m_rows.headerRow(hunk));
    // A header out of sight has no button rect, so buttonAt and painting skip it.
    if (header.bottom() < 0 || header.top() > viewport()->height())
        return {};
    const QFontMetrics metrics(font());
    int right = header.right() - 8;
    const QList<HunkButton> buttons = buttonsOf(hunk);
    // Laid out from the right edge: the primary action outermost.
    for (auto it = buttons.crbegin(); it != buttons.crend(); ++it) {
        // The title's width plus 20 pixels of padding, with 6 pixels between buttons.
        const int width = metrics.horizontalAdvance(buttonTitle(hunk, *it)) + 20;
        const QRect rect(right - width + 1, header.top() + 4, width, header.height() - 8);
        if (*it == button)
            return rect;
        right -= width + 6;
    }
    return {};
}

std::optional<DiffView::Hover> DiffView::buttonAt(const QPoint& position) const
{
    if (!showsRows())
        return std::nullopt;
    // Mouse positions are viewport coordinates, so the scroll position is added before looking up
    // the row.
    const int row = rowAt(position.y() + verticalScrollBar()->value());
    if (row >= m_rows.size() || !m_rows.at(row).isHeader())
        return std::nullopt;
    const int hunk = m_rows.at(row).hunk;
    for (const HunkButton button : buttonsOf(hunk)) {
        if (buttonRect(hunk, button).contains(position))
            return Hover{hunk, button};
    }
    return std::nullopt;
}

void DiffView::requestAction(int hunk, HunkButton button)
{
    const std::optional<HunkAction> action = buttonAction(hunk, button);
    if (!action || !m_diff)
        return;
    // Selected lines go with the request only for actions that actsOnLines marks as working on
    // lines.
    const QList<DiffLine> lines = actsOnLines(*action) ? selectedLines() : QList<DiffLine>();
    Q_EMIT hunkActionRequested(*action, m_diff->hunks[hunk], lines);
}

void DiffView::extendSelectionTo(int row)
{
    if (!m_anchorRow)
        return;
    // A choice of lines stays inside the hunk it started in: each hunk is
    // staged on its own.
    const int hunk = m_rows.at(*m_anchorRow).hunk;
    // The cursor is kept between the hunk's first and last line rows, so the header is never part
    // of a selection.
    const int first = m_rows.headerRow(hunk) + 1;
    const int last = m_rows.hunkEnd(hunk) - 1;
    m_cursorRow = std::clamp(row, first, last);
    viewport()->update();
}

void DiffView::mousePressEvent(QMouseEvent* event)
{
    if (!showsRows() || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A press on a header button is only recorded and shown sunken; the action waits for the
    // release.
    if (const std::optional<Hover> button = buttonAt(event->position().toPoint())) {
        m_pressed = button;
        viewport()->update();
        return;
    }
    const int row = rowAt(event->position().toPoint().y() + verticalScrollBar()->value());
    // A click on a header or below the last row drops the selection.
    if (row >= m_rows.size() || m_rows.at(row).isHeader()) {
        clearSelection();
        return;
    }
    // Shift-click extends from the existing anchor; without an anchor it starts a new selection.
    if (event->modifiers() & Qt::ShiftModifier && m_anchorRow) {
        extendSelectionTo(row);
        return;
    }
    m_anchorRow = row;
    m_cursorRow = row;
    m_dragging = true;
    viewport()->update();
}

void DiffView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const std::optional<Hover> hover = buttonAt(position);
    if (hover != m_hover) {
        m_hover = hover;
        viewport()->update();
    }
    if (m_dragging && showsRows()) {
        const int row = rowAt(position.y() + verticalScrollBar()->value());
        // rowAt returns size() below the last row, so the row is clamped to the last valid one.
        extendSelectionTo(std::min(row, m_rows.size() - 1));
        // Dragging past an edge scrolls on.
        if (position.y() < 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() - m_lineHeight);
        else if (position.y() > viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + m_lineHeight);
    }
}

void DiffView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    if (m_pressed) {
        const Hover pressed = *m_pressed;
        m_pressed.reset();
        viewport()->update();
        // The action fires only if the release lands on the same button that was pressed.
        if (buttonAt(event->position().toPoint()) == pressed)
            requestAction(pressed.hunk, pressed.button);
    }
}

void DiffView::leaveEvent(QEvent* event)
{
    if (m_hover) {
        m_hover.reset();
        viewport()->update();
    }
    QAbstractScrollArea::leaveEvent(event);
}

void DiffView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_anchorRow) {
        clearSelection();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void DiffView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!showsRows())
        return;
    const int row = rowAt(event->pos().y() + verticalScrollBar()->value());
    if (row >= m_rows.size())
        return;
    // A right-click anywhere in a hunk, header or line, offers that hunk's actions.
    const int hunk = m_rows.at(row).hunk;
    QMenu menu(this);
    for (const HunkButton button : buttonsOf(hunk)) {
        QAction* action = menu.addAction(buttonTitle(hunk, button));
        connect(action, &QAction::triggered, this, [this, hunk, button] { requestAction(hunk, button); });
    }
    if (m_anchorRow) {
        menu.addSeparator();
        connect(menu.addAction(QStringLiteral("Clear Selection")), &QAction::triggered, this,
                &DiffView::clearSelection);
    }
    // exec blocks until the menu closes, so the local menu outlives its triggered connections.
    menu.exec(event->globalPos());
}

void DiffView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const DiffColors colors(palette());
    painter.fillRect(viewport()->rect(), colors.base);
    if (!showsRows()) {
        paintMessage(painter);
        return;
    }
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    // Two gutters for the old and new line numbers, one background strip.
    painter.fillRect(QRect(0, 0, gutterWidth() * 2, std::min(height, contentHeight() - scroll)), colors.gutter);
    // Painting starts at the first row that reaches into view.
    for (int row = rowAt(scroll); row < m_rows.size(); ++row) {
        const QRect rect = rowRect(row);
        // Rows past the bottom of the viewport are not painted.
        if (rect.top() >= height)
            break;
        if (m_rows.at(row).isHeader())
            paintHeader(painter, rect, m_rows.at(row).hunk);
        else
            paintLine(painter, rect, row);
    }
}

void DiffView::paintMessage(QPainter& painter)
{
    const DiffColors colors(palette());
    painter.setPen(colors.quiet);
    QRect area = viewport()->rect().adjusted(24, 0, -24, 0);
    if (m_showLargeDiff->isVisible())
        area.setBottom(m_showLargeDiff->geometry().top() - 8);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, message());
}

void DiffView::paintHeader(QPainter& painter, const QRect& rect, int hunk)
{
    const DiffColors colors(palette());
    painter.fillRect(rect, colors.header);
    painter.setPen(colors.separator);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    const QList<HunkButton> buttons = buttonsOf(hunk);
    // The header text stops left of the leftmost button, which is the first one in the list.
    const int buttonsLeft = buttons.isEmpty() ? rect.right() : buttonRect(hunk, buttons.first()).left();
    painter.setFont(m_monoFont);
    painter.setPen(colors.headerText);
    // The width stays at least zero when the buttons take the whole header.
    const QRect textRect(m_charWidth, rect.top(), std::max(buttonsLeft - m_charWidth * 2, 0), rect.height());
    const QString header = m_diff->hunks[hunk].header;
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(m_monoFont).elidedText(header, Qt::ElideRight, textRect.width()));
    painter.setFont(font());
    for (const HunkButton button : buttons) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = buttonRect(hunk, button);
        option.text = buttonTitle(hunk, button);
        option.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (m_hover == Hover{hunk, button})
            option.state |= QStyle::State_MouseOver;
        if (m_pressed == Hover{hunk, button})
            option.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    }
}

void DiffView::paintLine(QPainter& painter, const QRect& rect, int row)
{
    const DiffColors colors(palette());
    const DiffRow& at = m_rows.at(row);
    const DiffLine& line = m_diff->hunks[at.hunk].lines[at.line];
    const int gutter = gutterWidth();
    const int textStart = gutter * 2;
    const bool added = line.type == DiffLineType::addition;
    const bool deleted = line.type == DiffLineType::deletion;
    if (added || deleted) {
        painter.fillRect(QRect(0, rect.top(), textStart, rect.height()),
                         added ? colors.addedGutter : colors.deletedGutter);
        painter.fillRect(QRect(textStart, rect.top(), rect.width() - textStart, rect.height()),
                         added ? colors.addedLine : colors.deletedLine);
    }
    // The selection spans both ends in either order; header rows inside it are painted by
    // paintHeader and get no wash.
    const bool selected = m_anchorRow && m_cursorRow && row >= std::min(*m_anchorRow, *m_cursorRow)
                          && row <= std::max(*m_anchorRow, *m_cursorRow);
    if (selected && (added || deleted)) {
        QColor wash = colors.selection;
        // Added and deleted lines, the ones an action uses, get a stronger wash and a bar; context
        // lines get a faint one.
        wash.setAlphaF(0.28f);
        painter.fillRect(QRect(textStart, rect.top(), rect.width() - textStart, rect.height()), wash);
        painter.fillRect(QRect(textStart, rect.top(), 3, rect.height()), colors.selectionBar);
    } else if (selected) {
        QColor wash = colors.selection;
        wash.setAlphaF(0.10f);
        painter.fillRect(QRect(textStart, rect.top(), rect.width() - textStart, rect.height()), wash);
    }

    painter.setPen(colors.separator);
    painter.drawLine(textStart, rect.top(), textStart, rect.bottom());
    painter.setFont(m_monoFont);
    painter.setPen(colors.quiet);
    const int baseline = rect.top() + m_ascent;
    const auto drawNumber = [&](const std::optional<int>& number, int right) {
        if (!number)
            return;
        const QString text = QString::number(*number);
        // Numbers are right-aligned, one column in from the gutter's right edge.
        painter.drawText(right - m_charWidth - int(text.size()) * m_charWidth, baseline, text);
    };
    drawNumber(line.oldLineNumber, gutter);
    drawNumber(line.newLineNumber, gutter * 2);

    painter.setPen(colors.text);
    const int scrollX = horizontalScrollBar()->value();
    if (added || deleted)
        painter.drawText(textStart + m_charWidth / 2, baseline, added ? QStringLiteral("+") : QStringLiteral("−"));
    // The clip keeps text scrolled sideways from spilling into the gutters and the sign column.
    painter.setClipRect(QRect(textLeft(), rect.top(), rect.width() - textLeft(), rect.height()));
    // Only the columns in sight are drawn: a line of a megabyte costs what
    // a short one does.
    const QString text = expandedTabs(line.content());
    // Scrolling 50 pixels with 8-pixel characters starts at column 6 and shifts the text 2 pixels
    // left.
    const int firstColumn = scrollX / m_charWidth;
    const int columns = rect.width() / m_charWidth + 2;
    QString shown = text.mid(firstColumn, columns);
    // A carriage return at the end of the visible slice is not drawn.
    if (shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    painter.drawText(textLeft() - (scrollX % m_charWidth), baseline, shown);
    if (line.noNewlineAtEnd) {
        painter.setPen(colors.quiet);
        // The note sits two columns past the full line's end and moves with the horizontal scroll.
        const int end = textLeft() + int(text.size()) * m_charWidth - scrollX + m_charWidth * 2;
        painter.drawText(end, baseline, QStringLiteral("(no newline at end of file)"));
    }
    // The clip is removed so it does not carry over to the rows painted next.
    painter.setClipping(false);
}

}  // namespace pallix::ui
