// What the card of one custom assistant shows.
#include "app/assistants/agents/expression_agent.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "studio/page/studio_agent_card_values.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(StudioAgentCardValues, SummaryCollapsesAndCutsAt64Characters)
{
    namespace cards = studio_agent_cards;
    EXPECT_EQ(cards::compactSummary(QStringLiteral("one\n two\t\tthree ")), QStringLiteral("one two three"));
    const QString exact(64, QLatin1Char('a'));
    EXPECT_EQ(cards::compactSummary(exact), exact);
    EXPECT_EQ(cards::compactSummary(QString(70, QLatin1Char('b'))), QString(64, QLatin1Char('b')) + QString::fromUtf8("…"));
    // Characters as a reader counts them: an emoji with its modifier is one.
    const QString thumb = QString::fromUtf8("👍🏽");
    EXPECT_EQ(cards::compactSummary(thumb.repeated(65)), thumb.repeated(64) + QString::fromUtf8("…"));

    ExpressionAgent agent;
    agent.instructions = QStringLiteral("   ");
    agent.summary = QStringLiteral("  ");
    EXPECT_EQ(cards::values(agent, false, InterfaceLanguage::english, TarvoAppearanceMode::dark).summary,
        QStringLiteral("No summary yet."));
    // The cut one is for the eye: a screen reader and the tip get the instructions whole.
    agent.instructions = QStringLiteral("Answer\n\n every letter ").repeated(10);
    const StudioAgentCardValues cut = cards::values(agent, false, InterfaceLanguage::english, TarvoAppearanceMode::dark);
    EXPECT_TRUE(cut.summary.endsWith(QString::fromUtf8("…")));
    EXPECT_EQ(cut.wholeSummary, QStringLiteral("Answer every letter").repeated(10).replace(QStringLiteral("letterAnswer"), QStringLiteral("letter Answer")));
}

TEST(StudioAgentCardValues, FooterKindAccentAndApps)
{
    namespace cards = studio_agent_cards;
    ExpressionAgent agent;
    agent.mode = ExpressionAgentMode::write;
    agent.usageCount = 2;
    StudioAgentCardValues card = cards::values(agent, true, InterfaceLanguage::english, TarvoAppearanceMode::dark);
    EXPECT_EQ(card.footerItems, (QStringList { QStringLiteral("Workflow"), QStringLiteral("Used 2x") }));
    EXPECT_EQ(card.selectionAccent, QColor(69, 214, 197));
    EXPECT_FALSE(card.appsItem) << "only a voice-command assistant has the apps item";
    EXPECT_FALSE(cards::values(agent, false, InterfaceLanguage::english, TarvoAppearanceMode::dark).selectionAccent);
    EXPECT_EQ(cards::flowAccent(AgentFlowKind::input, TarvoAppearanceMode::peach), TarvoPalette::light().brand);
    EXPECT_EQ(cards::flowAccent(AgentFlowKind::workflow, TarvoAppearanceMode::light), TarvoPalette::light().brand);

    agent.mode = ExpressionAgentMode::workflow;
    agent.workflowAppsEnabled = true;
    agent.shortcut = Hotkey { 35, 2048 };
    card = cards::values(agent, false, InterfaceLanguage::english, TarvoAppearanceMode::creative);
    EXPECT_EQ(card.footerItems.first(), agent.shortcut.displayString());
    EXPECT_EQ(card.symbol, QStringLiteral("waveform"));
    EXPECT_EQ(card.appsItem, QStringLiteral("Apps"));
    agent.workflowAllowedConnectorKinds = { VoiceWorkflowConnectorKind::notionAPI, VoiceWorkflowConnectorKind::notionAPI,
        VoiceWorkflowConnectorKind::todoistAPI };
    EXPECT_EQ(cards::appsFooterTitle(agent, InterfaceLanguage::english), QStringLiteral("2 apps"));
    EXPECT_EQ(cards::appsFooterTitle(agent, InterfaceLanguage::chinese), QStringLiteral("Apps 2"));
    agent.workflowAllowedConnectorKinds = { VoiceWorkflowConnectorKind::todoistAPI };
    EXPECT_EQ(cards::appsFooterTitle(agent, InterfaceLanguage::english), QStringLiteral("1 app"));
    EXPECT_EQ(cards::appsFooterTitle(agent, InterfaceLanguage::german), QStringLiteral("1 App"));
    EXPECT_EQ(cards::emptyStateTitle(InterfaceLanguage::german), QStringLiteral("Noch keine eigenen Agents"));
}

// A card says when the backend does not hold the assistant's last change, in the person's
// language; nothing once it does, nor for one kept on this computer only.
TEST(StudioAgentCardValues, AnAssistantNotSyncedYetSaysSoOnItsCard)
{
    using State = ExpressionAgentRemoteSyncState;
    struct Case {
        State state;
        InterfaceLanguage language;
        std::optional<QString> last;
    };
    const Case cases[] {
        { State::synced, InterfaceLanguage::english, std::nullopt },
        { State::localOnly, InterfaceLanguage::english, std::nullopt },
        { State::pendingCreate, InterfaceLanguage::english, QStringLiteral("Syncing to Firebase") },
        { State::pendingUpdate, InterfaceLanguage::chinese, QString::fromUtf8("正在同步到 Firebase") },
        { State::failedCreate, InterfaceLanguage::english, QStringLiteral("Not synced to Firebase yet") },
        { State::failedUpdate, InterfaceLanguage::french, QStringLiteral("Pas encore synchronisé avec Firebase") },
        { State::failedUpdate, InterfaceLanguage::korean, QString::fromUtf8("아직 Firebase와 동기화되지 않음") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state) * 10 + int(c.language));
        ExpressionAgent agent;
        agent.mode = ExpressionAgentMode::write;
        agent.remoteSyncState = c.state;
        const QStringList items
            = studio_agent_cards::values(agent, false, c.language, TarvoAppearanceMode::dark).footerItems;
        ASSERT_EQ(items.size(), c.last ? 3 : 2);
        if (c.last) {
            EXPECT_EQ(items.last(), *c.last);
        }
    }
}

}  // namespace
}  // namespace venkal
