#pragma once

#include <QList>
#include <QString>

namespace venkal {

// One choice of a settings menu, keyed by a value of the caller's vocabulary.
template <class T> struct SettingsMenuOptionOf {
    T value;
    QString title;

    bool operator==(const SettingsMenuOptionOf&) const = default;
};

// One choice as the menu widget holds it: the value's ordinal and its title.
struct SettingsMenuOption {
    int value = 0;
    QString title;

    bool operator==(const SettingsMenuOption&) const = default;
};

template <class T> QList<SettingsMenuOption> settingsMenuOptions(const QList<SettingsMenuOptionOf<T>>& options)
{
    QList<SettingsMenuOption> ordinals;
    for (const SettingsMenuOptionOf<T>& option : options)
        ordinals.append({ int(option.value), option.title });
    return ordinals;
}

}  // namespace venkal
