#include "dictation/pipeline/voice_pipeline_driver.h"

#include "account/admission/values/runtime_admission_service_error.h"
#include "account/backend/services/firebase_builtin_agent_service_error.h"
#include "account/signin/firebase_auth_availability.h"
#include "account/signin/identity_operation_error.h"
#include "dictation/pipeline/kept_recording_session.h"
#include "dictation/pipeline/leftover_recording.h"
#include "dictation/polish/expression_polish_audio_service.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"
#include "app/errors/reportable_error.h"
#include "dictation/routes/voice_route_error.h"
#include "scripted_voice_pipeline_host.h"
#include "app/assistants/history/expression_history_entry.h"
#include "dictation/pipeline/voice_success_accounting.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace venkal {
namespace {

using testing::ScriptedVoicePipelineHost;

const QUuid kPipelineAgentID { QStringLiteral("A1E00001-4D2B-4A00-9000-000000000001") };

class VoicePipelineDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        host = std::make_shared<ScriptedVoicePipelineHost>();
        host->taskID = taskID;
        host->cancellations.registerTask(taskID, host->accountGeneration);
        RecordingSession session;
        session.id = QUuid::createUuid();
        session.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
        session.startedAt = host->clock.addSecs(-3);
        session.startedUptime = host->uptime - 3;
        session.deliveryContext = VoiceDeliveryContext::ManualCopyOnly { ManualCopyReason::noFocusedEditableElement, nullptr };
        host->currentSession = session;
        recordingFile = folder.filePath(QStringLiteral("recording.wav"));
        QFile file(recordingFile);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF");
        file.close();
        host->recordedFile = recordingFile;
        host->diagnostics.normalizedPeak = 0.4;
        host->diagnostics.normalizedRMS = 0.1;
    }

    void lastsSeconds(double seconds)
    {
        host->currentSession->startedAt = host->clock.addMSecs(qint64(-seconds * 1000));
    }

    void silent()
    {
        host->diagnostics.normalizedPeak = 0;
        host->diagnostics.normalizedRMS = 0;
        host->diagnostics.nonZeroSampleRatio = 0;
    }

    // A polish answer whose language contract lets its text be delivered.
    static FirebaseExpressionPolishV2Result deliverableAnswer(const QString& text, const QString& language)
    {
        FirebaseExpressionPolishV2Result response;
        response.result = text;
        FirebaseExpressionPolishLanguageContract contract;
        contract.status = QStringLiteral("accepted");
        contract.deliveryEligible = true;
        contract.effectiveSourceLanguage = language;
        contract.effectiveOutputLanguage = language;
        response.languageContract = contract;
        return response;
    }

    ProcessedCapturedAudioResult result(const QString& output)
    {
        ProcessedCapturedAudioResult processed;
        processed.transcript = QStringLiteral("raw words");
        processed.output = output;
        processed.resultReadyAt = host->clock;
        return processed;
    }

    // The backend answers 500: a failure whose take is kept for the person.
    void answerWithAServerError()
    {
        host->processed = Result<ProcessedCapturedAudioResult, VoiceRouteError>(Unexpected { VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::expressionPolish, 500, QStringLiteral("boom"), std::nullopt)) });
    }

    void run()
    {
        testing::resultOf(VoicePipelineDriver::run(host, taskID, host->clock, host->uptime, cancellation));
    }

    // The take made a voice workflow's, its recording kept (if it is) in a folder of its own.
    QString voiceWorkflowTakeKeptIn(const char* name)
    {
        const QString kept = folder.filePath(QStringLiteral("FailedRecordings/") + QString::fromLatin1(name));
        host->keptRecordingsFolder = kept;
        host->currentSession->operation = VoiceCaptureOperation::voiceWorkflow();
        return kept;
    }

    // Send again of a kept take, as its own tracked task.
    void sendAgain(const RecordingSession& session, const QString& keptFile)
    {
        const QUuid again = QUuid::createUuid();
        host->taskID = again;
        host->cancellations.registerTask(again, host->accountGeneration);
        testing::resultOf(VoicePipelineDriver::resend(host, again, session, keptFile, CancellationToken()));
    }

    QTemporaryDir folder;
    QString recordingFile;
    QUuid taskID = QUuid::createUuid();
    CancellationToken cancellation;
    std::shared_ptr<ScriptedVoicePipelineHost> host;
};

TEST_F(VoicePipelineDriverTest, ShortCapturesAreDiscardedOnlyWhenSilentOrStartedByTheDoubleTap)
{
    struct Case {
        const char* name;
        double seconds;
        bool doubleTap;
        bool silentFile;
        bool discarded;
        std::optional<qint64> discardEventMilliseconds;
        // The recording ended without the person's stop (the disk full, the microphone gone).
        bool endedByItself = false;
    };
    const Case cases[] = {
        { "silent at the short limit", 0.35, false, true, true, 350 },
        { "silent and shorter", 0.25, false, true, true, 250 },
        { "double tap at its limit, with signal", 0.5, true, false, true, std::nullopt },
        { "double tap just past its limit", 0.51, true, false, false, std::nullopt },
        { "silent but past the short limit", 0.4, false, true, false, std::nullopt },
        { "double tap, ended by itself within its limit, with signal", 0.3, true, false, false, std::nullopt, true },
        { "ended by itself within the short limit, silent", 0.3, false, true, true, 300, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        lastsSeconds(c.seconds);
        host->currentSession->invocation
            = c.doubleTap ? VoiceCaptureInvocation::baseModifierDoubleTapMessagePolish : VoiceCaptureInvocation::other;
        if (c.silentFile)
            silent();
        host->endedByItself = c.endedByItself;
        host->processed = result(QStringLiteral("Polished."));
        run();
        EXPECT_EQ(host->processCalls == 0 && host->failureHUDs.isEmpty(), c.discarded);
        // A take discarded this early is told as cancelled, never ended without a word.
        EXPECT_EQ(host->cancelledHUDs.size(), c.discarded ? 1 : 0);
        EXPECT_FALSE(QFileInfo::exists(recordingFile)) << "the recording is left behind";
        const auto* discard = host->event(QStringLiteral("voice_capture_early_silent_discarded"));
        ASSERT_EQ(discard != nullptr, c.discardEventMilliseconds.has_value());
        if (discard) {
            EXPECT_EQ(discard->parameters.at(QStringLiteral("duration_ms"))->integer, *c.discardEventMilliseconds);
        }
        if (c.silentFile && !c.discarded) {
            // Measured after the delivery context, then the silent capture is a failure.
            EXPECT_EQ(host->failureHUDs, QStringList { QStringLiteral("No microphone audio captured") });
            ASSERT_TRUE(host->feedback);
            EXPECT_TRUE(std::get<VoiceCaptureFeedbackEvent::Failed>(host->feedback->kind).silentAudio);
        }
    }
}

TEST_F(VoicePipelineDriverTest, AStaleRunDeletesItsFileAndEndsWithoutAWord)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedVoicePipelineHost&, CancellationToken&)> staleness;
    };
    const Case cases[] = {
        { "cancelled while the recorder stops", [](ScriptedVoicePipelineHost&, CancellationToken& token) { token.cancel(); } },
        { "replaced while the recorder stops", [](ScriptedVoicePipelineHost& h, CancellationToken&) { h.taskID = QUuid::createUuid(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        cancellation = CancellationToken();
        host->processed = result(QStringLiteral("Polished."));
        CancellationToken token = cancellation;
        host->duringStop = [h = host.get(), token, &c]() mutable { c.staleness(*h, token); };
        run();
        EXPECT_FALSE(QFileInfo::exists(recordingFile));
        EXPECT_EQ(host->processCalls, 0);
        EXPECT_TRUE(host->errors.empty());
        EXPECT_TRUE(host->failureHUDs.isEmpty());
        EXPECT_TRUE(host->cancelledHUDs.isEmpty());
        EXPECT_EQ(host->eventCount(QStringLiteral("voice_process_canceled")), 0);
        EXPECT_EQ(host->eventCount(QStringLiteral("voice_process_done")), 0);
        EXPECT_FALSE(host->pending);
    }
}

TEST_F(VoicePipelineDriverTest, NoFileCapturedIsToldOnlyWhileTheRunIsCurrent)
{
    host->recordedFile.reset();
    run();
    EXPECT_EQ(host->errorHUDs, QStringList { QStringLiteral("No audio captured.") });
    ASSERT_EQ(host->errors.size(), 1u);
    EXPECT_EQ(host->errors[0].area, QStringLiteral("general"));

    SetUp();
    host->recordedFile.reset();
    host->duringStop = [this] { cancellation.cancel(); };
    run();
    EXPECT_TRUE(host->errorHUDs.isEmpty());
    EXPECT_TRUE(host->errors.empty());
}

TEST_F(VoicePipelineDriverTest, TheBusyStateIsTakenTwiceByItsOwnerAndReleasedAtTheEnd)
{
    host->processed = result(QStringLiteral("Polished."));
    run();
    EXPECT_EQ(host->busyOwners.size(), 2);
    EXPECT_FALSE(host->busyOwner);

    // A run that is no longer current never takes the busy state of the new one.
    SetUp();
    const QUuid newer = QUuid::createUuid();
    host->taskID = newer;
    host->busyOwner = newer;
    host->processed = result(QStringLiteral("Polished."));
    run();
    EXPECT_TRUE(host->busyOwners.isEmpty());
    EXPECT_EQ(host->busyOwner, std::optional(newer));
}

TEST_F(VoicePipelineDriverTest, AResultDeliversTheGatedTextAndConsumesLearningExactlyOnce)
{
    auto polished = [&](const QString& server, bool eligible, std::optional<QString> promptVersion = std::nullopt) {
        ProcessedCapturedAudioResult processed = result(QStringLiteral("Local candidate."));
        FirebaseExpressionPolishV2Result response = deliverableAnswer(server, QStringLiteral("en"));
        if (!eligible)
            response.languageContract.reset();
        response.promptVersion = promptVersion;
        processed.expressionPolishResponse = response;
        return processed;
    };
    struct Case {
        const char* name;
        ProcessedCapturedAudioResult processed;
        std::optional<QString> delivered;
        std::optional<QString> localEditOutcome;
        std::optional<QString> errorCode;
    };
    const std::vector<Case> cases = {
        { "the server's text over a differing local candidate", polished(QStringLiteral("Server text."), true),
            QStringLiteral("Server text."), QStringLiteral("rolled_back_to_server_result"), std::nullopt },
        { "no polish response: the corrected output", result(QStringLiteral("  Spaced output ")), QStringLiteral("  Spaced output "),
            std::nullopt, std::nullopt },
        { "a response the gate refuses", polished(QStringLiteral("Server text."), false), std::nullopt, std::nullopt,
            QStringLiteral("final_inserted_text_unverified") },
        { "a blank final text", result(QStringLiteral(" \n\t ")), std::nullopt, std::nullopt, QStringLiteral("empty_output") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host->processed = c.processed;
        run();
        EXPECT_EQ(host->learningConsumed, 1);
        EXPECT_FALSE(QFileInfo::exists(recordingFile));
        if (c.delivered) {
            ASSERT_EQ(host->manualCopies.size(), 1u);
            EXPECT_EQ(host->manualCopies[0].text, *c.delivered);
            EXPECT_EQ(host->lastOutputText, *c.delivered);
            const auto* done = host->event(QStringLiteral("voice_process_done"));
            ASSERT_TRUE(done);
            const auto outcome = done->parameters.find(QStringLiteral("client_local_edit_outcome"));
            EXPECT_EQ(outcome != done->parameters.end(), c.localEditOutcome.has_value());
            if (c.localEditOutcome) {
                EXPECT_EQ(outcome->second->text, *c.localEditOutcome);
            }
            EXPECT_EQ(host->successes.size(), 1u);
        } else {
            EXPECT_TRUE(host->manualCopies.empty());
            EXPECT_EQ(host->lastOutputText, QStringLiteral("earlier output"));
            const auto* done = host->event(QStringLiteral("voice_process_done"));
            ASSERT_TRUE(done);
            EXPECT_EQ(done->parameters.at(QStringLiteral("result"))->text, QStringLiteral("failure"));
            EXPECT_EQ(done->parameters.at(QStringLiteral("error_code"))->text, *c.errorCode);
            EXPECT_EQ(host->failureHUDs.size(), 1);
            EXPECT_TRUE(host->successes.empty());
        }
    }
}

// The quality event of a polished result carries the answer's account of the run, how the
// result ended and what the request carried.
TEST_F(VoicePipelineDriverTest, ThePolishQualityEventCarriesEveryParameterOfTheRun)
{
    ProcessedCapturedAudioResult processed = result(QStringLiteral("Server text."));
    FirebaseExpressionPolishV2Result response = deliverableAnswer(QStringLiteral("Server text."), QStringLiteral("de"));
    response.promptVersion = QStringLiteral("venkal_l1_expression_editor_v2");
    response.processingTier = FirebaseExpressionPolishProcessingTier::l1;
    response.deliveredTier = FirebaseExpressionPolishDeliveredTier::l0;
    response.lengthBucket = QStringLiteral("short");
    response.appCategory = QStringLiteral("chat");
    response.mixedLanguageInput = true;
    response.fallbackUsed = true;
    response.fallbackReason = QStringLiteral("l1_timeout");
    response.dictationMode = DictationMode::fast;
    processed.expressionPolishResponse = response;
    processed.expressionPolishHistoryCount = 2;
    processed.expressionPolishPersonalVocabularyCount = 5;
    processed.expressionPolishContextIncluded = true;
    host->processed = processed;
    // The delivery takes 40 ms: the event's milliseconds are read after it.
    host->duringManualCopy = [h = host.get()] { h->clock = h->clock.addMSecs(40); };
    run();

    const auto* quality = host->event(QStringLiteral("expression_polish_quality_outcome"));
    ASSERT_TRUE(quality);
    const AnalyticsParameters expected {
        { u"processing_tier"_qs, AnalyticsValue(u"l1"_qs) },
        { u"delivered_tier"_qs, AnalyticsValue(u"l0"_qs) },
        { u"prompt_version"_qs, AnalyticsValue(u"venkal_l1_expression_editor_v2"_qs) },
        { u"source_language_bucket"_qs, AnalyticsValue(u"de"_qs) },
        { u"length_bucket"_qs, AnalyticsValue(u"short"_qs) },
        { u"app_category"_qs, AnalyticsValue(u"chat"_qs) },
        { u"mixed_language_input"_qs, AnalyticsValue(true) },
        { u"fallback_used"_qs, AnalyticsValue(true) },
        { u"fallback_reason"_qs, AnalyticsValue(u"l1_timeout"_qs) },
        { u"delivery_outcome"_qs, AnalyticsValue(u"manual_copy_ready"_qs) },
        { u"duration_ms"_qs, AnalyticsValue(qint64(40)) },
        { u"history_count"_qs, AnalyticsValue(qint64(2)) },
        { u"personal_vocabulary_count"_qs, AnalyticsValue(qint64(5)) },
        { u"context_included"_qs, AnalyticsValue(true) },
        { u"dictation_mode"_qs, AnalyticsValue(u"fast"_qs) },
    };
    EXPECT_EQ(quality->parameters, expected);
}

TEST_F(VoicePipelineDriverTest, TheHistoryKeepsHowThePolishMadeTheTextOnlyWithTheInternalTestPages)
{
    for (const bool internalTestPages : { false, true }) {
        SCOPED_TRACE(internalTestPages ? "with the internal test pages" : "a user's run");
        SetUp();
        host->internalTestMode = internalTestPages;
        ProcessedCapturedAudioResult processed = result(QStringLiteral("Server text."));
        // An accepted cleanup with its whole account of how it was made.
        FirebaseExpressionPolishV2Result response = deliverableAnswer(QStringLiteral("Server text."), QStringLiteral("en"));
        response.promptVersion = QString::fromLatin1(FirebaseExpressionPolishV2Result::editorPromptVersion);
        response.processingTier = FirebaseExpressionPolishProcessingTier::l1;
        response.deliveredTier = FirebaseExpressionPolishDeliveredTier::l1;
        response.l1Outcome = QStringLiteral("accepted");
        response.l1Model = QStringLiteral("gpt-x");
        response.fallbackUsed = false;
        processed.expressionPolishResponse = response;
        processed.expressionPolishHistoryCount = 7;
        processed.expressionPolishPersonalVocabularyCount = 4;
        processed.expressionPolishContextIncluded = true;
        host->processed = processed;
        run();

        ASSERT_EQ(host->successes.size(), 1u);
        const VoiceSuccessRecord& success = host->successes[0];
        ASSERT_EQ(success.expressionPolishQualityAttribution.has_value(), internalTestPages);
        const ExpressionHistoryEntry entry
            = VoiceSuccessAccounting::historyEntry(success, host->clock, QStringLiteral("AI Dictation"));
        EXPECT_EQ(entry.expressionPolishQualityAttribution, success.expressionPolishQualityAttribution);
        if (internalTestPages) {
            EXPECT_EQ(success.expressionPolishQualityAttribution->l1Outcome, QStringLiteral("accepted"));
            EXPECT_EQ(success.expressionPolishQualityAttribution->l1Model, QStringLiteral("gpt-x"));
            EXPECT_EQ(success.expressionPolishQualityAttribution->historyCount, 3) << "bounded where it is made";
            EXPECT_EQ(success.expressionPolishQualityAttribution->personalVocabularyCount, 4);
            EXPECT_EQ(success.expressionPolishQualityAttribution->contextIncluded, true);
        }
    }
}

TEST_F(VoicePipelineDriverTest, TheRefusedResultCarriesTheExactDetailInItsKeyOrder)
{
    const QString detail = VoicePipelineDriver::finalTextUnverifiedDetail();
    EXPECT_EQ(detail.size(), 194);
    EXPECT_EQ(detail,
        QStringLiteral("{\"error_code\":\"final_inserted_text_unverified\",\"pipeline\":{\"transcription_status\":\"succeeded\","
                       "\"polish_status\":\"failed\",\"response_status\":\"rejected\",\"failure_stage\":\"client_final_delivery_gate\"}}"));
}

TEST_F(VoicePipelineDriverTest, AFailureIsShownOnlyWhileCurrentAndAlwaysRecorded)
{
    const VoiceRouteError serverDown = VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::serverError(
        FirebaseBuiltinAgentServiceKind::expressionPolish, 503, QStringLiteral("unavailable"), std::nullopt));
    struct Case {
        const char* name;
        std::function<void(ScriptedVoicePipelineHost&)> during;
        bool presented;
    };
    const Case cases[] = {
        { "current", [](ScriptedVoicePipelineHost&) { }, true },
        { "after an account change", [](ScriptedVoicePipelineHost& h) { h.accountGeneration = QUuid::createUuid(); }, false },
        { "while a newer recording runs", [](ScriptedVoicePipelineHost& h) {
             RecordingSession other;
             other.id = QUuid::createUuid();
             h.currentSession = other;
         }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host->processed = Result<ProcessedCapturedAudioResult, VoiceRouteError>(Unexpected { serverDown });
        host->duringProcessing = [h = host.get(), &c] { c.during(*h); };
        run();
        EXPECT_EQ(host->failureHUDs.size(), c.presented ? 1 : 0);
        EXPECT_EQ(host->feedback.has_value(), c.presented);
        ASSERT_EQ(host->errors.size(), 1u) << "the error center keeps every failure";
        EXPECT_EQ(host->errors[0].area, QStringLiteral("voice_input"));
        EXPECT_EQ(host->eventCount(QStringLiteral("voice_process_done")), 1);
        EXPECT_EQ(host->eventCount(QStringLiteral("ai_flow_completed")), 1);
        EXPECT_EQ(host->learningConsumed, 0) << "no result, nothing to learn from";
    }
}

// The failure panel names the cause in the user's words, the same text as the tray menu and
// the error center; a 503 is the service being down, not the network.
// A feature's failure that says itself (a voice command's plan that could not be read).
struct OwnWordsError final : ReportableError {
    QString reportedTypeName() const override { return QStringLiteral("OwnWordsError"); }
    QString message(InterfaceLanguage) const override { return QStringLiteral("The plan could not be read."); }
    QString analyticsCode() const override { return QStringLiteral("plan_unreadable"); }
    std::optional<QString> serverDebugDetail() const override { return std::nullopt; }
};

// One that says too what the person can do about it, as the panel's title.
struct OwnTitleError final : ReportableError {
    QString reportedTypeName() const override { return QStringLiteral("OwnTitleError"); }
    QString message(InterfaceLanguage) const override { return QStringLiteral("Your sign-in has expired."); }
    QString analyticsCode() const override { return QStringLiteral("unauthorized"); }
    std::optional<QString> serverDebugDetail() const override { return std::nullopt; }
    std::optional<QString> title(InterfaceLanguage) const override { return QStringLiteral("Sign in again"); }
};

TEST_F(VoicePipelineDriverTest, AFailedDictationNamesItsCause)
{
    const auto serverError = [](int status, const char* message, std::optional<QString> detail,
                                 std::optional<qint64> retryAfter = std::nullopt) {
        return VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::expressionPolish,
            status, QString::fromLatin1(message), std::move(detail), std::nullopt, retryAfter));
    };
    const QString rateLimited = QStringLiteral(R"({"error_code":"rate_limited"})");
    struct Case {
        const char* name;
        VoiceRouteError error;
        const char* shown;
        const char* code;
        const char* title = "Try again";
    };
    const Case cases[] = {
        // The network or the service out of reach before any answer: never a preparation of
        // this side that failed.
        { "the admission's exchange refused or closed",
            VoiceRouteError::admission(RuntimeAdmissionServiceError::transport(BackendTransportError {
                BackendTransportError::Kind::network, QStringLiteral("closed"), true })),
            "Network or service is temporarily unavailable. Please try again in a moment.", "runtime_admission_failed" },
        { "the admission's exchange past its deadline", VoiceRouteError::admission(RuntimeAdmissionServiceError::timedOut()),
            "Network or service is temporarily unavailable. Please try again in a moment.", nullptr },
        // One title for several causes names the cause where the causes differ.
        { "an answer without a transcript",
            VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::emptyField(
                FirebaseBuiltinAgentServiceKind::expressionPolish, QStringLiteral("transcript"))),
            "No speech was heard in this recording. Check the microphone and speak again.", nullptr, "No speech detected" },
        { "the backend heard no speech",
            serverError(422, "no speech detected", QStringLiteral(R"({"error_code":"no_speech_detected","message":"no speech detected"})")),
            "No speech was heard in this recording. Check the microphone and speak again.", nullptr, "No speech detected" },
        { "too many requests", serverError(429, "rate limited", QStringLiteral(R"({"error_code":"rate_limited"})")),
            "Too many requests were made. Wait a moment and retry.", nullptr, "Wait a moment" },
        // The wait the backend asked for is the one the person reads.
        { "too many requests, 30 s to wait", serverError(429, "rate limited", rateLimited, 30),
            "Too many requests were made. Wait 30 seconds and retry.", nullptr, "Wait a moment" },
        { "too many requests, a second to wait", serverError(429, "rate limited", rateLimited, 1),
            "Too many requests were made. Wait a moment and retry.", nullptr, "Wait a moment" },
        { "too many requests, a minute and a half to wait", serverError(429, "rate limited", rateLimited, 91),
            "Too many requests were made. Wait 2 minutes and retry.", nullptr, "Wait a moment" },
        { "too many requests, five minutes to wait", serverError(429, "rate limited", rateLimited, 300),
            "Too many requests were made. Wait 5 minutes and retry.", nullptr, "Wait a moment" },
        { "too many requests, an hour to wait", serverError(429, "rate limited", rateLimited, 3600),
            "Too many requests were made. Wait 60 minutes and retry.", nullptr, "Wait a moment" },
        // A wait past an hour is no count of minutes anyone waits out.
        { "too many requests, an hour and a second to wait", serverError(429, "rate limited", rateLimited, 3601),
            "Too many requests were made. Try again later.", nullptr, "Wait a moment" },
        { "too many requests, a thousand days to wait", serverError(429, "rate limited", rateLimited, 1000LL * 86400),
            "Too many requests were made. Try again later.", nullptr, "Wait a moment" },
        // A refusal is titled by what the person can do, as a voice command's is.
        { "a refused sign-in", serverError(401, "unauthorized", QStringLiteral(R"({"error_code":"unauthorized"})")),
            "Your sign-in could not be verified. Sign in again and retry.", nullptr,
            "Sign in again" },
        { "access denied", serverError(403, "forbidden", QStringLiteral(R"({"error_code":"device_access_denied"})")),
            "This account or computer can’t use Venkal’s voice input. Check the account and device access.", nullptr,
            "Check your access" },
        { "a version no longer served", serverError(426, "Upgrade required", QStringLiteral(R"({"error_code":"client_version_unsupported"})")),
            "This version is no longer supported. Update Venkal to continue.", nullptr, "Update Venkal" },
        // A success status over what is no answer is the service's fault, not the microphone's.
        { "an answer that is no answer",
            VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::invalidResponse(FirebaseBuiltinAgentServiceKind::expressionPolish)),
            "Network or service is temporarily unavailable. Please try again in a moment.", "invalid_response" },
        { "a failure in its own words", VoiceRouteError::reported(std::make_shared<const OwnWordsError>(), QStringLiteral("diagnostics")),
            "The plan could not be read.", "plan_unreadable" },
        { "a failure that names what to do", VoiceRouteError::reported(std::make_shared<const OwnTitleError>(), QStringLiteral("diagnostics")),
            "Your sign-in has expired.", "unauthorized", "Sign in again" },
        { "no sign-in configuration",
            VoiceRouteError::identity(IdentityOperationError::service(
                FirebaseAuthServiceError::unavailable(FirebaseAuthAvailability::missingConfiguration()))),
            "The Firebase sign-in configuration file is missing.", nullptr },
        { "a refused sign-in",
            VoiceRouteError::admission(RuntimeAdmissionServiceError::server(401, QStringLiteral("unauthorized"))),
            "Your sign-in could not be verified. Sign in again and retry.", "runtime_admission_failed" },
        { "an unavailable service", serverError(503, "AI Dictation request failed (HTTP 503).", std::nullopt),
            "Venkal is temporarily unavailable. Please try again later.", "service_unavailable" },
        // An overloaded model is a busy service, whatever the status it comes with.
        { "an unavailable service naming its overloaded model",
            serverError(503, "busy", QStringLiteral(R"({"error_code":"model_overloaded"})")),
            "Venkal is busy right now. Please try again in a moment.", "model_overloaded" },
        { "a server error naming its overloaded model",
            serverError(500, "The model is overloaded.", QStringLiteral(R"({"error":"The model is overloaded.","error_code":"model_overloaded"})")),
            "Venkal is busy right now. Please try again in a moment.", "model_overloaded" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host->processed = Result<ProcessedCapturedAudioResult, VoiceRouteError>(Unexpected { c.error });
        run();
        ASSERT_EQ(host->failureHUDMessages.size(), 1);
        EXPECT_EQ(host->failureHUDMessages.first().toStdString(), c.shown);
        EXPECT_EQ(host->failureHUDs.first().toStdString(), c.title);
        EXPECT_EQ(host->statusMessages.value(host->statusMessages.size() - 1).toStdString(), c.shown);
        ASSERT_EQ(host->errors.size(), 1u);
        EXPECT_EQ(host->errors[0].detail.toStdString(), c.shown);
        const auto* done = host->event(QStringLiteral("voice_process_done"));
        ASSERT_TRUE(done);
        if (c.code) {
            EXPECT_EQ(done->parameters.at(QStringLiteral("error_code"))->text.toStdString(), c.code);
        }
        EXPECT_NE(done->parameters.at(QStringLiteral("error_code"))->text, QStringLiteral("network_error"));
    }
}

// No token because the keyring holds the account back (its unlock prompt left waiting): the
// person reads that the keyring is waited for, never a network fault, and the take is kept with
// Send again. A token that timed out with the keyring answering is still the sign-in's own text.
// A request whose body the temporary disk refused never left this machine: it reads as the full
// disk (never the network, never the keyring), kept for once there is room.
TEST_F(VoicePipelineDriverTest, ATokenHeldBackByTheKeyringIsToldAsTheKeyringAndTheTakeIsKept)
{
    const auto unwritten = [](int error) {
        FirebaseExpressionPolishFailure failure;
        failure.kind = FirebaseExpressionPolishFailure::Kind::file;
        failure.description = QStringLiteral("The request body could not be written.");
        failure.fileErrorNumber = error;
        return voiceRouteError(failure);
    };
    struct Case {
        const char* name;
        bool waitingForKeyring;
        VoiceRouteError error;
        const char* title;
        const char* shown;
    };
    const Case cases[] = {
        { "the token timed out behind the keyring's prompt", true, VoiceRouteError::identity(IdentityOperationError::timedOut()),
            "Waiting for the keyring", "Venkal is waiting for the keyring to get your account back." },
        { "the token timed out, the keyring answering", false, VoiceRouteError::identity(IdentityOperationError::timedOut()),
            "Try again", "The request timed out." },
        { "the request's wait ran out behind the keyring's prompt", true, VoiceRouteError::timedOut(), "Waiting for the keyring",
            "Venkal is waiting for the keyring to get your account back." },
        { "the request got no answer behind the keyring's prompt", true,
            VoiceRouteError::network(QStringLiteral("The request timed out.")), "Waiting for the keyring",
            "Venkal is waiting for the keyring to get your account back." },
        { "the request got no answer, the keyring answering", false, VoiceRouteError::network(QStringLiteral("The request timed out.")),
            "Try again", nullptr },
        // Only a missing token is the keyring's: a backend that fails while it waits is the backend.
        { "the backend failing while the keyring waits", true,
            VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::serverError(
                FirebaseBuiltinAgentServiceKind::expressionPolish, 503, QStringLiteral("unavailable"), std::nullopt)),
            "Try again", "Venkal is temporarily unavailable. Please try again later." },
        { "the disk is full", false, unwritten(ENOSPC), "Try again",
            "The recording could not be sent: the disk is full. Free some space, then send it again." },
        { "over the quota", false, unwritten(EDQUOT), "Try again",
            "The recording could not be sent: the disk is full. Free some space, then send it again." },
        { "the disk is full while the keyring waits", true, unwritten(ENOSPC), "Try again",
            "The recording could not be sent: the disk is full. Free some space, then send it again." },
        { "a body the disk could not write", false, unwritten(EIO), "Try again",
            "The recording could not be sent: Venkal could not prepare it." },
        { "the network", false, VoiceRouteError::network(QStringLiteral("Connection refused")), "Try again",
            "Network or service is temporarily unavailable. Please try again in a moment." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A folder of each case's own: the table is longer than the kept takes' bound.
        host->keptRecordingsFolder = folder.filePath(QStringLiteral("FailedRecordings/") + QString::fromLatin1(c.name));
        host->waitingForKeyring = c.waitingForKeyring;
        const QUuid id = host->currentSession->id;
        host->processed = Result<ProcessedCapturedAudioResult, VoiceRouteError>(Unexpected { c.error });
        run();
        ASSERT_EQ(host->failureHUDs.size(), 1);
        EXPECT_EQ(host->failureHUDs.first().toStdString(), c.title);
        if (c.shown) {
            EXPECT_EQ(host->failureHUDMessages.first().toStdString(), c.shown);
        } else {
            EXPECT_NE(host->failureHUDMessages.first().toStdString(), "Venkal is waiting for the keyring to get your account back.");
        }
        EXPECT_EQ(host->keptRecordingOffers, QList<QUuid> { id }) << "the take kept and offered";
        EXPECT_EQ(host->keptRecordingSendAgainOffers, QList<bool> { true });
    }
}

// A take that will wait on the keyring (the account not read back yet) tells that wait before
// it is sent, where the person looks, not only once the wait ran out; a keyring that answers in
// time still brings the words, and with the account at hand nothing of the sort is said.
TEST_F(VoicePipelineDriverTest, ATakeThatWaitsOnTheKeyringTellsTheWaitBeforeItIsSent)
{
    const QString waiting = QStringLiteral("Venkal is waiting for the keyring to get your account back.");
    for (const bool keyringHeld : { true, false }) {
        SCOPED_TRACE(keyringHeld ? "the keyring holds the account back" : "the account at hand");
        SetUp();
        host->waitingForKeyring = keyringHeld;
        host->processed = result(QStringLiteral("Polished."));
        QStringList toldWhileSent;
        QStringList statusWhileSent;
        host->duringProcessing = [&] {
            toldWhileSent = host->toasts;
            statusWhileSent = host->statusMessages;
        };
        run();
        ASSERT_EQ(host->processCalls, 1);
        EXPECT_EQ(toldWhileSent.contains(waiting), keyringHeld) << toldWhileSent.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(statusWhileSent.contains(waiting), keyringHeld);
        EXPECT_TRUE(host->failureHUDs.isEmpty()) << "the keyring answered: the words are delivered";
        EXPECT_EQ(host->successes.size(), 1u);
    }
}

// A refusal of this version by the transcript route: the service's error goes to the
// required-update check and with the error-center entry; when the check puts an update in force
// the user reads that, otherwise the route's own message.
TEST_F(VoicePipelineDriverTest, AVersionRefusalPutsTheUpdateInForceAndKeepsTheServicesError)
{
    const QString refusal = QStringLiteral(R"({"error_code":"client_version_unsupported","force_update":true,"latest_version":"9.9.9"})");
    for (const bool updateRequired : { true, false }) {
        SCOPED_TRACE(updateRequired ? "the check puts an update in force" : "the check finds none");
        SetUp();
        host->requiresUpdate = updateRequired;
        host->processed = Result<ProcessedCapturedAudioResult, VoiceRouteError>(Unexpected { VoiceRouteError::transcriptService(
            ExpressionPolishAudioFailure { ExpressionPolishAudioServiceError::serverError(426, QStringLiteral("Upgrade required"), refusal),
                std::nullopt }) });
        run();
        EXPECT_EQ(host->requiredUpdateChecks, 1);
        ASSERT_EQ(host->errors.size(), 1u);
        EXPECT_TRUE(host->errors[0].carriesServiceError);
        ASSERT_EQ(host->failureHUDMessages.size(), 1);
        if (updateRequired)
            EXPECT_EQ(host->failureHUDMessages.first(), QStringLiteral("This version is no longer supported. Update Venkal to continue."));
        else
            EXPECT_NE(host->failureHUDMessages.first(), QStringLiteral("This version is no longer supported. Update Venkal to continue."));
        EXPECT_EQ(host->errors[0].detail, host->failureHUDMessages.first());
    }
    SetUp();
    host->processed = Result<ProcessedCapturedAudioResult, VoiceRouteError>(Unexpected { VoiceRouteError::timedOut() });
    run();
    EXPECT_EQ(host->requiredUpdateChecks, 0) << "a failure without a service's answer asks nothing";
    ASSERT_EQ(host->errors.size(), 1u);
    EXPECT_FALSE(host->errors[0].carriesServiceError);
}

TEST_F(VoicePipelineDriverTest, ACancelDuringProcessingIsReportedAsACancellationAndNotShown)
{
    host->processed = result(QStringLiteral("Polished."));
    host->duringProcessing = [this] {
        host->cancellations.cancel(taskID, VoiceProcessingCancellationSource::user);
        cancellation.cancel();
    };
    run();
    const auto* canceled = host->event(QStringLiteral("voice_process_canceled"));
    ASSERT_TRUE(canceled);
    EXPECT_EQ(canceled->parameters.at(QStringLiteral("source"))->text, QStringLiteral("user"));
    EXPECT_EQ(canceled->parameters.at(QStringLiteral("cancel_stage"))->text, QStringLiteral("delivering"));
    EXPECT_TRUE(host->cancelledHUDs.isEmpty());
    EXPECT_TRUE(host->errors.empty());
    EXPECT_TRUE(host->manualCopies.empty());
    EXPECT_EQ(host->learningConsumed, 1);
}

TEST_F(VoicePipelineDriverTest, AWritebackRefusedWhileTheRunIsCurrentStillOffersTheText)
{
    host->currentSession->deliveryRoute = VoiceWritebackDeliveryRoute::unifiedResultTime;
    host->currentSession->deliveryContext = VoiceDeliveryContext::ResultTimeExternal {};
    host->processed = result(QStringLiteral("Polished."));
    DeliveryReceipt canceled;
    canceled.outcome = DeliveryOutcome::canceledIgnored();
    host->writebackReceipt = canceled;
    run();
    EXPECT_EQ(host->canceledOffers.size(), 1u);
    ASSERT_EQ(host->successes.size(), 1u) << "the words offered in the panel are the person's: History holds them";
    EXPECT_EQ(host->successes[0].insertedText, QStringLiteral("Polished."));
    EXPECT_FALSE(host->successes[0].confirmedInsertion);
    EXPECT_FALSE(host->successes[0].savingsDeliveryEligible);
    EXPECT_EQ(host->learningConsumed, 1);

    // The user's own cancel during delivery offers nothing.
    SetUp();
    host->currentSession->deliveryRoute = VoiceWritebackDeliveryRoute::unifiedResultTime;
    host->currentSession->deliveryContext = VoiceDeliveryContext::ResultTimeExternal {};
    host->processed = result(QStringLiteral("Polished."));
    host->writebackReceipt = canceled;
    host->duringProcessing = [this] { host->taskID = QUuid::createUuid(); };
    run();
    EXPECT_TRUE(host->canceledOffers.empty());
    EXPECT_TRUE(host->successes.empty()) << "a cancel offers nothing and accounts nothing";
}

// A run killed just after its paste never reaches its accounting: the ledger keeps its
// history entry with the write, the entry the accounting makes after it, less what only the
// delivery tells (its timing, the destination, the confirmation).
TEST_F(VoicePipelineDriverTest, AWriteIntoAnotherApplicationCarriesTheHistoryEntryItsRunWouldMake)
{
    host->currentSession->deliveryRoute = VoiceWritebackDeliveryRoute::unifiedResultTime;
    host->currentSession->deliveryContext = VoiceDeliveryContext::ResultTimeExternal {};
    host->currentSession->homeWorkflowActivityScope.firebaseDataNamespace = QStringLiteral("firebase.someone.live");
    host->processed = result(QStringLiteral("Polished."));
    DeliveryReceipt inserted;
    inserted.outcome = DeliveryOutcome::insertedStrong();
    inserted.destinationAppIdentifier = QStringLiteral("org.example.editor");
    host->writebackReceipt = inserted;
    run();
    ASSERT_EQ(host->keptRecords.size(), 1u);
    ASSERT_EQ(host->successes.size(), 1u);
    const std::optional<DeliveredHistoryRecord> kept = DeliveredHistoryRecord::fromJson(host->keptRecords[0]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->dataNamespace, std::optional<QString>(QStringLiteral("firebase.someone.live")));
    EXPECT_EQ(kept->entry.id, host->currentSession->id);
    EXPECT_EQ(kept->entry.createdAt, host->clock) << "made when the result was ready";

    ExpressionHistoryEntry accounted = VoiceSuccessAccounting::historyEntry(host->successes[0], kept->entry.createdAt,
        VoiceSuccessAccounting::historyAgentName(host->expressionAgent(host->currentSession->agentID), host->language));
    EXPECT_EQ(accounted.outputText, QStringLiteral("Polished."));
    accounted.pipelineTiming.reset();
    accounted.deliveryAppIdentifier.reset();
    accounted.confirmedInsertion = false;
    EXPECT_EQ(kept->entry, accounted);
}

TEST_F(VoicePipelineDriverTest, TheOwnEditorRefusingFallsBackToTheCopyPanelAndIsStillAccounted)
{
    host->currentSession->deliveryContext = VoiceDeliveryContext::InternalEditor {};
    host->processed = result(QStringLiteral("Polished."));
    host->internalEditorAccepts = false;
    run();
    ASSERT_EQ(host->manualCopies.size(), 1u);
    EXPECT_EQ(host->manualCopies[0].reason, ManualCopyReason::internalEditorChanged);
    EXPECT_TRUE(host->completedSuccesses.isEmpty());
    ASSERT_EQ(host->successes.size(), 1u);
    EXPECT_FALSE(host->successes[0].confirmedInsertion);
    EXPECT_FALSE(host->successes[0].savingsDeliveryEligible);
}

TEST_F(VoicePipelineDriverTest, KeptFailedRecordingsArePrivate)
{
    host->internalTestMode = true;
    const QString kept = folder.filePath(QStringLiteral("logs/failed-audio"));
    host->failedAudioFolder = kept;
    QFile::setPermissions(recordingFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const std::optional<QString> copy = VoicePipelineDriver::preserveFailedAudio(
        *host, recordingFile, VoicePipelineError::silentCapturedAudio(std::nullopt));
    ASSERT_TRUE(copy);
    EXPECT_EQ(QFileInfo(kept).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_EQ(QFileInfo(*copy).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_FALSE(VoicePipelineDriver::preserveFailedAudio(*host, recordingFile, VoicePipelineError::emptyOutput()));
}

// A recognition that failed keeps the person's recording and offers it: "Send again" sends
// the same dictation, from the kept file, to the same field; once delivered it is gone. A
// cancel or a silent recording keeps nothing.
TEST_F(VoicePipelineDriverTest, AFailedRecognitionKeepsTheRecordingAndSendingItAgainDeliversTheWords)
{
    const QString kept = folder.filePath(QStringLiteral("FailedRecordings/guest-1"));
    host->keptRecordingsFolder = kept;
    const RecordingSession session = *host->currentSession;
    host->processed = Result<ProcessedCapturedAudioResult, VoiceRouteError>(Unexpected { VoiceRouteError::backend(
        FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::expressionPolish, 502, QStringLiteral("bad gateway"), std::nullopt)) });
    run();
    ASSERT_EQ(host->keptRecordingOffers, QList<QUuid> { session.id });
    const std::optional<QString> keptFile = FailedRecordingStore(kept).recording(session.id);
    ASSERT_TRUE(keptFile) << "the recording of the failed dictation is kept";
    QFile keptBytes(*keptFile);
    ASSERT_TRUE(keptBytes.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptBytes.readAll(), QByteArray("RIFF"));
    keptBytes.close();

    // Sent again while the backend still fails: offered again, still kept.
    host->keptRecordingOffers.clear();
    const QUuid secondTask = QUuid::createUuid();
    host->taskID = secondTask;
    host->cancellations.registerTask(secondTask, host->accountGeneration);
    host->currentSession.reset();
    testing::resultOf(VoicePipelineDriver::resend(host, secondTask, session, *keptFile, CancellationToken()));
    EXPECT_EQ(host->keptRecordingOffers, QList<QUuid> { session.id });
    EXPECT_TRUE(FailedRecordingStore(kept).recording(session.id));

    // Sent again once the backend answers: the words are delivered, the recording goes.
    host->processed = result(QStringLiteral("The words said."));
    const QUuid thirdTask = QUuid::createUuid();
    host->taskID = thirdTask;
    host->cancellations.registerTask(thirdTask, host->accountGeneration);
    const int processedBefore = host->processCalls;
    testing::resultOf(VoicePipelineDriver::resend(host, thirdTask, session, *keptFile, CancellationToken()));
    EXPECT_EQ(host->processCalls, processedBefore + 1);
    ASSERT_EQ(host->manualCopies.size(), 1u) << "the same field: this dictation's had none, so its words wait in the panel";
    EXPECT_EQ(host->manualCopies[0].text, QStringLiteral("The words said."));
    EXPECT_EQ(host->removedKeptRecordings, QList<QUuid> { session.id });
    EXPECT_FALSE(FailedRecordingStore(kept).recording(session.id));
    EXPECT_TRUE(QDir(kept).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no copy of the voice is left behind";
}

// Send again in the run that failed is the first try once more: its write into the field
// (the same pending delivery), its History entry; the kept file goes only once History holds
// the words, whatever became of the write.
TEST_F(VoicePipelineDriverTest, SendingAgainWritesIntoTheFieldAndKeepsTheRecordingUntilHistoryHasTheWords)
{
    struct Case {
        const char* name;
        DeliveryOutcome outcome;
        bool historyTakesIt;
        bool recordingGoes;
    };
    const Case cases[] = {
        { "written into the field", DeliveryOutcome::insertedStrong(), true, true },
        { "the write refused: offered in the panel", DeliveryOutcome::canceledIgnored(), true, true },
        { "History of no account here", DeliveryOutcome::insertedStrong(), false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString kept = folder.filePath(QStringLiteral("FailedRecordings/") + QString::fromLatin1(c.name));
        host->keptRecordingsFolder = kept;
        host->currentSession->deliveryRoute = VoiceWritebackDeliveryRoute::unifiedResultTime;
        host->currentSession->deliveryContext = VoiceDeliveryContext::ResultTimeExternal {};
        const RecordingSession session = *host->currentSession;
        answerWithAServerError();
        run();
        const std::optional<QString> keptFile = FailedRecordingStore(kept).recording(session.id);
        ASSERT_TRUE(keptFile);
        EXPECT_FALSE(host->pending) << "the failed run let its delivery go";

        host->processed = result(QStringLiteral("The words said."));
        DeliveryReceipt receipt;
        receipt.outcome = c.outcome;
        host->writebackReceipt = receipt;
        host->accountsSuccesses = c.historyTakesIt;
        const QUuid again = QUuid::createUuid();
        host->taskID = again;
        host->cancellations.registerTask(again, host->accountGeneration);
        testing::resultOf(VoicePipelineDriver::resend(host, again, session, *keptFile, CancellationToken()));
        ASSERT_EQ(host->pendingAtDelivery.size(), 1u) << "the words go to the field as the first try's would";
        ASSERT_TRUE(host->pendingAtDelivery[0]);
        EXPECT_EQ(host->pendingAtDelivery[0]->id, session.id);
        EXPECT_EQ(host->pendingAtDelivery[0]->writebackGeneration, session.writebackGeneration);
        ASSERT_EQ(host->successes.size(), 1u);
        EXPECT_EQ(host->successes[0].completionID, session.id);
        EXPECT_EQ(FailedRecordingStore(kept).recording(session.id).has_value(), !c.recordingGoes);
        EXPECT_FALSE(host->pending) << "the run's end lets the delivery go";
    }
}

// Send again that cannot even make its working copy (a nearly full disk) sends nothing: the
// person reads why where they pressed it, and the take stays kept, whole and offered.
TEST_F(VoicePipelineDriverTest, SendAgainWhoseCopyFailsTellsWhyAndKeepsTheTakeOffered)
{
    struct Case {
        const char* name;
        int error;
        const char* told;
    };
    const Case cases[] = {
        { "the disk is full", ENOSPC, "The recording could not be sent: the disk is full. Free some space, then send it again." },
        { "over the quota", EDQUOT, "The recording could not be sent: the disk is full. Free some space, then send it again." },
        { "a read error", EIO, "The recording could not be sent: Venkal could not prepare it." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString kept = folder.filePath(QStringLiteral("FailedRecordings/guest-1"));
        host->keptRecordingsFolder = kept;
        const RecordingSession session = *host->currentSession;
        answerWithAServerError();
        run();
        const std::optional<QString> keptFile = FailedRecordingStore(kept).recording(session.id);
        ASSERT_TRUE(keptFile);
        QFile before(*keptFile);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();

        host->keptRecordingOffers.clear();
        host->keptRecordingSendAgainOffers.clear();
        host->failureHUDMessages.clear();
        host->processed = result(QStringLiteral("The words said."));
        host->sendingCopyFailure = c.error;
        const int processedBefore = host->processCalls;
        const QUuid again = QUuid::createUuid();
        host->taskID = again;
        host->cancellations.registerTask(again, host->accountGeneration);
        testing::resultOf(VoicePipelineDriver::resend(host, again, session, *keptFile, CancellationToken()));
        EXPECT_EQ(host->processCalls, processedBefore) << "nothing is sent";
        ASSERT_EQ(host->keptRecordingOffers, QList<QUuid> { session.id }) << "offered again where Send again was pressed";
        EXPECT_EQ(host->keptRecordingSendAgainOffers, QList<bool> { true });
        ASSERT_EQ(host->failureHUDMessages.size(), 1);
        EXPECT_EQ(host->failureHUDMessages[0].toStdString(), c.told);
        EXPECT_TRUE(host->removedKeptRecordings.isEmpty());
        QFile after(*keptFile);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly)) << "the take is still kept";
        EXPECT_EQ(after.readAll(), bytes) << "and whole";
        EXPECT_FALSE(host->pending);
    }
}

// A recording that could not be kept is not offered to send again, and the person reads that
// it is lost and why, beside the cause of the failure.
TEST_F(VoicePipelineDriverTest, ARecordingThatCouldNotBeKeptIsToldAsLostWithWhy)
{
    struct Case {
        const char* name;
        int error;
        const char* told;
    };
    const Case cases[] = {
        { "the disk is full", ENOSPC, "The recording could not be kept: the disk is full." },
        { "over the quota", EDQUOT, "The recording could not be kept: the disk is full." },
        { "the folder refused", EACCES, "The recording could not be kept." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host->keptRecordingsFolder = folder.filePath(QStringLiteral("FailedRecordings/local"));
        host->keepFailure = c.error;
        answerWithAServerError();
        run();
        EXPECT_TRUE(host->keptRecordingOffers.isEmpty()) << "nothing kept is offered";
        ASSERT_EQ(host->failureHUDMessages.size(), 1);
        EXPECT_TRUE(host->failureHUDMessages[0].endsWith(QLatin1Char(' ') + QString::fromLatin1(c.told)))
            << host->failureHUDMessages[0].toStdString();
        EXPECT_GT(host->failureHUDMessages[0].size(), qsizetype(qstrlen(c.told)) + 1) << "the failure's own cause stays";
    }
}

// A failure kept by discarding the oldest kept take tells so beside its cause; within the
// bound nothing more is said.
TEST_F(VoicePipelineDriverTest, AKeptFailureThatDisplacedTheOldestKeptTakeSaysSo)
{
    const QString told = QStringLiteral("To keep this recording, the oldest kept recording was discarded.");
    for (const int keptBefore : { FailedRecordingStore::kMaximumRecordings - 1, FailedRecordingStore::kMaximumRecordings }) {
        SCOPED_TRACE(keptBefore);
        SetUp();
        const QString kept = folder.filePath(QStringLiteral("FailedRecordings/guest-%1").arg(keptBefore));
        host->keptRecordingsFolder = kept;
        FailedRecordingStore store(kept);
        QList<QUuid> earlier;
        for (int i = 0; i < keptBefore; ++i) {
            const QString source = folder.filePath(QStringLiteral("earlier-%1-%2.wav").arg(keptBefore).arg(i));
            QFile file(source);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("RIFF");
            file.close();
            earlier << QUuid::createUuid();
            ASSERT_TRUE(store.keep(source, earlier.last(), host->now().addSecs(i - 60)));
        }
        const RecordingSession session = *host->currentSession;
        answerWithAServerError();
        run();
        ASSERT_EQ(host->keptRecordingOffers, QList<QUuid> { session.id });
        ASSERT_EQ(host->failureHUDMessages.size(), 1);
        const bool displaced = keptBefore == FailedRecordingStore::kMaximumRecordings;
        EXPECT_EQ(host->failureHUDMessages[0].endsWith(QLatin1Char(' ') + told), displaced) << host->failureHUDMessages[0].toStdString();
        EXPECT_EQ(store.recording(earlier.first()).has_value(), !displaced);
    }
}

// The account going while the words are on their way (a refused sign-in) is no one's choice to
// drop them: the recording stays kept. The person's own cancel keeps nothing.
TEST_F(VoicePipelineDriverTest, ARunEndedByItsAccountGoingKeepsTheRecording)
{
    struct Case {
        const char* name;
        VoiceProcessingCancellationSource source;
        bool kept;
    };
    const Case cases[] = {
        { "the sign-in refused", VoiceProcessingCancellationSource::identityChanged, true },
        { "the person cancelled", VoiceProcessingCancellationSource::user, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        cancellation = CancellationToken();
        const QString kept = folder.filePath(QStringLiteral("FailedRecordings/") + QString::fromLatin1(c.name));
        host->keptRecordingsFolder = kept;
        const QUuid id = host->currentSession->id;
        host->processed = Result<ProcessedCapturedAudioResult, VoiceRouteError>(Unexpected { VoiceRouteError::cancelled() });
        host->duringProcessing = [this, source = c.source] {
            host->cancellations.cancel(taskID, source);
            cancellation.cancel();
        };
        run();
        ASSERT_TRUE(host->event(QStringLiteral("voice_process_canceled")));
        EXPECT_EQ(FailedRecordingStore(kept).recording(id).has_value(), c.kept);
        EXPECT_FALSE(QFile::exists(recordingFile)) << "no second copy of the voice stays";
    }
}

// A planner's refusal as a feature reports it, with the status it answered.
struct PlannerAnswer final : ReportableError {
    std::optional<int> status;
    explicit PlannerAnswer(std::optional<int> status) : status(status) { }
    QString reportedTypeName() const override { return QStringLiteral("PlannerAnswer"); }
    QString message(InterfaceLanguage) const override { return QStringLiteral("The planner said no."); }
    QString analyticsCode() const override { return QStringLiteral("planner_answer"); }
    std::optional<QString> serverDebugDetail() const override { return std::nullopt; }
    std::optional<int> reportedHTTPStatus() const override { return status; }
};

// A voice command's take is kept when the planner or the way to it failed, and offered; sent
// again it goes to the planner, and once the plan is shown the take goes. An answer about the
// request itself keeps nothing: the same words would get the same answer.
TEST_F(VoicePipelineDriverTest, AVoiceCommandsTakeIsKeptWhenThePlannerFailedAndSentAgainToIt)
{
    const auto reported = [](std::optional<int> status) {
        return VoiceRouteError::reported(std::make_shared<const PlannerAnswer>(status), QString());
    };
    struct Case {
        const char* name;
        VoiceRouteError failure;
        bool kept;
    };
    const Case cases[] = {
        { "a 500", reported(500), true },
        { "a 503", reported(503), true },
        { "too many requests", reported(429), true },
        { "no answer at all", reported(std::nullopt), true },
        { "the network", VoiceRouteError::network(QStringLiteral("refused")), true },
        { "out of time", VoiceRouteError::timedOut(), true },
        { "a refusal of the request", reported(400), false },
        { "nothing to plan", VoiceRouteError::voiceWorkflowNoCandidates(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString kept = voiceWorkflowTakeKeptIn(c.name);
        const RecordingSession session = *host->currentSession;
        host->voiceCommandFailure = c.failure;
        run();
        EXPECT_EQ(host->voiceCommandCalls, 1);
        const std::optional<QString> keptFile = FailedRecordingStore(kept).recording(session.id);
        ASSERT_EQ(keptFile.has_value(), c.kept);
        EXPECT_EQ(host->keptRecordingOffers.size(), c.kept ? 1 : 0);
        if (!keptFile)
            continue;
        host->voiceCommandFailure.reset();
        sendAgain(session, *keptFile);
        EXPECT_EQ(host->voiceCommandCalls, 2) << "sent again to the planner";
        EXPECT_EQ(host->processCalls, 0) << "never as a dictation";
        EXPECT_FALSE(FailedRecordingStore(kept).recording(session.id)) << "the plan is shown: the take has done its work";
    }
}

// Once a take is processed, whatever came of it, nothing of it stays where it was recorded:
// neither the recording nor what it was for beside it (a small temporary disk fills with them).
TEST_F(VoicePipelineDriverTest, NothingOfAProcessedTakeStaysInTheTemporaryFolderWhateverTheOutcome)
{
    enum class Outcome { delivered, keptAfterAFailure, lostToAFullDisk, silent, superseded };
    struct Case {
        const char* name;
        Outcome outcome;
    };
    const Case cases[] = {
        { "delivered", Outcome::delivered },
        { "kept after a failure", Outcome::keptAfterAFailure },
        { "a failure the full disk kept from being kept", Outcome::lostToAFullDisk },
        { "silent, discarded", Outcome::silent },
        { "superseded by a newer task", Outcome::superseded },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString kept = folder.filePath(QStringLiteral("FailedRecordings"));
        host->keptRecordingsFolder = kept;
        ASSERT_TRUE(LeftoverRecording::describe(recordingFile, *host->currentSession));
        const QString description = LeftoverRecording::descriptionPath(recordingFile);
        ASSERT_TRUE(QFile::exists(description));
        const QUuid id = host->currentSession->id;
        switch (c.outcome) {
        case Outcome::delivered:
            host->processed = result(QStringLiteral("Hello there."));
            break;
        case Outcome::keptAfterAFailure:
            answerWithAServerError();
            break;
        case Outcome::lostToAFullDisk:
            answerWithAServerError();
            host->keepFailure = ENOSPC;
            break;
        case Outcome::silent:
            lastsSeconds(0.3);
            silent();
            break;
        case Outcome::superseded:
            host->taskID = QUuid::createUuid();
            break;
        }
        run();
        EXPECT_FALSE(QFile::exists(recordingFile)) << "the recording stayed where it was recorded";
        EXPECT_FALSE(QFile::exists(description)) << "what it was for stayed where it was recorded";
        EXPECT_EQ(FailedRecordingStore(kept).recording(id).has_value(), c.outcome == Outcome::keptAfterAFailure);
    }
}

// A spoken instruction to the Smart Actions panel is kept, when its transcription fails, with
// the content it was about; sent again once the panel is closed it reaches the panel's route
// with that content, never the voice command planner nor a dictation, and once planned the take
// goes.
TEST_F(VoicePipelineDriverTest, ASmartActionsInstructionsTakeIsKeptWithItsContentAndSentAgainAsTheSameInstruction)
{
    struct Case {
        const char* name;
        VoiceRouteError failure;
    };
    const Case cases[] = {
        { "the connection dropped", VoiceRouteError::network(QStringLiteral("refused")) },
        { "the transcription answered 500", VoiceRouteError::backend(FirebaseBuiltinAgentServiceError::serverError(
                                                 FirebaseBuiltinAgentServiceKind::expressionPolish, 500, QStringLiteral("boom"), std::nullopt)) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const QString kept = voiceWorkflowTakeKeptIn(c.name);
        const RecordingSession session = *host->currentSession;
        VoiceInstructionContent content;
        content.sourceText = QStringLiteral("Budget review moved to Friday");
        content.sourceKind = ContentActionSourceKind::selectedText;
        host->panelContent = content;
        host->instructionFailure = c.failure;
        run();
        ASSERT_EQ(host->instructionSessions.size(), 1);
        ASSERT_EQ(host->keptSessions.size(), 1);
        EXPECT_EQ(host->keptSessions.first().voiceInstruction, content) << "kept with what it was about";
        const std::optional<QString> keptFile = FailedRecordingStore(kept).recording(session.id);
        ASSERT_TRUE(keptFile);
        EXPECT_EQ(host->keptRecordingOffers, QList<QUuid> { session.id });
        // The panel, shown again, says what failed, in the words the failure's HUD said it.
        ASSERT_EQ(host->instructionFailuresTold.size(), 1);
        ASSERT_FALSE(host->statusMessages.isEmpty());
        EXPECT_TRUE(host->statusMessages.contains(host->instructionFailuresTold.first())) << host->instructionFailuresTold.first().toStdString();

        // The panel closed; the take comes back from its description, as every Send again has it.
        host->panelContent.reset();
        host->instructionFailure.reset();
        const std::optional<RecordingSession> restored = KeptRecordingSession::restore(
            session.id, KeptRecordingSession::describe(host->keptSessions.first()), QDateTime::currentDateTimeUtc(), std::nullopt);
        ASSERT_TRUE(restored);
        sendAgain(*restored, *keptFile);
        ASSERT_EQ(host->instructionSessions.size(), 2) << "sent again as the panel's instruction";
        EXPECT_EQ(host->instructionSessions.last().voiceInstruction, content);
        EXPECT_EQ(host->voiceCommandCalls, 0) << "never to the voice command planner";
        EXPECT_EQ(host->processCalls, 0) << "nor as a dictation";
        EXPECT_FALSE(FailedRecordingStore(kept).recording(session.id)) << "planned: the take has done its work";
    }
}

// A take refused for what sending it again cannot mend (this version no longer served) stays
// kept with only its discard offered; one refused for a wait is offered to send again.
TEST_F(VoicePipelineDriverTest, AVersionRefusalKeepsTheTakeWithoutOfferingToSendItAgain)
{
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool sendsAgain;
    };
    const Case cases[] {
        { "upgrade required", 426, R"({"error_code":"client_version_unsupported"})", false },
        { "a version code under another status", 400, R"({"error_code":"client_version_unsupported"})", false },
        { "too many requests", 429, R"({"error_code":"rate_limited"})", true },
        { "a broken gateway", 502, nullptr, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host->keptRecordingsFolder = folder.filePath(QStringLiteral("FailedRecordings/guest-1"));
        const RecordingSession session = *host->currentSession;
        host->processed = Result<ProcessedCapturedAudioResult, VoiceRouteError>(Unexpected { VoiceRouteError::backend(
            FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::expressionPolish, c.status, QStringLiteral("refused"),
                c.body ? std::optional<QString>(QString::fromLatin1(c.body)) : std::nullopt)) });
        run();
        ASSERT_EQ(host->keptRecordingOffers, QList<QUuid> { session.id });
        EXPECT_EQ(host->keptRecordingSendAgainOffers, QList<bool> { c.sendsAgain });
        EXPECT_TRUE(FailedRecordingStore(*host->keptRecordingsFolder).recording(session.id)) << "the take is kept";
    }
}

TEST_F(VoicePipelineDriverTest, ACancelOrASilentRecordingKeepsNothing)
{
    const RecordingSession session = *host->currentSession;
    EXPECT_FALSE(VoicePipelineDriver::keepsRecordingOf(VoicePipelineError::cancelled(), session));
    EXPECT_FALSE(VoicePipelineDriver::keepsRecordingOf(VoicePipelineError::silentCapturedAudio(std::nullopt), session));
    EXPECT_FALSE(VoicePipelineDriver::keepsRecordingOf(VoicePipelineError::emptyOutput(), session));
    EXPECT_TRUE(VoicePipelineDriver::keepsRecordingOf(
        VoicePipelineError::route(VoiceRouteError::admission(RuntimeAdmissionServiceError::timedOut())), session));
}

// A dictation that got no answer (the wait ran out before any request left, as while the
// keyring's prompt holds the account back, or the way to the service failed) keeps its take and
// offers it, as every other failure does.
TEST_F(VoicePipelineDriverTest, ADictationThatGotNoAnswerKeepsItsTakeAndOffersIt)
{
    struct Case {
        const char* name;
        VoiceRouteError error;
    };
    const Case cases[] {
        { "the wait ran out", VoiceRouteError::timedOut() },
        { "the way to the service failed", VoiceRouteError::network(QStringLiteral("Connection refused")) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host->keptRecordingsFolder = folder.filePath(QStringLiteral("FailedRecordings/local"));
        const RecordingSession session = *host->currentSession;
        host->processed = Result<ProcessedCapturedAudioResult, VoiceRouteError>(Unexpected { c.error });
        run();
        EXPECT_EQ(host->keptRecordingOffers, QList<QUuid> { session.id });
        EXPECT_EQ(host->keptRecordingSendAgainOffers, QList<bool> { true });
        EXPECT_TRUE(FailedRecordingStore(*host->keptRecordingsFolder).recording(session.id)) << "the take is kept";
    }
}

} // namespace
} // namespace venkal
