// The application's scroll bars (the test application installs the style as
// the desktop application does): where the handle is drawn is where it is
// grabbed, and the track pages.
#include "UI/FlatScrollBarStyle.h"

#include <QImage>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace pallix::test {

namespace {

// Where the style puts the handle of `bar` as it stands.
QRect handleRectOf(const QScrollBar& bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    option.upsideDown = bar.invertedAppearance();
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
}

// A bar of 400 pixels over 0 to 1,000 with pages of 100.
void setUpBar(QScrollBar& bar)
{
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    if (bar.orientation() == Qt::Vertical)
        bar.resize(ui::FlatScrollBarStyle::extent, 400);
    else
        bar.resize(400, ui::FlatScrollBarStyle::extent);
    bar.show();
}

class FlatScrollBarTest : public ::testing::Test {
protected:
    FlatScrollBarTest() { setUpBar(bar); }

    QRect handleRect() const { return handleRectOf(bar); }

    QScrollBar bar{Qt::Vertical};
};

TEST_F(FlatScrollBarTest, TheHandleShowsTheVisibleShareAndFollowsTheValue)
{
    ASSERT_NE(dynamic_cast<ui::FlatScrollBarStyle*>(bar.style()), nullptr);
    EXPECT_EQ(bar.sizeHint().width(), ui::FlatScrollBarStyle::extent);
    // No arrow buttons: the track is the whole bar, and a page of 1,100 is a
    // tenth of it (rounded down).
    EXPECT_EQ(handleRect(), QRect(0, 0, bar.width(), 36));
    bar.setValue(bar.maximum());
    EXPECT_EQ(handleRect().bottom(), bar.height() - 1);

    // A history a thousand times the page keeps a handle that can be grabbed.
    bar.setRange(0, 100'000'000);
    bar.setValue(bar.maximum() / 2);
    EXPECT_EQ(handleRect().height(), ui::FlatScrollBarStyle::minimumHandleLength);
    EXPECT_NEAR(handleRect().center().y(), bar.height() / 2, 1);
}

// A bar's orientation and layout direction, and where its values grow.
struct BarKind {
    const char* name;
    Qt::Orientation orientation;
    Qt::LayoutDirection direction;
    QPoint lastPixel;  // the bar's pixel at the end where the last value sits (a 400-pixel bar)
    QPoint beyondTheEnd;  // a point past that end
};

void PrintTo(const BarKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class FlatScrollBarKindTest : public ::testing::TestWithParam<BarKind> {};

TEST_P(FlatScrollBarKindTest, DraggingTheHandleAndClickingTheTrackScroll)
{
    const BarKind& kind = GetParam();
    QScrollBar bar(kind.orientation);
    bar.setLayoutDirection(kind.direction);
    setUpBar(bar);

    // Dragged past the end, the handle reaches the last value and sits at that end.
    EXPECT_FALSE(handleRectOf(bar).contains(kind.lastPixel));
    const QPoint grip = handleRectOf(bar).center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&bar, kind.beyondTheEnd);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, kind.beyondTheEnd);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_TRUE(handleRectOf(bar).contains(kind.lastPixel));

    // A click on the track halfway back goes back a page (or, where the
    // desktop asks for it, to the place clicked: before the handle either way).
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.rect().center());
    EXPECT_LT(bar.value(), bar.maximum());
    EXPECT_GE(bar.value(), bar.maximum() - bar.pageStep() * 6);
}

INSTANTIATE_TEST_SUITE_P(Bars, FlatScrollBarKindTest,
                         ::testing::Values(BarKind{"vertical", Qt::Vertical, Qt::LeftToRight, {6, 399}, {6, 420}},
                                           BarKind{"horizontal", Qt::Horizontal, Qt::LeftToRight, {399, 6}, {420, 6}},
                                           BarKind{"rightToLeft", Qt::Horizontal, Qt::RightToLeft, {0, 6}, {-20, 6}}),
                         [](const ::testing::TestParamInfo<BarKind>& info) { return std::string(info.param.name); });

TEST_F(FlatScrollBarTest, TheHandleIsPaintedWhereItIsGrabbedInBothPalettes)
{
    for (const bool dark : {false, true}) {
        QPalette palette;
        palette.setColor(QPalette::Base, dark ? QColor(0x1e, 0x1f, 0x22) : QColor(Qt::white));
        palette.setColor(QPalette::Text, dark ? QColor(0xe6, 0xe6, 0xe6) : QColor(0x20, 0x20, 0x20));
        bar.setPalette(palette);
        bar.setValue(300);
        const QImage image = bar.grab().toImage();
        const QRect handle = handleRect();
        const QColor inHandle = image.pixelColor(handle.center());
        const QColor onTrack = image.pixelColor(handle.center().x(), handle.bottom() + 20);
        SCOPED_TRACE(dark ? "dark" : "light");
        // The handle stands out from the track towards the text colour.
        const int handleContrast = std::abs(inHandle.lightness() - palette.color(QPalette::Base).lightness());
        const int trackContrast = std::abs(onTrack.lightness() - palette.color(QPalette::Base).lightness());
        EXPECT_GT(handleContrast, 40);
        EXPECT_LT(trackContrast, 15);
    }
}

}  // namespace

}  // namespace pallix::test
