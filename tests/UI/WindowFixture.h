#pragma once

#include "Settings/Defaults.h"
#include "support/TempRepo.h"
#include "UI/MainWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pallix::ui {
class ChangesScreen;
class RepositoryView;
class RepositoryWorkspace;
}

namespace pallix::test {

// A window on a temporary repository, opened the way `pallix PATH` opens
// it, with ways to wait for what a click sets going.
class WindowFixture : public ::testing::Test {
protected:
    ~WindowFixture() override;

    // Opens the repository in a window and waits until it has loaded; git
    // runs through `runner` when one is given.
    void openWindow(std::shared_ptr<GitRunner> runner = nullptr);
    ui::RepositoryView& view() const;
    ui::ChangesScreen& screen() const;
    ui::RepositoryWorkspace& workspace() const;

    // Runs the event loop until `condition` holds and no git runs for the
    // tab; false after a generous timeout.
    bool waitUntil(const std::function<bool()>& condition) const;
    // Writes the window (or `target`, such as a dialog of it) as
    // `name`-light.png and `name`-dark.png into the build folder.
    void saveScreenshots(const QString& name, QWidget* target = nullptr) const;

    QString gitText(const QStringList& arguments) const;

    TempRepo repo;
    InMemoryDefaults defaults;
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace pallix::test
