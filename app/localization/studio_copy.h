#pragma once

#include "app/localization/interface_language.h"

#include <QString>

namespace venkal {

// The Studio's texts, written in all eight interface languages and looked up by their key,
// never through the catalog.
namespace StudioCopy {

enum class Key {
    myProfile,
    close,
    changeAvatar,
    name,
    identityOptional,
    identityPlaceholder,
    personalDictionary,
    cancel,
    saveProfile,
    saveChanges,
    discard,
    keepEditing,
};

QString text(Key key, InterfaceLanguage language);

}  // namespace StudioCopy

}  // namespace venkal
