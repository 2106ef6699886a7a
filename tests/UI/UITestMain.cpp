#include "Repository/IndexFreshener.h"
#include "UI/FlatScrollBarStyle.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The widget tests run inside a QApplication on the offscreen platform
// unless a display is asked for.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads and writes the bookmarks in the data folder: never the user's.
    const QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    pallix::ui::FlatScrollBarStyle::install();
    QLoggingCategory::setFilterRules(QStringLiteral("pallixkit.*=false\npallix.*=false"));
    pallix::IndexFreshener::setStaleCost(std::chrono::hours(24));
    return RUN_ALL_TESTS();
}
