#include "app/account/runtime_admission_preparer.h"

#include "account/backend/exchange/backend_request_address.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "audio/diagnostics/voice_preparation_diagnostics.h"
#include "tests/support/fakes/fake_runtime_admission.h"
#include "tests/support/runner/test_wait.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using Scope = RuntimeAdmissionEndpointScope;
using Kind = BuiltInExpressionAgentKind;

const QString polishURL = QStringLiteral("https://api.example/v1/expression_polish_audio_v2");
const QString crossLanguageURL = QStringLiteral("https://xl.example/fn/cross_language_audio_v2_test");
const QString polishAdmission = QStringLiteral("https://api.example/v1/runtime_admission");
const QString crossLanguageAdmission = QStringLiteral("https://xl.example/fn/runtime_admission_test");

ExpressionAgent agent(ExpressionAgentMode mode, ExpressionAgentOrigin origin, bool isBuiltIn = false)
{
    ExpressionAgent result;
    result.id = QUuid::createUuid();
    result.mode = mode;
    result.origin = origin;
    result.isBuiltIn = isBuiltIn;
    return result;
}

ExpressionAgent builtIn(Kind kind)
{
    return built_in_expression_agent_kind::defaultAgent(kind, InterfaceLanguage::english);
}

// The admission time recorded for the recording: the sum of its intervals, none once an
// interval was refused.
std::optional<double> runtimeWait(const VoicePreparationDiagnostics& diagnostics)
{
    return diagnostics.snapshot().runtimePreparationWaitDurationSeconds;
}

// Answers the preparer from plain fields. The token wait runs `duringTokenWait` first, so a
// test can change the hub while a step waits.
class TestHost final : public RuntimeAdmissionPreparer::Host {
public:
    std::optional<ExpressionAgent> expressionAgent(const std::optional<QUuid>& id) const override
    {
        for (const ExpressionAgent& candidate : agents) {
            if (id && candidate.id == *id)
                return candidate;
        }
        return std::nullopt;
    }
    std::optional<QString> firebaseDataNamespace() const override { return dataNamespace; }
    QString installationIdentifier() override { return installationID; }
    QUuid agentAccountGeneration() const override { return generation; }
    bool hasAdmissionImplementation() const override { return hasAdmission; }
    AgentRuntimeAdmission& agentRuntimeAdmission() override { return broker; }
    RuntimeAdmissionLifecycle& runtimeAdmissionLifecycle() override
    {
        ++lifecycleReads;
        return lifecycle;
    }
    FirebaseRuntimeAdmissionService& firebaseRuntimeAdmissionService() override { return service; }
    QNetworkAccessManager* sharedNetworkSession() override { return &network; }
    QCoro::Task<RuntimeAdmissionPreparer::RecordingIDTokenResult> recordingFirebaseIDTokenResult(
        const RecordingSession& session) override
    {
        tokenRequests << session.id;
        if (duringTokenWait)
            duringTokenWait();
        // A copy: a member handed to co_return as it stands would be moved out.
        co_return RuntimeAdmissionPreparer::RecordingIDTokenResult(tokenResult);
    }
    QCoro::Task<HubIDTokenFront::TokenResult> refreshRejectedFirebaseIDToken(QString rejected) override
    {
        refreshedTokens << rejected;
        co_return HubIDTokenFront::TokenResult(refreshResult);
    }
    std::shared_ptr<VoicePreparationDiagnostics> recordingPreparationDiagnostics(
        const QUuid& recordingID) const override
    {
        return diagnostics.value(recordingID);
    }

    QList<ExpressionAgent> agents;
    std::optional<QString> dataNamespace = QStringLiteral("firebase.u1.live");
    QString installationID = QStringLiteral("install-1");
    QUuid generation = QUuid::createUuid();
    bool hasAdmission = true;
    QStringList log;
    testing::FakeRuntimeAdmission broker { log };
    testing::FakeRuntimeAdmissionLifecycle lifecycle { log };
    testing::FakeFirebaseRuntimeAdmissionService service;
    QNetworkAccessManager network;
    int lifecycleReads = 0;
    RuntimeAdmissionPreparer::RecordingIDTokenResult tokenResult = RecordingFirebaseIDToken { "id-token", 5 };
    std::function<void()> duringTokenWait;
    QList<QUuid> tokenRequests;
    QStringList refreshedTokens;
    HubIDTokenFront::TokenResult refreshResult = Unexpected { IdentityOperationError::userAuthenticationRequired() };
    QHash<QUuid, std::shared_ptr<VoicePreparationDiagnostics>> diagnostics;
};

// Public members: the case tables' arrangements reach into the fixture.
class RuntimeAdmissionPreparerTest : public ::testing::Test {
public:
    RuntimeAdmissionPreparerTest()
    {
        host.agents = { customPolish, officialPolish, customReply, customTranslate, builtInDictation,
            builtInVoiceTranslation, builtInWithTarget };
    }

    RecordingSession dictation(std::optional<QUuid> agentID = std::nullopt) const
    {
        RecordingSession session;
        session.id = QUuid::createUuid();
        session.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
        session.agentID = agentID;
        return session;
    }

    RecordingSession translation(std::optional<QUuid> agentID) const
    {
        RecordingSession session = dictation(agentID);
        session.operation = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::english);
        return session;
    }

    RuntimeAdmissionBinding bindingFor(const RecordingSession& session) const
    {
        return RuntimeAdmissionBinding { *host.dataNamespace, host.installationID, session.id,
            Scope::expressionPolishAudioV2, polishAdmission };
    }

    AgentRuntimeAdmission::Context contextFor(const RuntimeAdmissionBinding& binding) const
    {
        return AgentRuntimeAdmission::Context { RuntimeAdmissionSessionBinding { binding.accountNamespace,
                                                    binding.installationID, binding.admissionEndpointIdentity },
            QUuid::createUuid(), host.broker.generation, QUuid::createUuid() };
    }

    // Diagnostics whose clock reads the given uptimes in turn.
    std::shared_ptr<VoicePreparationDiagnostics> diagnosticsFor(const RecordingSession& session, QList<double> reads)
    {
        auto diagnostics = std::make_shared<VoicePreparationDiagnostics>(
            [reads, next = 0]() mutable { return reads.value(next++, reads.last()); });
        host.diagnostics.insert(session.id, diagnostics);
        return diagnostics;
    }

    RuntimeAdmissionPreparer::PreparationResult prepare(const RecordingSession& session,
        std::optional<RuntimeAdmissionSessionCredential> reusable = std::nullopt, CancellationToken cancellation = {},
        venkal::testing::CallerLocation caller = venkal::testing::CallerLocation::current())
    {
        return testing::resultOf(
            preparer->prepareRuntimeAdmission(bindingFor(session), session, reusable, cancellation),
            "the runtime admission", caller);
    }

    const ExpressionAgent customPolish = agent(ExpressionAgentMode::polish, ExpressionAgentOrigin::custom);
    const ExpressionAgent officialPolish = agent(ExpressionAgentMode::polish, ExpressionAgentOrigin::officialAgent);
    const ExpressionAgent customReply = agent(ExpressionAgentMode::reply, ExpressionAgentOrigin::officialMarket);
    const ExpressionAgent customTranslate = agent(ExpressionAgentMode::translate, ExpressionAgentOrigin::custom);
    // A custom assistant that carries the voice translation identifier but is not built in.
    const ExpressionAgent impostorTranslation = [] {
        ExpressionAgent result = agent(ExpressionAgentMode::translate, ExpressionAgentOrigin::custom);
        result.id = built_in_expression_agent_kind::id(Kind::crossLanguage);
        return result;
    }();
    const ExpressionAgent builtInDictation = builtIn(Kind::messagePolish);
    const ExpressionAgent builtInVoiceTranslation = builtIn(Kind::crossLanguage);
    // Built in, with a translation target language.
    const ExpressionAgent builtInWithTarget = builtIn(Kind::smartTranslate);

    TestHost host;
    QString polishText = polishURL;
    std::unique_ptr<RuntimeAdmissionPreparer> preparer = std::make_unique<RuntimeAdmissionPreparer>(host,
        RuntimeAdmissionPreparer::FunctionURLs { [this] { return polishText; }, [] { return crossLanguageURL; } });
};

TEST_F(RuntimeAdmissionPreparerTest, ScopeFollowsTheOperationAndTheAssistant)
{
    const VoiceCaptureOperation voiceInput = VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
    const VoiceCaptureOperation translate = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::german);
    const VoiceCaptureOperation reply = VoiceCaptureOperation::aiSmartReply(SmartReplyStyle {});
    const VoiceCaptureOperation workflow = VoiceCaptureOperation::voiceWorkflow();
    const QUuid unknown = QUuid::createUuid();
    struct Case {
        const char* name;
        VoiceCaptureOperation operation;
        std::optional<QUuid> agentID;
        std::optional<Scope> expected;
    };
    const Case cases[] = {
        { "dictation without assistant", voiceInput, std::nullopt, Scope::expressionPolishAudioV2 },
        { "dictation, assistant gone", voiceInput, unknown, std::nullopt },
        { "dictation, official agent in polish mode", voiceInput, officialPolish.id, std::nullopt },
        { "dictation, custom polish", voiceInput, customPolish.id, Scope::expressionPolishAudioV2 },
        { "dictation, built-in dictation", voiceInput, builtInDictation.id, Scope::expressionPolishAudioV2 },
        { "dictation, reply mode", voiceInput, customReply.id, std::nullopt },
        { "dictation, translate mode", voiceInput, customTranslate.id, std::nullopt },
        { "translation without assistant", translate, std::nullopt, std::nullopt },
        { "translation, assistant gone", translate, unknown, std::nullopt },
        { "translation, custom assistant", translate, customTranslate.id, std::nullopt },
        { "translation, built-in voice translation", translate, builtInVoiceTranslation.id,
            Scope::crossLanguageAudioV2 },
        { "translation, other built-in", translate, builtInDictation.id, std::nullopt },
        { "smart reply", reply, std::nullopt, std::nullopt },
        { "smart reply with a polish assistant", reply, customPolish.id, std::nullopt },
        { "voice workflow", workflow, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preparer->runtimeAdmissionScope(c.operation, c.agentID), c.expected);
    }

    // Only the built-in assistant itself: not a custom one that carries its identifier.
    host.agents = { impostorTranslation };
    EXPECT_EQ(preparer->runtimeAdmissionScope(translate, impostorTranslation.id), std::nullopt);
}

TEST_F(RuntimeAdmissionPreparerTest, InlineOnlyForPlainDictationOrABuiltInWithoutTarget)
{
    struct Case {
        const char* name;
        RecordingSession session;
        bool expected;
    };
    const Case cases[] = {
        { "no assistant", dictation(), true },
        { "built-in without target", dictation(builtInDictation.id), true },
        { "built-in with a target language", dictation(builtInWithTarget.id), false },
        { "custom assistant (custom prompt)", dictation(customPolish.id), false },
        { "assistant gone", dictation(QUuid::createUuid()), false },
        { "voice translation", translation(builtInVoiceTranslation.id), false },
        { "voice translation without assistant", translation(std::nullopt), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preparer->usesInlineDictationAdmission(c.session), c.expected);
    }
}

TEST_F(RuntimeAdmissionPreparerTest, BeginStopsWithoutTouchingTheLifecycle)
{
    struct Case {
        const char* name;
        std::function<void(RuntimeAdmissionPreparerTest&)> arrange;
        bool smartReply = false;
    };
    const Case cases[] = {
        { "signed out", [](auto& t) { t.host.dataNamespace = std::nullopt; } },
        { "empty namespace", [](auto& t) { t.host.dataNamespace = QString(); } },
        { "no admission scope", [](auto&) {}, true },
        { "empty function address", [](auto& t) { t.polishText.clear(); } },
        { "function address that does not parse", [](auto& t) { t.polishText = QStringLiteral("https://[::1/x"); } },
        { "address of another function",
            [](auto& t) { t.polishText = QStringLiteral("https://api.example/v1/smart_reply"); } },
        { "no admission implementation", [](auto& t) { t.host.hasAdmission = false; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.dataNamespace = QStringLiteral("firebase.u1.live");
        host.hasAdmission = true;
        polishText = polishURL;
        c.arrange(*this);
        RecordingSession session = dictation();
        if (c.smartReply)
            session.operation = VoiceCaptureOperation::aiSmartReply(SmartReplyStyle {});

        preparer->beginRuntimeAdmissionPreparation(session);

        EXPECT_EQ(host.lifecycleReads, 0);
        EXPECT_TRUE(host.lifecycle.begun.empty());
        EXPECT_TRUE(host.log.isEmpty()) << host.log.join(u' ').toStdString();
    }
}

TEST_F(RuntimeAdmissionPreparerTest, BeginHandsTheLifecycleTheSessionOnlyWhenAdmissionIsInline)
{
    struct Case {
        const char* name;
        RecordingSession session;
        bool inlineAdmission;
        Scope scope;
        QString admissionEndpoint;
    };
    const Case cases[] = {
        { "plain dictation", dictation(), true, Scope::expressionPolishAudioV2, polishAdmission },
        { "custom polish assistant", dictation(customPolish.id), false, Scope::expressionPolishAudioV2,
            polishAdmission },
        { "voice translation", translation(builtInVoiceTranslation.id), false, Scope::crossLanguageAudioV2,
            crossLanguageAdmission },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        host.lifecycle.begun.clear();

        preparer->beginRuntimeAdmissionPreparation(c.session);

        EXPECT_EQ(host.log, QStringList { c.inlineAdmission ? "begin:inline" : "begin:prepare" });
        ASSERT_EQ(host.lifecycle.begun.size(), 1u);
        const auto& begun = host.lifecycle.begun.front();
        EXPECT_EQ(begun.binding,
            (RuntimeAdmissionBinding { "firebase.u1.live", "install-1", c.session.id, c.scope, c.admissionEndpoint }));
        EXPECT_TRUE(begun.prepareSession);
        EXPECT_EQ(static_cast<bool>(begun.prepare), !c.inlineAdmission);
    }
}

TEST_F(RuntimeAdmissionPreparerTest, SessionStepAsksTheBrokerWithTheFunctionAddressAndTimesIt)
{
    const RecordingSession session = translation(builtInVoiceTranslation.id);
    const auto diagnostics = diagnosticsFor(session, { 10.0, 12.5 });
    const RuntimeAdmissionSessionCredential credential { .token = "session-1" };
    host.broker.onPrepareSession
        = [&](const QUrl&, const QString&) { return AgentRuntimeAdmission::SessionResult(credential); };
    preparer->beginRuntimeAdmissionPreparation(session);
    ASSERT_EQ(host.lifecycle.begun.size(), 1u);

    const auto result = testing::resultOf(host.lifecycle.begun.front().prepareSession(CancellationToken {}));

    ASSERT_TRUE(result);
    EXPECT_EQ(*result, credential);
    ASSERT_EQ(host.broker.sessionRequests.size(), 1u);
    EXPECT_EQ(host.broker.sessionRequests.front(), std::make_pair(QUrl(crossLanguageURL), QStringLiteral("id-token")));
    EXPECT_EQ(host.broker.sessionNetworks.front(), &host.network);
    EXPECT_EQ(runtimeWait(*diagnostics), 2.5);
}

// A backend that refuses the account's token is answered as a refused refresh is: the token
// front gets the refusal once, and a fresh token gets one more request, never a third.
TEST_F(RuntimeAdmissionPreparerTest, SessionStepRefusedForTheTokenAsksForOneFreshToken)
{
    using SessionResult = AgentRuntimeAdmission::SessionResult;
    const RuntimeAdmissionSessionCredential credential { .token = "session-1" };
    const auto refusal = [](int status, const char* code) {
        return SessionResult(Unexpected { RuntimeAdmissionServiceError::server(status, QString::fromLatin1(code)) });
    };
    struct Case {
        const char* name;
        SessionResult firstAnswer;
        std::optional<QString> freshToken; // none: the refresh fails
        SessionResult secondAnswer;
        QStringList expectedTokens; // the tokens the broker was asked with, in order
        bool succeeds;
    };
    const Case cases[] = {
        { "a fresh token the backend takes", refusal(401, "unauthorized"), QStringLiteral("id-token-2"),
            SessionResult(credential), { "id-token", "id-token-2" }, true },
        { "the fresh token refused too", refusal(401, "unauthorized"), QStringLiteral("id-token-2"),
            refusal(401, "unauthorized"), { "id-token", "id-token-2" }, false },
        { "the refresh refused", refusal(401, "unauthorized"), std::nullopt, SessionResult(credential), { "id-token" },
            false },
        { "the same token again", refusal(401, "unauthorized"), QStringLiteral("id-token"), SessionResult(credential),
            { "id-token" }, false },
        { "a refused admission session", refusal(401, "runtime_credential_invalid"), QStringLiteral("id-token-2"),
            SessionResult(credential), { "id-token" }, false },
        { "an unavailable backend", refusal(503, "runtime_admission_unavailable"), QStringLiteral("id-token-2"),
            SessionResult(credential), { "id-token" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.lifecycle.begun.clear();
        host.broker.sessionRequests.clear();
        host.refreshedTokens.clear();
        if (c.freshToken)
            host.refreshResult = *c.freshToken;
        else
            host.refreshResult = Unexpected { IdentityOperationError::userAuthenticationRequired() };
        host.broker.onPrepareSession = [&c, asked = 0](const QUrl&, const QString&) mutable {
            return ++asked == 1 ? c.firstAnswer : c.secondAnswer;
        };
        const RecordingSession session = dictation();
        preparer->beginRuntimeAdmissionPreparation(session);
        ASSERT_EQ(host.lifecycle.begun.size(), 1u);

        const auto result = testing::resultOf(host.lifecycle.begun.front().prepareSession(CancellationToken {}));

        QStringList asked;
        for (const auto& request : host.broker.sessionRequests)
            asked << request.second;
        EXPECT_EQ(asked, c.expectedTokens);
        const bool bearerRefused = c.firstAnswer.error().isServer(401, QStringLiteral("unauthorized"));
        EXPECT_EQ(host.refreshedTokens, bearerRefused ? QStringList { "id-token" } : QStringList {});
        ASSERT_EQ(bool(result), c.succeeds);
        if (c.succeeds)
            EXPECT_EQ(*result, credential);
        else
            EXPECT_EQ(result.error(), (asked.size() == 2 ? c.secondAnswer : c.firstAnswer).error());
    }
}

TEST_F(RuntimeAdmissionPreparerTest, SessionStepGivesUpWhenSuperseded)
{
    struct Case {
        const char* name;
        std::function<void(RuntimeAdmissionPreparerTest&)> duringTokenWait;
        bool cancelTask = false;
        bool preparerGone = false;
    };
    const Case cases[] = {
        { "account period renewed", [](auto& t) { t.host.generation = QUuid::createUuid(); } },
        { "task cancelled", {}, true },
        { "hub gone", {}, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preparer = std::make_unique<RuntimeAdmissionPreparer>(
            host, RuntimeAdmissionPreparer::FunctionURLs { [] { return polishURL; }, [] { return crossLanguageURL; } });
        host.lifecycle.begun.clear();
        host.broker.sessionRequests.clear();
        const RecordingSession session = dictation();
        const auto diagnostics = diagnosticsFor(session, { 1.0, 2.0 });
        preparer->beginRuntimeAdmissionPreparation(session);
        ASSERT_EQ(host.lifecycle.begun.size(), 1u);
        host.duringTokenWait = c.duringTokenWait ? [this, &c] { c.duringTokenWait(*this); } : std::function<void()> {};
        CancellationToken cancellation;
        if (c.cancelTask)
            cancellation.cancel();
        if (c.preparerGone)
            preparer.reset();

        const auto result = testing::resultOf(host.lifecycle.begun.front().prepareSession(cancellation));

        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().isCancellation());
        EXPECT_TRUE(host.broker.sessionRequests.empty());
        EXPECT_EQ(runtimeWait(*diagnostics), 0.0);
    }
}

TEST_F(RuntimeAdmissionPreparerTest, RecordingStepGivesUpWhenTheIdentityMovedDuringTheTokenWait)
{
    struct Case {
        const char* name;
        std::function<void(RuntimeAdmissionPreparerTest&)> duringTokenWait;
        std::function<void(RuntimeAdmissionSessionBinding&)> changeContext;
        bool cancelTask = false;
    };
    const Case cases[] = {
        { "account period renewed", [](auto& t) { t.host.generation = QUuid::createUuid(); }, {} },
        { "broker identity renewed", [](auto& t) { t.host.broker.generation = QUuid::createUuid(); }, {} },
        { "signed out", [](auto& t) { t.host.dataNamespace = std::nullopt; }, {} },
        { "other account", [](auto& t) { t.host.dataNamespace = QStringLiteral("firebase.u2.live"); }, {} },
        { "other installation", [](auto& t) { t.host.installationID = QStringLiteral("install-2"); }, {} },
        { "task cancelled", {}, {}, true },
        { "context of another namespace", {},
            [](auto& binding) { binding.accountNamespace = QStringLiteral("firebase.u2.live"); } },
        { "context of another installation", {},
            [](auto& binding) { binding.installationID = QStringLiteral("install-2"); } },
        { "context of another endpoint", {},
            [](auto& binding) { binding.admissionEndpointIdentity = crossLanguageAdmission; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.dataNamespace = QStringLiteral("firebase.u1.live");
        host.installationID = QStringLiteral("install-1");
        host.service.requests.clear();
        host.broker.authorityEndpoints = { QUrl(polishAdmission) };
        host.broker.authorityRequests.clear();
        const RecordingSession session = dictation(customPolish.id);
        const auto diagnostics = diagnosticsFor(session, { 1.0, 2.0 });
        host.duringTokenWait = c.duringTokenWait ? [this, &c] { c.duringTokenWait(*this); } : std::function<void()> {};
        host.broker.onCapture = [&](const QUrl&, const QString&) {
            auto context = contextFor(bindingFor(session));
            if (c.changeContext)
                c.changeContext(context.binding);
            return AgentRuntimeAdmission::ContextResult(context);
        };
        CancellationToken cancellation;
        if (c.cancelTask)
            cancellation.cancel();

        const auto result = prepare(session, std::nullopt, cancellation);

        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().isCancellation());
        EXPECT_TRUE(host.broker.authorityRequests.empty());
        EXPECT_TRUE(host.service.requests.empty());
        EXPECT_EQ(runtimeWait(*diagnostics), 0.0);
    }
}

TEST_F(RuntimeAdmissionPreparerTest, RecordingStepTakesATaskAuthorityOrRequestsAPermit)
{
    struct Case {
        const char* name;
        bool endpointSupportsAuthority;
        bool authorityGranted;
        bool expectPermitRequest;
    };
    const Case cases[] = {
        { "authority granted", true, true, false },
        { "authority supported but none given", true, false, true },
        { "endpoint without task authority", false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.broker.authorityRequests.clear();
        host.service.requests.clear();
        const RecordingSession session = dictation(customPolish.id);
        const auto diagnostics = diagnosticsFor(session, { 3.0, 4.0 });
        // Another recording's diagnostics are left alone.
        const auto other = diagnosticsFor(dictation(), { 0.0 });
        const AgentRuntimeAdmission::Context context = contextFor(bindingFor(session));
        host.broker.onCapture
            = [&](const QUrl&, const QString&) { return AgentRuntimeAdmission::ContextResult(context); };
        host.broker.authorityEndpoints
            = c.endpointSupportsAuthority ? std::vector<QUrl> { QUrl(polishAdmission) } : std::vector<QUrl> {};
        host.broker.onPrepareAuthority = [&](const auto&) {
            return AgentRuntimeAdmission::AuthorityResult(
                c.authorityGranted ? std::optional(TaskAuthorityCredential { "authority", {} }) : std::nullopt);
        };
        const RuntimeAdmissionSessionCredential reusable { .token = "session-1", .binding = context.binding };

        const auto result = prepare(session, reusable);

        ASSERT_TRUE(result);
        EXPECT_EQ(host.broker.captureRequests.back(), std::make_pair(QUrl(polishURL), QStringLiteral("id-token")));
        if (c.endpointSupportsAuthority) {
            ASSERT_EQ(host.broker.authorityRequests.size(), 1u);
            const auto& request = host.broker.authorityRequests.front();
            EXPECT_EQ(request.context, context);
            EXPECT_EQ(request.idToken, QStringLiteral("id-token"));
            EXPECT_EQ(request.session, &host.network);
            EXPECT_FALSE(request.hasCancellation || request.force || request.hasBootstrap || request.hasDeadline
                || request.joinOnly);
        } else {
            EXPECT_TRUE(host.broker.authorityRequests.empty());
        }
        if (c.expectPermitRequest) {
            ASSERT_EQ(host.service.requests.size(), 1u);
            const auto& request = host.service.requests.front();
            EXPECT_EQ(request.generationEndpointURL, QUrl(polishURL));
            EXPECT_EQ(request.binding, bindingFor(session));
            EXPECT_EQ(request.reusableSession, reusable);
            EXPECT_EQ(request.idToken, QStringLiteral("id-token"));
            EXPECT_EQ(request.clientVersion, venkalBackendRequestVersion());
            ASSERT_TRUE(result->has_value());
            EXPECT_EQ((*result)->permit.token, QStringLiteral("permit"));
        } else {
            EXPECT_TRUE(host.service.requests.empty());
            EXPECT_FALSE(result->has_value());
        }
        EXPECT_EQ(runtimeWait(*diagnostics), 1.0);
        EXPECT_EQ(runtimeWait(*other), 0.0);
    }
}

TEST_F(RuntimeAdmissionPreparerTest, RecordingStepFailuresKeepTheirErrorAndAreTimedOnlyOnceRequested)
{
    struct Case {
        const char* name;
        std::function<void(RuntimeAdmissionPreparerTest&)> arrange;
        RuntimeAdmissionServiceError::Kind expectedKind;
        bool intervalRecorded;
    };
    const Case cases[] = {
        { "function address unusable", [](auto& t) { t.polishText = QStringLiteral("https://[::1/x"); },
            RuntimeAdmissionServiceError::Kind::invalidEndpoint, false },
        { "ID token failed", [](auto& t) { t.host.tokenResult = Unexpected { IdentityOperationError::timedOut() }; },
            RuntimeAdmissionServiceError::Kind::idToken, false },
        { "capture refused",
            [](auto& t) {
                t.host.broker.onCapture = [](const QUrl&, const QString&) {
                    return AgentRuntimeAdmission::ContextResult(
                        Unexpected { RuntimeAdmissionServiceError::server(503, "auth_unavailable") });
                };
            },
            RuntimeAdmissionServiceError::Kind::server, false },
        { "task authority failed",
            [](auto& t) {
                t.host.broker.authorityEndpoints = { QUrl(polishAdmission) };
                t.host.broker.onPrepareAuthority = [](const auto&) {
                    return AgentRuntimeAdmission::AuthorityResult(
                        Unexpected { RuntimeAdmissionServiceError::server(401, "unauthorized") });
                };
            },
            RuntimeAdmissionServiceError::Kind::server, true },
        { "permit request failed",
            [](auto& t) {
                t.host.service.respond = [](auto&) {
                    return FirebaseRuntimeAdmissionService::PreparationResult(
                        Unexpected { RuntimeAdmissionServiceError::invalidResponseBinding() });
                };
            },
            RuntimeAdmissionServiceError::Kind::invalidResponseBinding, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingSession session = dictation(customPolish.id);
        polishText = polishURL;
        host.tokenResult = RecordingFirebaseIDToken { "id-token", 5 };
        host.broker.authorityEndpoints.clear();
        host.service.respond = {};
        host.broker.onCapture = [&](const QUrl&, const QString&) {
            return AgentRuntimeAdmission::ContextResult(contextFor(bindingFor(session)));
        };
        const auto diagnostics = diagnosticsFor(session, { 7.0, 8.0 });
        c.arrange(*this);

        const auto result = prepare(session);

        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), c.expectedKind);
        EXPECT_EQ(runtimeWait(*diagnostics), c.intervalRecorded ? 1.0 : 0.0);
    }
}

TEST_F(RuntimeAdmissionPreparerTest, ARejectedSessionIsRetiredOnlyWhileTheHubExists)
{
    const RecordingSession session = dictation(customPolish.id);
    const AgentRuntimeAdmission::Context context = contextFor(bindingFor(session));
    host.broker.onCapture = [&](const QUrl&, const QString&) { return AgentRuntimeAdmission::ContextResult(context); };
    const RuntimeAdmissionSessionCredential offered { .token = "offered", .binding = context.binding };
    host.service.respond = [](testing::FakeFirebaseRuntimeAdmissionService::Request& request) {
        request.onSessionRejected(RuntimeAdmissionSessionRejection::revoked);
        return FirebaseRuntimeAdmissionService::PreparationResult(
            RuntimeAdmissionPreparation { RuntimeAdmissionSessionCredential { .token = "fresh" }, { .token = "permit" }, {}, 0 });
    };

    ASSERT_TRUE(prepare(session, offered));

    ASSERT_EQ(host.broker.retirements.size(), 1u);
    EXPECT_EQ(host.broker.retirements.front().session, offered);
    EXPECT_EQ(host.broker.retirements.front().context, context);
    EXPECT_EQ(host.broker.retirements.front().reason, RuntimeAdmissionSessionRejection::revoked);

    // A rejection that arrives after the hub went away retires nothing.
    preparer.reset();
    host.service.requests.front().onSessionRejected(RuntimeAdmissionSessionRejection::expired);
    EXPECT_EQ(host.broker.retirements.size(), 1u);
}

TEST_F(RuntimeAdmissionPreparerTest, TheLifecyclesRecordingStepPreparesTheRecordingItWasGiven)
{
    const RecordingSession session = dictation(customPolish.id);
    preparer->beginRuntimeAdmissionPreparation(session);
    ASSERT_EQ(host.lifecycle.begun.size(), 1u);
    const auto& begun = host.lifecycle.begun.front();
    host.broker.onCapture
        = [&](const QUrl&, const QString&) { return AgentRuntimeAdmission::ContextResult(contextFor(begun.binding)); };

    const auto result = testing::resultOf(begun.prepare(begun.binding, std::nullopt, CancellationToken {}));

    ASSERT_TRUE(result);
    EXPECT_EQ(host.tokenRequests, QList<QUuid> { session.id });
    ASSERT_EQ(host.service.requests.size(), 1u);
    EXPECT_EQ(host.service.requests.front().binding, begun.binding);

    // Once the hub is gone the step fails with the cancellation and asks for nothing.
    preparer.reset();
    const auto late = testing::resultOf(begun.prepare(begun.binding, std::nullopt, CancellationToken {}));
    ASSERT_FALSE(late);
    EXPECT_TRUE(late.error().isCancellation());
    EXPECT_EQ(host.tokenRequests.size(), 1);
}

TEST_F(RuntimeAdmissionPreparerTest, RefusedIntervalsMarkTheDiagnostics)
{
    const RecordingSession session = dictation();
    // The clock runs backwards: the interval cannot be kept.
    const auto diagnostics = diagnosticsFor(session, { 9.0, 8.0 });
    preparer->beginRuntimeAdmissionPreparation(session);
    ASSERT_EQ(host.lifecycle.begun.size(), 1u);

    ASSERT_TRUE(testing::resultOf(host.lifecycle.begun.front().prepareSession(CancellationToken {})));

    EXPECT_EQ(runtimeWait(*diagnostics), std::nullopt);
}

} // namespace
} // namespace venkal
