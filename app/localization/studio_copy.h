#pragma once

#include "app/localization/interface_language.h"

#include <QString>

namespace venkal {

// The Studio's texts (the profile, the overview cards), written in all eight interface languages
// and looked up by their key, never through the catalog.
namespace StudioCopy {

enum class Key {
    myProfile,
    appConnections,
    edit,
    manage,
    name,
    identity,
    identityPlaceholder,
    changeAvatar,
    personalDictionary,
    cancel,
    close,
    saveProfile,
    saveChangesPrompt,
    discard,
    keepEditing,
    configured,
    connectFirstApp,
};

inline constexpr int keyCount = int(Key::connectFirstApp) + 1;

QString text(Key key, InterfaceLanguage language);

}  // namespace StudioCopy

}  // namespace venkal
