// A spoken instruction on the panel's content, from the prepared recording to its road: the
// transcription asked for as an instruction, the length refusal, the cast, the content-action
// planning and the text answer when the planner leaves it.

#include "tests/smart-actions/flow/smart_actions_flow_fixture.h"

#include "app/actions/content_action_create_request.h"
#include "app/hub/hub_recording_state.h"
#include "app/recording/recording_session.h"
#include "app/shell/runtime_status_model.h"
#include "dictation/polish/response/processed_captured_audio_result.h"
#include "dictation/routes/voice_route_error.h"
#include "insertion/focus/interaction_anchor_snapshot.h"
#include "smart-actions/flow/smart_actions_draft.h"
#include "smart-actions/panel/smart_processing_hud_phase.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace venkal {
namespace {

// The content-action flows as the panel reaches them: it keeps what it was asked and answers
// the planning as told.
class VoiceInstructionContentActions final : public ContentActionHubService {
public:
    void migrateLegacyUnknownOutcomesForCurrentScope() override { }
    void reconcileInterrupted(const std::optional<QString>&, const QString&) override { }
    void restoreRestartedUnknownOutcomeIfNeeded() override { }
    void refreshPendingVoiceCommandTasks() override { }
    void refreshPendingCastTasks() override { }
    QCoro::Task<void> submitCast(QUuid agentID, std::optional<QString> instruction) override
    {
        casts.append({ agentID, instruction.value_or(QString()) });
        co_return;
    }
    QCoro::Task<bool> planVoiceInstruction(std::shared_ptr<const ContentActionVoiceInstructionRequest> request) override
    {
        planned.append(*request);
        co_return plannerDealsWithIt;
    }

    QList<std::pair<QUuid, QString>> casts;
    QList<ContentActionVoiceInstructionRequest> planned;
    bool plannerDealsWithIt = true;
};

class SmartActionsVoiceInstructionTest : public testing::SmartActionsFlowFixture {
protected:
    void SetUp() override
    {
        prepareServices = [this](HubServices& services) {
            auto made = std::make_unique<VoiceInstructionContentActions>();
            contentActions = made.get();
            services.contentActions = std::move(made);
        };
        prepareFlow = [this](SmartActionsFlow::Dependencies& dependencies) {
            dependencies.showTranscribingProgress = [this](const QUuid& agentID) { transcribingShownFor << agentID; };
        };
        SmartActionsFlowFixture::SetUp();
    }

    // The draft open over a selection, recording its spoken instruction.
    void openRecording(const QString& selectedActionID = QStringLiteral("builtin.translate"))
    {
        open(QStringLiteral("  Budget review moved to Friday.\n"));
        std::optional<SmartTranslateDraftState> recordingDraft = draft();
        ASSERT_TRUE(recordingDraft);
        recordingDraft->selectedActionID = selectedActionID;
        recordingDraft->isRecordingCommand = true;
        hub->panels().setSmartTranslateDraft(recordingDraft);
    }

    RecordingSession session() const
    {
        RecordingSession recorded;
        recorded.id = QUuid::createUuid();
        recorded.operation = VoiceCaptureOperation::voiceWorkflow();
        recorded.agentID = const_cast<SmartActionsVoiceInstructionTest*>(this)->smartActionsAgent().id;
        recorded.startedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
        recorded.dictationMode = DictationMode {};
        return recorded;
    }

    // Runs the prepared recording with a transcription that answers `spoken`.
    std::optional<VoiceRouteError> run(const RecordingSession& recorded, const QString& spoken)
    {
        auto transcribe = [this, spoken](RecordingSession derived)
            -> QCoro::Task<Result<ProcessedCapturedAudioResult, VoiceRouteError>> {
            transcribed.append(derived);
            transcribingShownBeforeTranscription = transcribingShownFor.size();
            ProcessedCapturedAudioResult result;
            result.output = spoken;
            co_return result;
        };
        return testing::resultOf(
            flow->processVoiceInstructionRecording(recorded, clock->now(), 2.0, preparedAudio, transcribe), "the instruction");
    }

    VoiceInstructionContentActions* contentActions = nullptr;
    QList<RecordingSession> transcribed;
    // The recording's length before and after preparation, as the pipeline measured it.
    AudioProcessingDuration preparedAudio { 2.0, 1.6 };
    QList<QUuid> transcribingShownFor;
    qsizetype transcribingShownBeforeTranscription = -1;
};

TEST_F(SmartActionsVoiceInstructionTest, TheRecordingIsTranscribedAsAnInstructionAndPlannedForThePanelsContent)
{
    openRecording();
    RecordingSession recorded = session();
    ASSERT_TRUE(flow->isVoiceInstructionSession(recorded));
    InteractionAnchorSnapshot anchor;
    anchor.appName = QStringLiteral("Text Editor");
    anchor.appBundleIdentifier = QStringLiteral("org.gnome.TextEditor");
    anchor.windowTitle = QStringLiteral("notes.txt");
    recorded.interactionAnchor = anchor;
    EXPECT_FALSE(run(recorded, QStringLiteral("  save this as a note\n")));

    ASSERT_EQ(transcribed.size(), 1);
    EXPECT_EQ(transcribingShownFor, QList<QUuid> { smartActionsAgent().id });
    EXPECT_EQ(transcribingShownBeforeTranscription, 1) << "the progress shows before the transcription is asked";
    const RecordingSession& derived = transcribed.first();
    EXPECT_EQ(derived.id, recorded.id);
    EXPECT_EQ(derived.operation, VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise));
    EXPECT_FALSE(derived.agentID);
    EXPECT_FALSE(derived.dictationMode);
    EXPECT_TRUE(derived.interactionAnchor) << "every other field stays";

    ASSERT_EQ(contentActions->planned.size(), 1);
    const ContentActionVoiceInstructionRequest& asked = contentActions->planned.first();
    EXPECT_EQ(asked.instruction, QStringLiteral("save this as a note"));
    EXPECT_EQ(asked.sourceText, QStringLiteral("Budget review moved to Friday."));
    EXPECT_EQ(asked.runID, recorded.id);
    EXPECT_EQ(asked.appContext.appName, anchor.appName);
    EXPECT_EQ(asked.appContext.appBundleIdentifier, anchor.appBundleIdentifier);
    EXPECT_EQ(asked.appContext.windowTitle, anchor.windowTitle);
    EXPECT_EQ(asked.savingsStartedAt, recorded.startedAt);
    EXPECT_EQ(hub->recording().lastTranscript(), QStringLiteral("save this as a note"));
    const testing::RecordingAnalyticsService::Event* invoked = lastEvent(QStringLiteral("content_action_invoked"));
    ASSERT_TRUE(invoked);
    EXPECT_EQ(invoked->parameters.at(QStringLiteral("action_kind")).text, QStringLiteral("voice_instruction"));
    EXPECT_EQ(invoked->parameters.at(QStringLiteral("input_length")).integer, 30);
    EXPECT_FALSE(draft()) << "a plan dealt with ends the draft";
    EXPECT_TRUE(contentActions->casts.isEmpty());
}

TEST_F(SmartActionsVoiceInstructionTest, AtMostFifteenHundredCharactersArePlannedAndALongerOneIsRefusedInThePanel)
{
    struct Case {
        int length;
        bool planned;
    };
    for (const Case c : { Case { 1500, true }, Case { 1501, false } }) {
        SCOPED_TRACE(c.length);
        openRecording();
        contentActions->planned.clear();
        // One character of two code units each: the count is in characters, not units.
        EXPECT_FALSE(run(session(), QString::fromUtf8("\xF0\x9F\x98\x80").repeated(c.length)));
        EXPECT_EQ(contentActions->planned.size(), c.planned ? 1 : 0);
        if (c.planned)
            continue;
        ASSERT_TRUE(draft()) << "the panel stays with the warning";
        EXPECT_FALSE(draft()->isRecordingCommand);
        EXPECT_FALSE(draft()->isInVoiceInstructionFlow());
        EXPECT_EQ(draft()->warningMessage,
            QStringLiteral("Voice instructions are limited to 1,500 characters. Shorten the instruction and try again."));
        EXPECT_EQ(hub->runtimeStatus().statusMessage(), *draft()->warningMessage);
        EXPECT_TRUE(function.requests().isEmpty()) << "nothing beyond the transcription";
    }
}

TEST_F(SmartActionsVoiceInstructionTest, TheCastTakesTheInstructionAndKeepsTheDraft)
{
    openRecording(QStringLiteral("builtin.cast"));
    EXPECT_FALSE(run(session(), QStringLiteral("make two notes of this")));
    ASSERT_EQ(contentActions->casts.size(), 1);
    EXPECT_EQ(contentActions->casts.first().second, QStringLiteral("make two notes of this"));
    EXPECT_TRUE(contentActions->planned.isEmpty());
    ASSERT_TRUE(draft());
    EXPECT_EQ(draft()->castInstruction, QStringLiteral("make two notes of this"));
    EXPECT_FALSE(draft()->isInVoiceInstructionFlow());
}

// The cast action submitted goes to the cast with no instruction even with no draft open, and
// the cast counts its own use: nothing is logged here.
TEST_F(SmartActionsVoiceInstructionTest, TheCastActionIsSubmittedWithoutADraft)
{
    ASSERT_FALSE(draft());
    const ContentActionDefinition cast = ContentActionDefinition::builtIns().at(4);
    ASSERT_EQ(cast.kind, ContentActionKind::castWorkflow);
    testing::resultOf(flow->submitCustomContentAction(cast, smartActionsAgent()), "the cast");
    ASSERT_EQ(contentActions->casts.size(), 1);
    EXPECT_EQ(contentActions->casts.first().first, smartActionsAgent().id);
    EXPECT_EQ(contentActions->casts.first().second, QString());
    EXPECT_EQ(lastEvent(QStringLiteral("content_action_invoked")), nullptr);
}

TEST_F(SmartActionsVoiceInstructionTest, WithNothingToWriteTheInstructionIsAnsweredAsText)
{
    contentActions->plannerDealsWithIt = false;
    function.commandAnswer = QStringLiteral("Friday.");
    openRecording();
    RecordingSession recorded = session();
    recorded.homeWorkflowActivityScope = { std::nullopt, smartActionsAgent().id };
    EXPECT_FALSE(run(recorded, QStringLiteral("when is the review")));
    ASSERT_EQ(function.requests().size(), 1);
    EXPECT_EQ(function.requests().first().value("action").toString(), QStringLiteral("command"));
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->resultTitle, QStringLiteral("Command Result"));
    // The answer's history entry keeps the recording's preparation timing.
    const QList<ExpressionHistoryEntry>& history = hub->recentExpressions();
    const auto entry = std::find_if(history.begin(), history.end(), [&](const ExpressionHistoryEntry& held) { return held.id == recorded.id; });
    ASSERT_NE(entry, history.end());
    EXPECT_EQ(entry->audioProcessingDuration, std::optional<AudioProcessingDuration>(preparedAudio));
}

// The recording carries what its instruction was about, so that kept after a failure it is sent
// again as the same action once the panel is closed or shows other content (which it leaves as
// it is); an instruction to the cast plans from its open panel alone and is not taken so.
TEST_F(SmartActionsVoiceInstructionTest, AKeptInstructionSentAgainIsPlannedForTheContentItCarriesWhateverThePanelShows)
{
    openRecording();
    const std::optional<VoiceInstructionContent> carried = flow->voiceInstructionContent(session());
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->sourceText, QStringLiteral("Budget review moved to Friday."));
    EXPECT_EQ(carried->sourceKind, draft()->sourceKind);
    EXPECT_EQ(carried->sourceSnapshotID, draft()->sourceSnapshotID);
    EXPECT_FALSE(carried->castsTheContent);
    RecordingSession dictation = session();
    dictation.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
    dictation.agentID = QUuid::createUuid();
    EXPECT_FALSE(flow->voiceInstructionContent(dictation)) << "a recording of another assistant carries nothing of the panel";
    hub->panels().setSmartTranslateDraft(std::nullopt);
    EXPECT_FALSE(flow->voiceInstructionContent(session())) << "nor one with no panel open";
    openRecording(QStringLiteral("builtin.cast"));
    ASSERT_TRUE(flow->voiceInstructionContent(session()));
    EXPECT_TRUE(flow->voiceInstructionContent(session())->castsTheContent);

    VoiceInstructionContent kept;
    kept.sourceText = QStringLiteral("Ana owns the slides");
    kept.sourceKind = ContentActionSourceKind::textFile;
    kept.sourceSnapshotID = QUuid::createUuid();
    struct Case {
        const char* name;
        bool panelOpen;
    };
    for (const Case c : { Case { "the panel closed", false }, Case { "the panel open on other content", true } }) {
        SCOPED_TRACE(c.name);
        hub->panels().setSmartTranslateDraft(std::nullopt);
        if (c.panelOpen)
            open(QStringLiteral("Lunch at noon"));
        const std::optional<SmartTranslateDraftState> before = draft();
        contentActions->planned.clear();
        RecordingSession sentAgain = session();
        sentAgain.voiceInstruction = kept;
        ASSERT_TRUE(flow->isVoiceInstructionSession(sentAgain)) << "not the voice command planner's";
        EXPECT_FALSE(run(sentAgain, QStringLiteral("save this as a note")));
        ASSERT_EQ(contentActions->planned.size(), 1);
        EXPECT_EQ(contentActions->planned.first().instruction, QStringLiteral("save this as a note"));
        EXPECT_EQ(contentActions->planned.first().sourceText, kept.sourceText);
        EXPECT_EQ(contentActions->planned.first().sourceKind, kept.sourceKind);
        EXPECT_EQ(contentActions->planned.first().sourceSnapshotID, kept.sourceSnapshotID);
        EXPECT_EQ(contentActions->planned.first().runID, sentAgain.id);
        EXPECT_EQ(draft(), before) << "the panel is left as it was";
    }

    // Answered as text with the panel closed: the answer is in History under the recording's id.
    hub->panels().setSmartTranslateDraft(std::nullopt);
    contentActions->plannerDealsWithIt = false;
    function.commandAnswer = QStringLiteral("Ana.");
    RecordingSession answered = session();
    answered.voiceInstruction = kept;
    EXPECT_FALSE(run(answered, QStringLiteral("who owns the slides")));
    ASSERT_EQ(function.requests().size(), 1);
    const QByteArray asked = QJsonDocument(function.requests().first()).toJson();
    EXPECT_TRUE(asked.contains(kept.sourceText.toUtf8())) << asked.toStdString();
    const QList<ExpressionHistoryEntry>& history = hub->recentExpressions();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const ExpressionHistoryEntry& held) { return held.id == answered.id; }));

    RecordingSession toTheCast = session();
    toTheCast.voiceInstruction = kept;
    toTheCast.voiceInstruction->castsTheContent = true;
    EXPECT_FALSE(flow->isVoiceInstructionSession(toTheCast));
    const std::optional<VoiceRouteError> failed = run(toTheCast, QStringLiteral("make two notes"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind(), VoiceRouteError::Kind::voiceWorkflowNoCandidates);
    EXPECT_TRUE(contentActions->casts.isEmpty());
}

TEST_F(SmartActionsVoiceInstructionTest, WithoutItsDraftOrWithAnEmptyInstructionTheRunFails)
{
    // No draft: nothing is transcribed.
    std::optional<VoiceRouteError> failed = run(session(), QStringLiteral("anything"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind(), VoiceRouteError::Kind::voiceWorkflowNoCandidates);
    EXPECT_TRUE(transcribed.isEmpty());
    EXPECT_FALSE(flow->isVoiceInstructionSession(session()));

    openRecording();
    failed = run(session(), QStringLiteral(" \n "));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind(), VoiceRouteError::Kind::emptyOutput);
    EXPECT_TRUE(contentActions->planned.isEmpty());

    // A recording of another kind is not the panel's.
    RecordingSession dictation = session();
    dictation.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
    EXPECT_FALSE(flow->isVoiceInstructionSession(dictation));
}

} // namespace
} // namespace venkal
