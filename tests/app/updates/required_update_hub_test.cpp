#include "app/hub/hub_user_data_state.h"
#include "tests/app/shell/shell_test_hub.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

VenkalUpdateInfo hubVerdict(const QString& latest, std::optional<QUrl> address)
{
    VenkalUpdateInfo info;
    info.clientVersion = QStringLiteral("1.0.0");
    info.latestVersion = latest;
    info.updateURL = std::move(address);
    return info;
}

TEST(RequiredUpdateHub, ViewEventOncePerSourceVersionsAndAddress)
{
    testing::ShellTestHub hub;
    AppState& state = *hub.state;
    state.recordRequiredUpdateViewedIfNeeded(QStringLiteral("required_update_overlay"));
    EXPECT_TRUE(hub.analytics->events.isEmpty());  // no verdict, nothing

    state.userData().setRequiredUpdateInfo(hubVerdict(QStringLiteral("2.0.0"), std::nullopt));
    for (int shown = 0; shown < 3; ++shown)
        state.recordRequiredUpdateViewedIfNeeded(QStringLiteral("required_update_overlay"));
    ASSERT_EQ(hub.eventNames(), QStringList { QStringLiteral("app_force_update_viewed") });
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("latest_version")), QStringLiteral("2.0.0"));
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("min_supported_version")), QStringLiteral("unknown"));
    EXPECT_EQ(hub.textParameter(0, QStringLiteral("auth_state")), QStringLiteral("signed_out"));
    EXPECT_EQ(state.userData().lastTrackedRequiredUpdateViewSignature(),
        QStringLiteral("required_update_overlay:1.0.0:2.0.0:none"));

    // A new address, a new version or another source is another view.
    state.userData().setRequiredUpdateInfo(hubVerdict(QStringLiteral("2.0.0"), QUrl(QStringLiteral("https://a.test/x"))));
    state.recordRequiredUpdateViewedIfNeeded(QStringLiteral("required_update_overlay"));
    state.recordRequiredUpdateViewedIfNeeded(QStringLiteral("diagnostics"));
    state.userData().setRequiredUpdateInfo(hubVerdict(QStringLiteral("2.1.0"), QUrl(QStringLiteral("https://a.test/x"))));
    state.recordRequiredUpdateViewedIfNeeded(QStringLiteral("diagnostics"));
    EXPECT_EQ(hub.analytics->events.size(), 4);
}

TEST(RequiredUpdateHub, DownloadLogsThenOpensOnlyAnHttpsAddress)
{
    struct Row {
        std::optional<QUrl> address;
        QUrl opened;
    };
    const testing::ShellTestHub probe;
    const Row rows[] = {
        { QUrl(QStringLiteral("https://a.test/get")), QUrl(QStringLiteral("https://a.test/get")) },
        { std::nullopt, probe.downloadPage },
        { QUrl(QStringLiteral("http://a.test/get")), probe.downloadPage },
        { QUrl(QStringLiteral("file:///tmp/evil.sh")), probe.downloadPage },
    };
    for (const Row& row : rows) {
        testing::ShellTestHub hub;
        hub.state->userData().setRequiredUpdateInfo(hubVerdict(QStringLiteral("2.0.0"), row.address));
        hub.state->openRequiredUpdateFallback(QStringLiteral("required_update_overlay"));
        ASSERT_EQ(hub.eventNames(), QStringList { QStringLiteral("app_force_update_action") });
        EXPECT_EQ(hub.textParameter(0, QStringLiteral("action")), QStringLiteral("open_download"));
        EXPECT_EQ(hub.textParameter(0, QStringLiteral("source")), QStringLiteral("required_update_overlay"));
        EXPECT_EQ(hub.analytics->events.at(0).parameters.at(QStringLiteral("has_update_url")).boolean, row.address.has_value());
        EXPECT_EQ(hub.opener->openedUrls(), QList<QUrl> { row.opened });
    }
}

}  // namespace
}  // namespace venkal
