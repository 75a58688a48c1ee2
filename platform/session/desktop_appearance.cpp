#include "platform/session/desktop_appearance.h"

#include "platform/linux/appearance/portal_desktop_appearance.h"

#include <QCoreApplication>
#include <QPointer>

namespace venkal {

namespace {

QPointer<DesktopAppearance>& desktopAppearanceOverride()
{
    static QPointer<DesktopAppearance> appearance;
    return appearance;
}

}  // namespace

DesktopAppearance& DesktopAppearance::shared()
{
    if (DesktopAppearance* scripted = desktopAppearanceOverride())
        return *scripted;
    // Owned by the application, so its bus watch ends with it.
    static QPointer<DesktopAppearance> desktop;
    if (!desktop)
        desktop = new PortalDesktopAppearance(QDBusConnection::sessionBus(), qApp);
    return *desktop;
}

void DesktopAppearance::setSharedForTesting(DesktopAppearance* appearance)
{
    desktopAppearanceOverride() = appearance;
}

DesktopColorScheme DesktopAppearance::schemeOfGtkTheme(const QString& themeName)
{
    const QString name = themeName.trimmed();
    if (name.isEmpty())
        return DesktopColorScheme::noPreference;
    // GTK_THEME takes "name:variant"; theme packages name their dark variants with a "dark"
    // part ("Adwaita-dark", "Arc-Dark-solid", "Materia_dark").
    const QString variant = name.section(QLatin1Char(':'), 1).trimmed();
    if (variant.compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0)
        return DesktopColorScheme::dark;
    // Its parts are split at each separator by hand: the desktop's theme is read at every start,
    // and a pattern would be compiled for it.
    const QString base = name.section(QLatin1Char(':'), 0, 0);
    qsizetype partStart = 0;
    for (qsizetype index = 0; index <= base.size(); ++index) {
        if (index < base.size() && base.at(index) != QLatin1Char('-') && base.at(index) != QLatin1Char('_')
            && base.at(index) != QLatin1Char(' '))
            continue;
        if (QStringView(base).sliced(partStart, index - partStart).compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0)
            return DesktopColorScheme::dark;
        partStart = index + 1;
    }
    return DesktopColorScheme::light;
}

}  // namespace venkal

#include "moc_desktop_appearance.cpp"
