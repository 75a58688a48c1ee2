#pragma once

#include "content-actions/content_action_definition.h"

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

// The custom action creator for `initialAction` (none: a new action) as a sheet over `over`;
// `closed` runs once when it goes.
QWidget* presentCreator(AppState& state, SmartActionsFlow& flow, const std::optional<ContentActionDefinition>& initialAction,
    QWidget* over, std::function<void()> closed);

} // namespace content_action_settings_card

} // namespace venkal
