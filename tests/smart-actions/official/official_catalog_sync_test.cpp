#include "catalog/official_catalog_sync.h"

#include "app/account/hub_account_state.h"
#include "app/assistants/expression_workspace.h"
#include "app/hub/hub_user_data_state.h"

#include "tests/dictation/recording/recording_control_fixture.h"
#include "tests/support/fake_official_catalog_function.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QString catalogSyncToken = QStringLiteral("catalog-sync-token");

// The start-up sync on a real hub, against the test backend's catalog.
class OfficialCatalogSyncTest : public testing::RecordingControlFixture {
protected:
    void SetUp() override
    {
        backend.acceptIDToken(catalogSyncToken, QStringLiteral("account-1"));
        prepareHub = [this](AppState::Environment&, HubServices& services) {
            OfficialCatalogServiceOptions options;
            options.endpoint = [this] { return backend.functionURL(QStringLiteral("official_catalog")).toString(); };
            OfficialCatalogSync::Dependencies dependencies;
            dependencies.fetcher = std::make_shared<OfficialCatalogService>(&network, options);
            dependencies.idToken = [this]() -> QCoro::Task<Result<QString, IdentityOperationError>> {
                const QString copy = token;
                co_return copy;
            };
            auto made = std::make_unique<OfficialCatalogSync>(std::move(dependencies));
            sync = made.get();
            services.catalog = std::move(made);
        };
        makeHub();
        sync->attach(*hub);
    }

    QJsonValue stored() const
    {
        return hub->userData().workspace().discover.stored.value(QStringLiteral("cachedCatalog"));
    }

    QNetworkAccessManager network;
    testing::VenkalFakeBackend backend;
    testing::FakeOfficialCatalogFunction function { backend };
    QString token = catalogSyncToken;
    OfficialCatalogSync* sync = nullptr;
};

TEST_F(OfficialCatalogSyncTest, StartUpStoresTheCatalogAndHoldsItConfirmed)
{
    // The hub asked for the sync while it was made; attaching ran it.
    ASSERT_TRUE(testing::waitUntil([&] { return stored().isObject(); }, "the start-up sync"));
    EXPECT_EQ(function.requestCount(), 1);
    EXPECT_FALSE(stored().toObject().contains(QStringLiteral("capabilitiesConfirmed")));
    const auto cached = sync->cachedCatalog();
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->supportsOfficialResultV3());
    EXPECT_TRUE(testing::resultOf(sync->ensureOfficialCapabilitiesConfirmed()));
    EXPECT_EQ(function.requestCount(), 1) << "a confirmed catalog needs no refresh";

    sync->scheduleDiscoverStartupSyncIfNeeded();
    EXPECT_EQ(function.requestCount(), 1) << "once per account";

    // An account change forgets the confirmation; the stored catalog alone confirms nothing.
    sync->resetDiscoverStateForAccountChange();
    EXPECT_FALSE(sync->cachedCatalog()->capabilitiesConfirmed);
    function.setScenario(QStringLiteral("failing"));
    EXPECT_FALSE(testing::resultOf(sync->ensureOfficialCapabilitiesConfirmed()));
    EXPECT_TRUE(stored().isObject()) << "a failed refresh keeps what was cached";
}

TEST_F(OfficialCatalogSyncTest, AFetchBegunUnderAnotherAccountIsDropped)
{
    ASSERT_TRUE(testing::waitUntil([&] { return stored().isObject(); }, "the start-up sync"));
    ExpressionWorkspace workspace = hub->userData().workspace();
    workspace.discover.stored.remove(QStringLiteral("cachedCatalog"));
    hub->userData().setWorkspace(workspace);
    sync->resetDiscoverStateForAccountChange();

    auto refreshing = sync->refreshDiscoverCatalog();
    hub->account().renewAgentAccountGeneration();
    EXPECT_FALSE(testing::resultOf(std::move(refreshing)));
    EXPECT_EQ(function.requestCount(), 2) << "the catalog came, and was dropped";
    EXPECT_FALSE(stored().isObject());
    EXPECT_FALSE(sync->cachedCatalog());
}

} // namespace
} // namespace venkal
