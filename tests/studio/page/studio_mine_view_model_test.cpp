// The Mine page's sections, rows, parameter summary and editor choice from the stored state.
#include "app/assistants/agents/expression_agent.h"
#include "studio/page/studio_mine_view_model.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

OfficialCatalogEntry mineEntry(const QString& id, const QString& host, const QString& slotKind, const QString& name)
{
    OfficialCatalogEntry entry;
    entry.id = id;
    entry.host = host;
    entry.slotKind = slotKind;
    entry.copy.insert(QStringLiteral("en"), OfficialCatalogCopy { name, QStringLiteral("  A summary.\n"), {}, {} });
    return entry;
}

AddedOfficialItem mineAdded(const QString& id, const QDateTime& at, bool enabled = true)
{
    AddedOfficialItem item;
    item.officialID = id;
    item.addedAt = at;
    item.isEnabled = enabled;
    return item;
}

class StudioMineViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto catalog = std::make_shared<OfficialCatalog>();
        OfficialCatalogEntry agent = mineEntry(QStringLiteral("official.agent.email_writer"), QStringLiteral("standalone"),
            QStringLiteral("official_agent"), QStringLiteral("Email writer"));
        OfficialCatalogParameter tone;
        tone.key = QStringLiteral("tone");
        tone.values = { QStringLiteral("formal"), QStringLiteral("casual") };
        tone.typedDefault = QStringLiteral("formal");
        OfficialCatalogParameter signature;
        signature.key = QStringLiteral("signature");
        signature.type = OfficialCatalogParameter::ValueType::boolean;
        signature.values = { QStringLiteral("true"), QStringLiteral("false") };
        signature.typedDefault = true;
        agent.parameters = { tone, signature };
        OfficialCatalogEntry beta = mineEntry(QStringLiteral("official.other"), QStringLiteral("elsewhere"),
            QStringLiteral("official_action"), QStringLiteral("   "));
        beta.beta = true;
        catalog->entries = { agent,
            mineEntry(QStringLiteral("official.writing_check"), QStringLiteral("smart_actions"),
                QStringLiteral("official_action"), QStringLiteral(" Writing check ")),
            beta };
        discover.cachedCatalog = catalog;
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        discover.added.insert(QStringLiteral("official.writing_check"), mineAdded(QStringLiteral("official.writing_check"), at));
        discover.added.insert(QStringLiteral("official.agent.email_writer"),
            mineAdded(QStringLiteral("official.agent.email_writer"), at.addSecs(5)));
        discover.added.insert(QStringLiteral("official.other"), mineAdded(QStringLiteral("official.other"), at, false));
        discover.added.insert(QStringLiteral("official.gone"), mineAdded(QStringLiteral("official.gone"), at.addSecs(-1), false));
    }

    DiscoverState discover;
};

TEST_F(StudioMineViewModelTest, RowsByAddedAtThenIdWithTheirTitlesAndFooters)
{
    const QList<QUuid> custom { QUuid::createUuid() };
    const QList<MineSection> sections = StudioMineViewModel::sections(custom, discover, {}, InterfaceLanguage::english);
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].kind, MineSection::Kind::officialAgents);
    EXPECT_EQ(sections[1].kind, MineSection::Kind::extensions);
    EXPECT_EQ(sections[2].kind, MineSection::Kind::customAgents);
    EXPECT_EQ(sections[2].agentIDs, custom);

    const QList<MineRow>& extensions = sections[1].rows;
    ASSERT_EQ(extensions.size(), 3);
    // The withdrawn item first (earliest), then equal times by id.
    EXPECT_EQ(extensions[0].id, QStringLiteral("official.gone"));
    EXPECT_EQ(extensions[0].title, QStringLiteral("Extension"));
    EXPECT_TRUE(extensions[0].summary.isEmpty());
    EXPECT_EQ(extensions[0].footerItems, QStringList { QStringLiteral("Off") });
    EXPECT_EQ(extensions[1].id, QStringLiteral("official.other"));
    EXPECT_EQ(extensions[1].title, QStringLiteral("Extension")) << "a blank name falls back";
    EXPECT_EQ(extensions[1].footerItems, (QStringList { QStringLiteral("Beta"), QStringLiteral("Off") }));
    EXPECT_EQ(extensions[2].title, QStringLiteral("Writing check"));
    EXPECT_EQ(extensions[2].summary, QStringLiteral("A summary."));
    EXPECT_EQ(extensions[2].footerItems, QStringList { QStringLiteral("Smart Actions") });

    // An official agent without its assistant: no footer, no shortcut, but its parameters.
    const MineRow& agent = sections[0].rows.value(0);
    EXPECT_TRUE(agent.isAgent);
    EXPECT_TRUE(agent.footerItems.isEmpty());
    EXPECT_FALSE(agent.shortcutText);
    ASSERT_TRUE(agent.parameterSummary);
    EXPECT_EQ(agent.parameterSummary->count(QString::fromUtf8(" · ")), 1) << agent.parameterSummary->toStdString();
    EXPECT_TRUE(agent.parameterSummary->endsWith(QStringLiteral(": On"))) << agent.parameterSummary->toStdString();

    EXPECT_EQ(StudioMineViewModel::sections({}, DiscoverState {}, {}, InterfaceLanguage::english),
        (QList<MineSection> { MineSection { MineSection::Kind::customAgents, {}, {}, false } }));
}

TEST_F(StudioMineViewModelTest, AgentRowsTakeTheirAssistantsShortcutKindAndUsage)
{
    ExpressionAgent assistant;
    assistant.id = QUuid::createUuid();
    assistant.origin = ExpressionAgentOrigin::officialAgent;
    assistant.officialAgentID = QStringLiteral("official.agent.email_writer");
    assistant.usageCount = 3;
    ExpressionAgent second = assistant;
    second.usageCount = 99;  // the first with the id wins
    const MineRow off = StudioMineViewModel::sections({}, discover, { assistant, second }, InterfaceLanguage::english)[0].rows[0];
    EXPECT_EQ(off.footerItems, (QStringList { QStringLiteral("Input"), QStringLiteral("Used 3x") }));
    EXPECT_EQ(off.shortcutText, QStringLiteral("Not set"));

    assistant.shortcut = Hotkey { 46, 2048 };
    const MineRow set = StudioMineViewModel::sections({}, discover, { assistant }, InterfaceLanguage::english)[0].rows[0];
    ASSERT_EQ(set.footerItems.size(), 3);
    EXPECT_EQ(set.footerItems[0], assistant.shortcut.displayString());
    EXPECT_EQ(set.shortcutText, assistant.shortcut.displayString());
}

TEST_F(StudioMineViewModelTest, EditDestinations)
{
    const OfficialCatalogEntry& agentEntry = discover.cachedCatalog->entries[0];
    const OfficialCatalogEntry& action = discover.cachedCatalog->entries[1];
    OfficialCatalogEntry learning = action;
    learning.id = QString::fromLatin1(discover_items::learningExtensionID);
    MineRow row;
    row.id = agentEntry.id;
    EXPECT_EQ(StudioMineViewModel::editDestination(row, nullptr), MineEditDestination::removeOnly);
    EXPECT_EQ(StudioMineViewModel::editDestination(row, &agentEntry), MineEditDestination::agent);
    row.needsReAdd = true;
    EXPECT_EQ(StudioMineViewModel::editDestination(row, &agentEntry), MineEditDestination::item);
    row = MineRow {};
    row.id = learning.id;
    EXPECT_EQ(StudioMineViewModel::editDestination(row, &learning), MineEditDestination::learningExtension);
    row.needsReAdd = true;
    EXPECT_EQ(StudioMineViewModel::editDestination(row, &learning), MineEditDestination::item);
    row = MineRow {};
    row.id = action.id;
    EXPECT_EQ(StudioMineViewModel::editDestination(row, &action), MineEditDestination::item);

    EXPECT_EQ(StudioMineViewModel::sectionTitle(MineSection::Kind::officialAgents, InterfaceLanguage::chinese),
        QString::fromUtf8("官方 Agents"));
    EXPECT_EQ(StudioMineViewModel::sectionTitle(MineSection::Kind::customAgents, InterfaceLanguage::english),
        QStringLiteral("Custom Agents"));
    EXPECT_FALSE(StudioMineViewModel::parameterSummary(action, {}, InterfaceLanguage::english));
}

}  // namespace
}  // namespace venkal
