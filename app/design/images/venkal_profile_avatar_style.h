#pragma once

#include <QString>

#include <array>
#include <optional>

namespace venkal {

enum class InterfaceLanguage;

// The eight avatar characters a profile can choose. The raw value is the stored form; note
// that `blackcat` is stored as "ufo".
enum class VenkalProfileAvatarStyle { monogram, person, professional, creator, writer, explorer, blackcat, starBlob };

namespace VenkalProfileAvatarStyles {

// Declaration order.
inline constexpr std::array<VenkalProfileAvatarStyle, 8> allCases {VenkalProfileAvatarStyle::monogram,
    VenkalProfileAvatarStyle::person, VenkalProfileAvatarStyle::professional, VenkalProfileAvatarStyle::creator,
    VenkalProfileAvatarStyle::writer, VenkalProfileAvatarStyle::explorer, VenkalProfileAvatarStyle::blackcat,
    VenkalProfileAvatarStyle::starBlob};

QString rawValue(VenkalProfileAvatarStyle style);
// Exactly the eight raw values; anything else (including "blackcat") is none.
std::optional<VenkalProfileAvatarStyle> fromRawValue(const QString& raw);
// The picture under "ProfileAvatars" ("avatar_pixel_fox", ...).
QString pictureName(VenkalProfileAvatarStyle style);
// The character's name, written out per language (not looked up in the catalog).
QString title(VenkalProfileAvatarStyle style, InterfaceLanguage language);

}  // namespace VenkalProfileAvatarStyles

}  // namespace venkal
