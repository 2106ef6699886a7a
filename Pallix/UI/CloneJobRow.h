#pragma once

#include "Repositories/CloneQueue.h"

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pallix::ui {

// One clone of the queue: where it goes, what git is doing, a progress bar,
// and Cancel while it runs or Retry and Remove once it failed.
class CloneJobRow : public QFrame {
    Q_OBJECT

public:
    CloneJobRow(CloneQueue& queue, const QUuid& id, QWidget* parent = nullptr);

    void setJob(const CloneQueue::Job& job);
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* statusLabel() const { return m_status; }

private:
    CloneQueue& m_queue;
    QUuid m_id;
    QString m_url;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_remove = nullptr;
};

}  // namespace pallix::ui
