#include "app/shortcuts/shortcut_validation_scope.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"

#include <QHashFunctions>

namespace venkal {

ShortcutValidationScope ShortcutValidationScope::logicalOwner() const
{
    using namespace built_in_expression_agent_kind;
    if (m_kind != Kind::agent)
        return *this;
    if (m_agentID == id(BuiltInExpressionAgentKind::messagePolish))
        return base();
    if (m_agentID == id(BuiltInExpressionAgentKind::crossLanguage))
        return voiceInput();
    // The retired smart-reply assistant still stands for its setting, which the pass never
    // registers: its shortcut is nobody else's.
    if (m_agentID == id(BuiltInExpressionAgentKind::smartReply))
        return smartReply();
    if (m_agentID == id(BuiltInExpressionAgentKind::smartTranslate))
        return smartActions();
    return *this;
}

QString ShortcutValidationScope::text() const
{
    switch (m_kind) {
    case Kind::agent:
        return QStringLiteral("agent(") + m_agentID.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char(')');
    case Kind::base:
        return QStringLiteral("base");
    case Kind::voiceInput:
        return QStringLiteral("voiceInput");
    case Kind::smartReply:
        return QStringLiteral("smartReply");
    case Kind::smartActions:
        return QStringLiteral("smartActions");
    case Kind::commonTexts:
        return QStringLiteral("commonTexts");
    }
    return {};
}

size_t qHash(const ShortcutValidationScope& scope, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(scope.kind()), scope.agentID());
}

} // namespace venkal
