#pragma once

#include "platform/session/machine_sleep_notices.h"

#include <QDBusConnection>

namespace venkal {

// Sleep and wake from systemd-logind's PrepareForSleep signal on the system bus; the
// displays' wake from the screen saver's ActiveChanged signal (the freedesktop interface and
// GNOME's own) on the session bus. Only signals sent by the current owner of those
// well-known names count: any other client of the bus could send the same signal. A bus
// that cannot be reached gives no notices, which is logged once.
class LogindSleepNotices final : public MachineSleepNotices {
    Q_OBJECT
public:
    static const QString logindService;
    static const QString logindPath;
    static const QString logindManagerInterface;
    static const QString freedesktopScreenSaverService;
    static const QString gnomeScreenSaverService;

    // The process's own system and session buses.
    explicit LogindSleepNotices(QObject* parent = nullptr);
    LogindSleepNotices(QDBusConnection systemBus, QDBusConnection sessionBus, QObject* parent = nullptr);
    ~LogindSleepNotices() override;

    bool isObservingSleep() const { return m_observingSleep; }
    bool isObservingScreens() const { return m_observingScreens; }

private Q_SLOTS:
    void onPrepareForSleep(bool start);
    void onScreenSaverActiveChanged(bool active);

private:
    void observeSleep();
    void observeScreens();

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    bool m_observingSleep = false;
    bool m_observingScreens = false;
};

} // namespace venkal
