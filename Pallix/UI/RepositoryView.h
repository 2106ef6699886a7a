#pragma once

#include <QWidget>

class QListWidget;
class QVBoxLayout;
class QStackedWidget;

namespace pallix {
class RefActionsViewModel;
}

namespace pallix::ui {

class Banner;
class ChangesScreen;
class HistoryScreen;
class RefsSidebar;
class RepositoryWorkspace;

// One repository's tab: the sidebar of its screens, the screen shown, and
// the banners for an error and for an operation in progress.
class RepositoryView : public QWidget {
    Q_OBJECT

public:
    enum class Screen { changes, history };

    explicit RepositoryView(RepositoryWorkspace& workspace, QWidget* parent = nullptr);

    RepositoryWorkspace& workspace() const { return m_workspace; }
    ChangesScreen* changesScreen() const { return m_changes; }
    HistoryScreen* historyScreen() const { return m_history; }
    Banner* errorBanner() const { return m_errorBanner; }
    Banner* operationBanner() const { return m_operationBanner; }
    void showScreen(Screen screen);
    // Shows the branches, remotes, tags and stashes below the screens, with
    // the model's actions in their menus; the view keeps the model.
    void setRefActions(RefActionsViewModel* model);
    RefsSidebar* refsSidebar() const { return m_refs; }
    RefActionsViewModel* refActions() const { return m_refActions; }

private:
    void showError();
    void dismissError();
    void showOperation();
    void showChangedCount();

    RepositoryWorkspace& m_workspace;
    Banner* m_errorBanner = nullptr;
    Banner* m_operationBanner = nullptr;
    QListWidget* m_sidebar = nullptr;
    QVBoxLayout* m_sidebarColumn = nullptr;
    RefActionsViewModel* m_refActions = nullptr;
    RefsSidebar* m_refs = nullptr;
    QStackedWidget* m_screens = nullptr;
    ChangesScreen* m_changes = nullptr;
    HistoryScreen* m_history = nullptr;
};

}  // namespace pallix::ui
