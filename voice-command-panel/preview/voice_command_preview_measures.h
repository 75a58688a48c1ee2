#pragma once

#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"

#include <QMap>
#include <QRect>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

class VoiceCommandHUDExecution;
class VoiceCommandPreviewStore;
struct VoiceCommandPreviewPlan;

// What the preview view holds of its own that changes its size: the inline connection view's
// measured height, the outcome list's measured height (none until measured), the choices
// shown open, the request and cast source editors, the picker shown open and the status line.
struct VoiceCommandPreviewViewState {
    double connectionHeight = 0;
    std::optional<double> measuredContentHeight;
    int expandedChoiceCount = 0;
    std::optional<QUuid> requestScopeID;
    bool editingCastSource = false;
    std::optional<QString> expandedPickerID;
    std::optional<QString> statusMessage;
};

// The preview's measures: its size is estimated from the plan (so the panel opens at nearly its
// final height and follows the store's changes before the rows are drawn) until the list has
// been measured, bounded by the screen; and one flat text that changes whenever anything that
// moves the layout or the confirmation's snapshot changes. Pure functions of the store, the
// execution and the view's state.
namespace VoiceCommandPreviewMeasures {

// The outcomes whose edit failed, or all of them while the store requalifies the plan.
QSet<QString> transientStatusOutcomeIDs(const VoiceCommandPreviewStore& store);
// The store's plan with its outcomes in scope (left-out ones keep their place) and the
// attention items it lists.
std::optional<VoiceCommandPreviewPlan> retainedLayoutPlan(const VoiceCommandPreviewStore& store);
bool showsScopeSummary(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution);
QMap<QString, QString> displayedTargetLabels(
    const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution, const QMap<QString, QString>& given);
// The panel's layout; an active execution keeps the one taken at confirmation.
VoiceCommandPreviewHUDLayout layout(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution,
    const VoiceCommandPreviewViewState& state, const std::optional<QRect>& visibleFrame);
// The layout's height, with the editors that ask for more room.
double panelHeight(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution,
    const VoiceCommandPreviewViewState& state, const std::optional<QRect>& visibleFrame);
QString layoutFingerprint(const VoiceCommandPreviewStore& store, const VoiceCommandPreviewViewState& state);
// A height as the fingerprint writes it: the shortest text that reads back the same, with a
// fractional part ("0.0", "12.5").
QString decimal(double value);

} // namespace VoiceCommandPreviewMeasures

} // namespace venkal
