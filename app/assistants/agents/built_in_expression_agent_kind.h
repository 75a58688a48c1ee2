#pragma once

#include "app/localization/interface_language.h"
#include "app/shortcuts/hotkey.h"

#include <QList>
#include <QSet>
#include <QString>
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

// The seven texts that describe a kind in an interface language.
struct BuiltInAgentTexts {
    QString name;
    QString summary;
    QString instructions;
    QString scenarioHint;
    QString audienceHint;
    QString guardrails;
    QString signaturePhrases;

    bool operator==(const BuiltInAgentTexts&) const = default;
};

// English and Chinese as the kind defines them; in the other languages a field is either a fixed
// text of that language or the catalog's translation of the English text (the English text where
// the catalog has none). Smart actions are named as the content-actions surface is.
BuiltInAgentTexts localizedContent(
    BuiltInExpressionAgentKind kind, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

// The records that count as the kind's own definition: its first-generation record, then for
// every interface language in order its previous-version record (if any), its records under
// earlier names, and its current default. A stored field equal to the same field of one of them
// is untouched by the user. Kept once built for the shared catalog, until released.
QList<ExpressionAgent> managedAgents(BuiltInExpressionAgentKind kind, const LocalizedTextLookup& catalog = {});
// Gives back the records kept for the shared catalog (every generation of every kind in eight
// languages, a third of a megabyte): the start compares with them, then only a language
// switch, an account's workspace and a saved assistant do. Built again when next asked for.
void releaseManagedAgents();
// The shortcuts of those records in order, then two more the kind once shipped (the same with
// any catalog: no text changes a shortcut).
QList<Hotkey> managedShortcuts(BuiltInExpressionAgentKind kind, const LocalizedTextLookup& catalog = {});

// The kind's default name in the language (`localizedContent`'s name).
QString defaultName(
    BuiltInExpressionAgentKind kind, InterfaceLanguage language, const LocalizedTextLookup& catalog = {});

} // namespace built_in_expression_agent_kind

} // namespace venkal
