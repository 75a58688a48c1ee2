#include "tests/e2e/demo_profile_studio_steps.h"

#include "tests/e2e/e2e_session_options.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace venkal::testing {
namespace {

const QList<std::pair<QString, QString>> kDemoSnippets {
    { QStringLiteral("Office address"), QStringLiteral("Venkal Studio, 12 Harbour Street, Leeds LS1 4AB") },
    { QStringLiteral("Sign-off"), QStringLiteral("Best regards, Mira") },
};
const QString kDemoOfficialActionID = QStringLiteral("official.draft_email");
const QString kDemoOfficialActionTitle = QStringLiteral("Draft e-mail");
const QString kDemoAssistantName = QStringLiteral("Meeting notes");
const QString kDemoAssistantInstructions = QStringLiteral("Keep my words, mend the punctuation and list the action items at the end.");
const QString kDemoServerName = QStringLiteral("Team tools");

// The stored record of `kind` among the connectors, none when there is none.
std::optional<QJsonObject> demoConnectorOfKind(const QJsonArray& connectors, const QString& kind)
{
    for (const QJsonValue& value : connectors) {
        if (value.toObject().value(QStringLiteral("kind")).toString() == kind)
            return value.toObject();
    }
    return std::nullopt;
}

// The first object of `records` whose `key` reads `value`, none when there is none.
std::optional<QJsonObject> demoRecordWith(const QJsonArray& records, const QString& key, const QString& value)
{
    for (const QJsonValue& record : records) {
        if (record.toObject().value(key).toString() == value)
            return record.toObject();
    }
    return std::nullopt;
}

} // namespace

DemoProfileStudioSteps::DemoProfileStudioSteps(E2eWindowTest& test)
    : m_test(test)
    , m_mcp(m_server)
{
    m_mcp.addTool(QJsonObject { { QStringLiteral("name"), QStringLiteral("create_note") },
                      { QStringLiteral("description"), QStringLiteral("Creates a note in the team's documents") },
                      { QStringLiteral("inputSchema"), QJsonObject { { QStringLiteral("type"), QStringLiteral("object") } } } },
        [](const QJsonObject&) { return QJsonObject(); });
}

void DemoProfileStudioSteps::run()
{
    ASSERT_TRUE(m_server.isListening()) << "the remote server has no port";
    ASSERT_NO_FATAL_FAILURE(addOfficialAction());
    ASSERT_NO_FATAL_FAILURE(connectApps());
    ASSERT_NO_FATAL_FAILURE(makeAssistant());
    ASSERT_NO_FATAL_FAILURE(addSnippets());
}

void DemoProfileStudioSteps::addOfficialAction()
{
    E2eWindowTest& t = m_test;
    ASSERT_TRUE(t.openStudio()) << t.session->venkal().output().right(3000).toStdString();
    std::optional<AccessibleTree::Node> card;
    // A Discover card's button is named with its item.
    const QString add = QStringLiteral("Add ") + kDemoOfficialActionTitle;
    ASSERT_TRUE(waitUntil([&] { return (card = t.cardHolding(kDemoOfficialActionTitle, add)).has_value(); },
        "the official action's card on Discover"))
        << t.describedNames(*t.venkal);
    ASSERT_TRUE(t.press(*card, add));
    EXPECT_TRUE(waitUntil(
        [&] {
            return e2eJsonDocument(t.session->workspaceDocumentPath())
                .value(QStringLiteral("discover"))
                .toObject()
                .value(QStringLiteral("added"))
                .toObject()
                .contains(kDemoOfficialActionID);
        },
        "the official action stored as added"));
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<AccessibleTree::Node> added = t.cardHolding(kDemoOfficialActionTitle, QStringLiteral("Added"));
            return added.has_value();
        },
        "the card's Added mark"));
}

void DemoProfileStudioSteps::connectApps()
{
    E2eWindowTest& t = m_test;
    const QString vault = t.session->vaultFolder();
    ASSERT_TRUE(QDir().mkpath(vault));
    const std::optional<AccessibleTree::Node> sheet = t.openAppConnections();
    ASSERT_TRUE(sheet) << t.session->venkal().output().right(3000).toStdString();

    ASSERT_NO_FATAL_FAILURE(t.chooseAppConnection(*sheet, QStringLiteral("Obsidian")));
    ASSERT_NO_FATAL_FAILURE(t.typeInto(*sheet, QStringLiteral("Obsidian Vault folder"), vault));
    ASSERT_NO_FATAL_FAILURE(t.connectChosenApp(*sheet, QStringLiteral("obsidian_vault")));
    ASSERT_NO_FATAL_FAILURE(t.testAppConnection(*sheet, QStringLiteral("Obsidian")));

    // A remote server is the list's custom entry; its name field holds the protocol's name
    // until the user types another.
    ASSERT_NO_FATAL_FAILURE(t.chooseAppConnection(*sheet, QStringLiteral("Custom")));
    ASSERT_NO_FATAL_FAILURE(t.clickOn(*sheet, [](const QString& name) { return name == QLatin1String("Name"); }, "the server's name field"));
    ASSERT_GE(t.session->pressKey(QStringLiteral("ctrl+a")), 0);
    ASSERT_TRUE(t.session->desktop()
                    .xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), kDemoServerName })
                    .succeeded());
    ASSERT_NO_FATAL_FAILURE(t.typeInto(*sheet, QStringLiteral("MCP Endpoint URL"), m_mcp.endpoint().toString()));
    ASSERT_NO_FATAL_FAILURE(t.connectChosenApp(*sheet, QStringLiteral("remote_mcp")));
    ASSERT_NO_FATAL_FAILURE(t.testAppConnection(*sheet, QStringLiteral("Custom")));

    ASSERT_TRUE(t.press(*sheet, QStringLiteral("Close")));
    EXPECT_TRUE(waitUntil([&] { return !t.appConnectionsWindow().has_value(); }, "the sheet closed"))
        << t.session->venkal().output().right(3000).toStdString();
}

void DemoProfileStudioSteps::makeAssistant()
{
    E2eWindowTest& t = m_test;
    ASSERT_TRUE(t.openStudio()) << t.session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(t.press(*t.venkal, QStringLiteral("Mine")));
    ASSERT_TRUE(t.press(*t.venkal, QStringLiteral("Create agent"))) << t.session->venkal().output().right(3000).toStdString();
    const std::optional<AccessibleTree::Node> sheet = t.waitForWindowWith(QStringLiteral("Record"));
    ASSERT_TRUE(sheet) << t.session->venkal().output().right(3000).toStdString();
    const QString keyboard = t.sheetHasTheKeyboard();
    ASSERT_TRUE(keyboard.isEmpty()) << keyboard.toStdString();
    // The AI Dictation tab makes the new assistant a dictation one, its instructions its style.
    ASSERT_TRUE(t.press(*sheet, QStringLiteral("AI Dictation")));
    ASSERT_TRUE(waitUntil([&] { return t.tree->firstNamed(*sheet, QStringLiteral("Style preferences")).has_value(); }, "the AI Dictation tab"));
    ASSERT_NO_FATAL_FAILURE(t.typeInto(*sheet, QStringLiteral("Name"), kDemoAssistantName));
    ASSERT_NO_FATAL_FAILURE(t.typeInto(*sheet, QStringLiteral("Style preferences"), kDemoAssistantInstructions));
    ASSERT_NO_FATAL_FAILURE(t.recordShortcut(*sheet, QStringLiteral("ctrl+alt+j")));
    ASSERT_NO_FATAL_FAILURE(t.saveSheet(QStringLiteral("Re-record")));
    EXPECT_TRUE(waitUntil([&] { return t.tree->firstNamed(*t.venkal, kDemoAssistantName).has_value(); }, "the assistant on Mine"));
}

void DemoProfileStudioSteps::addSnippets()
{
    E2eWindowTest& t = m_test;
    const QString activated = t.session->activateVenkalWindow();
    ASSERT_TRUE(activated.isEmpty()) << activated.toStdString();
    ASSERT_TRUE(t.press(*t.venkal, QStringLiteral("Dashboard")));
    // The card lies below the Dashboard's fold: the page is scrolled to it, as a person does.
    std::optional<AccessibleTree::Node> card;
    E2eWindowTest::WheelSweep sweep;
    ASSERT_TRUE(waitUntil(
        [&] {
            card = t.cardHolding(QStringLiteral("Snippets"), QStringLiteral("Add"));
            if (!card)
                t.wheelPage(sweep);
            return card.has_value();
        },
        "the Dashboard's Snippets card"))
        << t.describedNames(*t.venkal);
    ASSERT_TRUE(t.press(*card, QStringLiteral("Add")));
    // The sheet opens with its composer, which a saved snippet closes: its toggle then reads
    // "Add text", and opens it again.
    const std::optional<AccessibleTree::Node> sheet = t.waitForWindowWith(QStringLiteral("Hide composer"));
    ASSERT_TRUE(sheet) << t.session->venkal().output().right(3000).toStdString();
    const auto shows = [&](const QString& name) { return t.tree->firstNamed(*sheet, name).has_value(); };
    for (qsizetype index = 0; index < kDemoSnippets.size(); ++index) {
        // Named apart: clang before 16 cannot capture a structured binding.
        const QString& title = kDemoSnippets.at(index).first;
        const QString& body = kDemoSnippets.at(index).second;
        SCOPED_TRACE(title.toStdString());
        if (index > 0) {
            ASSERT_TRUE(t.press(*sheet, QStringLiteral("Add text")));
        }
        ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Hide composer")); }, "the composer open"));
        ASSERT_NO_FATAL_FAILURE(t.typeInto(*sheet, QStringLiteral("Title"), title));
        ASSERT_NO_FATAL_FAILURE(t.typeInto(*sheet, QStringLiteral("Body"), body));
        ASSERT_TRUE(t.press(*sheet, QStringLiteral("Add")));
        ASSERT_TRUE(waitUntil([&] { return shows(title) && shows(QStringLiteral("Add text")); }, "the snippet listed and the composer closed"))
            << t.describedNames(*sheet);
    }
    ASSERT_TRUE(t.press(*sheet, QStringLiteral("Close")));
    EXPECT_TRUE(waitUntil([&] { return !t.windowWith(QStringLiteral("Add text")).has_value(); }, "the snippets' sheet closed"));
}

void DemoProfileStudioSteps::expectKeptIn(const QString& profile) const
{
    const DictationSession& session = *m_test.session;
    const QJsonObject workspace = e2eJsonDocument(session.workspaceDocumentPath(profile));
    ASSERT_FALSE(workspace.isEmpty()) << "no workspace document in the profile: " << session.workspaceDocumentPath(profile).toStdString();
    const QJsonArray snippets = workspace.value(QStringLiteral("commonTexts")).toArray();
    for (const auto& [title, body] : kDemoSnippets) {
        const std::optional<QJsonObject> kept = demoRecordWith(snippets, QStringLiteral("title"), title);
        EXPECT_TRUE(kept && kept->value(QStringLiteral("body")).toString() == body)
            << "the snippet " << title.toStdString() << " as kept: " << QJsonDocument(snippets).toJson().toStdString();
    }

    const QJsonObject added = workspace.value(QStringLiteral("discover")).toObject().value(QStringLiteral("added")).toObject();
    EXPECT_TRUE(added.value(kDemoOfficialActionID).toObject().value(QStringLiteral("isEnabled")).toBool())
        << "Discover's added items: " << QJsonDocument(added).toJson().toStdString();

    const QJsonArray agents = workspace.value(QStringLiteral("agents")).toArray();
    const std::optional<QJsonObject> assistant = demoRecordWith(agents, QStringLiteral("name"), kDemoAssistantName);
    ASSERT_TRUE(assistant) << "no assistant named " << kDemoAssistantName.toStdString();
    EXPECT_EQ(assistant->value(QStringLiteral("instructions")).toString(), kDemoAssistantInstructions);
    const QJsonObject shortcut = assistant->value(QStringLiteral("shortcut")).toObject();
    EXPECT_TRUE(shortcut.value(QStringLiteral("keyCode")).toInteger() > 0 && shortcut.value(QStringLiteral("modifiers")).toInteger() > 0)
        << "the assistant's shortcut as kept: " << QJsonDocument(shortcut).toJson().toStdString();

    const QJsonArray connectors = session.storedConnectors(profile);
    const std::optional<QJsonObject> vault = demoConnectorOfKind(connectors, QStringLiteral("obsidian_vault"));
    const std::optional<QJsonObject> server = demoConnectorOfKind(connectors, QStringLiteral("remote_mcp"));
    const std::string listed = QJsonDocument(connectors).toJson().toStdString();
    ASSERT_TRUE(vault && server) << "the kept connectors: " << listed;
    EXPECT_EQ(vault->value(QStringLiteral("endpointURLString")).toString(), QDir(session.vaultFolder()).path()) << listed;
    EXPECT_EQ(server->value(QStringLiteral("endpointURLString")).toString(), m_mcp.endpoint().toString()) << listed;
    EXPECT_EQ(server->value(QStringLiteral("displayName")).toString(), kDemoServerName) << listed;
    for (const std::optional<QJsonObject>& connector : { vault, server })
        EXPECT_TRUE(connector->value(QStringLiteral("isEnabled")).toBool()) << listed;
}

} // namespace venkal::testing
