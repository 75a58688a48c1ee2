#include "app/design/images/venkal_profile_avatar_style.h"

#include "app/localization/interface_language.h"

namespace venkal::VenkalProfileAvatarStyles {
namespace {

struct AvatarStyleRow {
    const char* raw;
    const char* picture;
    // English, Spanish, German, French, Portuguese, Chinese, Japanese, Korean.
    std::array<const char*, 8> titles;
};

const AvatarStyleRow& avatarStyleRow(VenkalProfileAvatarStyle style)
{
    static const std::array<AvatarStyleRow, 8> rows {{
        {"monogram", "avatar_pixel_fox", {"Fox", "Zorro", "Fuchs", "Renard", "Raposa", "橘狐", "キツネ", "여우"}},
        {"person", "avatar_pixel_cat",
            {"Black Cat", "Gato negro", "Schwarze Katze", "Chat noir", "Gato preto", "黑猫", "黒猫", "검은 고양이"}},
        {"professional", "avatar_pixel_frog",
            {"Frog", "Rana", "Frosch", "Grenouille", "Sapo", "青蛙", "カエル", "개구리"}},
        {"creator", "avatar_pixel_moon_rabbit",
            {"Moon Rabbit", "Conejo lunar", "Mondhase", "Lapin lunaire", "Coelho lunar", "月兔", "月うさぎ", "달토끼"}},
        {"writer", "avatar_pixel_alien",
            {"Alien", "Alien", "Alien", "Alien", "Alienígena", "外星人", "エイリアン", "외계인"}},
        {"explorer", "avatar_pixel_robot",
            {"Robot", "Robot", "Roboter", "Robot", "Robô", "机器人", "ロボット", "로봇"}},
        {"ufo", "avatar_pixel_blackcat",
            {"Black Cat", "Gato negro", "Schwarze Katze", "Chat noir", "Gato preto", "黑猫", "黒猫", "검은 고양이"}},
        {"starBlob", "avatar_pixel_star_blob",
            {"Star Blob", "Estrellita", "Sternchen", "Étoile", "Estrelinha", "星星团子", "星ぷに", "별 젤리"}},
    }};
    return rows.at(static_cast<size_t>(style));
}

}  // namespace

QString rawValue(VenkalProfileAvatarStyle style)
{
    return QString::fromLatin1(avatarStyleRow(style).raw);
}

std::optional<VenkalProfileAvatarStyle> fromRawValue(const QString& raw)
{
    for (const VenkalProfileAvatarStyle style : allCases) {
        if (raw == QLatin1String(avatarStyleRow(style).raw))
            return style;
    }
    return std::nullopt;
}

QString pictureName(VenkalProfileAvatarStyle style)
{
    return QString::fromLatin1(avatarStyleRow(style).picture);
}

QString title(VenkalProfileAvatarStyle style, InterfaceLanguage language)
{
    return interface_language::textInRow(language, avatarStyleRow(style).titles);
}

}  // namespace venkal::VenkalProfileAvatarStyles
