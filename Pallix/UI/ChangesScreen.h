#pragma once

#include "Records/ConflictSide.h"
#include "Records/StatusEntry.h"
#include "Workspace/DiffSide.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;

namespace pallix {
class WorkingCopyViewModel;
}

namespace pallix::ui {

class CommitComposer;
class DiffView;
class FileListSection;

// The working copy: conflicted, staged and unstaged files, the selected
// file's diff with its hunk and line actions, and the commit composer. A
// view over WorkingCopyViewModel: every action is one of the model's.
class ChangesScreen : public QWidget {
    Q_OBJECT

public:
    explicit ChangesScreen(WorkingCopyViewModel& model, QWidget* parent = nullptr);

    FileListSection* unstagedSection() const { return m_unstaged; }
    FileListSection* stagedSection() const { return m_staged; }
    FileListSection* conflictSection() const { return m_conflicts; }
    DiffView* diffView() const { return m_diffView; }
    CommitComposer* composer() const { return m_composer; }
    QPushButton* useOursButton() const { return m_useOurs; }
    QPushButton* useTheirsButton() const { return m_useTheirs; }
    QPushButton* markResolvedButton() const { return m_markResolved; }

    void stageAll();
    // Space in a list: stages what is selected in the unstaged list, unstages
    // what is selected in the staged one.
    void toggleSelected(FileListSection* section);
    void discardSelected();
    void focusSubject();

private:
    QWidget* makeFileColumn();
    QWidget* makeDiffColumn();
    QWidget* makeConflictButtons();
    void addListActions(FileListSection* section);

    void showEntries();
    void showSelection();
    void showDiff();
    QString emptyDiffText() const;
    void showConflictLabels();
    void selectFirstFileIfNone();
    void select(const StatusEntry& entry, DiffSide side, FileListSection* from);
    void publishFileSelection(FileListSection* from);
    // Takes one side for each selected conflict; none marks them resolved as they are.
    void resolveSelected(std::optional<ConflictSide> side);

    void askHunkDiscard();
    void askFileDiscard();

    WorkingCopyViewModel& m_model;
    FileListSection* m_conflicts = nullptr;
    FileListSection* m_staged = nullptr;
    FileListSection* m_unstaged = nullptr;
    QWidget* m_conflictArea = nullptr;
    QPushButton* m_useOurs = nullptr;
    QPushButton* m_useTheirs = nullptr;
    QPushButton* m_markResolved = nullptr;
    CommitComposer* m_composer = nullptr;
    QLabel* m_diffTitle = nullptr;
    QLabel* m_diffSide = nullptr;
    QLabel* m_additions = nullptr;
    QLabel* m_deletions = nullptr;
    QCheckBox* m_ignoreWhitespace = nullptr;
    DiffView* m_diffView = nullptr;
};

}  // namespace pallix::ui
