#pragma once

#include "UI/FileListModel.h"

#include <QWidget>

class QLabel;
class QListView;
class QToolButton;
class QHBoxLayout;

namespace pallix::ui {

// A titled file list of the Changes screen ("Staged Changes 3") with the
// buttons its header carries and the rows' multi-selection.
class FileListSection : public QWidget {
    Q_OBJECT

public:
    FileListSection(FileListModel::Group group, QString title, QString emptyText, QWidget* parent = nullptr);

    FileListModel& model() { return *m_model; }
    QListView* view() const { return m_view; }
    QToolButton* addHeaderButton(const QString& text, const QString& toolTip);
    void setEntries(const QList<StatusEntry>& entries);
    // The selected rows' entries, top to bottom.
    QList<StatusEntry> selectedEntries() const;
    // Makes `path` the current row without announcing it; none clears the selection.
    void showCurrent(const std::optional<QString>& path);

Q_SIGNALS:
    // The user chose a row (click or keyboard).
    void entryActivated(const pallix::StatusEntry& entry);
    void selectionEdited();
    // Space on the list: stage, unstage or resolve what is selected.
    void toggleRequested();
    // Delete on the list.
    void discardRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTitle();

    FileListModel* m_model = nullptr;
    QListView* m_view = nullptr;
    QLabel* m_title = nullptr;
    QHBoxLayout* m_header = nullptr;
    QString m_titleText;
    bool m_showing = false;
};

}  // namespace pallix::ui
