#pragma once

#include "Records/DiffResult.h"
#include "Records/HunkAction.h"
#include "UI/DiffRows.h"
#include "Workspace/DiffSide.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <optional>

class QPushButton;

namespace pallix::ui {

// One file's diff, painted row by row: only the rows in sight are drawn, so
// a diff of a hundred thousand lines scrolls like a short one. Each hunk's
// header carries its Stage, Unstage and Discard buttons; lines are chosen
// by click, Shift-click or drag, and the header's buttons then act on those
// lines. The view asks for actions by signal and never changes anything
// itself.
class DiffView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class HunkButton { primary, discard };  // primary: Stage, or Unstage on the staged side

    // Diffs longer than this are shown only when asked for.
    static constexpr int largeDiffRows = 300'000;

    explicit DiffView(QWidget* parent = nullptr);
    ~DiffView() override;

    // Shows `diff` as the change on `side`; none shows `emptyText`.
    void setDiff(std::optional<DiffResult> diff, DiffSide side);
    void setEmptyText(const QString& text);
    // A diff of a commit: no hunk buttons, nothing to act on.
    void setReadOnly(bool readOnly);
    const std::optional<DiffResult>& diff() const { return m_diff; }
    DiffSide side() const { return m_side; }
    const DiffRows& rows() const { return m_rows; }
    // The sentence shown instead of rows (binary, too large, nothing chosen), if any.
    QString message() const;

    // Chooses lines `first` to `last` of `hunk` (context lines included,
    // they are not acted on).
    void selectLines(int hunk, int first, int last);
    void clearSelection();
    std::optional<int> selectedHunk() const;
    // The changed lines among the chosen ones, top to bottom.
    QList<DiffLine> selectedLines() const;

    // Where things are, in the viewport's coordinates: for hit testing, and
    // for tests that click them. A button of a hunk out of sight is empty.
    QRect rowRect(int row) const;
    QRect buttonRect(int hunk, HunkButton button) const;
    void scrollToRow(int row);
    // The action a header button stands for now: its hunk's lines when
    // some are chosen, else the whole hunk. None when the side has no such button.
    std::optional<HunkAction> buttonAction(int hunk, HunkButton button) const;

Q_SIGNALS:
    void hunkActionRequested(pallix::HunkAction action, const pallix::HunkData& hunk,
                             const QList<pallix::DiffLine>& lines);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Hover {
        int hunk = -1;
        HunkButton button = HunkButton::primary;
        bool operator==(const Hover&) const = default;
    };

    void updateMetrics();
    void updateScrollBars();
    void updateLargeDiffButton();
    bool showsRows() const;
    // Pixel positions in the whole (unscrolled) content.
    int rowTop(int row) const;
    int contentHeight() const;
    int rowAt(int contentY) const;
    int gutterWidth() const;
    int textLeft() const;
    QString buttonTitle(int hunk, HunkButton button) const;
    QList<HunkButton> buttonsOf(int hunk) const;
    std::optional<Hover> buttonAt(const QPoint& position) const;
    void requestAction(int hunk, HunkButton button);
    void extendSelectionTo(int row);

    void paintMessage(QPainter& painter);
    void paintHeader(QPainter& painter, const QRect& rect, int hunk);
    void paintLine(QPainter& painter, const QRect& rect, int row);

    std::optional<DiffResult> m_diff;
    DiffSide m_side = DiffSide::unstaged;
    DiffRows m_rows;
    QString m_emptyText;
    bool m_largeDiffAccepted = false;
    bool m_readOnly = false;
    QPushButton* m_showLargeDiff = nullptr;

    QFont m_monoFont;
    int m_charWidth = 8;
    int m_lineHeight = 18;
    int m_headerHeight = 26;
    int m_ascent = 12;

    std::optional<int> m_anchorRow;
    std::optional<int> m_cursorRow;
    bool m_dragging = false;
    std::optional<Hover> m_hover;
    std::optional<Hover> m_pressed;
};

}  // namespace pallix::ui
