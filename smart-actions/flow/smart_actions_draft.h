#pragma once

#include "app/actions/smart_panel_states.h"
#include "app/catalog/official_catalog_parameter.h"
#include "content-actions/content_action_definition.h"
#include "content-actions/content_action_parameters.h"
#include "smart-actions/panel/smart_processing_action.h"
#include "smart-actions/panel/smart_processing_hud_phase.h"

#include <QMap>
#include <QString>

#include <map>
#include <optional>

namespace venkal {

// The typed side of the hub's Smart Actions draft: the feature's own values that the hub
// carries opaquely, and the source operations every part of the flow uses.
namespace smart_actions_draft {

using OfficialValues = std::map<QString, OfficialParameterValue>;
using PendingParameters = QMap<QString, ContentActionParameterValues>;
using PendingOfficialParameters = QMap<QString, OfficialValues>;

SmartProcessingAction action(const SmartTranslateDraftState& draft);
void setAction(SmartTranslateDraftState& draft, SmartProcessingAction action);
SmartProcessingHUDPhase phase(const SmartTranslateDraftState& draft);
void setPhase(SmartTranslateDraftState& draft, const SmartProcessingHUDPhase& phase);
PendingParameters pendingParameters(const SmartTranslateDraftState& draft);
void setPendingParameters(SmartTranslateDraftState& draft, const PendingParameters& values);
PendingOfficialParameters pendingOfficialParameters(const SmartTranslateDraftState& draft);
void setPendingOfficialParameters(SmartTranslateDraftState& draft, const PendingOfficialParameters& values);

// A new draft of the assistant: its fields as an opening sets them before the selection is in.
SmartTranslateDraftState opened(const QUuid& agentID);

// A draft is ready when no spoken instruction runs on it.
inline bool isReady(const SmartTranslateDraftState& draft) { return draft.isPhaseReady; }

// The stored representation, only while it still stands for the draft's text, id and kind.
std::optional<ContentActionSourceRepresentation> currentSourceRepresentation(const SmartTranslateDraftState& draft);
// Invalidates a captured writing-check target at once and drops the representation and the
// official values chosen for the old source.
void clearSourceRepresentation(SmartTranslateDraftState& draft);
// Puts the representation in as the draft's source: a changed text, id or kind discards the
// old representation first; the same one again only replaces what is stored.
void applySourceRepresentation(
    SmartTranslateDraftState& draft, const ContentActionSourceRepresentation& representation, const QString& processedText);

// The panel action of a content-action kind; none for the kinds run as content actions.
std::optional<SmartProcessingAction> actionForKind(ContentActionKind kind);
std::optional<ContentActionKind> kindForAction(SmartProcessingAction action);

// Whether the panel's text can be typed into: ready, not recording nor reading, no file, and
// not a captured selection.
bool allowsTextEditing(const SmartTranslateDraftState& draft);
bool hasAutomaticSelection(const SmartTranslateDraftState& draft);

} // namespace smart_actions_draft

} // namespace venkal
