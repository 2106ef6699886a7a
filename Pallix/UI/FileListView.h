#pragma once

#include <QListView>

namespace pallix::ui {

// A file list that says so when it is empty, instead of showing a blank box.
class FileListView : public QListView {
    Q_OBJECT

public:
    explicit FileListView(QString emptyText, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_emptyText;
};

}  // namespace pallix::ui
