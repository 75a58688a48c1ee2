#pragma once

#include <QObject>
#include <QString>

namespace venkal {

// The desktop's light or dark preference, as the desktop's settings state it.
enum class DesktopColorScheme { noPreference, light, dark };

// The desktop's colour scheme, for what follows the system's appearance rather than the
// user's choice inside Venkal (the tray icon and its menu sit in the desktop's panel). The
// answer may come after start-up and changes with the desktop's setting. GUI thread.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The desktop's, made on first use: the settings portal, else the GTK theme.
    static DesktopAppearance& shared();
    // Tests put a scripted appearance in place; nullptr brings the desktop's back.
    static void setSharedForTesting(DesktopAppearance* appearance);

    virtual DesktopColorScheme colorScheme() const = 0;

    // What a GTK theme's name says: a name with a "dark" part ("Adwaita-dark", "Arc-Dark-solid")
    // or the variant "dark" ("Adwaita:dark", GTK_THEME's form) is dark, any other name light,
    // no name no preference.
    static DesktopColorScheme schemeOfGtkTheme(const QString& themeName);

signals:
    void colorSchemeChanged(venkal::DesktopColorScheme scheme);
};

}  // namespace venkal
