/*
 * Paints each row of the history list from the model's commit and the shared HistoryViewModel.
 * paint() lets the style draw the background, then draws the graph column through GraphPainter. It
 * lays out the hash, date and author columns from the right edge inward before the sync mark,
 * labels and subject take the room left over from the left. Day-header rows go to paintDayHeader
 * instead, which draws only the lanes passing through and a heading. graphWidth sizes the graph
 * column for both kinds of row, so the lanes line up from row to row.
 */
#include "UI/History/CommitRowDelegate.h"

#include "Structure/GraphGeometry.h"
#include "UI/History/CommitListModel.h"
#include "UI/History/GraphPainter.h"
#include "Workspace/HistoryViewModel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>

#include <cmath>

namespace pallix::ui {

namespace {

// Pixel widths of the fixed right-hand columns and of the sync arrow's slot; labelMaxWidth caps
// one label's box, its 12 pixels of padding included.
constexpr int authorWidth = 150;
constexpr int dateWidth = 118;
constexpr int hashWidth = 70;
constexpr int syncMarkWidth = 16;
constexpr int labelGap = 4;
constexpr int labelMaxWidth = 170;

// Chooses a label's colour and shape: currentBranch is filled and bold, tag gets near-square
// corners, the others are rounded pills.
enum class LabelKind { currentBranch, localBranch, remoteBranch, tag };

struct Label {
    QString text;
    LabelKind kind;
};

// Borders and text of the labels: middle tones that read on light and dark rows.
QColor labelColor(LabelKind kind, const QPalette& palette)
{
    switch (kind) {
    case LabelKind::currentBranch: return palette.color(QPalette::Highlight);
    case LabelKind::localBranch: return QColor(0x2e, 0x9d, 0x5e);
    case LabelKind::remoteBranch: return QColor(0x4f, 0x8c, 0xc9);
    case LabelKind::tag: return QColor(0xc9, 0x8a, 0x16);
    }
    // Reached only by a value outside the four kinds.
    return palette.color(QPalette::Text);
}

// The branches at `sha` in the model's order, with the checked-out local branch moved to the front
// so it is drawn first, then the tags; a branch not flagged remote counts as local.
QList<Label> labelsOf(const HistoryViewModel& history, const QString& sha)
{
    QList<Label> labels;
    for (const BranchInfo& branch : history.branchesBySHA().value(sha)) {
        if (branch.isLocal && branch.isHEAD)
            labels.prepend({branch.name, LabelKind::currentBranch});
        else
            labels.append({branch.name, branch.isRemote ? LabelKind::remoteBranch : LabelKind::localBranch});
    }
    for (const TagInfo& tag : history.tagsBySHA().value(sha))
        labels.append({tag.name, LabelKind::tag});
    return labels;
}

// The system's fixed-pitch font at 95% of the row font's size; a font set in pixels reports a
// point size of -1, and then the fixed font keeps its own size.
QFont monospaceFont(const QFont& base)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.95 : font.pointSizeF());
    return font;
}

}  // namespace

QString relativeDate(const QDateTime& date, const QDateTime& now)
{
    // Positive when `date` is before `now`; a date in the future gives a negative count and so
    // reads as "just now".
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    const auto ago = [](qint64 count, const char* unit) {
        // Adds the plural s to any count but 1: 1 gives "1 minute ago", 5 gives "5 minutes ago".
        return QStringLiteral("%1 %2%3 ago").arg(count).arg(QLatin1String(unit)).arg(count == 1 ? "" : "s");
    };
    if (seconds < 3600)
        return ago(seconds / 60, "minute");
    // Whole units rounded down: 7199 seconds reads "1 hour ago".
    if (seconds < 86400)
        return ago(seconds / 3600, "hour");
    // From a day on, calendar days are counted, not 24-hour spans.
    const qint64 days = date.date().daysTo(now.date());
    if (days <= 1)
        return QStringLiteral("yesterday");
    // Two to thirteen days are shown in days, 14 to 59 in whole weeks (20 days gives "2 weeks
    // ago"), and from 60 days on the locale's short date is shown.
    if (days < 14)
        return ago(days, "day");
    if (days < 60)
        return ago(days / 7, "week");
    return QLocale().toString(date.date(), QLocale::ShortFormat);
}

CommitRowDelegate::CommitRowDelegate(HistoryViewModel& history, QObject* parent)
    : QStyledItemDelegate(parent), m_history(history)
{
}

int CommitRowDelegate::rowHeight(const QFontMetrics& metrics)
{
    // At least 26 pixels, otherwise the font's height plus 10: a 16-pixel font gives 26, a
    // 20-pixel font gives 30.
    return std::max(26, metrics.height() + 10);
}

int CommitRowDelegate::graphWidth(int rowWidth) const
{
    if (m_history.layout() == HistoryLayout::table)
        return 0;
    // Lanes beyond eight get room while the graph takes at most a third of the row.
    const int roomFor = int((rowWidth / 3.0 - GraphGeometry::columnPadding) / GraphGeometry::lanePitch);
    // roomFor is the number of lane pitches that fit in a third of the row after the column's
    // padding; columnWidth weighs it against maxGraphColumns(), and the result is rounded up to
    // whole pixels.
    return int(std::ceil(GraphGeometry::columnWidth(m_history.maxGraphColumns(), roomFor)));
}

QSize CommitRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Every row, day headers included, is as high as rowHeight makes it; the width is a fixed 600.
    return {600, rowHeight(option.fontMetrics)};
}

QString CommitRowDelegate::headSHA() const
{
    // The first local branch flagged HEAD gives the commit to ring; with a branch filter and no
    // such branch, the empty id rings no commit.
    for (const BranchInfo& branch : m_history.branches()) {
        if (branch.isLocal && branch.isHEAD)
            return branch.targetSHA;
    }
    // Detached: the listing of HEAD starts at it.
    if (!m_history.filterBranch() && !m_history.commits().isEmpty())
        return m_history.commits().first().id;
    return {};
}

void CommitRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Rows of any other model are left unpainted.
    const auto* model = qobject_cast<const CommitListModel*>(index.model());
    if (!model)
        return;
    const CommitInfo& commit = model->commitAt(index.row());
    // A header row's commit is the one it sits above; its lanes are drawn straight through the
    // header.
    if (model->isDayHeader(index.row())) {
        paintDayHeader(*painter, option, index, commit.id);
        return;
    }
    const QPalette& palette = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    const QRect rect = option.rect;

    painter->save();
    // The style draws only the item panel (selection, hover) from a copy with no text; everything
    // else is painted here.
    QStyleOptionViewItem background = option;
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    // surface is the colour under the graph: it fills merge rings and edges the dots, so they stay
    // apart from a selected row's highlight.
    const QColor surface = selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = selected ? text : palette.color(QPalette::PlaceholderText);

    int left = rect.left();
    if (const int width = graphWidth(rect.width()); width > 0) {
        GraphPainter::paint(*painter, QRect(rect.left(), rect.top(), width, rect.height()),
                            m_history.graphNode(commit.id), surface, text, commit.id == headSHA());
        left += width;
    }
    left += 4;

    // The right-hand columns first: the subject takes what is left.
    int right = rect.right() - 8;
    const QFont mono = monospaceFont(option.font);
    painter->setFont(mono);
    painter->setPen(secondary);
    // With rect.right() at 999, the hash spans 921–990, the date 793–910 and the author 631–780,
    // and the labels and subject must end by 619.
    const QRect hashRect(right - hashWidth, rect.top(), hashWidth, rect.height());
    // The first 8 characters of the id, in the fixed-pitch font.
    painter->drawText(hashRect, Qt::AlignVCenter | Qt::AlignRight, commit.id.left(8));
    right -= hashWidth + 10;

    painter->setFont(option.font);
    const QRect dateRect(right - dateWidth, rect.top(), dateWidth, rect.height());
    painter->drawText(dateRect, Qt::AlignVCenter | Qt::AlignRight,
                      relativeDate(commit.authorDate, model->now()));
    right -= dateWidth + 12;

    painter->setPen(selected ? text : palette.color(QPalette::Text));
    const QRect authorRect(right - authorWidth, rect.top(), authorWidth, rect.height());
    painter->drawText(authorRect, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(commit.authorName, Qt::ElideRight, authorWidth));
    right -= authorWidth + 12;

    // When both flags are set, the incoming arrow is drawn.
    const bool incoming = m_history.incomingSHAs().contains(commit.id);
    const bool outgoing = m_history.outgoingSHAs().contains(commit.id);
    // Once there is an upstream, every row keeps the mark's slot, so the subjects line up whether
    // or not a row has an arrow.
    if (m_history.upstreamName()) {
        if (incoming || outgoing) {
            painter->setPen(selected ? text : QColor(incoming ? 0x4f8cc9 : 0x2e9d5e));
            painter->drawText(QRect(left, rect.top(), syncMarkWidth, rect.height()), Qt::AlignCenter,
                              incoming ? QStringLiteral("↓") : QStringLiteral("↑"));
        }
        left += syncMarkWidth + 2;
    }

    // The labels advance `left`; the subject starts where they end.
    left = paintLabels(*painter, option, commit.id, left, right);

    painter->setFont(option.font);
    painter->setPen(text);
    // Clamped at zero when the graph, mark and labels already reach the right-hand columns.
    const int subjectWidth = std::max(0, right - left);
    painter->drawText(QRect(left, rect.top(), subjectWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(commit.summary, Qt::ElideRight, subjectWidth));
    painter->restore();
}

void CommitRowDelegate::paintDayHeader(QPainter& painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index, const QString& belowSHA) const
{
    const QRect rect = option.rect;
    // A header is a disabled item; it still reads in the list's active colours.
    QPalette palette = option.palette;
    palette.setCurrentColorGroup(QPalette::Active);
    painter.save();
    // A band of the window's colour sets the day apart from the commits' rows.
    painter.fillRect(rect, palette.color(QPalette::Window));
    int left = rect.left();
    if (const int width = graphWidth(rect.width()); width > 0) {
        GraphPainter::paintLanesAbove(painter, QRect(rect.left(), rect.top(), width, rect.height()),
                                      m_history.graphNode(belowSHA));
        left += width;
    }
    left += 4;

    QFont font = option.font;
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.92);
    const QFontMetrics metrics(font);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::PlaceholderText));
    const int textWidth = metrics.horizontalAdvance(text);
    // The text's rect is only as wide as the text plus 2, so the rule can start right after it.
    painter.drawText(QRect(left, rect.top(), textWidth + 2, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, text);

    // A hairline from the day's name to the right edge, as a section heading.
    QColor rule = palette.color(QPalette::PlaceholderText);
    rule.setAlphaF(0.35);
    const int y = rect.top() + rect.height() / 2;
    // The rule starts 10 pixels after the text and ends 8 pixels short of the right edge, the hash
    // column's inset; it is left out when no room remains.
    const int ruleLeft = left + textWidth + 10;
    if (ruleLeft < rect.right() - 8) {
        // A rectangle, not a pen's line: the raster engine fills it in one go
        // where a line is drawn a pixel at a time, in pieces for a thread pool.
        painter.fillRect(QRect(ruleLeft, y, rect.right() - 8 - ruleLeft + 1, 1), rule);
    }
    painter.restore();
}

// Draws the labels left to right from `left` and returns where the subject may start: 2 pixels
// past the last label drawn, or `left` unchanged when there are none.
int CommitRowDelegate::paintLabels(QPainter& painter, const QStyleOptionViewItem& option, const QString& sha,
                                   int left, int right) const
{
    const QList<Label> labels = labelsOf(m_history, sha);
    if (labels.isEmpty())
        return left;
    QFont font = option.font;
    font.setPointSizeF(font.pointSizeF() * 0.9);
    QFont bold = font;
    bold.setBold(true);
    // Labels leave at least half the room to the subject.
    const int limit = left + std::max(0, (right - left) / 2);
    // limit keeps half of the free room for the subject: with left 100 and right 619 it is 359.
    // The box is the small font's height plus 4 but stays 3 pixels clear of each row edge, and
    // `top` centres it.
    const int height = std::min(option.rect.height() - 6, QFontMetrics(font).height() + 4);
    const int top = option.rect.top() + (option.rect.height() - height) / 2;
    for (const Label& label : labels) {
        const bool current = label.kind == LabelKind::currentBranch;
        const QFontMetrics metrics(current ? bold : font);
        // room is the width left for text once the box's 12 pixels of padding are taken off; when
        // even "ab…" no longer fits, the remaining labels are dropped rather than squeezed.
        const int room = std::min(labelMaxWidth, limit - left) - 12;
        if (room < metrics.horizontalAdvance(QStringLiteral("ab…")))
            break;
        // Elided in the middle, so both the start and the end of a long name stay visible.
        const QString text = metrics.elidedText(label.text, Qt::ElideMiddle, room);
        const QRect box(left, top, metrics.horizontalAdvance(text) + 12, height);
        const bool selected = option.state & QStyle::State_Selected;
        QColor color = labelColor(label.kind, option.palette);
        // On a selected row every label is drawn in the highlight's text colour:
        // the labels' own hues hardly read on the highlight.
        if (selected)
            color = option.palette.color(QPalette::HighlightedText);
        painter.setRenderHint(QPainter::Antialiasing);
        if (current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
        } else {
            QColor fill = color;
            fill.setAlpha(40);
            painter.setPen(QPen(color, 1));
            painter.setBrush(fill);
        }
        // Tags get near-square corners; branches get fully rounded ends.
        const double radius = label.kind == LabelKind::tag ? 2 : height / 2.0;
        // Inset by half a pixel so the 1-pixel outline falls on whole pixels under antialiasing.
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.setFont(current ? bold : font);
        QColor textColor = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // The current branch's box is filled, so its text takes the fill's opposite:
        // HighlightedText on a Highlight box, and Highlight on a selected row, where the box is
        // HighlightedText.
        if (current)
            textColor = option.palette.color(selected ? QPalette::Highlight : QPalette::HighlightedText);
        painter.setPen(textColor);
        painter.drawText(box, Qt::AlignCenter, text);
        // box.right() is inclusive, hence the +1 before the gap.
        left = box.right() + 1 + labelGap;
    }
    return left + 2;
}

}  // namespace pallix::ui
