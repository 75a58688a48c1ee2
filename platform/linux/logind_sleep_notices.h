#pragma once

#include "platform/session/machine_sleep_notices.h"
#include "platform/system/process/after_first_window.h"

#include <QDBusConnection>

namespace venkal {

// Sleep and wake from systemd-logind's PrepareForSleep signal on the system bus; the lock of
// this process's logind session (its Lock signal) and the session turning inactive (its Active
// property false), the session found by asking logind for this process's session; the
// displays going dark and waking from the screen saver's ActiveChanged signal (the freedesktop
// interface and GNOME's own) on the session bus. Only signals sent by the current owner of
// those well-known names count: any other client of the bus could send the same signal. A bus
// that cannot be reached gives no notices, which is logged once.
class LogindSleepNotices final : public MachineSleepNotices {
    Q_OBJECT
public:
    static const QString logindService;
    static const QString logindPath;
    static const QString logindManagerInterface;
    static const QString logindSessionInterface;
    static const QString freedesktopScreenSaverService;
    static const QString gnomeScreenSaverService;

    // The process's own system and session buses, connected to and subscribed to once the
    // program's first window is shown (at once in a process that holds nothing for it).
    explicit LogindSleepNotices(QObject* parent = nullptr);
    LogindSleepNotices(QDBusConnection systemBus, QDBusConnection sessionBus, QObject* parent = nullptr);
    ~LogindSleepNotices() override;

    bool isObservingSleep() const { return m_observingSleep; }
    bool isObservingScreens() const { return m_observingScreens; }
    // The object path of this process's session once logind named it; empty before, and when
    // the process belongs to no session.
    QString sessionPath() const { return m_sessionPath; }

signals:
    // logind answered the question for this process's session (`sessionPath` says which).
    void sessionLookupFinished();

private Q_SLOTS:
    void onPrepareForSleep(bool start);
    void onScreenSaverActiveChanged(bool active);
    void onSessionLock();
    void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void observe();
    void observeSleep();
    void observeScreens();
    void observeSession();

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    bool m_observingSleep = false;
    bool m_observingScreens = false;
    QString m_sessionPath;
    // Last: dropped first, so a start that has not run never touches the members above.
    AfterFirstWindow m_observing;
};

} // namespace venkal
