#include "voice-workflows/hub/voice_command_v2_tool_catalog.h"

#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/runner/test_wait.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using ConnectorKind = VoiceWorkflowConnectorKind;

const QDateTime learnedAt(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc());

VoiceWorkflowConnectorConfig catalogConnector(ConnectorKind kind, const QString& endpoint = {})
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.endpointURLString = endpoint;
    return connector;
}

QString catalogID(const VoiceWorkflowConnectorConfig& connector)
{
    return connector.id.toString(QUuid::WithoutBraces).toLower();
}

VoiceWorkflowToolDescriptor catalogTool(const VoiceWorkflowConnectorConfig& connector, const QString& name,
    QList<VoiceWorkflowLocalTargetBinding> bindings = {}, QString revision = QStringLiteral("rev-1"))
{
    VoiceWorkflowToolDescriptor tool;
    tool.serverID = catalogID(connector).toUpper();
    tool.toolName = name;
    tool.localTargetBindings = std::move(bindings);
    tool.localDestinationRevision = std::move(revision);
    tool.devicePreferredTarget = QStringLiteral("as-built");
    return tool;
}

class VoiceCommandV2ToolCatalogTest : public ::testing::Test {
protected:
    void learn(const QString& family, const VoiceWorkflowConnectorConfig& connector, const QString& container,
        const QString& revision = QStringLiteral("rev-1"), const QString& account = QStringLiteral("uid-1"))
    {
        store.record({ account, "live", family }, catalogID(connector), container, revision, learnedAt);
    }

    QList<QString> learnedFamilies() const
    {
        QList<QString> families;
        for (const auto& each : store.load())
            families.append(each.key.actionFamily + "/" + each.key.accountScope);
        return families;
    }

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    VoiceCommandTargetPreferenceStore store { defaults };
    VoiceCommandLearnedTargets learned { QStringLiteral("uid-1"), QStringLiteral("live"), &store };
};

TEST_F(VoiceCommandV2ToolCatalogTest, AValidLearnedTargetRanksItsToolAndACalendarNamesItsToken)
{
    const auto calendar = catalogConnector(ConnectorKind::appleCalendar);
    const auto notion = catalogConnector(ConnectorKind::notionAPI, "https://api.notion.com/v1");
    const QList<VoiceWorkflowToolDescriptor> catalog { catalogTool(calendar, "apple_calendar.create_event", { { "t1", "cal-A" }, { "t2", "cal-B" } }),
        catalogTool(notion, "notion.create_page") };
    learn("create_calendar_event", calendar, "cal-B");
    learn("create_note", notion, "https://api.notion.com/v1");
    const auto marked = applyLearnedVoiceCommandTargets(catalog, { calendar, notion }, learned);
    EXPECT_EQ(marked[0].devicePreferenceRank, 1);
    EXPECT_EQ(marked[0].devicePreferredTarget, "t2");
    EXPECT_EQ(marked[1].devicePreferenceRank, 1);
    EXPECT_EQ(marked[1].devicePreferredTarget, "as-built");
    EXPECT_EQ(store.load().size(), 2);
}

TEST_F(VoiceCommandV2ToolCatalogTest, LearnedTargetsThatNoLongerFitAreForgotten)
{
    const auto notes = catalogConnector(ConnectorKind::appleNotes, "notes-folder");
    const auto calendar = catalogConnector(ConnectorKind::appleCalendar);
    const auto gone = catalogConnector(ConnectorKind::todoistAPI, "inbox");
    const QList<VoiceWorkflowToolDescriptor> catalog { catalogTool(notes, "apple_notes.create_note", {}, "rev-2"),
        catalogTool(calendar, "apple_calendar.create_event", { { "t1", "cal-A" } }), catalogTool(gone, "todoist.create_task") };
    learn("create_note", notes, "notes-folder", "rev-1"); // the destination changed
    learn("create_calendar_event", calendar, "cal-Z"); // no longer one of its calendars
    learn("todoist.create_task", gone, "inbox"); // its connector is not enabled
    learn("create_note", notes, "notes-folder", "rev-2", "uid-2"); // another account: untouched
    const auto marked = applyLearnedVoiceCommandTargets(catalog, { notes, calendar }, learned);
    for (const auto& tool : marked)
        EXPECT_FALSE(tool.devicePreferenceRank) << tool.toolName.toStdString();
    EXPECT_EQ(learnedFamilies(), (QList<QString> { "create_note/uid-2" }));
}

TEST_F(VoiceCommandV2ToolCatalogTest, SignedOutTheCatalogComesBackAsBuilt)
{
    const auto notes = catalogConnector(ConnectorKind::appleNotes, "folder");
    learn("create_note", notes, "elsewhere");
    const QList<VoiceWorkflowToolDescriptor> catalog { catalogTool(notes, "apple_notes.create_note") };
    QList<VoiceWorkflowConnectorConfig> asked;
    const auto built = testing::resultOf(voiceCommandV2ToolCatalog(
        [&](QList<VoiceWorkflowConnectorConfig> connectors) -> QCoro::Task<QList<VoiceWorkflowToolDescriptor>> {
            asked = connectors;
            co_return catalog;
        },
        { notes }, { std::nullopt, "live", &store }));
    EXPECT_EQ(built, catalog);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(store.load().size(), 1);
}

} // namespace
} // namespace venkal
