#include "diagnostics/voice_asr_route_classifier.h"
#include "diagnostics/voice_asr_route_diagnostics_store.h"
#include "dictation/polish/response/firebase_expression_polish_v2_result.h"
#include "dictation/polish/firebase_expression_polish_v2_service.h"
#include "dictation/polish/response/speech_route_records.h"
#include "tests/support/files/file_permissions.h"
#include "tests/support/fakes/recording_analytics_service.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Decision = VoiceASRRouteDecision;
using OperationKind = VoiceCaptureOperation::Kind;

const QDateTime routeNow = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

SpeechRouteRecords::DecisionContext routeContext(bool testMode = false)
{
    return { QStringLiteral("voice_input"), testMode, routeNow };
}

TEST(SpeechRouteRecords, OneDecisionPerRecordingPer900Seconds)
{
    QHash<QUuid, QDateTime> reservations;
    const QUuid recording = QUuid::createUuid();
    EXPECT_TRUE(SpeechRouteRecords::reserve(reservations, recording, routeNow));
    EXPECT_FALSE(SpeechRouteRecords::reserve(reservations, recording, routeNow.addSecs(60)));
    // Exactly 900 s later the reservation still holds; a second later it is pruned.
    EXPECT_FALSE(SpeechRouteRecords::reserve(reservations, recording, routeNow.addSecs(900)));
    const QUuid other = QUuid::createUuid();
    EXPECT_TRUE(SpeechRouteRecords::reserve(reservations, other, routeNow.addSecs(901)));
    EXPECT_FALSE(reservations.contains(recording));
    EXPECT_TRUE(SpeechRouteRecords::reserve(reservations, recording, routeNow.addSecs(902)));
}

TEST(SpeechRouteRecords, PolishV2MembershipTable)
{
    const auto agent = [](ExpressionAgentOrigin origin, ExpressionAgentMode mode) {
        ExpressionAgent a;
        a.origin = origin;
        a.mode = mode;
        return std::optional<ExpressionAgent>(a);
    };
    struct Case {
        const char* name;
        OperationKind operation;
        bool hasAgent;
        std::optional<ExpressionAgent> found;
        bool expected;
    };
    const Case cases[] = {
        { "no assistant", OperationKind::aiVoiceInput, false, std::nullopt, true },
        { "deleted assistant", OperationKind::aiVoiceInput, true, std::nullopt, true },
        { "custom polish", OperationKind::aiVoiceInput, true, agent(ExpressionAgentOrigin::custom, ExpressionAgentMode::polish), true },
        { "official polish", OperationKind::aiVoiceInput, true, agent(ExpressionAgentOrigin::officialAgent, ExpressionAgentMode::polish), false },
        { "write mode", OperationKind::aiVoiceInput, true, agent(ExpressionAgentOrigin::custom, ExpressionAgentMode::write), false },
        { "smart reply", OperationKind::aiSmartReply, false, std::nullopt, false },
        { "translation", OperationKind::aiTranslation, false, std::nullopt, false },
        { "workflow", OperationKind::voiceWorkflow, false, std::nullopt, false },
    };
    for (const Case& c : cases) {
        const std::optional<QUuid> id = c.hasAgent ? std::optional<QUuid>(QUuid::createUuid()) : std::nullopt;
        EXPECT_EQ(SpeechRouteRecords::usesExpressionPolishV2Route(
                      c.operation, id, [&](const QUuid&) { return c.found; }),
            c.expected)
            << c.name;
    }
}

TEST(SpeechRouteRecords, FailureDecisionsKeepTimeOutCancelAndServerApart)
{
    const auto failureOf = [](FirebaseExpressionPolishFailure::Kind kind) {
        FirebaseExpressionPolishFailure f;
        f.kind = kind;
        return SpeechRouteRecords::PolishFailureFacts::of(f);
    };
    const QDateTime started = routeNow.addMSecs(-1234);

    const Decision timedOut = SpeechRouteRecords::polishV2Failure(routeContext(), QStringLiteral("req"),
        failureOf(FirebaseExpressionPolishFailure::Kind::timedOut), VoiceProcessingCancellationSource::user, started, 1830);
    EXPECT_EQ(timedOut.asrRoute, Decision::Route::noResult);
    EXPECT_EQ(timedOut.cloudOutcome, Decision::CloudOutcome::clientTimeout);
    EXPECT_EQ(timedOut.routeReason, Decision::Reason::clientTimeout);
    EXPECT_EQ(timedOut.clientWaitMS, std::optional<qint64>(1234));
    EXPECT_EQ(timedOut.serviceTimeoutMS, std::optional<qint64>(90000));
    EXPECT_EQ(timedOut.audioDurationMS, std::optional<qint64>(1830));

    const Decision cancelled = SpeechRouteRecords::polishV2Failure(routeContext(), QStringLiteral("req"),
        failureOf(FirebaseExpressionPolishFailure::Kind::cancelled), VoiceProcessingCancellationSource::user, started, {});
    EXPECT_EQ(cancelled.asrRoute, Decision::Route::canceled);
    EXPECT_EQ(cancelled.routeReason, Decision::Reason::userCanceled);

    const Decision unknownHost = SpeechRouteRecords::polishV2Failure(routeContext(), QStringLiteral("req"),
        failureOf(FirebaseExpressionPolishFailure::Kind::hostNotFound), std::nullopt, started, {});
    EXPECT_EQ(unknownHost.cloudOutcome, Decision::CloudOutcome::failed);
    EXPECT_EQ(unknownHost.routeReason, Decision::Reason::networkUnavailable);

    // A server error without speech diagnostics reports its HTTP status as the STT status.
    FirebaseExpressionPolishFailure server = FirebaseExpressionPolishFailure::serviceError(
        FirebaseBuiltinAgentServiceError::serverError(FirebaseBuiltinAgentServiceKind::expressionPolish, 422,
            QStringLiteral("No speech"), QStringLiteral(R"({"error_code":"NO_SPEECH"})")));
    const Decision noSpeech = SpeechRouteRecords::polishV2Failure(routeContext(true), QStringLiteral("req"),
        SpeechRouteRecords::PolishFailureFacts::of(server), std::nullopt, routeNow.addSecs(5), {});
    EXPECT_EQ(noSpeech.cloudSTTStatusCode, std::optional<qint64>(422));
    EXPECT_FALSE(noSpeech.cloudSTTProvider);
    EXPECT_EQ(noSpeech.clientWaitMS, std::optional<qint64>(0));
    EXPECT_EQ(noSpeech.backendEnvironment, QStringLiteral("test"));

    // "canceled after long wait" without a cancellation error: no result, outcome canceled.
    SpeechRouteRecords::PolishFailureFacts longWait;
    longWait.errorCode = QStringLiteral("Canceled After  Long-Wait");
    const Decision waited = SpeechRouteRecords::polishV2Failure(
        routeContext(), QStringLiteral("req"), longWait, VoiceProcessingCancellationSource::taskReplaced, started, {});
    EXPECT_EQ(waited.asrRoute, Decision::Route::noResult);
    EXPECT_EQ(waited.cloudOutcome, Decision::CloudOutcome::canceled);
    EXPECT_EQ(waited.routeReason, Decision::Reason::taskReplaced);
}

TEST(SpeechRouteRecords, SuccessDecisionsAndPublishing)
{
    FirebaseExpressionPolishV2Result result;
    result.backendRequestID = QStringLiteral("backend-7");
    result.cloudSTT = FirebaseExpressionPolishCloudSTT {};
    result.cloudSTT->provider = QStringLiteral("azure_openai");
    result.cloudSTT->fallbackUsed = true;
    const Decision fallback = SpeechRouteRecords::polishV2Success(routeContext(), QStringLiteral("req"), result, routeNow, 1830);
    EXPECT_EQ(fallback.asrRoute, Decision::Route::cloudProviderFallback);
    EXPECT_EQ(fallback.routeReason, Decision::Reason::providerFallbackSuccess);
    result.cloudSTT->qualityReviewAttempted = true;
    result.cloudSTT->qualityConflict = true;
    result.cloudSTT->qualityReviewOutcome = QStringLiteral("review_selected");
    EXPECT_EQ(SpeechRouteRecords::polishV2Success(routeContext(), QStringLiteral("req"), result, routeNow, {}).routeReason,
        Decision::Reason::transcriptionConflict);

    const QUuid recording = QUuid::fromString(QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}"));
    const Decision other = SpeechRouteRecords::otherRouteSuccess(routeContext(), recording, std::nullopt, routeNow, 640);
    EXPECT_EQ(other.requestID, QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd"));
    EXPECT_EQ(other.audioDurationMS, std::optional<qint64>(640));
    EXPECT_FALSE(other.serviceTimeoutMS);
    FirebaseExpressionPolishCloudSTT measured;
    measured.audioDurationMS = 900;
    EXPECT_EQ(SpeechRouteRecords::otherRouteSuccess(routeContext(), recording, measured, routeNow, 640).audioDurationMS,
        std::optional<qint64>(900));

    // Outside test mode only the event; in test mode also the log, written off this thread.
    testing::RecordingAnalyticsService analytics;
    const QString logPath = QDir::temp().filePath(QStringLiteral("logs/voice-asr-routes.json"));
    VoiceASRRouteDiagnosticsStore store(logPath);
    SpeechRouteRecords::publish(other, &analytics, false, &store);
    store.waitForBackgroundAppends();
    EXPECT_FALSE(QFile::exists(logPath));
    SpeechRouteRecords::publish(other, &analytics, true, &store);
    store.waitForBackgroundAppends();
    EXPECT_TRUE(QFile::exists(logPath));
    ASSERT_EQ(analytics.events.size(), 2);
    EXPECT_EQ(analytics.events[0].name, QStringLiteral("voice_asr_route_decided"));
    const auto& parameters = analytics.events[0].parameters;
    EXPECT_EQ(parameters.at(QStringLiteral("asr_route")).text, QStringLiteral("cloud_primary"));
    EXPECT_EQ(parameters.at(QStringLiteral("audio_duration_ms")).integer, 640);
    EXPECT_FALSE(parameters.contains(QStringLiteral("cloud_stt_provider")));
    EXPECT_FALSE(parameters.contains(QStringLiteral("request_id")));
}

TEST(VoiceASRRouteDiagnostics, ClassifierTable)
{
    using Reason = Decision::Reason;
    using Source = VoiceProcessingCancellationSource;
    struct Case {
        const char* name;
        std::optional<QString> fallback;
        std::optional<QString> server;
        bool canceled;
        std::optional<Source> source;
        Reason expected;
    };
    const Case cases[] = {
        { "canceled without source", std::nullopt, std::nullopt, true, std::nullopt, Reason::internalCancellation },
        { "long wait by the user", QStringLiteral(" Canceled after  long wait "), std::nullopt, false, Source::user,
            Reason::userCanceled },
        { "identity", std::nullopt, std::nullopt, true, Source::identityChanged, Reason::identityChanged },
        { "hyphenated time-out", QStringLiteral("client-timeout"), std::nullopt, false, std::nullopt, Reason::clientTimeout },
        { "preflight", QStringLiteral("preflight_denied"), std::nullopt, false, std::nullopt, Reason::networkUnavailable },
        { "network before invalid", QStringLiteral("invalid_network_state"), std::nullopt, false, std::nullopt,
            Reason::networkUnavailable },
        { "empty field", QStringLiteral("empty_field_transcript"), std::nullopt, false, std::nullopt, Reason::invalidResponse },
        { "llm", QStringLiteral("llm_refused"), std::nullopt, false, std::nullopt, Reason::serverError },
        { "no speech in capitals", std::nullopt, QStringLiteral("NO_SPEECH"), false, std::nullopt, Reason::noSpeech },
        { "other server code", std::nullopt, QStringLiteral("quota"), false, std::nullopt, Reason::serverError },
        { "nothing known", std::nullopt, std::nullopt, false, std::nullopt, Reason::unknown },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceASRRouteClassifier::routeReason(c.fallback, c.server, c.canceled, c.source), c.expected) << c.name;

    EXPECT_EQ(VoiceASRRouteClassifier::normalizedCode(QStringLiteral("  Server Error: 503 ")), QStringLiteral("server_error_503"));
    EXPECT_EQ(VoiceASRRouteClassifier::normalizedCode(QStringLiteral("___")), QString());
    EXPECT_EQ(VoiceASRRouteClassifier::normalizedCode(std::nullopt), QString());
    EXPECT_EQ(VoiceASRRouteClassifier::cloudOutcome(std::nullopt, true, false), Decision::CloudOutcome::failed);
    EXPECT_EQ(VoiceASRRouteClassifier::cloudOutcome(std::nullopt, false, false), Decision::CloudOutcome::notStarted);
}

TEST(VoiceASRRouteDiagnostics, LogKeepsTheNewestHundredAndRecoversFromDamage)
{
    const QString path = QDir::temp().filePath(QStringLiteral("routes/voice-asr-routes.json"));
    VoiceASRRouteDiagnosticsStore store(path);
    const auto decisionNumber = [](int n) {
        Decision d;
        d.recordedAt = routeNow.addSecs(n);
        d.requestID = QString::number(n);
        d.operation = QStringLiteral("voice_input");
        d.backendEnvironment = QStringLiteral("test");
        return d;
    };
    for (int n = 1; n <= 101; ++n)
        store.append(decisionNumber(n));
    const auto readLog = [&] {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).array();
    };
    QJsonArray records = readLog();
    ASSERT_EQ(records.size(), 100);
    EXPECT_EQ(records.first().toObject().value(QStringLiteral("requestID")).toString(), QStringLiteral("2"));
    EXPECT_EQ(records.last().toObject().value(QStringLiteral("recordedAt")).toString(), QStringLiteral("2026-03-01T12:01:41Z"));
    EXPECT_FALSE(records.first().toObject().contains(QStringLiteral("cloudSTTProvider")));
    const auto decoded = Decision::fromJson(records.first().toObject());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, decisionNumber(2));

    // An unknown reason spoils the file; the next append starts over.
    QJsonObject bad = records.first().toObject();
    bad.insert(QStringLiteral("routeReason"), QStringLiteral("gremlins"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonArray { bad }).toJson());
    }
    store.append(decisionNumber(200));
    ASSERT_EQ(readLog().size(), 1);

    // A file past 256 KiB is not read at all.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(VoiceASRRouteDiagnosticsStore::maximumFileSizeBytes + 1, ' '));
    }
    store.append(decisionNumber(300));
    records = readLog();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().toObject().value(QStringLiteral("requestID")).toString(), QStringLiteral("300"));
}

// The route log's folder is the owner's alone (made so, and tightened when an earlier version
// made it for everyone), and a temporary file that a killed writer left goes with the first
// append of the next run; one a live writer holds stays.
TEST(VoiceASRRouteDiagnostics, LogFolderIsPrivateAndKeepsNoTemporaryFiles)
{
    Decision decision;
    decision.recordedAt = routeNow;
    decision.requestID = QStringLiteral("1");
    decision.operation = QStringLiteral("voice_input");
    decision.backendEnvironment = QStringLiteral("test");

    const QString fresh = QDir::temp().filePath(QStringLiteral("state/Venkal/logs"));
    VoiceASRRouteDiagnosticsStore freshStore(fresh + QStringLiteral("/voice-asr-routes.json"));
    freshStore.append(decision);
    EXPECT_EQ(test::fileMode(fresh), 0700u);
    EXPECT_EQ(QDir(fresh).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("voice-asr-routes.json") });

    const QString folder = QDir::temp().filePath(QStringLiteral("older/logs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString killed = folder + QStringLiteral("/.voice-asr-routes.json.tmp-Ab12Cd");
    {
        QFile file(killed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[{\"recordedAt\":");
    }
    VoiceASRRouteDiagnosticsStore store(folder + QStringLiteral("/voice-asr-routes.json"));
    store.appendInBackground(decision);
    store.appendInBackground(decision);
    store.waitForBackgroundAppends();
    EXPECT_EQ(test::fileMode(folder), 0700u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("voice-asr-routes.json") });
}

} // namespace
} // namespace venkal
