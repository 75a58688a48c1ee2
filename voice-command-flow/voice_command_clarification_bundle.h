#pragma once

#include "app/localization/interface_language.h"
#include "voice-commands/models/v2/voice_command_v2_clarification.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_presentation.h"
#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace venkal {

// The clarification bundle of a voice-command plan: several missing details asked together in
// one panel, one card per detail. This holds what decides and words that panel; the run that
// shows it (its pending question, its ledger entry and the panel itself) belongs to the voice
// workflow's execution. Pure functions, no state.
class VoiceCommandClarificationBundle {
public:
    using BundleItem = VoiceWorkflowClarificationHUDPresentation::BundleItem;

    // A plan of the second voice-command contract with a bundle of at least two items; a single
    // item is left to the single question.
    static bool isEligible(const VoiceWorkflowWorkflow& workflow);

    // A bundle that does not fit its plan (an item without its own resolution request, two items
    // for one request, a request without a versioned context, or a first request whose step is
    // not in the plan) is never partly asked.
    struct Invalid {
        // The first matched request's step; none when no item matched.
        std::optional<QString> stepID;
        bool operator==(const Invalid&) const = default;
    };
    struct Prepared {
        QList<BundleItem> cards;
        QString heading;
        VoiceWorkflowResolutionRequest firstRequest;
        VoiceWorkflowPlanStep step;
        QString lifecycleID;
        qint64 itemCount = 0;
        qint64 affectedOutcomeCount = 0;
        // "code:count" per reason code, in ascending order of the codes, joined by ",".
        QString reasonCounts;
    };
    // For an eligible workflow.
    static std::variant<Invalid, Prepared> prepare(const VoiceWorkflowWorkflow& workflow, InterfaceLanguage language);

    // "voice_command_bundle_" + bundle id + "_" + plan revision: one submission per revision.
    static QString lifecycleID(const VoiceCommandV2ClarificationBundle& bundle);
    // The request's trimmed input hint unless it is empty or names a token or provider, else an
    // example chosen by the item's answer mode.
    static QString inputPlaceholder(
        const VoiceCommandV2ClarificationItem& item, const VoiceWorkflowResolutionRequest& request, InterfaceLanguage language);
    // "Complete N required details once", the panel's question and the status line.
    static QString heading(qsizetype count, InterfaceLanguage language);
    // The recovery message of a bundle that does not fit its plan.
    static QString invalidBundleMessage(InterfaceLanguage language);
    struct PanelTexts {
        QString surfaceTitle;
        QString cancelTitle;
        QString continueTitle;
    };
    static PanelTexts panelTexts(InterfaceLanguage language);
};

} // namespace venkal
