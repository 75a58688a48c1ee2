#include "platform/linux/logind_sleep_notices.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSleepNotices, "venkal.lifecycle.sleep")

namespace venkal {
namespace {

const QString kPrepareForSleep = QStringLiteral("PrepareForSleep");
const QString kActiveChanged = QStringLiteral("ActiveChanged");
const QString kLock = QStringLiteral("Lock");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kPropertiesChanged = QStringLiteral("PropertiesChanged");

} // namespace

const QString LogindSleepNotices::logindService = QStringLiteral("org.freedesktop.login1");
const QString LogindSleepNotices::logindPath = QStringLiteral("/org/freedesktop/login1");
const QString LogindSleepNotices::logindManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString LogindSleepNotices::logindSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString LogindSleepNotices::freedesktopScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString LogindSleepNotices::gnomeScreenSaverService = QStringLiteral("org.gnome.ScreenSaver");

LogindSleepNotices::LogindSleepNotices(QObject* parent)
    : MachineSleepNotices(parent), m_systemBus(QString()), m_sessionBus(QString())
{
    // Connecting to the system bus, and each subscription to a named sender, waits for a bus
    // daemon's answer (Qt asks for the name's owner before `connect` returns) on the thread
    // that makes the window: done once the first window is on the screen, a moment later.
    m_observing = AfterFirstWindow([this] {
        m_systemBus = QDBusConnection::systemBus();
        m_sessionBus = QDBusConnection::sessionBus();
        observe();
    });
}

LogindSleepNotices::LogindSleepNotices(QDBusConnection systemBus, QDBusConnection sessionBus, QObject* parent)
    : MachineSleepNotices(parent), m_systemBus(std::move(systemBus)), m_sessionBus(std::move(sessionBus))
{
    observe();
}

void LogindSleepNotices::observe()
{
    observeSleep();
    observeScreens();
    observeSession();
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
    if (!m_sessionPath.isEmpty()) {
        m_systemBus.disconnect(logindService, m_sessionPath, logindSessionInterface, kLock, this, SLOT(onSessionLock()));
        m_systemBus.disconnect(logindService, m_sessionPath, kPropertiesInterface, kPropertiesChanged, this,
            SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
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

void LogindSleepNotices::observeSession()
{
    if (!m_systemBus.isConnected())
        return;
    // Which session is ours takes a round trip: asked without waiting, subscribed on the answer.
    QDBusMessage ask = QDBusMessage::createMethodCall(logindService, logindPath, logindManagerInterface,
        QStringLiteral("GetSessionByPID"));
    ask << quint32(QCoreApplication::applicationPid());
    auto* watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError() || reply.value().path().isEmpty()) {
            qCInfo(lcSleepNotices) << "No logind session for this process: screen locks will not be noticed"
                                   << reply.error().message();
            emit sessionLookupFinished();
            return;
        }
        const QString path = reply.value().path();
        const bool lock = m_systemBus.connect(logindService, path, logindSessionInterface, kLock, this, SLOT(onSessionLock()));
        const bool properties = m_systemBus.connect(logindService, path, kPropertiesInterface, kPropertiesChanged, this,
            SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
        if (lock || properties)
            m_sessionPath = path;
        else
            qCWarning(lcSleepNotices) << "Cannot subscribe to the session's signals:" << m_systemBus.lastError().message();
        emit sessionLookupFinished();
    });
}

void LogindSleepNotices::onSessionLock()
{
    qCInfo(lcSleepNotices) << "The session was locked";
    emit screenDidLock();
}

void LogindSleepNotices::onSessionPropertiesChanged(
    const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    Q_UNUSED(invalidated);
    if (interface != logindSessionInterface)
        return;
    const auto active = changed.constFind(QStringLiteral("Active"));
    if (active == changed.constEnd() || active->toBool())
        return;
    qCInfo(lcSleepNotices) << "The session is no longer the active one";
    emit sessionDidResignActive();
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
    // The screen saver ending is what this desktop tells of the displays coming back; its start,
    // of their going dark.
    if (active)
        emit screensDidSleep();
    else
        emit screensDidWake();
}

} // namespace venkal

#include "moc_logind_sleep_notices.cpp"
