#pragma once

#include "app/catalog/official_catalog.h"
#include "app/localization/interface_language.h"
#include "content-actions/content_action_definition.h"

#include <functional>
#include <optional>

class QWidget;

namespace venkal {

class AppState;
class SmartActionsFlow;

namespace content_action_settings_card {

// The content-action settings card over the hub and the Smart Actions flow: its rows follow the
// workspace, its controls go to the flow's operations, and its editor is the custom action
// creator, saving through the flow's Discover host.
QWidget* make(AppState& state, SmartActionsFlow& flow, QWidget* parent = nullptr);

// The card's maker as a view that embeds it takes one (the assistant editor's Smart Actions
// panel): a new card over the hub it is given, on this flow. Without the flow it makes nothing.
std::function<QWidget*(AppState& state, QWidget* parent)> maker(SmartActionsFlow& flow);

// The official sheets every card is made with: the picker and an added action's parameter
// sheet, which the program takes from the Studio (a card without them offers neither).
void setOfficialSheetMakers(std::function<QWidget*(QWidget* over, std::function<void()> closed)> catalogPicker,
    std::function<QWidget*(const OfficialCatalogEntry& entry, QWidget* over, std::function<void()> closed)> parameters);

// The title in the interface language of a built-in transformation (translate, summarize,
// explain, rewrite), whatever title is stored; none for every other kind.
std::optional<QString> builtInTitle(ContentActionKind kind, InterfaceLanguage language);

// The custom action creator for `initialAction` (none: a new action) as a sheet over `over`;
// `closed` runs once when it goes.
QWidget* presentCreator(AppState& state, SmartActionsFlow& flow, const std::optional<ContentActionDefinition>& initialAction,
    QWidget* over, std::function<void()> closed);

} // namespace content_action_settings_card

} // namespace venkal
