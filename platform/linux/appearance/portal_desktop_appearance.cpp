#include "platform/linux/appearance/portal_desktop_appearance.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcDesktopAppearance, "venkal.desktop.appearance")

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gtkThemeKey = QStringLiteral("gtk-theme");

// Read wraps the value in a variant of its own (older portals twice): unwrap them all.
QVariant unwrappedPortalValue(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

QDBusMessage portalRead(const QString& group, const QString& key)
{
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Read"));
    message << group << key;
    return message;
}

// GTK's own settings file: the first folder that has one decides.
DesktopColorScheme settingsIniColorScheme()
{
    QStringList folders { QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) };
    const QString configDirs = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    folders += configDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : std::as_const(folders)) {
        for (const char* version : { "gtk-4.0", "gtk-3.0" }) {
            const QString path = QDir(folder).filePath(QLatin1String(version) + QStringLiteral("/settings.ini"));
            if (!QFileInfo(path).isFile())
                continue;
            QSettings ini(path, QSettings::IniFormat);
            ini.beginGroup(QStringLiteral("Settings"));
            const QString preferDark = ini.value(QStringLiteral("gtk-application-prefer-dark-theme")).toString().trimmed();
            if (preferDark == QLatin1String("1") || preferDark.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return DesktopColorScheme::dark;
            const DesktopColorScheme theme
                = DesktopAppearance::schemeOfGtkTheme(ini.value(QStringLiteral("gtk-theme-name")).toString());
            if (theme != DesktopColorScheme::noPreference)
                return theme;
        }
    }
    return DesktopColorScheme::noPreference;
}

}  // namespace

PortalDesktopAppearance::PortalDesktopAppearance(const QDBusConnection& bus, QObject* parent)
    : DesktopAppearance(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected()) {
        settle(localGtkColorScheme());
        return;
    }
    // QtDBus finds the slot's argument types by name: the variant's must be known by then.
    qRegisterMetaType<QDBusVariant>();
    if (!m_bus.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
            SLOT(settingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcDesktopAppearance) << "cannot follow the desktop portal's setting changes:" << m_bus.lastError().message();
    readColorScheme();
}

DesktopColorScheme PortalDesktopAppearance::localGtkColorScheme()
{
    const DesktopColorScheme environment = schemeOfGtkTheme(qEnvironmentVariable("GTK_THEME"));
    if (environment != DesktopColorScheme::noPreference)
        return environment;
    return settingsIniColorScheme();
}

void PortalDesktopAppearance::readColorScheme()
{
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(portalRead(appearanceGroup, colorSchemeKey)), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &PortalDesktopAppearance::colorSchemeRead);
}

void PortalDesktopAppearance::readGtkTheme()
{
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(portalRead(gnomeInterfaceGroup, gtkThemeKey)), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &PortalDesktopAppearance::gtkThemeRead);
}

std::optional<DesktopColorScheme> PortalDesktopAppearance::portalPreference(const QVariant& value)
{
    bool ok = false;
    const uint scheme = unwrappedPortalValue(value).toUInt(&ok);
    if (ok && scheme == 1)
        return DesktopColorScheme::dark;
    if (ok && scheme == 2)
        return DesktopColorScheme::light;
    return std::nullopt;
}

void PortalDesktopAppearance::colorSchemeRead(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) {
        qCDebug(lcDesktopAppearance) << "no colour scheme from the desktop portal:" << reply.error().name();
        m_portalScheme.reset();
    } else {
        m_portalScheme = portalPreference(QVariant::fromValue(reply.value()));
    }
    if (m_portalScheme)
        settle(*m_portalScheme);
    else
        readGtkTheme();
}

void PortalDesktopAppearance::gtkThemeRead(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    // A preference that arrived meanwhile wins over the theme's name.
    if (m_portalScheme)
        return;
    const QDBusPendingReply<QDBusVariant> reply = *call;
    DesktopColorScheme scheme = DesktopColorScheme::noPreference;
    if (!reply.isError())
        scheme = schemeOfGtkTheme(unwrappedPortalValue(QVariant::fromValue(reply.value())).toString());
    if (scheme == DesktopColorScheme::noPreference)
        scheme = localGtkColorScheme();
    settle(scheme);
}

void PortalDesktopAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group == appearanceGroup && key == colorSchemeKey) {
        m_portalScheme = portalPreference(value.variant());
        if (m_portalScheme)
            settle(*m_portalScheme);
        else
            readGtkTheme();
    } else if (group == gnomeInterfaceGroup && key == gtkThemeKey && !m_portalScheme) {
        const DesktopColorScheme scheme = schemeOfGtkTheme(unwrappedPortalValue(value.variant()).toString());
        settle(scheme == DesktopColorScheme::noPreference ? localGtkColorScheme() : scheme);
    }
}

void PortalDesktopAppearance::settle(DesktopColorScheme scheme)
{
    m_answered = true;
    if (m_scheme == scheme)
        return;
    m_scheme = scheme;
    emit colorSchemeChanged(scheme);
}

}  // namespace venkal

#include "moc_portal_desktop_appearance.cpp"
