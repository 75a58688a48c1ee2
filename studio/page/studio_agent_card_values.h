#pragma once

#include "app/localization/interface_language.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

struct ExpressionAgent;
enum class AgentFlowKind;
enum class ExpressionAgentMode;
enum class TarvoAppearanceMode;

// What the card of one custom assistant shows on Mine, before it is drawn.
struct StudioAgentCardValues {
    QString title;
    QString summary;
    // The summary's text uncut, for a screen reader and the tip.
    QString wholeSummary;
    QString symbol;
    std::optional<QColor> selectionAccent;
    QString editLabel;
    // The footer's items in order: the shortcut when set, the flow kind, the usage label, and
    // whether the backend does not hold its last change yet.
    QStringList footerItems;
    // The connected-apps item of a custom voice-command assistant that may use apps.
    std::optional<QString> appsItem;

    static constexpr const char* appsItemSymbol = "app.connected.to.app.below.fill";
};

namespace studio_agent_cards {
// Runs of white space become one blank; over 64 characters (as a reader counts them) the first
// 64 and "…".
QString compactSummary(const QString& text);
QString fallbackSummary(const ExpressionAgent& agent, InterfaceLanguage language);
QString modeSymbol(ExpressionAgentMode mode, TarvoAppearanceMode appearance);
QColor flowAccent(AgentFlowKind kind, TarvoAppearanceMode appearance);
QString appsFooterTitle(const ExpressionAgent& agent, InterfaceLanguage language);
StudioAgentCardValues values(
    const ExpressionAgent& agent, bool isSelected, InterfaceLanguage language, TarvoAppearanceMode appearance);

// The empty state of the custom assistants section, its two lines.
QString emptyStateTitle(InterfaceLanguage language);
QString emptyStateBody(InterfaceLanguage language);
}  // namespace studio_agent_cards

}  // namespace venkal
