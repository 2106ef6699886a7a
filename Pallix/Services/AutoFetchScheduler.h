#pragma once

#include "Core/SharedTask.h"
#include "Settings/Defaults.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace pallix {

// Fetches every remote of an open repository on a timer, every
// "autoFetchMinutes" minutes (0: off), so that remote branches and
// ahead/behind counts stay current. A change of the setting takes effect at
// once. At most one fetch runs at a time; a failure (a host that needs
// credentials nobody stored, say) is kept quietly in lastFetchError.
class AutoFetchScheduler : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY isFetchingChanged)

public:
    using Fetch = std::function<QCoro::Task<void>()>;
    using Clock = std::function<QDateTime()>;

    // `fetch` fetches all remotes of the repository named `name` (for the log).
    AutoFetchScheduler(Fetch fetch, QString name, Defaults& defaults, QObject* parent = nullptr);
    ~AutoFetchScheduler() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }

    int intervalMinutes() const { return m_intervalMinutes; }
    const std::optional<QDateTime>& lastFetchDate() const { return m_lastFetchDate; }
    bool isFetching() const { return m_fetching.isRunning(); }
    const std::optional<QString>& lastFetchError() const { return m_lastFetchError; }
    bool isStarted() const { return m_isStarted; }
    // The repeating timer; inactive while off or stopped.
    const QTimer& timer() const { return m_timer; }

    void start();
    void stop();
    // One fetch of all remotes; nothing while one runs.
    QCoro::Task<void> fetchNow();
    // "Fetched remotes just now", "Fetched remotes 1 min ago", ...; none
    // before the first fetch.
    std::optional<QString> statusText() const;
    // The same text `elapsedSeconds` after a fetch.
    static QString statusText(qint64 elapsedSeconds);

    static QString intervalKey();

Q_SIGNALS:
    void isFetchingChanged();
    void fetched();

private:
    void reschedule();
    QCoro::Task<void> runFetch();

    Fetch m_fetch;
    QString m_name;
    Defaults& m_defaults;
    Clock m_clock;
    int m_intervalMinutes = 5;
    std::optional<QDateTime> m_lastFetchDate;
    std::optional<QString> m_lastFetchError;
    bool m_isStarted = false;
    std::optional<int> m_observer;
    QTimer m_timer;
    SharedTask m_fetching;
};

}  // namespace pallix
