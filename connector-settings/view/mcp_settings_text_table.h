#pragma once

#include "connector-settings/view/mcp_settings_connector_preset.h"

#include <QString>

namespace venkal {

enum class InterfaceLanguage;

// The connection settings' (Chinese, English) texts in the interface language: in the studio
// the studio's own wording for its seven Notion inbox texts; then the view's own rows of short
// editor texts; then the shared catalog, exact entry before template; then the English text.
// English and Chinese are always the texts passed (outside the studio's seven). Pure.
namespace mcp_settings_text {

QString localized(const QString& chinese, const QString& english, InterfaceLanguage language, MCPSettingsPresentation presentation);

} // namespace mcp_settings_text

} // namespace venkal
