#include "platform/linux/logind_sleep_notices.h"

#include <QDBusError>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSleepNotices, "venkal.lifecycle.sleep")

namespace venkal {
namespace {

const QString kPrepareForSleep = QStringLiteral("PrepareForSleep");
const QString kActiveChanged = QStringLiteral("ActiveChanged");

} // namespace

const QString LogindSleepNotices::logindService = QStringLiteral("org.freedesktop.login1");
const QString LogindSleepNotices::logindPath = QStringLiteral("/org/freedesktop/login1");
const QString LogindSleepNotices::logindManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString LogindSleepNotices::freedesktopScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString LogindSleepNotices::gnomeScreenSaverService = QStringLiteral("org.gnome.ScreenSaver");

LogindSleepNotices::LogindSleepNotices(QObject* parent)
    : LogindSleepNotices(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{ }

LogindSleepNotices::LogindSleepNotices(QDBusConnection systemBus, QDBusConnection sessionBus, QObject* parent)
    : MachineSleepNotices(parent), m_systemBus(std::move(systemBus)), m_sessionBus(std::move(sessionBus))
{
    observeSleep();
    observeScreens();
}

LogindSleepNotices::~LogindSleepNotices()
{
    if (m_observingSleep)
        m_systemBus.disconnect(
            logindService, logindPath, logindManagerInterface, kPrepareForSleep, this, SLOT(onPrepareForSleep(bool)));
    if (m_observingScreens) {
        // An empty path: KDE and others send from more than one object path.
        m_sessionBus.disconnect(freedesktopScreenSaverService, QString(), freedesktopScreenSaverService, kActiveChanged,
            this, SLOT(onScreenSaverActiveChanged(bool)));
        m_sessionBus.disconnect(gnomeScreenSaverService, QString(), gnomeScreenSaverService, kActiveChanged, this,
            SLOT(onScreenSaverActiveChanged(bool)));
    }
}

void LogindSleepNotices::observeSleep()
{
    if (!m_systemBus.isConnected()) {
        qCWarning(lcSleepNotices) << "No system bus: sleep and wake will not be noticed"
                                  << m_systemBus.lastError().message();
        return;
    }
    // Naming the service makes the bus deliver the signal only from that name's owner.
    m_observingSleep = m_systemBus.connect(
        logindService, logindPath, logindManagerInterface, kPrepareForSleep, this, SLOT(onPrepareForSleep(bool)));
    if (!m_observingSleep)
        qCWarning(lcSleepNotices) << "Cannot subscribe to logind's sleep signal:" << m_systemBus.lastError().message();
}

void LogindSleepNotices::observeScreens()
{
    if (!m_sessionBus.isConnected()) {
        qCWarning(lcSleepNotices) << "No session bus: display wake will not be noticed"
                                  << m_sessionBus.lastError().message();
        return;
    }
    const bool freedesktop = m_sessionBus.connect(freedesktopScreenSaverService, QString(),
        freedesktopScreenSaverService, kActiveChanged, this, SLOT(onScreenSaverActiveChanged(bool)));
    const bool gnome = m_sessionBus.connect(gnomeScreenSaverService, QString(), gnomeScreenSaverService, kActiveChanged,
        this, SLOT(onScreenSaverActiveChanged(bool)));
    m_observingScreens = freedesktop || gnome;
    if (!m_observingScreens)
        qCWarning(lcSleepNotices) << "Cannot subscribe to the screen saver's signal:"
                                  << m_sessionBus.lastError().message();
}

void LogindSleepNotices::onPrepareForSleep(bool start)
{
    qCInfo(lcSleepNotices) << (start ? "The machine is going to sleep" : "The machine woke up");
    if (start)
        emit willSleep();
    else
        emit didWake();
}

void LogindSleepNotices::onScreenSaverActiveChanged(bool active)
{
    // The screen saver ending is what this desktop tells of the displays coming back.
    if (!active)
        emit screensDidWake();
}

} // namespace venkal
