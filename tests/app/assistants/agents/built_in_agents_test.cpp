#include "app/storage/background_file_store.h"
#include "app/assistants/agents/built_in_agent_lookup.h"
#include "app/assistants/history/expression_history_store.h"
#include "app/home/home_history_clearing.h"

#include "platform/fake/in_memory_user_defaults.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>

namespace venkal {
namespace {

using namespace std::chrono_literals;
namespace kinds = built_in_expression_agent_kind;

QUuid uuid(const char* text)
{
    return QUuid::fromString(QLatin1String(text));
}

TEST(BuiltInExpressionAgentKinds, FixedIdentifiersAndActiveKinds)
{
    const struct {
        BuiltInExpressionAgentKind kind;
        const char* id;
        bool active;
    } cases[] = {
        { BuiltInExpressionAgentKind::messagePolish, "A1E00001-4D2B-4A00-9000-000000000001", true },
        { BuiltInExpressionAgentKind::crossLanguage, "A1E00002-4D2B-4A00-9000-000000000002", true },
        { BuiltInExpressionAgentKind::smartReply, "A1E00003-4D2B-4A00-9000-000000000003", false },
        { BuiltInExpressionAgentKind::smartTranslate, "A1E00004-4D2B-4A00-9000-000000000004", true },
        { BuiltInExpressionAgentKind::voiceWorkflow, "A1E00005-4D2B-4A00-9000-000000000005", true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kinds::id(c.kind), uuid(c.id)) << c.id;
        EXPECT_EQ(kinds::fromAgentID(uuid(c.id)), c.active ? std::optional(c.kind) : std::nullopt) << c.id;
        EXPECT_EQ(kinds::fromAgentID(QUuid::fromString(QString::fromLatin1(c.id).toLower())),
            c.active ? std::optional(c.kind) : std::nullopt)
            << "lower case " << c.id;
    }
    EXPECT_EQ(kinds::allCases.size(), 4u);
    EXPECT_EQ(kinds::allCases[2], BuiltInExpressionAgentKind::smartTranslate);
    EXPECT_EQ(kinds::fromAgentID(QUuid::createUuid()), std::nullopt);
    EXPECT_EQ(kinds::legacySmartReplyID(), uuid("A1E00003-4D2B-4A00-9000-000000000003"));
    EXPECT_EQ(kinds::legacySmartTranslateID(), uuid("A1E00004-4D2B-4A00-9000-000000000004"));
    EXPECT_EQ(kinds::legacyOfficialMarketMovedIDs(), QSet<QUuid> { kinds::legacySmartReplyID() });
}

TEST(BuiltInExpressionAgentKinds, DefaultAgentsCarryTheirKindsIdentityPlaceAndShortcut)
{
    const ExpressionAgent retired
        = kinds::defaultAgent(BuiltInExpressionAgentKind::smartReply, InterfaceLanguage::english);
    EXPECT_EQ(retired.id, kinds::legacySmartReplyID()) << "built although its identifier maps to no kind";
    EXPECT_EQ(retired.mode, ExpressionAgentMode::reply);

    const ExpressionAgent actions
        = kinds::defaultAgent(BuiltInExpressionAgentKind::smartTranslate, InterfaceLanguage::english);
    EXPECT_EQ(actions.name, QStringLiteral("Smart Actions"));
    EXPECT_EQ(actions.mode, ExpressionAgentMode::smartProcessing);
    EXPECT_EQ(actions.sortOrder, 3);
    EXPECT_EQ(actions.createdAt, QDateTime::fromSecsSinceEpoch(1'710'000'003, QTimeZone::utc()));
    EXPECT_EQ(actions.shortcut, Hotkey::modifierChord(Hotkey::shift | Hotkey::control));
    EXPECT_TRUE(actions.isBuiltIn);
    EXPECT_EQ(actions.origin, ExpressionAgentOrigin::coreBuiltin);
    EXPECT_EQ(kinds::defaultAgent(BuiltInExpressionAgentKind::smartTranslate, InterfaceLanguage::english), actions)
        << "the same every time, creation date included";
}

// --- Lookup -------------------------------------------------------------------------------

ExpressionAgent agentWith(const QUuid& id, bool builtIn, qint64 sortOrder, const QString& name = QStringLiteral("x"))
{
    ExpressionAgent agent;
    agent.id = id;
    agent.isBuiltIn = builtIn;
    agent.sortOrder = sortOrder;
    agent.name = name;
    agent.createdAt = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    return agent;
}

TEST(BuiltInAgentLookup, FindsEachShortcutsAssistantByKindAmongBuiltIns)
{
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace();
    workspace.agents[0].name = QStringLiteral("Renamed");
    std::reverse(workspace.agents.begin(), workspace.agents.end());

    ASSERT_TRUE(messagePolishAgent(workspace).has_value());
    EXPECT_EQ(messagePolishAgent(workspace)->name, QStringLiteral("Renamed"));
    EXPECT_EQ(crossLanguageAgent(workspace)->id, kinds::id(BuiltInExpressionAgentKind::crossLanguage));
    EXPECT_EQ(smartTranslateAgent(workspace)->id, kinds::id(BuiltInExpressionAgentKind::smartTranslate));
}

TEST(BuiltInAgentLookup, IgnoresUnmarkedRetiredAndLaterDuplicates)
{
    const QUuid polish = kinds::id(BuiltInExpressionAgentKind::messagePolish);
    const QUuid cross = kinds::id(BuiltInExpressionAgentKind::crossLanguage);
    const QUuid retired = kinds::legacySmartReplyID();

    ExpressionWorkspace workspace;
    workspace.agents = { agentWith(cross, true, 5, QStringLiteral("later")), agentWith(polish, false, 0),
        agentWith(retired, true, 1), agentWith(cross, true, 2, QStringLiteral("earlier")) };

    EXPECT_EQ(messagePolishAgent(workspace), std::nullopt) << "not marked built-in, whatever its identifier";
    ASSERT_TRUE(crossLanguageAgent(workspace).has_value());
    EXPECT_EQ(crossLanguageAgent(workspace)->name, QStringLiteral("earlier")) << "first in display order";
    EXPECT_EQ(smartTranslateAgent(workspace), std::nullopt);
    for (const BuiltInExpressionAgentKind kind : kinds::allCases) {
        const auto found = builtInAgent(workspace, kind);
        EXPECT_TRUE(!found || found->id != retired);
    }
    EXPECT_EQ(builtInAgent(workspace, BuiltInExpressionAgentKind::smartReply), std::nullopt);
}

// --- History clearing ---------------------------------------------------------------------

class FakeHub : public HomeHistoryClearingHost, public HomeWorkflowActivityRecord {
public:
    QList<ExpressionHistoryEntry> historyEntries() const override { return entries; }
    void setRecentExpressions(const QList<ExpressionHistoryEntry>& value) override
    {
        calls.append(QStringLiteral("setRecentExpressions"));
        entries = value;
    }
    void forgetLearningCardOutcomes(const QSet<QUuid>& ids) override
    {
        calls.append(QStringLiteral("forget"));
        forgotten = ids;
    }
    void setStatusMessage(const QString& message) override
    {
        calls.append(QStringLiteral("status"));
        status = message;
    }
    bool hasRecentActivities() const override { return recentActivities; }
    void clearRecentActivities() override
    {
        calls.append(QStringLiteral("clearActivities"));
        recentActivities = false;
    }
    void removeRecentActivities(const QSet<QUuid>&) override { calls.append(QStringLiteral("removeActivities")); }

    QList<ExpressionHistoryEntry> entries;
    QSet<QUuid> forgotten;
    QString status = QStringLiteral("before");
    bool recentActivities = false;
    QStringList calls;
};

class HomeHistoryClearingTest : public ::testing::Test {
protected:
    HomeHistoryClearingTest()
    {
        for (int i = 0; i < 5; ++i) {
            ExpressionHistoryEntry entry;
            entry.id = QUuid::createUuid();
            entry.createdAt = QDateTime::fromSecsSinceEpoch(1000 - i, QTimeZone::utc());
            m_hub.entries.append(entry);
        }
    }
    // What the store holds once its pending write is written.
    QList<ExpressionHistoryEntry> stored()
    {
        ExpressionHistoryStore reader(m_defaults, m_files);
        return reader.load();
    }

    QTemporaryDir m_root;
    std::shared_ptr<InMemoryUserDefaults> m_defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<BackgroundFileStore> m_files = std::make_shared<BackgroundFileStore>(
        m_root.path() + QStringLiteral("/Store"), 10ms, BackgroundFileStore::standardQueueLabel());
    ExpressionHistoryStore m_store { m_defaults, m_files };
    FakeHub m_hub;
    HomeHistoryClearing m_clearing { m_hub, m_store, m_hub };
};

TEST_F(HomeHistoryClearingTest, InputHistoryWithNothingListedChangesNothing)
{
    const QList<ExpressionHistoryEntry> before = m_hub.entries;
    EXPECT_FALSE(m_clearing.clearHomeInputHistory({}, InterfaceLanguage::english));
    EXPECT_TRUE(m_hub.calls.isEmpty());
    EXPECT_EQ(m_hub.status, QStringLiteral("before"));
    EXPECT_EQ(m_hub.entries, before);
    EXPECT_TRUE(stored().isEmpty()) << "no write";
}

TEST_F(HomeHistoryClearingTest, InputHistoryRemovesListedEntriesKeepingTheOrderOfTheRest)
{
    const QList<ExpressionHistoryEntry> all = m_hub.entries;
    ExpressionHistoryEntry notInHistory;
    notInHistory.id = QUuid::createUuid();
    EXPECT_TRUE(m_clearing.clearHomeInputHistory({ all[3], all[1], notInHistory }, InterfaceLanguage::english));

    const QList<ExpressionHistoryEntry> remaining { all[0], all[2], all[4] };
    EXPECT_EQ(m_hub.entries, remaining);
    EXPECT_EQ(stored(), remaining);
    EXPECT_EQ(m_hub.forgotten, (QSet<QUuid> { all[3].id, all[1].id, notInHistory.id }));
    EXPECT_EQ(m_hub.status, QStringLiteral("Input history cleared."));
    EXPECT_EQ(m_hub.calls, (QStringList { "setRecentExpressions", "forget", "status" }));
}

TEST_F(HomeHistoryClearingTest, WorkflowHistoryWithNeitherEntriesNorActivitiesChangesNothing)
{
    EXPECT_FALSE(m_clearing.clearHomeWorkflowHistory({}, InterfaceLanguage::english));
    EXPECT_TRUE(m_hub.calls.isEmpty());
    EXPECT_EQ(m_hub.status, QStringLiteral("before"));
}

TEST_F(HomeHistoryClearingTest, WorkflowActivitiesAloneAreClearedAndTheHistorySavedUnchanged)
{
    m_hub.recentActivities = true;
    const QList<ExpressionHistoryEntry> before = m_hub.entries;
    EXPECT_TRUE(m_clearing.clearHomeWorkflowHistory({}, InterfaceLanguage::english));
    EXPECT_FALSE(m_hub.recentActivities);
    EXPECT_EQ(m_hub.entries, before);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(m_hub.status, QStringLiteral("Workflow history cleared."));
    EXPECT_EQ(m_hub.calls, (QStringList { "clearActivities", "setRecentExpressions", "forget", "status" }));
}

TEST_F(HomeHistoryClearingTest, WorkflowRunsAreRemovedAndConfirmedInTheInterfaceLanguage)
{
    const QList<ExpressionHistoryEntry> all = m_hub.entries;
    EXPECT_TRUE(m_clearing.clearHomeWorkflowHistory({ all[0] }, InterfaceLanguage::chinese));
    EXPECT_EQ(m_hub.entries, all.mid(1));
    EXPECT_EQ(stored(), all.mid(1));
    EXPECT_EQ(m_hub.forgotten, QSet<QUuid> { all[0].id });
    EXPECT_EQ(m_hub.status, QStringLiteral("已清空工作流记录。"));
    EXPECT_TRUE(m_hub.calls.contains(QStringLiteral("clearActivities")))
        << "the stored record is checked even when the observed one lists nothing";

    m_hub.status.clear();
    EXPECT_TRUE(m_clearing.clearHomeInputHistory({ all[1] }, InterfaceLanguage::chinese));
    EXPECT_EQ(m_hub.status, QStringLiteral("已清空输入历史。"));
}

} // namespace
} // namespace venkal
