#include "app/localization/studio_copy.h"

#include "app/localization/fixed_texts.h"

namespace venkal::StudioCopy {

QString text(Key key, InterfaceLanguage language)
{
    static const char* const names[] = { "myProfile", "close", "changeAvatar", "name", "identityOptional",
        "identityPlaceholder", "personalDictionary", "cancel", "saveProfile", "saveChanges", "discard", "keepEditing" };
    static_assert(std::size(names) == std::size_t(Key::keepEditing) + 1);
    return fixed_texts::text(QStringLiteral("studio.") + QLatin1String(names[std::size_t(key)]), language);
}

}  // namespace venkal::StudioCopy
