#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonValue>
#include <QString>

#include <array>

namespace venkal {

// The appearance theme chosen in the settings. Its stored names differ from the case names
// ("nocturne" for dark, "daybreak" for light, "letterpress" for creative).
enum class TarvoAppearanceMode { dark, atelier, nimbus, light, creative, peach, sunset, mosaic };

namespace appearance_mode {

constexpr std::array<TarvoAppearanceMode, 8> allCases { TarvoAppearanceMode::dark, TarvoAppearanceMode::atelier,
    TarvoAppearanceMode::nimbus, TarvoAppearanceMode::light, TarvoAppearanceMode::creative, TarvoAppearanceMode::peach,
    TarvoAppearanceMode::sunset, TarvoAppearanceMode::mosaic };

QString storedName(TarvoAppearanceMode mode);
// The eight stored names, and the names older versions wrote; nothing for any other text.
std::optional<TarvoAppearanceMode> fromStoredName(const QString& name);
// Fails with "Unknown appearance mode: " and the text for an unknown name.
JsonResult<TarvoAppearanceMode> decode(const QJsonValue& value, const QString& path);

} // namespace appearance_mode

} // namespace venkal
