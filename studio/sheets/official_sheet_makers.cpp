#include "studio/sheets/official_sheet_makers.h"

#include "app/shell/venkal_sheet_window.h"
#include "studio/sheets/learning_extension_settings_view_widget.h"
#include "studio/sheets/official_action_sheets_widget.h"

namespace venkal::official_sheet_makers {

std::function<QWidget*(QWidget* over, std::function<void()> closed)> catalogPicker(Services services)
{
    return [services](QWidget* over, std::function<void()> closed) -> QWidget* {
        const OfficialSheetServices found = services();
        if (!found.hub || !found.host)
            return nullptr;
        return OfficialActionPickerSheetWidget::present(over, found, std::move(closed));
    };
}

std::function<QWidget*(const OfficialCatalogEntry& entry, QWidget* over, std::function<void()> closed)> parameters(Services services)
{
    return [services](const OfficialCatalogEntry& entry, QWidget* over, std::function<void()> closed) -> QWidget* {
        const OfficialSheetServices found = services();
        if (!found.hub || !found.host)
            return nullptr;
        return OfficialActionParameterSheetWidget::present(over, entry, found, std::move(closed));
    };
}

std::function<QWidget*(TranslationTargetLanguage current, DiscoverAnalytics::Surface surface, bool showsRemoveButton, QWidget* parent)>
learningExtensionSettings(Services services)
{
    return [services](TranslationTargetLanguage current, DiscoverAnalytics::Surface surface, bool showsRemoveButton,
               QWidget* parent) -> QWidget* {
        const OfficialSheetServices found = services();
        if (!found.hub || !found.host)
            return nullptr;
        return new LearningExtensionSettingsView({ found, current, surface, showsRemoveButton }, parent);
    };
}

} // namespace venkal::official_sheet_makers
