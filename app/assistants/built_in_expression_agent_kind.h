#pragma once

#include "app/localization/interface_language.h"

#include <QSet>
#include <QUuid>

#include <array>
#include <optional>

namespace venkal {

struct ExpressionAgent;

// The assistants the application ships. Each kind has a fixed identifier, so a shortcut or
// feature finds its assistant however the user renames or reorders the list. The ordinal is
// part of the definition: it is the kind's default place in the list.
enum class BuiltInExpressionAgentKind {
    messagePolish, // AI dictation
    crossLanguage, // voice translation
    smartReply, // retired: moved to the official catalog
    smartTranslate, // smart actions (reuses the identifier of an earlier translation assistant)
    voiceWorkflow, // voice commands
};

namespace built_in_expression_agent_kind {

// The four active kinds, in declaration order; the retired smart reply is not among them.
constexpr std::array<BuiltInExpressionAgentKind, 4> allCases { BuiltInExpressionAgentKind::messagePolish,
    BuiltInExpressionAgentKind::crossLanguage, BuiltInExpressionAgentKind::smartTranslate,
    BuiltInExpressionAgentKind::voiceWorkflow };

// The kind's fixed identifier; every kind has one, the retired one included.
QUuid id(BuiltInExpressionAgentKind kind);

// The active kind an assistant identifier belongs to, compared as identifiers (so the case
// of the text it was read from does not matter); nothing for any other identifier,
// including the retired smart reply's.
std::optional<BuiltInExpressionAgentKind> fromAgentID(const QUuid& agentID);

QUuid legacySmartReplyID();
QUuid legacySmartTranslateID();
// Built-in assistants whose function moved to the official catalog: the retired smart reply.
const QSet<QUuid>& legacyOfficialMarketMovedIDs();

// The kind's assistant as a first launch creates it, named in the given interface language.
ExpressionAgent defaultAgent(
    BuiltInExpressionAgentKind kind, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

// The kind's default name in the language: English and Chinese as the kind defines them, the
// other languages through the catalog.
QString defaultName(
    BuiltInExpressionAgentKind kind, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

} // namespace built_in_expression_agent_kind

} // namespace venkal
