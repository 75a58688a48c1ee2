#pragma once

#include "app/localization/interface_language.h"
#include "voice-workflows/runs/voice_workflow_outcome_projection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace venkal {

struct VoiceWorkflowPlanStep;

// What became of each planned write, as numbered rows with a state label each, the run's
// aggregate status and one plain-text summary ("Completed 1/3. …" and a line per row).
struct VoiceWorkflowOutcomeHUDProjection {
    struct Row {
        QString outcomeID;
        int ordinal = 0;
        VoiceWorkflowOutcomeEffectState state = VoiceWorkflowOutcomeEffectState::ready;
        QString title;
        QString stateLabel;

        bool operator==(const Row&) const = default;
    };

    QList<Row> rows;
    VoiceWorkflowAggregateOutcomeStatus aggregate = VoiceWorkflowAggregateOutcomeStatus::completed;
    QString summary;

    // The steps by index (then id), then a row for each removed outcome that names no step.
    static VoiceWorkflowOutcomeHUDProjection make(const QList<VoiceWorkflowPlanStep>& steps,
        const VoiceWorkflowLedgerStatuses& ledgerStatuses, const QStringList& removedOutcomeIDs, InterfaceLanguage language);
    static QString stateLabel(VoiceWorkflowOutcomeEffectState state, InterfaceLanguage language);

    bool operator==(const VoiceWorkflowOutcomeHUDProjection&) const = default;
};

// The question after a write whose result is unknown: stop the remaining outcomes, or continue
// only those proven unrelated.
struct VoiceWorkflowUnknownOutcomeHUDCopy {
    QString title;
    QString detail;
    QString stopRemaining;
    QString continueUnrelated;

    static VoiceWorkflowUnknownOutcomeHUDCopy localized(InterfaceLanguage language);

    bool operator==(const VoiceWorkflowUnknownOutcomeHUDCopy&) const = default;
};

} // namespace venkal
