#include "app/localization/studio_copy.h"

#include "app/localization/fixed_texts.h"

namespace venkal::StudioCopy {

QString text(Key key, InterfaceLanguage language)
{
    static const char* const names[] = { "myProfile", "appConnections", "edit", "manage", "name", "identity",
        "identityPlaceholder", "changeAvatar", "personalDictionary", "cancel", "close", "saveProfile",
        "saveChangesPrompt", "discard", "keepEditing", "configured", "connectFirstApp" };
    static_assert(std::size(names) == std::size_t(keyCount));
    return fixed_texts::text(QStringLiteral("studio.") + QLatin1String(names[std::size_t(key)]), language);
}

}  // namespace venkal::StudioCopy
