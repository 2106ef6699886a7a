#pragma once

#include "Records/RebaseStep.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;

namespace pallix {
class InteractiveRebaseViewModel;
}

namespace pallix::ui {

class RebasePlanModel;

// Edits an interactive rebase's plan: the commits in the order they are
// replayed, moved by drag and drop or Alt+Up and Alt+Down, each with its
// action (the keys p, r, s, f and d as in git's todo), a reworded commit's
// new message, the plan's summary, and why the plan cannot run if it cannot.
class RebaseEditorDialog : public QDialog {
    Q_OBJECT

public:
    explicit RebaseEditorDialog(InteractiveRebaseViewModel& plan, QWidget* parent = nullptr);

    InteractiveRebaseViewModel& plan() const { return m_plan; }
    QListView* stepList() const { return m_steps; }
    QComboBox* actionChooser() const { return m_action; }
    QPlainTextEdit* messageEditor() const { return m_message; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* validationLabel() const { return m_validation; }
    QPushButton* startButton() const { return m_start; }

    // Moves the selected rows one place up (-1) or down (+1), keeping them selected.
    void moveSelected(int offset);
    void setSelectedAction(RebaseAction action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<int> selectedRows() const;
    void selectRows(const QList<int>& rows);
    void showPlan();
    void showCurrentStep();

    InteractiveRebaseViewModel& m_plan;
    RebasePlanModel* m_model = nullptr;
    QListView* m_steps = nullptr;
    QComboBox* m_action = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_validation = nullptr;
    QPushButton* m_start = nullptr;
    bool m_showing = false;
};

}  // namespace pallix::ui
