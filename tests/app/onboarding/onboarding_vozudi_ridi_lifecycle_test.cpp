#include "app/onboarding/onboarding_vozudi_ridi_lifecycle.h"

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using Lifecycle = OnboardingVozudiRidiLifecycle;
using Phase = Lifecycle::Phase;
using Confirm = Lifecycle::PreviewConfirmState;
using Receipt = Lifecycle::EffectReceipt;
using EffectState = VoiceCommandEffectState;

const QUuid agent = QUuid::createUuid();
const QUuid otherAgent = QUuid::createUuid();
const QUuid recording = QUuid::createUuid();
const QUuid task = QUuid::createUuid();
const QString run = QStringLiteral("3f0c2d9e-5d8b-4a43-9b1c-1d2e3f4a5b6c");

// A value in `phase` holding the identifiers an attempt that reached it holds: a run is
// bound from processing on (the failed and cancelled phases reached through the preview).
Lifecycle inPhase(Phase phase)
{
    Lifecycle value = Lifecycle::fresh();
    value.arm(agent);
    value.phase = phase;
    if (phase != Phase::teaching) {
        value.recordingID = recording;
        value.processingTaskID = task;
    }
    if (phase != Phase::teaching && phase != Phase::recording)
        value.runID = run;
    return value;
}

Lifecycle walkedTo(Phase phase)
{
    Lifecycle value = Lifecycle::fresh();
    value.arm(agent);
    value.recordingStarted(recording, agent, value.activationID);
    if (phase == Phase::recording)
        return value;
    value.processingStarted(recording, task);
    value.bindRun(recording, run);
    return value;
}

struct Event {
    const char* name;
    std::function<void(Lifecycle&)> apply;
};

const std::vector<Event>& events()
{
    static const std::vector<Event> all {
        { "arm another", [](Lifecycle& v) { v.arm(otherAgent); } },
        { "recordingStarted", [](Lifecycle& v) { v.recordingStarted(QUuid::createUuid(), agent, v.activationID); } },
        { "recordingEnded", [](Lifecycle& v) { v.recordingEnded(recording, false); } },
        { "processingStarted", [](Lifecycle& v) { v.processingStarted(recording, task); } },
        { "processingEnded", [](Lifecycle& v) { v.processingEnded(recording, false); } },
        { "processingCancelled", [](Lifecycle& v) { v.processingCancelled(task); } },
        { "bindRun", [](Lifecycle& v) { v.bindRun(recording, QStringLiteral("another-run")); } },
        { "previewChanged idle", [](Lifecycle& v) { v.previewChanged(run, Confirm::idle); } },
        { "previewCancelled", [](Lifecycle& v) { v.previewCancelled(run); } },
        { "observeEffects created", [](Lifecycle& v) { v.observeEffects(run, { { "o1", EffectState::created } }, { "o1" }, true); } },
    };
    return all;
}

TEST(OnboardingVozudiRidiLifecycle, TransitionTable)
{
    constexpr std::optional<Phase> ignored = std::nullopt;
    const Phase teaching = Phase::teaching, recordingP = Phase::recording, processing = Phase::processing,
                awaiting = Phase::awaitingConfirmation, failed = Phase::failed, cancelled = Phase::cancelled,
                completed = Phase::completed;
    struct Row {
        Phase phase;
        std::array<std::optional<Phase>, 10> next;
    };
    const auto afterRun = [&](bool cancellable) {
        return std::array<std::optional<Phase>, 10> { teaching, recordingP, ignored, ignored, ignored, ignored, ignored,
            awaiting, cancellable ? std::optional(cancelled) : ignored, completed };
    };
    const std::vector<Row> table {
        { Phase::teaching, { teaching, recordingP, ignored, ignored, ignored, ignored, ignored, ignored, ignored, ignored } },
        { Phase::recording, { teaching, recordingP, failed, processing, ignored, ignored, ignored, ignored, ignored, ignored } },
        { Phase::processing, { teaching, recordingP, ignored, ignored, failed, cancelled, processing, awaiting, cancelled, completed } },
        { Phase::awaitingConfirmation, afterRun(true) },
        { Phase::confirming, afterRun(true) },
        { Phase::awaitingExecution, afterRun(true) },
        { Phase::executing, afterRun(false) },
        { Phase::confirmationUnknown, afterRun(false) },
        { Phase::outcomeUnknown, afterRun(false) },
        { Phase::failed, afterRun(true) },
        { Phase::cancelled, afterRun(true) },
        { Phase::completed, { teaching, recordingP, ignored, ignored, ignored, ignored, ignored, ignored, ignored, ignored } },
    };
    ASSERT_EQ(table.size(), 12u);
    for (const Row& row : table) {
        for (size_t column = 0; column < events().size(); ++column) {
            SCOPED_TRACE(::testing::Message() << "phase " << int(row.phase) << ", " << events()[column].name);
            const Lifecycle before = inPhase(row.phase);
            Lifecycle after = before;
            events()[column].apply(after);
            if (!row.next[column])
                EXPECT_EQ(after, before) << "an ignored event changes no field";
            else
                EXPECT_EQ(after.phase, *row.next[column]);
        }
    }
}

TEST(OnboardingVozudiRidiLifecycle, ConfirmStateMapping)
{
    const std::vector<std::pair<Confirm, Phase>> mapping {
        { Confirm::idle, Phase::awaitingConfirmation },
        { Confirm::submitting, Phase::confirming },
        { Confirm::unknown, Phase::confirmationUnknown },
        { Confirm::persistenceFailed, Phase::confirmationUnknown },
        { Confirm::invalidReceipt, Phase::failed },
        { Confirm::stale, Phase::failed },
        { Confirm::failed, Phase::failed },
        { Confirm::confirmed, Phase::awaitingExecution },
    };
    for (const auto& [state, phase] : mapping) {
        EXPECT_EQ(Lifecycle::phaseForConfirmState(state), phase) << int(state);
        Lifecycle value = walkedTo(Phase::processing);
        value.previewChanged(run, state);
        EXPECT_EQ(value.phase, phase) << int(state);
    }
}

TEST(OnboardingVozudiRidiLifecycle, EffectsClassification)
{
    struct Case {
        const char* name;
        QList<Receipt> receipts;
        QSet<QString> outcomes;
        Phase running; // not settled
        Phase settled;
    };
    const std::vector<Case> cases {
        { "no outcomes", { { "a", EffectState::created } }, {}, Phase::executing, Phase::outcomeUnknown },
        { "a receipt missing", { { "a", EffectState::created } }, { "a", "b" }, Phase::executing, Phase::outcomeUnknown },
        { "an outcome reported twice", { { "a", EffectState::created }, { "a", EffectState::created } }, { "a" }, Phase::executing,
            Phase::outcomeUnknown },
        { "other runs' receipts are left out", { { "x", EffectState::failed }, { "a", EffectState::created } }, { "a" },
            Phase::completed, Phase::completed },
        { "created beside failed", { { "a", EffectState::created }, { "b", EffectState::failed } }, { "a", "b" }, Phase::completed,
            Phase::completed },
        { "accepted beside cancelled", { { "a", EffectState::cancelled }, { "b", EffectState::accepted } }, { "a", "b" },
            Phase::completed, Phase::completed },
        { "failed beside cancelled", { { "a", EffectState::failed }, { "b", EffectState::cancelled } }, { "a", "b" }, Phase::failed,
            Phase::failed },
        { "failed before write", { { "a", EffectState::failedBeforeWrite } }, { "a" }, Phase::failed, Phase::failed },
        { "all cancelled", { { "a", EffectState::cancelled }, { "b", EffectState::cancelled } }, { "a", "b" }, Phase::cancelled,
            Phase::cancelled },
        { "unknown beside created", { { "a", EffectState::created }, { "b", EffectState::outcomeUnknown } }, { "a", "b" },
            Phase::outcomeUnknown, Phase::outcomeUnknown },
        { "dispatching beside created", { { "a", EffectState::created }, { "b", EffectState::dispatching } }, { "a", "b" },
            Phase::executing, Phase::outcomeUnknown },
        { "prepared", { { "a", EffectState::prepared } }, { "a" }, Phase::executing, Phase::outcomeUnknown },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lifecycle::phaseForEffects(c.receipts, c.outcomes, false), c.running);
        EXPECT_EQ(Lifecycle::phaseForEffects(c.receipts, c.outcomes, true), c.settled);
    }
}

TEST(OnboardingVozudiRidiLifecycle, ArmingAndRecordingsFollowTheArmedAssistantAndActivation)
{
    // Re-arming the armed assistant keeps even a finished or failed attempt.
    for (Phase phase : { Phase::completed, Phase::failed, Phase::recording, Phase::teaching }) {
        const Lifecycle before = inPhase(phase);
        Lifecycle after = before;
        after.arm(agent);
        EXPECT_EQ(after, before) << int(phase);
    }
    Lifecycle value = inPhase(Phase::completed);
    const QUuid firstActivation = value.activationID;
    value.arm(otherAgent);
    EXPECT_EQ(value.phase, Phase::teaching);
    EXPECT_NE(value.activationID, firstActivation);
    EXPECT_EQ(value.agentID, otherAgent);
    EXPECT_FALSE(value.recordingID || value.processingTaskID || value.runID);

    // A start requested before a re-arming carries the old activation: ignored, even for the
    // same assistant.
    Lifecycle rearmed = Lifecycle::fresh();
    rearmed.arm(agent);
    const QUuid requestedUnder = rearmed.activationID;
    rearmed.arm(otherAgent);
    rearmed.arm(agent);
    const Lifecycle beforeLateStart = rearmed;
    rearmed.recordingStarted(recording, agent, requestedUnder);
    EXPECT_EQ(rearmed, beforeLateStart);

    // No assistant given, another assistant, or a disarmed demo: ignored.
    Lifecycle armed = Lifecycle::fresh();
    armed.arm(agent);
    const Lifecycle untouched = armed;
    armed.recordingStarted(recording, std::nullopt, armed.activationID);
    armed.recordingStarted(recording, otherAgent, armed.activationID);
    EXPECT_EQ(armed, untouched);
    Lifecycle disarmed = Lifecycle::fresh();
    const Lifecycle disarmedBefore = disarmed;
    disarmed.recordingStarted(recording, agent, disarmed.activationID);
    EXPECT_EQ(disarmed, disarmedBefore);

    // A new recording from a finished attempt starts a new one and drops the old run.
    Lifecycle finished = inPhase(Phase::completed);
    const QUuid next = QUuid::createUuid();
    finished.recordingStarted(next, agent, finished.activationID);
    EXPECT_EQ(finished.phase, Phase::recording);
    EXPECT_EQ(finished.recordingID, next);
    EXPECT_FALSE(finished.runID || finished.processingTaskID);
}

TEST(OnboardingVozudiRidiLifecycle, OnlyTheDemosIdentifiersMoveIt)
{
    Lifecycle value = walkedTo(Phase::recording);
    value.recordingEnded(QUuid::createUuid(), false);
    value.processingStarted(QUuid::createUuid(), task);
    EXPECT_EQ(value.phase, Phase::recording) << "another recording's events are ignored";

    // A preview before the run is bound is ignored; then the normal course to the end.
    value.processingStarted(recording, task);
    value.previewChanged(run, Confirm::idle);
    EXPECT_EQ(value.phase, Phase::processing);
    value.processingCancelled(QUuid::createUuid());
    EXPECT_EQ(value.phase, Phase::processing) << "another task's cancellation";
    value.recordingEnded(recording, false);
    EXPECT_EQ(value.phase, Phase::processing) << "the recording already went to processing";
    value.bindRun(recording, run);
    value.previewChanged(QStringLiteral("other-run"), Confirm::idle);
    EXPECT_EQ(value.phase, Phase::processing);
    value.previewChanged(run, Confirm::idle);
    EXPECT_EQ(value.phase, Phase::awaitingConfirmation);
    // The processing task ends after the preview is shown: ignored, the run stays.
    value.processingEnded(recording, false);
    EXPECT_EQ(value.phase, Phase::awaitingConfirmation);
    EXPECT_EQ(value.runID, run);
    value.previewChanged(run, Confirm::stale);
    EXPECT_EQ(value.phase, Phase::failed);
    value.previewChanged(run, Confirm::idle);
    EXPECT_EQ(value.phase, Phase::awaitingConfirmation) << "a stale preview reloaded";
    value.previewChanged(run, Confirm::submitting);
    value.previewChanged(run, Confirm::confirmed);
    EXPECT_EQ(value.phase, Phase::awaitingExecution);
    value.observeEffects(run, { { "o1", EffectState::dispatching } }, { "o1" }, false);
    EXPECT_EQ(value.phase, Phase::executing);
    value.previewCancelled(run);
    EXPECT_EQ(value.phase, Phase::executing) << "closing the preview does not undo a running write";
    value.observeEffects(run, { { "o1", EffectState::created } }, { "o1" }, true);
    EXPECT_EQ(value.phase, Phase::completed);
    value.previewChanged(run, Confirm::failed);
    value.observeEffects(run, { { "o1", EffectState::failed } }, { "o1" }, true);
    EXPECT_EQ(value.phase, Phase::completed) << "completed is final for the attempt";

    // Processing that ends without a preview drops the run: its late preview is ignored.
    Lifecycle ended = walkedTo(Phase::processing);
    ended.processingEnded(recording, false);
    EXPECT_EQ(ended.phase, Phase::failed);
    EXPECT_FALSE(ended.runID);
    ended.previewChanged(run, Confirm::idle);
    EXPECT_EQ(ended.phase, Phase::failed);

    // The user cancels processing; the recording's own cancellation before processing.
    Lifecycle cancelledProcessing = walkedTo(Phase::processing);
    cancelledProcessing.processingCancelled(task);
    EXPECT_EQ(cancelledProcessing.phase, Phase::cancelled);
    EXPECT_FALSE(cancelledProcessing.runID);
    Lifecycle cancelledRecording = walkedTo(Phase::recording);
    cancelledRecording.recordingEnded(recording, true);
    EXPECT_EQ(cancelledRecording.phase, Phase::cancelled);

    // A cancelled preview after a failure drops the run.
    Lifecycle failed = walkedTo(Phase::processing);
    failed.previewChanged(run, Confirm::invalidReceipt);
    failed.previewCancelled(run);
    EXPECT_EQ(failed.phase, Phase::cancelled);
    EXPECT_FALSE(failed.runID);
}

TEST(OnboardingVozudiRidiLifecycle, StatusTexts)
{
    const std::array<InterfaceLanguage, 8> languages { InterfaceLanguage::english, InterfaceLanguage::spanish,
        InterfaceLanguage::german, InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese,
        InterfaceLanguage::japanese, InterfaceLanguage::korean };
    for (InterfaceLanguage language : languages) {
        for (Phase silent : { Phase::teaching, Phase::recording, Phase::processing, Phase::completed })
            EXPECT_TRUE(Lifecycle::statusText(silent, language).isEmpty()) << int(silent);
        for (Phase shown : { Phase::awaitingConfirmation, Phase::confirming, Phase::executing, Phase::confirmationUnknown,
                 Phase::outcomeUnknown, Phase::failed, Phase::cancelled })
            EXPECT_FALSE(Lifecycle::statusText(shown, language).isEmpty()) << int(shown);
        EXPECT_EQ(Lifecycle::statusText(Phase::awaitingExecution, language), Lifecycle::statusText(Phase::executing, language));
    }
    EXPECT_EQ(Lifecycle::statusText(Phase::failed, InterfaceLanguage::german),
        QStringLiteral("Dieser Versuch ist beendet. Versuche es erneut oder fahre fort."));
    EXPECT_EQ(Lifecycle::statusText(Phase::outcomeUnknown, InterfaceLanguage::japanese), QStringLiteral("未確認 · Appで確認"));
    EXPECT_EQ(Lifecycle::statusText(Phase::cancelled, InterfaceLanguage::korean), QStringLiteral("취소됨"));
    EXPECT_EQ(Lifecycle::statusText(Phase::confirming, InterfaceLanguage::french), QStringLiteral("Confirmation…"));
}

} // namespace
} // namespace venkal
