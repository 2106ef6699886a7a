/*
 * Drives periodic background fetches. start() reads the "autoFetchMinutes" setting, arms a
 * repeating QTimer and subscribes to changes of that setting, and each timeout calls fetchNow().
 * fetchNow() funnels every caller into one runFetch through m_fetching. runFetch records the date
 * on success or the error text on failure, then emits isFetchingChanged and fetched on the next
 * event-loop turn. stop() disarms the timer and drops the observer, and statusText turns the time
 * since the last success into a short phrase.
 */
#include "Services/AutoFetchScheduler.h"

#include "Core/Error.h"

#include <QLoggingCategory>
#include <QPointer>

namespace pallix {

namespace {

Q_LOGGING_CATEGORY(lcAutoFetch, "pallix.AutoFetchScheduler")

constexpr int defaultMinutes = 5;

QString plural(qint64 count, const char* unit)
{
    // Example: 1 gives "1 min" and 2 gives "2 mins".
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(unit)
           + (count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

AutoFetchScheduler::AutoFetchScheduler(Fetch fetch, QString name, Defaults& defaults, QObject* parent)
    : QObject(parent),
      m_fetch(std::move(fetch)),
      m_name(std::move(name)),
      m_defaults(defaults),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    connect(&m_timer, &QTimer::timeout, this, [this] { fetchNow(); });
}

AutoFetchScheduler::~AutoFetchScheduler()
{
    // Removing the observer keeps a settings change from calling a callback that captured this
    // destroyed object.
    if (m_observer)
        m_defaults.removeObserver(*m_observer);
}

QString AutoFetchScheduler::intervalKey()
{
    return QStringLiteral("autoFetchMinutes");
}

void AutoFetchScheduler::start()
{
    const std::optional<QVariant> stored = m_defaults.value(intervalKey());
    bool ok = false;
    // A stored value that is not an integer, or a missing one, falls back to 5. A negative value
    // is clamped to 0, which turns the timer off.
    const int minutes = stored ? stored->toInt(&ok) : defaultMinutes;
    m_intervalMinutes = stored && ok ? std::max(0, minutes) : defaultMinutes;
    m_isStarted = true;
    qCInfo(lcAutoFetch, "AutoFetchScheduler: started (interval=%ld min) for %s", long(m_intervalMinutes),
           qUtf8Printable(m_name));
    reschedule();
    // The observer is added only once per start/stop cycle, because stop() resets it.
    if (!m_observer) {
        m_observer = m_defaults.addObserver([this](const QString& key) {
            // Changes to other keys, or any change arriving while stopped, are ignored.
            if (key != intervalKey() || !m_isStarted)
                return;
            bool valid = false;
            const int minutes = m_defaults.value(intervalKey()).value_or(defaultMinutes).toInt(&valid);
            m_intervalMinutes = valid ? std::max(0, minutes) : defaultMinutes;
            reschedule();
        });
    }
}

void AutoFetchScheduler::stop()
{
    m_timer.stop();
    m_isStarted = false;
    if (m_observer) {
        m_defaults.removeObserver(*m_observer);
        m_observer.reset();
    }
    qCInfo(lcAutoFetch, "AutoFetchScheduler: stopped for %s", qUtf8Printable(m_name));
}

void AutoFetchScheduler::reschedule()
{
    // Restarting from stopped means a new interval counts from now, not from the previous tick.
    m_timer.stop();
    if (m_intervalMinutes <= 0)
        return;
    m_timer.start(std::chrono::minutes(m_intervalMinutes));
    qCInfo(lcAutoFetch, "AutoFetchScheduler: timer scheduled every %ld minute(s)", long(m_intervalMinutes));
}

QCoro::Task<void> AutoFetchScheduler::fetchNow()
{
    // A second caller waits for the running fetch instead of starting another one.
    if (m_fetching.isRunning())
        return m_fetching.wait();
    return m_fetching.join([this] { return runFetch(); });
}

QCoro::Task<void> AutoFetchScheduler::runFetch()
{
    const QPointer<AutoFetchScheduler> self(this);
    // The callable and name are copied before the await, so they stay valid even if the scheduler
    // is destroyed mid-fetch.
    const Fetch fetch = m_fetch;
    const QString name = m_name;
    Q_EMIT isFetchingChanged();
    qCInfo(lcAutoFetch, "AutoFetchScheduler: fetching remotes for %s", qUtf8Printable(name));
    std::optional<QString> failure;
    try {
        co_await fetch();
    } catch (const Error& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // After the await, the object may be gone; in that case nothing is recorded or emitted.
    if (!self)
        co_return;
    if (failure) {
        // On failure the previous success date is kept, so statusText still reports the last good
        // fetch.
        m_lastFetchError = failure;
        qCWarning(lcAutoFetch, "AutoFetchScheduler: fetch failed for %s: %s", qUtf8Printable(name),
                  qUtf8Printable(*failure));
    } else {
        m_lastFetchDate = m_clock();
        m_lastFetchError.reset();
        qCInfo(lcAutoFetch, "AutoFetchScheduler: fetch succeeded for %s", qUtf8Printable(name));
    }
    // Published once the run is over, so that isFetching already reads false.
    QTimer::singleShot(0, this, [this] {
        // Deferred with a zero-delay timer, so listeners run after m_fetching has finished and
        // isFetching reads false.
        Q_EMIT isFetchingChanged();
        Q_EMIT fetched();
    });
}

std::optional<QString> AutoFetchScheduler::statusText() const
{
    if (!m_lastFetchDate)
        return std::nullopt;
    return statusText(m_lastFetchDate->secsTo(m_clock()));
}

QString AutoFetchScheduler::statusText(qint64 elapsedSeconds)
{
    const QString prefix = QStringLiteral("Fetched remotes ");
    // Examples: 4 gives "just now", 45 gives "45s ago", 125 gives "2 mins ago" and 7300 gives "2
    // hrs ago"; division truncates.
    if (elapsedSeconds < 5)
        return prefix + QStringLiteral("just now");
    if (elapsedSeconds < 60)
        return prefix + QString::number(elapsedSeconds) + QStringLiteral("s ago");
    if (elapsedSeconds < 3600)
        return prefix + plural(elapsedSeconds / 60, "min") + QStringLiteral(" ago");
    return prefix + plural(elapsedSeconds / 3600, "hr") + QStringLiteral(" ago");
}

}  // namespace pallix
