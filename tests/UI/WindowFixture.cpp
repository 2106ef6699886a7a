/*
 * Builds and drives a real MainWindow for widget tests. openWindow creates it on the fixture's
 * temporary repository and in-memory defaults, shows it at a fixed size and waits for the
 * repository to open and settle. view, screen and workspace reach into the current tab without
 * checks, so each needs a successful openWindow first. waitUntil spins the event loop until a
 * condition holds and the workspace is idle, and saveScreenshots grabs the window or a dialog once
 * with the default palette and once with a dark one, then puts the default back.
 */
#include "UI/WindowFixture.h"

#include "Core/WaitFor.h"
#include "UI/ChangesScreen.h"
#include "UI/RepositoryView.h"
#include "UI/RepositoryWorkspace.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace pallix::test {

namespace {

// Sets the roles the widgets draw with, and greys the three text roles in the Disabled group so
// disabled controls still read as disabled on the dark colours.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2d, 0x30);
    const QColor base(0x1e, 0x1f, 0x22);
    const QColor text(0xdf, 0xe1, 0xe5);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8b, 0x8e, 0x94));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3c, 0x3f, 0x41));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x74, 0xf0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x58, 0x9d, 0xf6));
    palette.setColor(QPalette::Mid, QColor(0x45, 0x48, 0x4c));
    palette.setColor(QPalette::Dark, QColor(0x19, 0x1a, 0x1c));
    palette.setColor(QPalette::Light, QColor(0x4e, 0x51, 0x55));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x6f, 0x73, 0x78));
    return palette;
}

}  // namespace

// The window holds a runner from repo and a pointer to defaults, so it is destroyed before either
// of them.
WindowFixture::~WindowFixture()
{
    window.reset();
}

void WindowFixture::openWindow(std::shared_ptr<GitRunner> runner)
{
    // A null runner falls back to the repository's own runner; the window keeps &defaults, so the
    // fixture must outlive it.
    window = std::make_unique<ui::MainWindow>(runner ? runner : repo.runner(), &defaults, nullptr);
    window->resize(1280, 800);
    window->show();
    // ASSERT_TRUE in a void helper returns only from openWindow: the calling test still runs, with
    // the failure recorded.
    ASSERT_TRUE(waitForTask(window->openRepository(repo.path())));
    // The result is ignored; the wait only lets the loads that follow opening finish before the
    // test starts clicking.
    waitForTask(window->untilSettled());
}

ui::RepositoryView& WindowFixture::view() const
{
    return *window->currentRepositoryView();
}

ui::ChangesScreen& WindowFixture::screen() const
{
    return *view().changesScreen();
}

ui::RepositoryWorkspace& WindowFixture::workspace() const
{
    return view().workspace();
}

bool WindowFixture::waitUntil(const std::function<bool()>& condition) const
{
    // The condition is tested first, then the workspace: a condition that already holds while git
    // still runs keeps the loop waiting, up to 60'000 ms.
    return QTest::qWaitFor([&] { return condition() && !workspace().isBusy(); }, 60'000);
}

void WindowFixture::saveScreenshots(const QString& name, QWidget* target) const
{
    const QDir folder(QStringLiteral(PALLIX_SCREENSHOT_DIR));
    folder.mkpath(QStringLiteral("."));
    // Layouts settle on posted events: the last texts set get their room.
    QCoreApplication::processEvents();
    QWidget* shown = target ? target : window.get();
    // A dialog is a window of its own: it takes the palette only when asked to.
    shown->setAttribute(Qt::WA_WindowPropagation);
    // Grabbed with the default palette before the dark one is set; WA_WindowPropagation lets a
    // dialog target follow the window's palette change.
    shown->grab().save(folder.filePath(name + QStringLiteral("-light.png")));
    window->setPalette(darkPalette());
    QCoreApplication::processEvents();
    shown->grab().save(folder.filePath(name + QStringLiteral("-dark.png")));
    // An empty QPalette puts the default back, and processing events lets the next test start from
    // the light look.
    window->setPalette(QPalette());
    QCoreApplication::processEvents();
}

QString WindowFixture::gitText(const QStringList& arguments) const
{
    return QString::fromUtf8(repo.git(arguments));
}

}  // namespace pallix::test
