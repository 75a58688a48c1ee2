#pragma once

#include "platform/session/desktop_appearance.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <optional>

class QDBusPendingCallWatcher;

namespace venkal {

// The desktop's colour scheme on Linux. First the XDG desktop portal's setting
// org.freedesktop.appearance color-scheme (1 prefers dark, 2 light, 0 no preference); without
// a preference there, the GTK theme's name: the portal's org.gnome.desktop.interface
// gtk-theme, else GTK_THEME, else GTK's settings.ini (gtk-4.0, then gtk-3.0, in the XDG config
// folders: gtk-application-prefer-dark-theme, then gtk-theme-name). Every bus call is
// asynchronous, and the portal's SettingChanged signal is followed.
class PortalDesktopAppearance final : public DesktopAppearance {
    Q_OBJECT
public:
    explicit PortalDesktopAppearance(const QDBusConnection& bus, QObject* parent = nullptr);

    DesktopColorScheme colorScheme() const override { return m_scheme; }
    // Whether a first answer has been settled (from the portal or the GTK fallbacks).
    bool hasAnswered() const { return m_answered; }

    // The GTK theme's preference from the environment and settings.ini alone.
    static DesktopColorScheme localGtkColorScheme();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void readColorScheme();
    void readGtkTheme();
    void colorSchemeRead(QDBusPendingCallWatcher* call);
    void gtkThemeRead(QDBusPendingCallWatcher* call);
    // The portal's color-scheme value; none for "no preference" or a value it does not know.
    static std::optional<DesktopColorScheme> portalPreference(const QVariant& value);
    void settle(DesktopColorScheme scheme);

    QDBusConnection m_bus;
    // What the portal's color-scheme said last: a preference, or none.
    std::optional<DesktopColorScheme> m_portalScheme;
    DesktopColorScheme m_scheme = DesktopColorScheme::noPreference;
    bool m_answered = false;
};

}  // namespace venkal
