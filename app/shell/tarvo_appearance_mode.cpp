#include "app/shell/tarvo_appearance_mode.h"

namespace venkal::appearance_mode {

QString storedName(TarvoAppearanceMode mode)
{
    switch (mode) {
    case TarvoAppearanceMode::dark:
        return QStringLiteral("nocturne");
    case TarvoAppearanceMode::atelier:
        return QStringLiteral("atelier");
    case TarvoAppearanceMode::nimbus:
        return QStringLiteral("nimbus");
    case TarvoAppearanceMode::light:
        return QStringLiteral("daybreak");
    case TarvoAppearanceMode::creative:
        return QStringLiteral("letterpress");
    case TarvoAppearanceMode::peach:
        return QStringLiteral("peach");
    case TarvoAppearanceMode::sunset:
        return QStringLiteral("sunset");
    case TarvoAppearanceMode::mosaic:
        return QStringLiteral("mosaic");
    }
    return QStringLiteral("daybreak");
}

std::optional<TarvoAppearanceMode> fromStoredName(const QString& name)
{
    for (const TarvoAppearanceMode mode : allCases) {
        if (storedName(mode) == name)
            return mode;
    }
    // Themes of earlier versions.
    if (name == QLatin1String("summer"))
        return TarvoAppearanceMode::peach;
    static const char* const retiredLightThemes[] = { "meadow", "azure", "inkstone", "dusk", "serene" };
    for (const char* retired : retiredLightThemes) {
        if (name == QLatin1String(retired))
            return TarvoAppearanceMode::light;
    }
    return std::nullopt;
}

JsonResult<TarvoAppearanceMode> decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(name, json::readString(value, path));
    if (const auto mode = fromStoredName(name))
        return *mode;
    return Unexpected { json::dataCorrupted(path, QStringLiteral("Unknown appearance mode: ") + name) };
}

} // namespace venkal::appearance_mode
