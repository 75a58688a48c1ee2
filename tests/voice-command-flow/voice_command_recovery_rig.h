#pragma once

#include "tests/support/services/fake_voice_workflow_plan.h"
#include "tests/support/services/venkal_fake_backend.h"
#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-flow/voice_command_flow_fixture.h"
#include "tests/voice-commands/preview/voice_command_preview_plan_builder.h"
#include "voice-commands/backend/firebase_voice_workflow_service.h"
#include "voice-command-flow/cast/cast_coordinator.h"
#include "voice-command-flow/voice_command_preview_flow.h"
#include "voice-commands/preview/voice_command_preview_store.h"
#include "voice-commands/recovery/voice_command_preview_recovery_key_provider.h"

#include <QNetworkAccessManager>
#include <QSet>
#include <QThread>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace venkal::voice_command_flow_test {

using voice_command_test::planOf;
using voice_command_test::readyOutcome;
using testing::resultOf;

inline VoiceCommandPreviewOutcome blocked(const QString& id, VoiceCommandCapabilityAvailability state, const char* action)
{
    VoiceCommandPreviewOutcome outcome = readyOutcome(id);
    outcome.availability.state = state;
    outcome.availability.action = QString::fromLatin1(action);
    return outcome;
}

// The snapshot key, as an unlocked keyring hands it over.
class RecoveryKeys final : public VoiceCommandPreviewRecoveryKeyProviding {
public:
    QCoro::Task<KeyResult> loadOrCreateKey() override { co_return QByteArray(32, 'k'); }
};

// A preview shown over the fake hub, its drafts saved in a temporary folder, whose store requalifies at the test backend when
// `withService`; the capability presentation can be held.
struct RecoveryRig {
    static inline const QString token = QStringLiteral("recovery-id-token");
    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    testing::FakeVoiceWorkflowPlan plans { backend };
    FakeFlowHost host;
    FakePanel panel;
    QTemporaryDir folder;
    std::shared_ptr<VoiceCommandPreviewStore> store = std::make_shared<VoiceCommandPreviewStore>(
        std::make_shared<FileVoiceCommandPreviewRecoveryStore>(folder.filePath("preview-v1.enc"), std::make_shared<RecoveryKeys>()));
    VoiceCommandPreviewPlan plan = planOf({ readyOutcome("o1"),
        blocked("o2", VoiceCommandCapabilityAvailability::temporarilyUnavailable, "retry_check"),
        blocked("o3", VoiceCommandCapabilityAvailability::connectRequired, "connect_app") });
    Hold capabilityHold;
    int presentations = 0;
    // The settings commits asked for, what they answer, and what the desktop says of its apps.
    struct Commit {
        QList<VoiceWorkflowConnectorSettingsMutation> mutations;
        VoiceWorkflowConnectorSettingsMutationScope scope;
        std::optional<VozudiRidiConnectionRecoveryRequest> request;
        bool showsErrorHUD = true;
    };
    QList<Commit> commits;
    bool commitSucceeds = true;
    // What the panel had been asked when the commit was made.
    QStringList panelStepsAtCommit;
    OnboardingAppleApps::Authorization access = OnboardingAppleApps::Authorization::granted;
    unsigned long accessReadMs = 0;
    int activations = 0;
    // What an activation does besides being counted.
    std::function<void()> activate;
    // The sign-in of a service connected through its account: what it answers, the kinds asked,
    // and what the panel had been asked meanwhile.
    bool authorizationGranted = true;
    QList<VoiceWorkflowConnectorKind> authorizations;
    QStringList panelStepsAtAuthorization;
    std::function<void()> duringAuthorization;
    // The settings window the flow opens, when a test gives one; what was done to windows.
    std::function<QWidget*(VozudiRidiConnectionRecoveryRequest, VozudiRidiConnectionSettingsFocus::Option, std::function<void()>)>
        makeWindow;
    std::function<void(QWidget*)> showWindow;
    std::function<void(QWidget*)> closeWindow;
    // The cast's preview: its coordinator (no store until a test makes one) and its panel.
    FakePanel castPanel;
    std::unique_ptr<CastCoordinator> cast;
    std::unique_ptr<VoiceCommandPreviewFlow> flow;

    explicit RecoveryRig(bool withService = true)
    {
        backend.acceptIDToken(token, QStringLiteral("acct"));
        CastCoordinator::Parts castParts;
        castParts.makeHUD = [this]() -> std::unique_ptr<VoiceCommandPreviewHUDController> {
            return std::make_unique<ForwardingPanel>(castPanel);
        };
        castParts.scope = [] { return std::optional(CastScope { QStringLiteral("acct"), QStringLiteral("live"), InterfaceLanguage::english }); };
        if (withService) {
            BackendFunctionClientOptions options;
            options.origins = BackendOrigins { backend.origin().toString(), QString() };
            options.internalTestMode = [] { return false; };
            const auto service = std::make_shared<FirebaseVoiceWorkflowService>(
                FirebaseVoiceWorkflowService::PreviewSurface::voice, &network, nullptr, nullptr, options);
            const auto idToken = []() -> QCoro::Task<VoiceCommandPreviewStore::IDTokenResult> {
                co_return VoiceCommandPreviewStore::IDTokenResult { QString(token) };
            };
            store->setService(service);
            store->setIDTokenProvider(idToken);
            castParts.service = service;
            castParts.recovery = std::make_shared<FileVoiceCommandPreviewRecoveryStore>(
                folder.filePath("cast-preview-v1.enc"), std::make_shared<RecoveryKeys>());
            castParts.token = idToken;
        }
        cast = std::make_unique<CastCoordinator>(std::move(castParts));
        VoiceCommandPreviewFlow::Dependencies deps;
        deps.store = store;
        deps.panel = &panel;
        deps.castCoordinator = cast.get();
        deps.capabilityPresentation = [this](QList<VoiceWorkflowConnectorConfig>, QString, QString)
            -> QCoro::Task<VoiceCommandCapabilityPresentation> {
            return [](RecoveryRig* rig) -> QCoro::Task<VoiceCommandCapabilityPresentation> {
                ++rig->presentations;
                auto holding = rig->capabilityHold.wait();
                co_await std::move(holding);
                co_return VoiceCommandCapabilityPresentation {};
            }(this);
        };
        deps.recordingIDToken = [](RecordingSession) -> QCoro::Task<Result<QString, VoiceCommandPreviewFlow::Failure>> { co_return QString(token); };
        deps.createPreview = [this](VoiceCommandPreviewFlow::PreviewRequest) -> QCoro::Task<Result<VoiceCommandPreviewPlan, VoiceCommandPreviewFlow::Failure>> {
            co_return VoiceCommandPreviewPlan(plan);
        };
        deps.commitConnectorSettings = [this](QList<VoiceWorkflowConnectorSettingsMutation> mutations, QSet<QUuid>,
                                           VoiceWorkflowConnectorSettingsMutationScope scope,
                                           std::optional<VozudiRidiConnectionRecoveryRequest> request,
                                           bool showsErrorHUD) -> QCoro::Task<bool> {
            commits.append({ mutations, scope, request, showsErrorHUD });
            panelStepsAtCommit = panel.steps;
            if (commitSucceeds) {
                // A saved connector's change replaces it; a new one is added.
                for (const VoiceWorkflowConnectorSettingsMutation& mutation : mutations) {
                    const auto saved = std::find_if(host.connectors.begin(), host.connectors.end(),
                        [&mutation](const VoiceWorkflowConnectorConfig& connector) { return connector.id == mutation.connector.id; });
                    if (saved != host.connectors.end())
                        *saved = mutation.connector;
                    else
                        host.connectors.append(mutation.connector);
                }
            }
            co_return commitSucceeds;
        };
        deps.nativeAuthorizationRead = [this](VoiceWorkflowConnectorKind) {
            if (accessReadMs > 0)
                QThread::msleep(accessReadMs);
            return access;
        };
        deps.activateApplication = [this] {
            ++activations;
            if (activate)
                activate();
        };
        // A grant makes the kind's first saved connector, enabled, as a change to test.
        deps.authorizeConnector = [this](VoiceWorkflowConnectorKind kind, VozudiRidiConnectionRecoveryRequest)
            -> QCoro::Task<std::optional<VoiceWorkflowConnectorSettingsMutation>> {
            authorizations.append(kind);
            panelStepsAtAuthorization = panel.steps;
            if (duringAuthorization)
                duringAuthorization();
            if (!authorizationGranted)
                co_return std::nullopt;
            VoiceWorkflowConnectorConfig connector;
            connector.id = QUuid::createUuid();
            for (const VoiceWorkflowConnectorConfig& saved : std::as_const(host.connectors))
                if (saved.kind == kind) {
                    connector = saved;
                    break;
                }
            connector.kind = kind;
            connector.isEnabled = true;
            co_return VoiceWorkflowConnectorSettingsMutation { connector, QStringLiteral("{}"), true };
        };
        deps.makeConnectionSettingsWindow = [this](VozudiRidiConnectionRecoveryRequest request,
                                                VozudiRidiConnectionSettingsFocus::Option option,
                                                std::function<void()> onClose) -> QWidget* {
            return makeWindow ? makeWindow(std::move(request), std::move(option), std::move(onClose)) : nullptr;
        };
        deps.showConnectionSettingsWindow = [this](QWidget* window) {
            if (showWindow)
                showWindow(window);
        };
        deps.closeConnectionSettingsWindow = [this](QWidget* window) {
            if (closeWindow)
                closeWindow(window);
        };
        flow = std::make_unique<VoiceCommandPreviewFlow>(host, std::move(deps));
    }

    void show()
    {
        RecordingSession recording;
        recording.id = QUuid::createUuid();
        ASSERT_TRUE(resultOf(flow->processVoiceCommandPreviewV1Recording(QStringLiteral("/tmp/rec.wav"), recording)));
        ASSERT_TRUE(panel.callbacks.onRecovery);
        presentations = 0;
    }
    const VoiceCommandPreviewOutcome& outcome(const char* id) const
    {
        for (const VoiceCommandPreviewOutcome& outcome : plan.outcomes) {
            if (outcome.outcomeID == QLatin1String(id))
                return outcome;
        }
        static const VoiceCommandPreviewOutcome none;
        ADD_FAILURE() << "no outcome " << id;
        return none;
    }
};

// A connect action's request as the connect view takes it over: begun at the store and offered
// by the hub.
inline VozudiRidiConnectionRecoveryRequest offer(RecoveryRig& rig, const char* outcomeID)
{
    const Result<VozudiRidiConnectionRecoveryRequest, VoiceCommandPreviewUIError> begun
        = rig.store->beginConnectionRecovery(QString::fromLatin1(outcomeID));
    EXPECT_TRUE(begun);
    if (!begun)
        return {};
    rig.host.state.setVozudiRidiConnectionRecoveryRequest(*begun);
    return *begun;
}

inline QString idOf(const VozudiRidiConnectionRecoveryRequest& request)
{
    return request.request.toUuid().toString(QUuid::WithoutBraces);
}

} // namespace venkal::voice_command_flow_test
