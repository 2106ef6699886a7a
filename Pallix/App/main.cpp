// pallix, the desktop application: a window with a tab per repository.
//
//   pallix [PATH...]                      opens each folder (none: the last run's tabs)
//   pallix --screenshot FILE [--tab T] PATH
//                                         renders the window to a PNG once loaded, and exits
#include "UI/Detached.h"
#include "Core/WaitFor.h"
#include "Git/GitCredentials.h"
#include "Git/RedactedURL.h"
#include "Platform/SettingsDefaults.h"
#include "Services/GitProcessEnvironment.h"
#include "UI/FlatScrollBarStyle.h"
#include "UI/MainWindow.h"
#include "UI/RepositoryView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLoggingCategory>
#include <QSettings>
#include <QStatusBar>

#include <cstdio>
#include <cstring>

namespace {

using namespace pallix;

// Runs before QApplication exists because the platform must be chosen before then, so it scans raw
// argv itself. It matches "--screenshot FILE" and "--screenshot=FILE"; 13 is the length of
// "--screenshot=". It checks every argument, including any after a "--".
bool asksForScreenshot(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 || std::strncmp(argv[i], "--screenshot=", 13) == 0)
            return true;
    }
    return false;
}

// What every git process of the application runs with: the user's
// settings, and no credentials but what the environment provides.
struct Services {
    // Members are initialised in declaration order, which this order relies on: the environment is
    // built from defaults and credentials, and the runner from the environment.
    std::shared_ptr<SettingsDefaults> defaults = std::make_shared<SettingsDefaults>();
    std::shared_ptr<GitCredentials> credentials = std::make_shared<GitCredentials>();
    std::shared_ptr<const GitProcessEnvironment> environment =
        std::make_shared<GitProcessEnvironment>(defaults, credentials, QDir::homePath());
    std::shared_ptr<LocalGitRunner> runner = GitProcessEnvironment::makeRunner(environment);
};

// Returns 0 after printing the PNG's absolute path, or 1 with a sentence on stderr. Unlike the
// normal start, this waits for the repositories to open and for the window to settle before
// grabbing, so the image shows loaded content.
int takeScreenshot(ui::MainWindow& window, const QStringList& paths, const QString& tab, const QString& file)
{
    window.show();
    waitForTask(window.openRepositories(paths));
    // With no paths given, an empty window is still rendered; the error is raised only when paths
    // were given and none opened.
    if (window.repositoryViews().isEmpty() && !paths.isEmpty()) {
        // The status bar holds the repository's own sentence for why.
        const QString why = window.statusBar()->currentMessage();
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(why.isEmpty() ? QStringLiteral("No repository could be opened.") : why));
        return 1;
    }
    // `tab` has already been checked in main. "history" picks the history screen and anything else
    // the changes screen. When no repository view is current, the screen is left as it is.
    if (tab == QLatin1String("repositories"))
        window.showRepositoriesTab();
    else if (ui::RepositoryView* view = window.currentRepositoryView())
        view->showScreen(tab == QLatin1String("history") ? ui::RepositoryView::Screen::history
                                                         : ui::RepositoryView::Screen::changes);
    waitForTask(window.untilSettled());
    // Layouts settle on posted events: the last texts set get their room.
    QCoreApplication::processEvents();
    // The format is forced to PNG, so the file's extension does not matter; for example "shot.jpg"
    // still gets PNG data.
    if (!window.grab().save(file, "PNG")) {
        std::fprintf(stderr, "The screenshot could not be written to %s.\n", qUtf8Printable(file));
        return 1;
    }
    std::printf("%s\n", qUtf8Printable(QDir(file).absolutePath()));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A screenshot needs no display: without a platform asked for, it is
    // drawn offscreen.
    if (asksForScreenshot(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Constructed only after QT_QPA_PLATFORM may have been set, because the platform plugin is
    // picked here.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pallix"));
    QApplication::setOrganizationName(QStringLiteral("Pallix"));
    QApplication::setDesktopFileName(QStringLiteral("pallix"));
    ui::FlatScrollBarStyle::install();
    Defaults::setModulePrefix(QString());
    // Turns off every level of the pallixkit.* and pallix.* categories; later rules set elsewhere
    // could re-enable them.
    QLoggingCategory::setFilterRules(QStringLiteral("pallixkit.*=false\npallix.*=false"));
    installLogRedaction();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A desktop Git client."));
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Render the window to a PNG once loaded, and exit."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption tab(QStringLiteral("tab"),
                                 QStringLiteral("The screen to show: changes, history or repositories."),
                                 QStringLiteral("TAB"), QStringLiteral("changes"));
    parser.addOption(screenshot);
    parser.addOption(tab);
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Repository folders to open."),
                                 QStringLiteral("[PATH...]"));
    // QCommandLineParser::process handles --help and unknown options itself by printing and
    // exiting, so nothing below runs in those cases.
    parser.process(app);
    const QString screen = parser.value(tab);
    if (!QStringList{QStringLiteral("changes"), QStringLiteral("history"), QStringLiteral("repositories")}.contains(
            screen)) {
        std::fprintf(stderr, "--tab takes changes, history or repositories.\n");
        // Exit code 2 is for a bad --tab value; 1 is kept for runtime failures in takeScreenshot.
        return 2;
    }
    QStringList paths;
    // Relative paths are resolved against the working directory at start-up, before any repository
    // is opened.
    for (const QString& path : parser.positionalArguments())
        paths.append(QDir(path).absolutePath());

    Services services;
    if (parser.isSet(screenshot)) {
        // No QSettings are passed here, so a screenshot uses neither saved geometry nor remembered
        // tabs: only the paths on the command line.
        ui::MainWindow window(services.runner, services.defaults.get(), nullptr);
        return takeScreenshot(window, paths, screen, parser.value(screenshot));
    }
    // The file is an INI file in the user scope, with "Pallix" as the organisation and "Window" as
    // the application name.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pallix"),
                       QStringLiteral("Window"));
    ui::MainWindow window(services.runner, services.defaults.get(), &settings);
    window.restoreGeometryFromSettings();
    // Paths given on the command line replace the remembered tabs entirely; they are not merged
    // with them.
    if (paths.isEmpty())
        paths = window.rememberedRepositories();
    window.show();
    // Unlike the screenshot path, the opening task is handed to ui::detach instead of being waited
    // for, and app.exec() runs the event loop.
    ui::detach(window.openRepositories(paths));
    return app.exec();
}
