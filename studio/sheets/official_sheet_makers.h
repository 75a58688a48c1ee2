#pragma once

#include "app/catalog/official_catalog.h"
#include "app/settings/translation_target_language.h"
#include "catalog/discover_analytics.h"
#include "studio/sheets/official_sheet_parts.h"

#include <functional>

class QWidget;

namespace venkal {

// The makers the program hands the hosts below the Studio (the content-action settings list,
// the assistant editor), so they present the official sheets without including them. Each
// reads the services when it is called: the hub may come after the maker.
namespace official_sheet_makers {

using Services = std::function<OfficialSheetServices()>;

// The official action picker over `over`; `closed` runs once when it goes.
std::function<QWidget*(QWidget* over, std::function<void()> closed)> catalogPicker(Services services);
// An added official action's parameter sheet over `over`.
std::function<QWidget*(const OfficialCatalogEntry& entry, QWidget* over, std::function<void()> closed)> parameters(
    Services services);
// The learning extension's settings as a view to embed.
std::function<QWidget*(TranslationTargetLanguage current, DiscoverAnalytics::Surface surface, bool showsRemoveButton, QWidget* parent)>
learningExtensionSettings(Services services);

} // namespace official_sheet_makers

} // namespace venkal
