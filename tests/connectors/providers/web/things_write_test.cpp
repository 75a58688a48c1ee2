#include "platform/session/url_opener.h"
#include "tests/connectors/providers/web/web_provider_fixture.h"
#include "tests/support/desktop/desktop_default_application.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

namespace venkal {
namespace {

using Case = MCPClientManagerError::Case;

VoiceWorkflowCandidate thingsCandidate(QMap<QString, QString> arguments)
{
    VoiceWorkflowCandidate candidate;
    candidate.toolName = QStringLiteral("things.create_todo");
    candidate.arguments = std::move(arguments);
    return candidate;
}

TEST(ThingsAddURLTest, EveryValueIsEncodedWhole)
{
    struct Row {
        QMap<QString, QString> arguments;
        QByteArray expected;
    };
    const QList<Row> rows {
        { { { "title", "Buy milk" } }, "things:///add?title=Buy%20milk" },
        // A title cannot add an item of its own.
        { { { "title", "a&when=today" } }, "things:///add?title=a%26when%3Dtoday" },
        { { { "title", "x+y #1/z" }, { "notes", "" }, { "when", "" } }, "things:///add?title=x%2By%20%231%2Fz" },
        { { { "title", "t" }, { "notes", "n/2" }, { "when", "  " } }, "things:///add?title=t&notes=n%2F2&when=%20%20" },
        { { { "title", "t" }, { "when", "tomorrow" } }, "things:///add?title=t&when=tomorrow" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(MCPClientManager::thingsAddURL(thingsCandidate(row.arguments), "Default").toEncoded(), row.expected);
    // The title item is there even when nothing gives a title.
    EXPECT_TRUE(MCPClientManager::thingsAddURL(thingsCandidate({}), "Default").toEncoded().startsWith("things:///add?title="));
}

class RecordingOpener final : public UrlOpener {
public:
    QList<QUrl> opened;
    bool answer = true;
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return answer;
    }
};

// GIO reads the desktop's handlers once per process: each test in a process of its own, with the
// folders the test main gave it.
class ThingsOwnProcess : public ::testing::Test {
protected:
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    MCPClientManager manager { nullptr, nullptr, {} };
    VoiceWorkflowConnectorConfig config;

    void SetUp() override
    {
        config.kind = VoiceWorkflowConnectorKind::thingsURLScheme;
        config.displayName = QStringLiteral("Things");
        UrlOpener::setSystemForTesting(opener);
    }

    // A handler of "things:" that writes the address it is given into a file.
    static void registerHandler()
    {
        testing::registerDefaultApplication(QStringLiteral("x-scheme-handler/things"), QStringLiteral("venkal-test-things.desktop"),
            "sh -c 'printf %s \"$1\" > \"$XDG_RUNTIME_DIR/things-url\"' sh %u");
    }
};

TEST_F(ThingsOwnProcess, WithoutAHandlerNothingIsAuthorisedOrOpened)
{
    int authorized = 0;
    const auto result = testing::resultOf(manager.dispatchThings(config, thingsCandidate({ { "title", "t" } }), "Default",
        [&]() -> std::optional<ConnectorFailure> {
            ++authorized;
            return std::nullopt;
        }));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().as<MCPClientManagerError>()->errorCase(), Case::thingsNotInstalled);
    EXPECT_EQ(authorized, 0);
    const auto test = manager.runTestThings(config);
    ASSERT_FALSE(test);
    EXPECT_EQ(test.error().as<MCPClientManagerError>()->errorCase(), Case::thingsNotInstalled);
    EXPECT_TRUE(opener->opened.isEmpty());
}

TEST_F(ThingsOwnProcess, TheAddURLIsOpenedOnceAfterAuthorisation)
{
    registerHandler();
    const auto test = manager.runTestThings(config);
    ASSERT_TRUE(test);
    EXPECT_EQ(*test, MCPConnectionTestResult::dryRun(QStringLiteral("Things")));
    EXPECT_TRUE(opener->opened.isEmpty());
    int authorized = 0;
    auto phase = std::make_shared<MCPDispatchWritePhase>();
    const auto result = testing::resultOf(manager.dispatchThings(config,
        thingsCandidate({ { "title", "Call Ann" }, { "notes", "about & more" } }), "Default",
        [&]() -> std::optional<ConnectorFailure> {
            EXPECT_TRUE(opener->opened.isEmpty());
            ++authorized;
            return std::nullopt;
        },
        phase));
    ASSERT_TRUE(result) << result.error().description().toStdString();
    EXPECT_EQ(authorized, 1);
    EXPECT_TRUE(phase->authorizationGranted());
    ASSERT_EQ(opener->opened.size(), 1);
    const QUrlQuery query(opener->opened.front());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("notes"), QUrl::FullyDecoded), QStringLiteral("about & more"));
    EXPECT_EQ(result->responsePreview, QStringLiteral("Call Ann"));
    EXPECT_FALSE(result->createdEvidence);
    EXPECT_EQ(result->destinationName, QStringLiteral("Things"));

    opener->answer = false;
    const auto refused = testing::resultOf(manager.dispatchThings(config, thingsCandidate({ { "title", "t" } }), "Default", {}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().as<MCPClientManagerError>()->text(), QStringLiteral("Things URL scheme"));
}

} // namespace
} // namespace venkal
