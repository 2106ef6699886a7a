/*
 * Paints each rebase step's row straight from the plan rather than from the model's display text.
 * The style draws the item background, then a rounded tag is coloured and labelled by the action.
 * The short hash sits in a fixed-width column, and the subject is elided to the width that
 * remains.
 */
#include "UI/History/RebaseStepDelegate.h"

#include "Workspace/InteractiveRebaseViewModel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>

namespace pallix::ui {

namespace {

QColor actionColor(RebaseAction action)
{
    switch (action) {
    case RebaseAction::pick: return QColor(0x2e, 0x9d, 0x5e);
    case RebaseAction::reword: return QColor(0x4f, 0x8c, 0xc9);
    case RebaseAction::squash: return QColor(0x9b, 0x6b, 0xd6);
    case RebaseAction::fixup: return QColor(0xb0, 0x6a, 0xb3);
    case RebaseAction::drop: return QColor(0xd0, 0x44, 0x3e);
    case RebaseAction::edit: return QColor(0xc9, 0x8a, 0x16);
    }
    // Values outside the listed actions fall back to gray.
    return Qt::gray;
}

}  // namespace

RebaseStepDelegate::RebaseStepDelegate(InteractiveRebaseViewModel& plan, QObject* parent)
    : QStyledItemDelegate(parent), m_plan(plan)
{
}

QSize RebaseStepDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The width is nominal; the height is the font height plus 12, never below 28, so a 14-pixel
    // font gives 28 and a 20-pixel font gives 32.
    return {400, std::max(28, option.fontMetrics.height() + 12)};
}

void RebaseStepDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A row index past the plan's steps paints nothing.
    if (index.row() >= m_plan.steps().size())
        return;
    const RebaseStep& step = m_plan.steps()[index.row()];
    const CommitInfo commit = m_plan.commit(step).value_or(CommitInfo());
    // save and restore keep this row's pen, brush, font and render hints from leaking into the
    // next row.
    painter->save();
    QStyleOptionViewItem background = option;
    // With the text cleared, the style draws only the selection and hover panel; the text is drawn
    // below.
    background.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QRect rect = option.rect.adjusted(8, 0, -8, 0);
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);

    // The action tag, as wide as the longest verb so the hashes line up.
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const int tagWidth = boldMetrics.horizontalAdvance(QStringLiteral("reword")) + 16;
    const QRect tag(rect.left(), rect.top() + 4, tagWidth, rect.height() - 8);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(actionColor(step.action));
    painter->drawRoundedRect(tag, 4, 4);
    painter->setFont(bold);
    painter->setPen(Qt::white);
    painter->drawText(tag, Qt::AlignCenter, rebaseActionName(step.action));

    int left = tag.right() + 12;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    painter->setFont(mono);
    painter->setPen(selected ? text : option.palette.color(QPalette::PlaceholderText));
    // Seven zeros in the fixed font measure any seven-character hash, so every subject starts at
    // the same x.
    const int hashWidth = QFontMetrics(mono).horizontalAdvance(QStringLiteral("0000000")) + 12;
    painter->drawText(QRect(left, rect.top(), hashWidth, rect.height()), Qt::AlignVCenter, step.sha.left(7));
    left += hashWidth;

    QFont font = option.font;
    // A dropped step is struck through and dimmed, except when selected, where the highlighted
    // text colour keeps it readable.
    const bool dropped = step.action == RebaseAction::drop;
    font.setStrikeOut(dropped);
    painter->setFont(font);
    QColor subjectColor = text;
    if (dropped && !selected)
        subjectColor = option.palette.color(QPalette::PlaceholderText);
    painter->setPen(subjectColor);
    QString subject = commit.summary;
    // Only a reword whose trimmed message differs from the commit's shows the old summary, an
    // arrow and the first line of the new message.
    if (step.action == RebaseAction::reword && step.message && step.message->trimmed() != commit.message().trimmed())
        subject = QStringLiteral("%1  →  %2").arg(commit.summary, step.message->section(QLatin1Char('\n'), 0, 0));
    const int width = rect.right() - left;
    painter->drawText(QRect(left, rect.top(), width, rect.height()), Qt::AlignVCenter,
                      option.fontMetrics.elidedText(subject, Qt::ElideRight, width));
    painter->restore();
}

}  // namespace pallix::ui
