// The hub's voice-command preview store: one store for the process whose changes move the hub's
// revision counter, a factory that makes others without that, and the local application names
// the store shows for a connector identifier.

#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "tests/app/hub_test_environment.h"
#include "tests/support/runner/test_wait.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

struct PreviewStoreHub {
    QTemporaryDir store;
    LifecycleNotices lifecycle;
    AppState state { testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), store.path(), lifecycle), HubServices {} };
};

TEST(AppStateVoiceCommandPreviewStore, OneStoreWhoseEveryChangeMovesTheRevision)
{
    PreviewStoreHub hub;
    const std::shared_ptr<VoiceCommandPreviewStore> store = hub.state.voiceCommandPreviewStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(hub.state.voiceCommandPreviewStore(), store);

    int changes = 0;
    QObject::connect(store.get(), &VoiceCommandPreviewStore::changed, [&] { ++changes; });
    int notices = 0;
    QObject::connect(&hub.state, &AppState::vozudiRidiStoreRevisionChanged, [&] { ++notices; });
    const int before = hub.state.vozudiRidiStoreRevision();
    store->cancel();
    store->invalidatePendingPreview();
    ASSERT_GE(changes, 1);
    EXPECT_EQ(hub.state.vozudiRidiStoreRevision(), before + changes);
    EXPECT_EQ(notices, changes);

    // A store the factory makes is another one, and its changes are its own.
    const std::shared_ptr<VoiceCommandPreviewStore> made = hub.state.makeVoiceCommandPreviewStore();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, store);
    const int counted = hub.state.vozudiRidiStoreRevision();
    made->cancel();
    EXPECT_EQ(hub.state.vozudiRidiStoreRevision(), counted);
    EXPECT_EQ(hub.state.voiceCommandPreviewStore(), store);
}

// A store of the factory takes its ID token from the hub: the hub's own failure comes back (here,
// no identity service), and once the hub is gone every token request fails as a confirmation.
TEST(AppStateVoiceCommandPreviewStore, TheStoresTokenIsTheHubsWhileTheHubLives)
{
    std::shared_ptr<VoiceCommandPreviewStore> store;
    {
        PreviewStoreHub hub;
        store = hub.state.makeVoiceCommandPreviewStore();
        const auto token = testing::resultOf(store->currentIDTokenOrInvalidate(store->sessionGeneration()));
        ASSERT_FALSE(token);
        EXPECT_FALSE(token.error().isCancelled());
        EXPECT_EQ(token.error().as<VoiceCommandPreviewUIError>(), nullptr) << "the hub's failure, not the store's own";
    }
    const auto token = testing::resultOf(store->currentIDTokenOrInvalidate(store->sessionGeneration()));
    ASSERT_FALSE(token);
    ASSERT_NE(token.error().as<VoiceCommandPreviewUIError>(), nullptr);
    EXPECT_EQ(*token.error().as<VoiceCommandPreviewUIError>(), VoiceCommandPreviewUIError::confirmationFailed);
}

TEST(AppStateVoiceCommandPreviewStore, LocalAppDisplayNameOfASavedConnector)
{
    PreviewStoreHub hub;
    VoiceWorkflowConnectorConfig named;
    named.id = QUuid::fromString(QStringLiteral("{6f1c2a7e-0b5d-4c3e-9a8f-1d2e3f4a5b6c}"));
    named.kind = VoiceWorkflowConnectorKind::todoistAPI;
    named.displayName = QStringLiteral("  Work tasks ");
    VoiceWorkflowConnectorConfig unnamed;
    unnamed.id = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
    unnamed.kind = VoiceWorkflowConnectorKind::obsidianVault;
    hub.state.panels().setVoiceWorkflowConnectors({ named, unnamed });

    struct Case {
        const char* name;
        std::optional<QString> identifier;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { "lower case", QStringLiteral("6f1c2a7e-0b5d-4c3e-9a8f-1d2e3f4a5b6c"), QStringLiteral("Work tasks") },
        { "upper case", QStringLiteral("6F1C2A7E-0B5D-4C3E-9A8F-1D2E3F4A5B6C"), QStringLiteral("Work tasks") },
        { "no name of its own", QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), QStringLiteral("Obsidian") },
        { "braces are not the UUID string", QStringLiteral("{6f1c2a7e-0b5d-4c3e-9a8f-1d2e3f4a5b6c}"), std::nullopt },
        { "unknown", QStringLiteral("11111111-2222-4333-8444-555555555555"), std::nullopt },
        { "empty", QString(), std::nullopt },
        { "none", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hub.state.voiceCommandPreviewLocalAppDisplayName(c.identifier), c.expected) << c.name;
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

// What lies above the hub reaches every store the factory makes, the hub's own one included,
// once per store and with the hub that made it.
TEST(AppStateVoiceCommandPreviewStore, EveryStoreMadeIsWiredByTheServicesOnce)
{
    QTemporaryDir directory;
    LifecycleNotices lifecycle;
    QList<std::pair<AppState*, VoiceCommandPreviewStore*>> wired;
    HubServices services;
    services.wireVoiceCommandPreviewStore = [&](AppState& hub, VoiceCommandPreviewStore& store) { wired.append({ &hub, &store }); };
    AppState state(testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), directory.path(), lifecycle), std::move(services));
    EXPECT_TRUE(wired.isEmpty()) << "no store is made before it is read";

    const std::shared_ptr<VoiceCommandPreviewStore> own = state.voiceCommandPreviewStore();
    state.voiceCommandPreviewStore();
    const std::shared_ptr<VoiceCommandPreviewStore> made = state.makeVoiceCommandPreviewStore();
    ASSERT_EQ(wired.size(), 2);
    EXPECT_EQ(wired.at(0), std::make_pair(&state, own.get()));
    EXPECT_EQ(wired.at(1), std::make_pair(&state, made.get()));
}

} // namespace
} // namespace venkal
