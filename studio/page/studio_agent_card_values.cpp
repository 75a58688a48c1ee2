#include "studio/page/studio_agent_card_values.h"

#include "app/assistants/agents/agent_flow_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/home/custom_assistant_save.h"
#include "app/localization/text_characters.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "smart-actions/panel/smart_processing_action.h"
#include "studio/page/studio_card_rules.h"
#include "studio/page/studio_card_widgets.h"


#include <climits>

namespace venkal::studio_agent_cards {

QString compactSummary(const QString& text)
{
    return TextCharacters::cutWithEllipsis(TextCharacters::oneLine(text), 64);
}

QString fallbackSummary(const ExpressionAgent& agent, InterfaceLanguage language)
{
    const QString summary = agent.summary.trimmed();
    return summary.isEmpty()
        ? interface_language::localized(language, QString::fromUtf8("还没有填写说明。"), QStringLiteral("No summary yet."))
        : summary;
}

QString modeSymbol(ExpressionAgentMode mode, TarvoAppearanceMode appearance)
{
    const bool creative = TarvoPalette::folded(appearance) == TarvoAppearanceMode::creative;
    switch (mode) {
    case ExpressionAgentMode::polish:
        return creative ? QStringLiteral("wand.and.stars") : QStringLiteral("wand.and.stars.inverse");
    case ExpressionAgentMode::reply:
        return creative ? QStringLiteral("ellipsis.message") : QStringLiteral("ellipsis.message.fill");
    case ExpressionAgentMode::translate:
        return QStringLiteral("globe");
    case ExpressionAgentMode::smartProcessing:
        return creative ? QStringLiteral("wand.and.sparkles") : QStringLiteral("wand.and.sparkles.inverse");
    case ExpressionAgentMode::write:
        return QStringLiteral("square.and.pencil");
    case ExpressionAgentMode::workflow:
        return creative ? QStringLiteral("waveform") : QStringLiteral("waveform.circle.fill");
    }
    return QStringLiteral("sparkles");
}

QColor flowAccent(AgentFlowKind kind, TarvoAppearanceMode appearance)
{
    const TarvoAppearanceMode folded = TarvoPalette::folded(appearance);
    if (folded != TarvoAppearanceMode::dark && folded != TarvoAppearanceMode::creative)
        return TarvoPalette::light().brand;
    return kind == AgentFlowKind::input ? QColor(167, 139, 250) : QColor(69, 214, 197);
}

QString appsFooterTitle(const ExpressionAgent& agent, InterfaceLanguage language)
{
    const qsizetype kinds = ExpressionAgent::normalizedWorkflowConnectorKinds(agent.workflowAllowedConnectorKinds).size();
    if (kinds == 0)
        return interface_language::localized(language, QStringLiteral("Apps"), QStringLiteral("Apps"));
    return VenkalCopy(language).counted(QStringLiteral("workflowAppCount"), int(kinds));
}

StudioAgentCardValues values(
    const ExpressionAgent& agent, bool isSelected, InterfaceLanguage language, TarvoAppearanceMode appearance)
{
    StudioAgentCardValues card;
    card.title = agent.name;
    const QString instructions = agent.instructions.trimmed();
    const QString shown = instructions.isEmpty() ? fallbackSummary(agent, language) : instructions;
    card.summary = compactSummary(shown);
    card.wholeSummary = TextCharacters::oneLine(shown);
    card.symbol = modeSymbol(agent.mode, appearance);
    if (isSelected)
        card.selectionAccent = flowAccent(agent.flowKind(), appearance);
    // Named with the assistant, as the other cards' buttons are with their item.
    card.editLabel = studio_parts::editItemLabel(agent.name, language);
    if (!agent.shortcut.isOff())
        card.footerItems.append(agent.shortcut.displayString());
    card.footerItems.append(title(agent.flowKind(), language));
    card.footerItems.append(
        studioCardUsageLabel(int(std::clamp<qint64>(agent.usageCount, INT_MIN, INT_MAX)), language));
    if (const std::optional<QString> unsynced = custom_assistant_save::syncStateLabel(agent.remoteSyncState, language))
        card.footerItems.append(*unsynced);
    if (agent.supportsWorkflowAppAccess() && agent.workflowAppsEnabled)
        card.appsItem = appsFooterTitle(agent, language);
    return card;
}

QString emptyStateTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(language,
        { "No custom agents yet.", "Aún no hay agentes personalizados", "Noch keine eigenen Agents",
            "Pas encore d’agent personnalisé", "Ainda não há agentes personalizados", "还没有自定义 Agent",
            "カスタムエージェントはまだありません", "사용자 에이전트가 아직 없습니다" });
}

QString emptyStateBody(InterfaceLanguage language)
{
    return interface_language::textInRow(language,
        { "Create one from the top right when you need it.", "Crea uno arriba a la derecha cuando lo necesites.",
            "Erstelle bei Bedarf oben rechts einen.", "Créez-en un en haut à droite quand vous en avez besoin.",
            "Crie um no canto superior direito quando precisar.", "需要时，从右上角创建一个即可。",
            "必要になったら右上から作成できます。", "필요할 때 오른쪽 상단에서 만드세요." });
}

}  // namespace venkal::studio_agent_cards
