#include "voice-command-flow/voice_command_preview_flow.h"

#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-flow/voice_command_flow_fixture.h"
#include "tests/voice-command-flow/voice_command_recovery_rig.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using namespace voice_command_flow_test;
using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using testing::resultOf;
using Failure = VoiceCommandPreviewFlow::Failure;

TEST(VoiceCommandPreviewRecoveryFlow, ARecheckIsCountedWhenPressedAndWhenItsRequalificationEnds)
{
    const struct {
        const char* label;
        bool withService;
        const char* result;
    } cases[] = {
        { "requalified at the backend", true, "requalified" },
        { "the requalification fails", false, "failed" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryRig rig(c.withService);
        ASSERT_NO_FATAL_FAILURE(rig.show());
        const qint64 version = rig.store->serverPlan()->version;
        rig.panel.callbacks.onRecovery(rig.outcome("o2"));
        ASSERT_TRUE(testing::waitUntil([&] { return rig.host.all("vc_availability_action").size() == 2; }, "the re-check to end"));

        const QList<AnalyticsParameters> events = rig.host.all("vc_availability_action");
        const QString runToken = *rig.host.state.activeVoiceCommandPreviewAnalyticsRunToken();
        const QString outcomeToken = rig.flow->activeVoiceCommandPreviewAnalyticsOutcomeToken("o2");
        const struct {
            const char* phase;
            const char* result;
        } expected[] = { { "requested", "pending" }, { "completed", c.result } };
        for (int index = 0; index < 2; ++index) {
            const AnalyticsParameters& event = events[index];
            EXPECT_EQ(event.size(), 7u);
            EXPECT_EQ(textOf(event, "analytics_run_token"), runToken);
            EXPECT_EQ(textOf(event, "analytics_outcome_token"), outcomeToken);
            EXPECT_EQ(textOf(event, "outcome_kind"), QStringLiteral("note"));
            EXPECT_EQ(textOf(event, "availability_state"), QStringLiteral("temporarily_unavailable"));
            EXPECT_EQ(textOf(event, "action"), QStringLiteral("retry_check"));
            EXPECT_EQ(textOf(event, "phase"), QLatin1String(expected[index].phase));
            EXPECT_EQ(textOf(event, "result"), QLatin1String(expected[index].result));
        }
        EXPECT_EQ(rig.presentations, 1) << "the connections are looked at again";
        EXPECT_EQ(rig.store->serverPlan()->version, c.withService ? version + 1 : version);
        EXPECT_EQ(rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), c.withService ? 1 : 0);
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, ARecheckOverTakenByANewerRunOrSessionSaysNothingWhenItEnds)
{
    const struct {
        const char* label;
        std::function<void(RecoveryRig&)> overtake;
    } cases[] = {
        { "newer voice command", [](RecoveryRig& rig) { rig.host.state.replaceVoiceCommandPreviewLifecycleGeneration(); } },
        { "run token cleared", [](RecoveryRig& rig) { rig.host.state.setActiveVoiceCommandPreviewAnalyticsRunToken(std::nullopt); } },
        { "session ended", [](RecoveryRig& rig) { rig.store->cancel(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.show());
        rig.capabilityHold.held = true;
        rig.panel.callbacks.onRecovery(rig.outcome("o2"));
        ASSERT_TRUE(testing::waitUntil([&] { return rig.capabilityHold.reached; }, "the re-check to look at the connections"));
        c.overtake(rig);
        rig.capabilityHold.held = false;
        // The requalification runs to its end (answered or refused) before anything is read.
        QTest::qWait(20);
        ASSERT_TRUE(testing::waitUntil([&] { return !rig.store->isRequalifying(); }, "the requalification to end"));
        QTest::qWait(50);
        const QList<AnalyticsParameters> events = rig.host.all("vc_availability_action");
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(textOf(events[0], "phase"), QStringLiteral("requested"));
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, AnUnknownActionOrAPreviewNoLongerOnScreenIsNotCounted)
{
    const struct {
        const char* label;
        std::function<void(RecoveryRig&, VoiceCommandPreviewOutcome&)> change;
    } cases[] = {
        { "no action", [](RecoveryRig&, VoiceCommandPreviewOutcome& o) { o.availability.action.reset(); } },
        { "unknown action", [](RecoveryRig&, VoiceCommandPreviewOutcome& o) { o.availability.action = QStringLiteral("dance"); } },
        { "preview cancelled", [](RecoveryRig& rig, VoiceCommandPreviewOutcome&) {
             rig.host.state.setActiveVoiceCommandPreviewAnalyticsRunToken(std::nullopt); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryRig rig;
        ASSERT_NO_FATAL_FAILURE(rig.show());
        VoiceCommandPreviewOutcome outcome = rig.outcome("o2");
        c.change(rig, outcome);
        rig.flow->performVozudiRidiRecovery(outcome);
        QTest::qWait(20);
        EXPECT_TRUE(rig.host.all("vc_availability_action").isEmpty());
        EXPECT_EQ(rig.presentations, 0);
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, AConnectActionIsCountedAndOfferedToTheConnectViewAndARefusalSaysSo)
{
    RecoveryRig rig;
    rig.host.language = InterfaceLanguage::german;
    // The connect view resolves the outcome's app by its exact connected-app identifier.
    for (VoiceCommandPreviewOutcome& outcome : rig.plan.outcomes) {
        if (outcome.outcomeID == QLatin1String("o3") && outcome.selectedApp)
            outcome.selectedApp->connectorID = QStringLiteral("apple_notes");
    }
    ASSERT_NO_FATAL_FAILURE(rig.show());
    rig.panel.callbacks.onRecovery(rig.outcome("o3"));
    ASSERT_EQ(rig.host.all("vc_availability_action").size(), 1);
    EXPECT_EQ(textOf(rig.host.last("vc_availability_action"), "action"), QStringLiteral("connect_app"));
    const std::optional<VozudiRidiConnectionRecoveryRequest> offered = rig.store->connectionRecoveryRequest();
    ASSERT_TRUE(offered) << "the outcome's own app is the option the connect view offers";
    EXPECT_EQ(rig.host.state.vozudiRidiConnectionRecoveryRequest(), offered);
    EXPECT_FALSE(rig.host.status);

    // An outcome the store does not hold cannot begin a recovery; the open offer stays.
    VoiceCommandPreviewOutcome foreign = rig.outcome("o3");
    foreign.outcomeID = QStringLiteral("o9");
    rig.panel.callbacks.onRecovery(foreign);
    EXPECT_EQ(rig.host.status, QStringLiteral("Verbindung nicht aktualisiert"));
    EXPECT_EQ(rig.store->connectionRecoveryRequest(), offered);
    EXPECT_EQ(rig.presentations, 0);
}

TEST(VoiceCommandPreviewRecoveryFlow, ACompletedConnectionRequalifiesWithTheRequestThenClearsItAndBringsThePanelBack)
{
    RecoveryRig rig;
    rig.show();
    const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
    rig.flow->suspendVozudiRidiConnectionForSystemUI(request);

    const Result<Done, Failure> completed = resultOf(rig.flow->completeVozudiRidiConnectionRecovery(request));

    ASSERT_TRUE(completed);
    EXPECT_EQ(rig.presentations, 1) << "the connections are read again";
    EXPECT_EQ(rig.plans.callsOf(QStringLiteral("requalify_preview")).size(), 1);
    EXPECT_FALSE(rig.store->connectionRecoveryRequest());
    EXPECT_FALSE(rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_EQ(rig.panel.steps, (QStringList { "suspend " + idOf(request), "resume " + idOf(request) }));
}

TEST(VoiceCommandPreviewRecoveryFlow, AStaleRequestIsNeitherCompletedNorStepsThePanelAside)
{
    const struct {
        const char* label;
        std::function<void(RecoveryRig&, const VozudiRidiConnectionRecoveryRequest&)> move;
    } cases[] = {
        { "not offered by the hub", [](RecoveryRig& rig, auto&) { rig.host.state.setVozudiRidiConnectionRecoveryRequest(std::nullopt); } },
        { "another request offered", [](RecoveryRig& rig, auto&) { offer(rig, "o2"); } },
        { "another account", [](RecoveryRig& rig, auto&) { rig.host.uid = QStringLiteral("other"); } },
        { "test mode switched", [](RecoveryRig& rig, auto&) { rig.host.testMode = true; } },
        { "withdrawn at the store", [](RecoveryRig& rig, const VozudiRidiConnectionRecoveryRequest& request) {
             rig.store->cancelConnectionRecovery(request);
         } },
        { "a new preview session", [](RecoveryRig& rig, auto&) { rig.store->invalidatePendingPreview(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryRig rig;
        rig.show();
        const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
        c.move(rig, request);

        EXPECT_FALSE(rig.flow->isVozudiRidiConnectionRecoveryCurrent(request));
        rig.flow->yieldVozudiRidiConnectionToSettings(request);
        rig.flow->suspendVozudiRidiConnectionForSystemUI(request);
        rig.flow->resumeVozudiRidiConnectionFromSystemUI(request);
        const Result<Done, Failure> completed = resultOf(rig.flow->completeVozudiRidiConnectionRecovery(request));
        ASSERT_FALSE(completed);
        EXPECT_TRUE(completed.error().isCancelled());
        EXPECT_EQ(rig.presentations, 0);
        EXPECT_TRUE(rig.plans.callsOf(QStringLiteral("requalify_preview")).isEmpty());
        EXPECT_TRUE(rig.panel.steps.isEmpty());
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, ACompletionOvertakenWhileTheConnectionsAreReadSendsNothing)
{
    const struct {
        const char* label;
        std::function<void(RecoveryRig&)> move;
    } cases[] = {
        { "signed out", [](RecoveryRig& rig) { rig.host.uid.reset(); } },
        { "a new recording's preview", [](RecoveryRig& rig) { rig.store->invalidatePendingPreview(); } },
        { "the offer withdrawn", [](RecoveryRig& rig) { rig.host.state.setVozudiRidiConnectionRecoveryRequest(std::nullopt); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecoveryRig rig;
        rig.show();
        const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
        rig.capabilityHold.held = true;
        std::optional<Result<Done, Failure>> completed;
        auto completing = [](RecoveryRig* rig, VozudiRidiConnectionRecoveryRequest request,
                              std::optional<Result<Done, Failure>>* completed) -> QCoro::Task<void> {
            auto running = rig->flow->completeVozudiRidiConnectionRecovery(std::move(request));
            *completed = co_await std::move(running);
        }(&rig, request, &completed);
        ASSERT_TRUE(testing::waitUntil([&] { return rig.capabilityHold.reached; }, "the connections to be read"));
        c.move(rig);
        rig.capabilityHold.held = false;
        ASSERT_TRUE(testing::waitUntil([&] { return completed.has_value(); }, "the completion to end"));

        ASSERT_FALSE(*completed);
        EXPECT_TRUE(completed->error().isCancelled());
        EXPECT_TRUE(rig.plans.callsOf(QStringLiteral("requalify_preview")).isEmpty());
        EXPECT_TRUE(rig.panel.steps.isEmpty());
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, AFailedRequalificationLeavesTheRequestOfferedAndThePanelWhereItWas)
{
    RecoveryRig rig;
    rig.show();
    const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
    rig.flow->suspendVozudiRidiConnectionForSystemUI(request);
    rig.plans.enqueue(QStringLiteral("requalify_preview"), testing::FakeVoiceWorkflowPlan::Script::error(500, QStringLiteral("internal")));

    const Result<Done, Failure> completed = resultOf(rig.flow->completeVozudiRidiConnectionRecovery(request));

    ASSERT_FALSE(completed);
    EXPECT_FALSE(completed.error().isCancelled());
    EXPECT_EQ(rig.store->connectionRecoveryRequest(), std::optional(request));
    EXPECT_EQ(rig.host.state.vozudiRidiConnectionRecoveryRequest(), std::optional(request));
    EXPECT_TRUE(rig.flow->isVozudiRidiConnectionRecoveryCurrent(request));
    EXPECT_EQ(rig.panel.steps, QStringList { "suspend " + idOf(request) }) << "the panel stays aside";
}

TEST(VoiceCommandPreviewRecoveryFlow, ACancelWithdrawsTheRequestAndBringsThePanelBackOnlyWhileItWasCurrent)
{
    for (const bool stillCurrent : { true, false }) {
        SCOPED_TRACE(stillCurrent ? "current" : "another account signed in");
        RecoveryRig rig;
        rig.show();
        const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
        rig.flow->yieldVozudiRidiConnectionToSettings(request);
        if (!stillCurrent)
            rig.host.uid = QStringLiteral("other");

        rig.flow->cancelVozudiRidiConnectionRecovery(request);

        EXPECT_FALSE(rig.store->connectionRecoveryRequest());
        EXPECT_FALSE(rig.host.state.vozudiRidiConnectionRecoveryRequest());
        const QStringList expected = stillCurrent ? QStringList { "yield", "resume " + idOf(request) } : QStringList { "yield" };
        EXPECT_EQ(rig.panel.steps, expected);
    }
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

using namespace voice_command_flow_test;
using Option = VozudiRidiConnectionSettingsFocus::Option;
using Kind = VoiceWorkflowConnectorKind;

VoiceCommandConnectionRecoveryOption recoveryOption(const QString& connector, const char* action = "connect_app",
    std::optional<QString> instance = std::nullopt)
{
    return VoiceCommandConnectionRecoveryOption { connector, instance, QString::fromLatin1(action) };
}

// The rig's plan with o3 offering these options (o3 asks to connect its app).
void offerOnO3(RecoveryRig& rig, QList<VoiceCommandConnectionRecoveryOption> options)
{
    for (VoiceCommandPreviewOutcome& outcome : rig.plan.outcomes) {
        if (outcome.outcomeID == QLatin1String("o3"))
            outcome.availability.recoveryOptions = options;
    }
}

VoiceWorkflowConnectorConfig savedConnector(Kind kind)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.isEnabled = false;
    connector.connectedAppTransport = ConnectedAppTransportKind::nativeAPI;
    return connector;
}

TEST(VozudiRidiConnectionSettingsFocus, ResolvesEachOptionByExactIdentifiersIntoOneChoicePerSavedConnector)
{
    VoiceWorkflowConnectorConfig mail = savedConnector(Kind::appleMail);
    VoiceWorkflowConnectorConfig otherMail = savedConnector(Kind::appleMail);
    otherMail.isEnabled = true;
    otherMail.connectedAppTransport.reset();
    VoiceWorkflowConnectorConfig notion = savedConnector(Kind::notionAPI);
    notion.connectedAppTransport.reset();
    VoiceWorkflowConnectorConfig gmail = savedConnector(Kind::gmailAPI);
    gmail.connectedAppTransport = ConnectedAppTransportKind::oauthAPI;
    VoiceWorkflowConnectorConfig remote = savedConnector(Kind::remoteMCP);
    remote.connectedAppTransport.reset();
    const QList<VoiceWorkflowConnectorConfig> saved { mail, notion, gmail, otherMail, remote };
    const auto lower = [](const VoiceWorkflowConnectorConfig& connector) { return connector.id.toString(QUuid::WithoutBraces); };
    const auto choice = [](const VoiceWorkflowConnectorConfig& connector, VoiceCommandRecoveryAction action,
                            std::optional<ConnectedAppTransportKind> transport) {
        return Option { connector.kind, connector.id, action, transport };
    };
    using Action = VoiceCommandRecoveryAction;
    using Transport = ConnectedAppTransportKind;
    const struct {
        const char* name;
        VoiceCommandConnectionRecoveryOption recovery;
        QList<Option> expected;
    } cases[] = {
        { "every saved connector of the app, in saved order, the default transport where none is saved",
            recoveryOption(QStringLiteral("apple_mail")),
            { choice(mail, Action::connectApp, Transport::nativeAPI), choice(otherMail, Action::connectApp, Transport::nativeAPI) } },
        { "nothing saved of the app: one choice still to be made, without a transport", recoveryOption(QStringLiteral("todoist")),
            { Option { Kind::todoistAPI, std::nullopt, Action::connectApp, std::nullopt } } },
        { "a saved connector without a transport gets its kind's", recoveryOption(QStringLiteral("notion"), "complete_setup"),
            { choice(notion, Action::completeSetup, Transport::oauthAPI) } },
        { "an instance in lower case names the saved connector", recoveryOption(QStringLiteral("gmail"), "reconnect", lower(gmail)),
            { choice(gmail, Action::reconnect, Transport::oauthAPI) } },
        { "the Google services need their instance", recoveryOption(QStringLiteral("gmail")), {} },
        { "so do remote servers", recoveryOption(QStringLiteral("remote_mcp")), {} },
        { "a remote server's instance counts under any app", recoveryOption(QStringLiteral("flomo"), "allow_access", lower(remote)),
            { choice(remote, Action::allowAccess, Transport::mcp) } },
        { "another kind's instance under a different app is nothing",
            recoveryOption(QStringLiteral("todoist"), "connect_app", lower(notion)), {} },
        { "an instance nobody saved is nothing",
            recoveryOption(QStringLiteral("notion"), "connect_app", QUuid::createUuid().toString(QUuid::WithoutBraces)), {} },
        { "the kind's raw value is not an app identifier", recoveryOption(QStringLiteral("notion_api")), {} },
        { "no alias either", recoveryOption(QStringLiteral("Apple Mail")), {} },
        { "retry_check yields no settings option", recoveryOption(QStringLiteral("notion"), "retry_check"), {} },
        { "refresh neither", recoveryOption(QStringLiteral("notion"), "refresh"), {} },
        { "remove neither", recoveryOption(QStringLiteral("notion"), "remove"), {} },
        { "an unknown action neither", recoveryOption(QStringLiteral("notion"), "wave_hands"), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VozudiRidiConnectionSettingsFocus({ c.recovery }, saved).options, c.expected);
    }

    // Options follow the request's order, and equal ones are kept both.
    const VozudiRidiConnectionSettingsFocus twice(
        { recoveryOption(QStringLiteral("notion")), recoveryOption(QStringLiteral("todoist")), recoveryOption(QStringLiteral("notion")) },
        saved);
    ASSERT_EQ(twice.options.size(), 3);
    EXPECT_EQ(twice.options.at(0), twice.options.at(2));
    EXPECT_EQ(twice.options.at(1).kind, Kind::todoistAPI);
}

TEST(VozudiRidiConnectionSettingsFocus, AnOptionIsIdentifiedByItsKindAndConnectorAndOnlyTheDesktopAppsConnectInPlace)
{
    const QUuid id = QUuid::fromString(QStringLiteral("6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b"));
    EXPECT_EQ((Option { Kind::notionAPI, id, VoiceCommandRecoveryAction::connectApp, std::nullopt }).id(),
        QStringLiteral("notion_api:6F1C2A3B-4D5E-4F60-8A9B-0C1D2E3F4A5B"));
    EXPECT_EQ((Option { Kind::appleMail, std::nullopt, VoiceCommandRecoveryAction::reconnect, std::nullopt }).id(),
        QStringLiteral("apple_mail:new"));
    for (int raw = 0; raw <= static_cast<int>(Kind::remoteMCP); ++raw) {
        const auto kind = static_cast<Kind>(raw);
        const bool native = kind == Kind::appleMail || kind == Kind::appleNotes || kind == Kind::appleReminders
            || kind == Kind::appleCalendar;
        EXPECT_EQ((Option { kind, std::nullopt, VoiceCommandRecoveryAction::connectApp, std::nullopt }).usesNativeAuthorization(), native)
            << rawValue(kind).toStdString();
    }
}

TEST(VozudiRidiConnectionSettingsFocus, ANativeMutationEnablesTheNamedConnectorOrMakesOneOnlyWhileNoneOfItsKindIsSaved)
{
    const VoiceWorkflowConnectorConfig reminders = savedConnector(Kind::appleReminders);
    const Option named { Kind::appleReminders, reminders.id, VoiceCommandRecoveryAction::reconnect, std::nullopt };
    const Option unsaved { Kind::appleNotes, std::nullopt, VoiceCommandRecoveryAction::connectApp, std::nullopt };

    const std::optional<VoiceWorkflowConnectorSettingsMutation> enabled = named.nativeMutation({ reminders }, InterfaceLanguage::english);
    ASSERT_TRUE(enabled);
    VoiceWorkflowConnectorConfig expected = reminders;
    expected.isEnabled = true;
    EXPECT_EQ(enabled->connector, expected) << "nothing but the switch changes";
    EXPECT_TRUE(enabled->requiresValidation);

    const std::optional<VoiceWorkflowConnectorSettingsMutation> made = unsaved.nativeMutation({ reminders }, InterfaceLanguage::german);
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->connector.id.isNull());
    EXPECT_EQ(made->connector.kind, Kind::appleNotes);
    EXPECT_EQ(made->connector.displayName, voiceWorkflowTitle(Kind::appleNotes, InterfaceLanguage::german));
    EXPECT_TRUE(made->connector.isEnabled);
    EXPECT_FALSE(made->connector.connectedAppTransport);
    EXPECT_FALSE(made->connector.validatedAt);
    EXPECT_TRUE(made->requiresValidation);

    const VoiceWorkflowConnectorConfig notes = savedConnector(Kind::appleNotes);
    EXPECT_FALSE(unsaved.nativeMutation({ notes }, InterfaceLanguage::english)) << "a disabled connector of the kind is saved already";
    EXPECT_FALSE(named.nativeMutation({}, InterfaceLanguage::english)) << "a deleted connector is not brought back";
    const Option todoist { Kind::todoistAPI, std::nullopt, VoiceCommandRecoveryAction::connectApp, std::nullopt };
    EXPECT_FALSE(todoist.nativeMutation({}, InterfaceLanguage::english));
}

TEST(VoiceCommandPreviewRecoveryFlow, AConnectActionWithAnOptionIsOfferedAndASecondPressWithdrawsIt)
{
    RecoveryRig rig;
    offerOnO3(rig, { recoveryOption(QStringLiteral("apple_reminders")) });
    ASSERT_NO_FATAL_FAILURE(rig.show());

    rig.panel.callbacks.onRecovery(rig.outcome("o3"));
    const std::optional<VozudiRidiConnectionRecoveryRequest> offered = rig.host.state.vozudiRidiConnectionRecoveryRequest();
    ASSERT_TRUE(offered);
    EXPECT_EQ(rig.store->connectionRecoveryRequest(), offered);
    EXPECT_TRUE(rig.flow->isVozudiRidiConnectionRecoveryCurrent(*offered));
    EXPECT_EQ(rig.activations, 1);
    EXPECT_FALSE(rig.store->error());

    rig.panel.callbacks.onRecovery(rig.outcome("o3"));
    EXPECT_FALSE(rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_FALSE(rig.store->connectionRecoveryRequest());
    EXPECT_EQ(rig.panel.steps, QStringList { "resume " + idOf(*offered) }) << "the withdrawn offer brings the panel back";
    EXPECT_EQ(rig.host.all("vc_availability_action").size(), 2);
}

TEST(VoiceCommandPreviewRecoveryFlow, AConnectActionWithNothingToConnectFailsTheRecoveryAndOffersNothing)
{
    RecoveryRig rig;
    offerOnO3(rig, { recoveryOption(QStringLiteral("no_such_product")) });
    ASSERT_NO_FATAL_FAILURE(rig.show());

    rig.panel.callbacks.onRecovery(rig.outcome("o3"));

    EXPECT_EQ(rig.store->error(), VoiceCommandPreviewUIError::connectionRecoveryFailed);
    EXPECT_FALSE(rig.store->connectionRecoveryRequest());
    EXPECT_FALSE(rig.host.state.vozudiRidiConnectionRecoveryRequest());
    EXPECT_EQ(rig.activations, 0);
}

TEST(VoiceCommandPreviewRecoveryFlow, ANativeConnectCommitsOneConnectorAndStepsAsideOnlyWhenTheDesktopMayAsk)
{
    using Access = OnboardingAppleApps::Authorization;
    const struct {
        Access access;
        bool commitSucceeds;
        bool stepsAside;
    } cases[] = {
        { Access::granted, true, false },
        { Access::notDetermined, true, true },
        { Access::unknown, false, true },
        { Access::denied, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.access));
        RecoveryRig rig;
        rig.access = c.access;
        rig.commitSucceeds = c.commitSucceeds;
        offerOnO3(rig, { recoveryOption(QStringLiteral("apple_reminders")) });
        ASSERT_NO_FATAL_FAILURE(rig.show());
        const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
        const QList<Option> options = rig.flow->connectionSettingsFocus(request).options;
        ASSERT_EQ(options.size(), 1);

        const bool connected = resultOf(rig.flow->connectNativeAppForVozudiRidi(options.front(), request));

        EXPECT_EQ(connected, c.commitSucceeds);
        ASSERT_EQ(rig.commits.size(), 1);
        const RecoveryRig::Commit& commit = rig.commits.front();
        ASSERT_EQ(commit.mutations.size(), 1);
        EXPECT_EQ(commit.mutations.front().connector.kind, Kind::appleReminders);
        EXPECT_EQ(commit.scope.value,
            (decltype(commit.scope.value) { VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances {
                { commit.mutations.front().connector.id } } }));
        EXPECT_EQ(commit.request, request);
        EXPECT_FALSE(commit.showsErrorHUD);
        const QString id = idOf(request);
        EXPECT_EQ(rig.panelStepsAtCommit, c.stepsAside ? QStringList { "suspend " + id } : QStringList {});
        EXPECT_EQ(rig.panel.steps, c.stepsAside ? (QStringList { "suspend " + id, "resume " + id }) : QStringList {});
        EXPECT_EQ(rig.host.state.vozudiRidiConnectionRecoveryRequest(), request) << "completion is the connect view's next step";
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, ANativeConnectForASavedConnectorCommitsWithinThatConnector)
{
    RecoveryRig rig;
    const VoiceWorkflowConnectorConfig reminders = savedConnector(Kind::appleReminders);
    rig.host.connectors = { reminders };
    offerOnO3(rig, { recoveryOption(QStringLiteral("apple_reminders"), "reconnect", reminders.id.toString(QUuid::WithoutBraces)) });
    ASSERT_NO_FATAL_FAILURE(rig.show());
    const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
    const QList<Option> options = rig.flow->connectionSettingsFocus(request).options;
    ASSERT_EQ(options.size(), 1);

    EXPECT_TRUE(resultOf(rig.flow->connectNativeAppForVozudiRidi(options.front(), request)));

    ASSERT_EQ(rig.commits.size(), 1);
    EXPECT_EQ(rig.commits.front().mutations.front().connector.id, reminders.id);
    EXPECT_EQ(rig.commits.front().scope.value,
        (decltype(rig.commits.front().scope.value) { VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances {
            { reminders.id } } }));
}

TEST(VoiceCommandPreviewRecoveryFlow, ANativeConnectThatCannotApplyCommitsNothing)
{
    const Option reminders { Kind::appleReminders, std::nullopt, VoiceCommandRecoveryAction::connectApp, std::nullopt };
    const Option notOffered { Kind::appleCalendar, std::nullopt, VoiceCommandRecoveryAction::connectApp, std::nullopt };
    const Option notNative { Kind::remoteMCP, std::nullopt, VoiceCommandRecoveryAction::connectApp, std::nullopt };
    const struct {
        const char* name;
        Option option;
        std::function<void(RecoveryRig&)> change;
    } cases[] = {
        { "withdrawn", reminders, [](RecoveryRig& rig) { rig.host.state.setVozudiRidiConnectionRecoveryRequest(std::nullopt); } },
        { "another account", reminders, [](RecoveryRig& rig) { rig.host.uid = QStringLiteral("other"); } },
        { "not offered", notOffered, [](RecoveryRig&) { } },
        { "not native", notNative, [](RecoveryRig&) { } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecoveryRig rig;
        offerOnO3(rig, { recoveryOption(QStringLiteral("apple_reminders")), recoveryOption(QStringLiteral("remote_mcp")) });
        ASSERT_NO_FATAL_FAILURE(rig.show());
        const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
        c.change(rig);

        EXPECT_FALSE(resultOf(rig.flow->connectNativeAppForVozudiRidi(c.option, request)));
        EXPECT_TRUE(rig.commits.isEmpty());
        EXPECT_TRUE(rig.panel.steps.isEmpty());
    }
}

TEST(VoiceCommandPreviewRecoveryFlow, ANativeConnectWhoseAccountChangedDuringTheAccessReadCommitsNothing)
{
    RecoveryRig rig;
    offerOnO3(rig, { recoveryOption(QStringLiteral("apple_reminders")) });
    ASSERT_NO_FATAL_FAILURE(rig.show());
    const VozudiRidiConnectionRecoveryRequest request = offer(rig, "o3");
    const Option option = rig.flow->connectionSettingsFocus(request).options.value(0);
    // The read answers well within its limit, after the account changed on the GUI thread.
    rig.accessReadMs = 300;
    QTimer::singleShot(50, [&rig] { rig.host.uid = QStringLiteral("other"); });

    EXPECT_FALSE(resultOf(rig.flow->connectNativeAppForVozudiRidi(option, request)));
    EXPECT_TRUE(rig.commits.isEmpty());
    EXPECT_TRUE(rig.panel.steps.isEmpty());
}

} // namespace
} // namespace venkal
