#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_plan_values.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// Where the onboarding voice-command demo stands, and which assistant, recording, processing
// task and run belong to it. A plain value: the subsystems doing the work report events with
// the identifiers they own, and an event whose identifiers do not match, or that arrives in a
// phase that does not take it, changes nothing.
struct OnboardingVozudiRidiLifecycle {
    enum class Phase {
        teaching,
        recording,
        processing,
        awaitingConfirmation,
        confirming,
        awaitingExecution,
        executing,
        confirmationUnknown,
        outcomeUnknown,
        failed,
        cancelled,
        completed,
    };

    // The preview store's confirm state as the hub receives it (the store itself lives above
    // the hub), case for case.
    enum class PreviewConfirmState { idle, submitting, unknown, persistenceFailed, invalidReceipt, stale, failed, confirmed };

    // What the demo reads of one receipt of an execution result.
    struct EffectReceipt {
        QString outcomeID;
        VoiceCommandEffectState state = VoiceCommandEffectState::prepared;
    };

    Phase phase = Phase::teaching;
    // Identifies the current arming; a new one on every arming with another assistant and on
    // every disarming.
    QUuid activationID;
    std::optional<QUuid> agentID;
    std::optional<QUuid> recordingID;
    std::optional<QUuid> processingTaskID;
    std::optional<QString> runID;

    // A disarmed value with a fresh activation identifier.
    static OnboardingVozudiRidiLifecycle fresh()
    {
        OnboardingVozudiRidiLifecycle value;
        value.activationID = QUuid::createUuid();
        return value;
    }

    // Follows this assistant's recordings; arming the assistant already armed changes nothing.
    void arm(const QUuid& agent);
    // `activation` is the arming read when the start was requested, before any waiting.
    void recordingStarted(const QUuid& recording, const std::optional<QUuid>& agent, const QUuid& activation);
    void recordingEnded(const QUuid& recording, bool cancelled);
    void processingStarted(const QUuid& recording, const QUuid& task);
    void processingEnded(const QUuid& recording, bool cancelled);
    void processingCancelled(const QUuid& task);
    void bindRun(const QUuid& recording, const QString& run);
    void previewChanged(const QString& run, PreviewConfirmState state);
    void previewCancelled(const QString& run);
    // One execution result of `run`: `receipts` in the result's order, `outcomeIDs` the
    // confirmed plan's outcomes, `settled` for the final result.
    void observeEffects(const QString& run, const QList<EffectReceipt>& receipts, const QSet<QString>& outcomeIDs,
        bool settled);

    // The phase a confirm state leads to.
    static Phase phaseForConfirmState(PreviewConfirmState state);
    // The phase an execution result leads to, before the guards of `observeEffects`.
    static Phase phaseForEffects(const QList<EffectReceipt>& receipts, const QSet<QString>& outcomeIDs, bool settled);
    // The one-line status of a phase; empty for the phases that have none.
    static QString statusText(Phase phase, InterfaceLanguage language);

    bool operator==(const OnboardingVozudiRidiLifecycle&) const = default;

private:
    bool holdsRun(const QString& run) const { return runID.has_value() && *runID == run; }
};

} // namespace venkal
