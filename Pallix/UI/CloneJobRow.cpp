/*
 * Shows one clone job of a CloneQueue as a title, a status line, a progress bar and buttons that
 * act on the job through its id. The constructor wires the buttons; setJob is called with each new
 * state of the job and switches between the running set (Cancel and progress) and the stopped set
 * (Retry and Remove).
 */
#include "UI/CloneJobRow.h"

#include "UI/ThemeIcon.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallix::ui {

CloneJobRow::CloneJobRow(CloneQueue& queue, const QUuid& id, QWidget* parent)
    : QFrame(parent), m_queue(queue), m_id(id)
{
    setFrameShape(QFrame::StyledPanel);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("cloneStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);

    const auto button = [this](const QString& text) {
        auto* made = new QPushButton(text, this);
        // autoDefault is off so that none of these buttons becomes a dialog's default for Enter.
        made->setAutoDefault(false);
        return made;
    };
    m_cancel = button(QStringLiteral("Cancel Clone"));
    m_retry = button(QStringLiteral("Retry"));
    m_remove = button(QStringLiteral("Remove"));
    QPushButton* copy = button(QStringLiteral("Copy URL"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_queue.cancel(m_id); });
    connect(m_retry, &QPushButton::clicked, this, [this] { m_queue.retry(m_id); });
    connect(m_remove, &QPushButton::clicked, this, [this] { m_queue.remove(m_id); });
    // The URL copied is the one from the latest setJob.
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_url); });

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(m_title);
    text->addWidget(m_status);
    text->addWidget(m_progress);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addLayout(text, 1);
    for (QPushButton* each : {copy, m_retry, m_remove, m_cancel})
        layout->addWidget(each, 0, Qt::AlignVCenter);
}

void CloneJobRow::setJob(const CloneQueue::Job& job)
{
    m_url = job.url;
    m_title->setText(QStringLiteral("%1  →  %2").arg(job.url, CloneQueue::abbreviatedPath(job.destination)));
    m_title->setToolTip(QDir::toNativeSeparators(job.destination));
    m_status->setText(job.statusLabel());
    const bool running = job.isRunning();
    // Cancel and the progress bar show only while running; Retry and Remove only when stopped.
    m_cancel->setVisible(running);
    m_retry->setVisible(!running);
    m_remove->setVisible(!running);
    m_progress->setVisible(running);
    // Progress is scaled to 0–1000 for finer steps: 37 of 120 objects gives 37000 / 120 = 308.
    if (job.progress && job.progress->totalObjects > 0) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(job.progress->receivedObjects * 1000 / job.progress->totalObjects));
    } else {
        // Nothing counted yet: a moving bar says git is connecting.
        m_progress->setRange(0, 0);
    }
    QPalette colors = m_status->palette();
    // Running jobs show their status in the placeholder colour; stopped ones in the fixed colour
    // the clone dialog uses for its message.
    colors.setColor(QPalette::WindowText,
                    running ? palette().color(QPalette::PlaceholderText) : QColor(0xd0, 0x3b, 0x3b));
    m_status->setPalette(colors);
}

}  // namespace pallix::ui
