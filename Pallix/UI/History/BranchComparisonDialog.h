#pragma once

#include <QColor>
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace pallix {
class BranchComparisonViewModel;
}

namespace pallix::ui {

class DiffView;

// Compares a base branch with one the user picks: the commits only on each
// side, the equivalent ones counted, and the files changed with their line
// counts; the chosen file's change shows below them, read-only.
class BranchComparisonDialog : public QDialog {
    Q_OBJECT

public:
    // Takes `comparison` over as its child; `branches` are those to choose from.
    BranchComparisonDialog(BranchComparisonViewModel* comparison, QString base, const QStringList& branches,
                           QWidget* parent = nullptr);

    BranchComparisonViewModel& comparison() const { return *m_comparison; }
    QComboBox* branchChooser() const { return m_chooser; }
    QLabel* summary() const { return m_summary; }
    QTreeWidget* onlyInBase() const { return m_onlyInBase; }
    QTreeWidget* onlyInCompared() const { return m_onlyInCompared; }
    QTreeWidget* files() const { return m_files; }
    DiffView* diffView() const { return m_diff; }

    // Compares the base with `branch`.
    void compareWith(const QString& branch);

private:
    void showComparison();
    void showFiles();
    void showFileDiff();
    QTreeWidget* makeCommitList(const QString& name);
    void showCount(QTreeWidgetItem& item, int column, int count, QChar sign, QColor color) const;

    BranchComparisonViewModel* m_comparison;
    QString m_base;
    QComboBox* m_chooser = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_baseTitle = nullptr;
    QLabel* m_comparedTitle = nullptr;
    QTreeWidget* m_onlyInBase = nullptr;
    QTreeWidget* m_onlyInCompared = nullptr;
    QTreeWidget* m_files = nullptr;
    QLabel* m_diffTitle = nullptr;
    DiffView* m_diff = nullptr;
};

}  // namespace pallix::ui
