#include "app/hub/app_state.h"
#include "dictation/routes/app_state_routes.h"
#include "app/hub/hub_user_data_state.h"
#include "dictation/routes/dictation_routes_host.h"
#include "dictation/polish/clients/live_backend_clients_hub_service.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"

#include <QTemporaryDir>

#include "tests/support/fixtures/discover_fixture.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

// Recording control as the routes host asks it: only why a recording's processing ended.
class RoutesHostRecordingControl final : public RecordingControlHubService {
public:
    QHash<QUuid, VoiceProcessingCancellationSource> sources;

    void recordHotkeyInvocation(const HotkeyInvocation::Kind&) override { }
    void toggleBaseRecording() override { }
    void toggleVoiceInputRecording() override { }
    void toggleTranslationRecording() override { }
    void toggleCommonTextPalette(const QString&) override { }
    void toggleAgentRecording(const QUuid&, const QString&, const QString&, VoiceCaptureInvocation) override { }
    void recordModifierDoubleTapPostActivationTapSuppressed(quint32) override { }
    AudioRecorder* recorder() override { return nullptr; }
    AudioRecorder* benchmarkRecorder() override { return nullptr; }
    std::optional<VoiceProcessingCancellationSource> voiceProcessingCancellationSource(
        const QUuid& recordingID) const override
    {
        const auto found = sources.constFind(recordingID);
        return found == sources.constEnd() ? std::nullopt : std::optional(*found);
    }
};

class HubDictationRoutesHostTest : public ::testing::Test {
protected:
    HubDictationRoutesHostTest()
    {
        HubServices services;
        auto control = std::make_unique<RoutesHostRecordingControl>();
        recordingControl = control.get();
        services.recordingControl = std::move(control);
        services.backendClients = std::make_unique<LiveBackendClientsHubService>();
        hub = std::make_unique<AppState>(
            testing::hubTestEnvironment(defaults, storeDir.path(), lifecycle), std::move(services));
        host = makeHubDictationRoutesHost(*hub);
    }

    void setWorkspace(const std::function<void(ExpressionWorkspace&)>& edit)
    {
        ExpressionWorkspace workspace = hub->userData().workspace();
        edit(workspace);
        hub->userData().setWorkspace(workspace);
    }

    ExpressionAgent& addAgent(ExpressionWorkspace& workspace, const QJsonObject& fields)
    {
        ExpressionAgent agent;
        agent.id = QUuid::createUuid();
        agent.name = QStringLiteral("Writer");
        agent.mode = ExpressionAgentMode::write;
        // The fields as a stored record carries them.
        QJsonObject stored = agent.toJson();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            stored.insert(it.key(), it.value());
        workspace.agents.append(*ExpressionAgent::decode(stored));
        return workspace.agents.last();
    }

    QTemporaryDir storeDir;
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    LifecycleNotices lifecycle;
    RoutesHostRecordingControl* recordingControl = nullptr;
    std::unique_ptr<AppState> hub;
    std::unique_ptr<DictationRoutesHost> host;
};

TEST_F(HubDictationRoutesHostTest, InputPreferencesAsStoredWithTheirDefaults)
{
    struct Case {
        const char* name;
        QJsonValue stored;
        bool sharing;
        ExpressionInputLanguage input;
        TranslationTargetLanguage target;
    };
    const Case cases[] = {
        // Context sharing is on unless the user turned it off.
        { "no record", QJsonValue(), true, ExpressionInputLanguage::automatic, TranslationTargetLanguage::english },
        { "empty record", QJsonObject(), true, ExpressionInputLanguage::automatic, TranslationTargetLanguage::english },
        { "all set",
            QJsonObject { { "contextSharingEnabled", false }, { "inputLanguage", "japanese" },
                { "translationTargetLanguage", "swissGerman" } },
            false, ExpressionInputLanguage::japanese, TranslationTargetLanguage::swissGerman },
        { "nulls take defaults", QJsonObject { { "contextSharingEnabled", QJsonValue::Null }, { "inputLanguage", "german" } },
            true, ExpressionInputLanguage::german, TranslationTargetLanguage::english },
        // An unreadable record counts as none at all, not as half of one.
        { "unknown language",
            QJsonObject { { "contextSharingEnabled", false }, { "inputLanguage", "klingon" } }, true,
            ExpressionInputLanguage::automatic, TranslationTargetLanguage::english },
        { "switch of the wrong type", QJsonObject { { "contextSharingEnabled", "no" }, { "inputLanguage", "german" } },
            true, ExpressionInputLanguage::automatic, TranslationTargetLanguage::english },
    };
    for (const Case& c : cases) {
        setWorkspace([&](ExpressionWorkspace& workspace) {
            // The store reads an unreadable record as the defaults (the rest of the workspace kept).
            workspace.inputPreferences = c.stored.isUndefined()
                ? ExpressionInputPreferences {}
                : ExpressionInputPreferences::decode(c.stored).valueOr(ExpressionInputPreferences {});
        });
        EXPECT_EQ(host->workspaceInputLanguage(), c.input) << c.name;
        EXPECT_EQ(host->workspaceTranslationTargetLanguage(), c.target) << c.name;
    }
}

TEST_F(HubDictationRoutesHostTest, OfficialAssistantsRunWithTheirSavedTextParameters)
{
    QUuid official;
    QUuid custom;
    setWorkspace([&](ExpressionWorkspace& workspace) {
        auto& agent = addAgent(workspace, QJsonObject { { "officialAgentID", "  official.legal " } });
        agent.origin = ExpressionAgentOrigin::officialAgent;
        agent.sourceOfficialAgentID = QStringLiteral("template.legal");
        official = agent.id;
        custom = addAgent(workspace, QJsonObject { { "instructions", "Be brief" } }).id;
        workspace.discover = testing::discoverFromJson(QJsonObject { { "added",
            QJsonObject {
                { "official.legal",
                    QJsonObject { { "officialID", "official.legal" }, { "addedAt", 0 },
                        { "parameters", QJsonObject { { "tone", "plain" }, { "depth", 3 } } } } },
                { "official.flags",
                    QJsonObject { { "officialID", "official.flags" }, { "addedAt", 0 },
                        { "parameters", QJsonObject { { "tone", "plain" }, { "strict", true } } } } },
                { "official.broken", QJsonObject { { "addedAt", 0 }, { "parameters", QJsonObject { { "tone", "x" } } } } },
            } } });
    });

    // The catalog agent it runs as, not the template it was made from.
    const auto facts = host->expressionAgent(official);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->officialAgentID, QStringLiteral("official.legal"));
    EXPECT_FALSE(host->expressionAgent(custom)->officialAgentID);

    struct Case {
        std::optional<QString> officialID;
        std::optional<QJsonObject> expected; // none: the parameters cannot be formed
        bool fails = false;
    };
    for (const Case& c : { Case { std::nullopt, std::nullopt }, Case { QStringLiteral("  "), std::nullopt },
             Case { QStringLiteral("official.legal"), QJsonObject { { "tone", "plain" } } },
             Case { QStringLiteral("official.missing"), QJsonObject() },
             Case { QStringLiteral("official.broken"), QJsonObject() },
             Case { QStringLiteral("official.flags"), std::nullopt, true } }) {
        const auto parameters = host->officialParameters(official, c.officialID);
        const std::string name = c.officialID.value_or(QStringLiteral("<none>")).toStdString();
        if (c.fails) {
            ASSERT_FALSE(parameters) << name;
            EXPECT_EQ(parameters.error().kind(), VoiceRouteError::Kind::officialParameters) << name;
            continue;
        }
        ASSERT_TRUE(parameters) << name;
        EXPECT_EQ(*parameters, c.expected) << name;
    }
}

TEST_F(HubDictationRoutesHostTest, PromptsComeFromTheAssistantsOwnFields)
{
    QUuid agentID;
    QUuid blankID;
    setWorkspace([&](ExpressionWorkspace& workspace) {
        agentID = addAgent(workspace,
            QJsonObject { { "instructions", " Keep it short " }, { "summary", "Brief" }, { "audienceHint", "Team" } })
                      .id;
        blankID = addAgent(workspace, QJsonObject { { "instructions", "  " } }).id;
    });
    const RouteAgentFacts agent = *host->expressionAgent(agentID);
    EXPECT_EQ(host->customReplyPrompt(agent, 1200),
        QStringLiteral("Agent Instructions:\nKeep it short\n\nAgent Summary:\nBrief"));
    EXPECT_EQ(host->customTranslatePrompt(agent, 1500),
        QStringLiteral("Agent Instructions:\nKeep it short\n\nAgent Context:\nAudience: Team\n\nAgent Summary:\nBrief"));
    EXPECT_TRUE(host->customVoiceTranslationPrompt(agent)->startsWith(QStringLiteral("Translate the source faithfully")));
    EXPECT_TRUE(host->customVoiceTranslationPrompt(agent)->endsWith(QStringLiteral("Agent Summary:\nBrief")));
    const RouteAgentFacts blank = *host->expressionAgent(blankID);
    EXPECT_FALSE(host->customReplyPrompt(blank, 1200));
    EXPECT_TRUE(host->customPolishPrompt(blank, 1200).isEmpty());
}

TEST_F(HubDictationRoutesHostTest, CancellationSourceAndClientsComeFromTheHub)
{
    const QUuid recording = QUuid::createUuid();
    EXPECT_FALSE(host->cancellationSource(recording));
    recordingControl->sources.insert(recording, VoiceProcessingCancellationSource::identityChanged);
    EXPECT_EQ(host->cancellationSource(recording), VoiceProcessingCancellationSource::identityChanged);

    // With the live backend-clients service the hub makes the live clients, once.
    ASSERT_TRUE(host->smartReplyService());
    ASSERT_TRUE(host->smartTranslateService());
    ASSERT_TRUE(host->proAssistantQueryService());
    ASSERT_TRUE(host->crossLanguageAudioService());
    EXPECT_EQ(host->smartReplyService(), hub->firebaseSmartReplyService());
}

} // namespace
} // namespace venkal
