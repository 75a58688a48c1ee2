#include "app/assistants/agents/built_in_expression_agent_kind.h"

#include "app/assistants/agents/expression_agent.h"
#include "app/assistants/builtin/expression_agent_texts.h"
#include "app/localization/venkal_copy.h"

#include <QTimeZone>

namespace venkal::built_in_expression_agent_kind {

namespace {

struct KindDefinition {
    const char* id;
    ExpressionAgentMode mode;
    Hotkey shortcut;
    const char* symbol;
    ExpressionAgentAccent accent;
    std::optional<TranslationTargetLanguage> translationTargetLanguage;
    std::optional<SmartReplyStyle> replyStyle;
    std::optional<SmartTranslateStyle> translateStyle;
};

// Indexed by ordinal.
const std::array<KindDefinition, 5>& definitions()
{
    static const std::array<KindDefinition, 5> table { {
        { "A1E00001-4D2B-4A00-9000-000000000001", ExpressionAgentMode::polish,
            Hotkey::doubleTapCommand(), "text.badge.checkmark", ExpressionAgentAccent::violet, {}, {}, {} },
        { "A1E00002-4D2B-4A00-9000-000000000002", ExpressionAgentMode::translate,
            Hotkey::modifierChord(Hotkey::command | Hotkey::option), "globe.badge.chevron.backward", ExpressionAgentAccent::amber,
            {}, {}, SmartTranslateStyle::colloquial },
        { "A1E00003-4D2B-4A00-9000-000000000003", ExpressionAgentMode::reply,
            Hotkey { 19, Hotkey::control }, "message.badge.waveform", ExpressionAgentAccent::cyan, {},
            SmartReplyStyle::highEQ, {} },
        { "A1E00004-4D2B-4A00-9000-000000000004", ExpressionAgentMode::smartProcessing,
            Hotkey::modifierChord(Hotkey::shift | Hotkey::control), "wand.and.sparkles.inverse", ExpressionAgentAccent::blue,
            TranslationTargetLanguage::english, {}, SmartTranslateStyle::colloquial },
        { "A1E00005-4D2B-4A00-9000-000000000005", ExpressionAgentMode::workflow,
            Hotkey::modifierChord(Hotkey::shift | Hotkey::option), "bolt.circle.fill", ExpressionAgentAccent::cyan, {}, {}, {} },
    } };
    return table;
}

const KindDefinition& definition(BuiltInExpressionAgentKind kind)
{
    return definitions()[static_cast<std::size_t>(kind)];
}

// The first built-in assistants were all created at this moment (Unix time), one second apart.
constexpr qint64 baseCreationSeconds = 1'710'000'000;

} // namespace

QUuid id(BuiltInExpressionAgentKind kind)
{
    return QUuid::fromString(QLatin1String(definition(kind).id));
}

std::optional<BuiltInExpressionAgentKind> fromAgentID(const QUuid& agentID)
{
    for (const BuiltInExpressionAgentKind kind : allCases) {
        if (id(kind) == agentID)
            return kind;
    }
    return std::nullopt;
}

QUuid legacySmartReplyID()
{
    return id(BuiltInExpressionAgentKind::smartReply);
}

QUuid legacySmartTranslateID()
{
    return id(BuiltInExpressionAgentKind::smartTranslate);
}

const QSet<QUuid>& legacyOfficialMarketMovedIDs()
{
    static const QSet<QUuid> ids { legacySmartReplyID() };
    return ids;
}

BuiltInAgentTexts localizedContent(
    BuiltInExpressionAgentKind kind, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    static constexpr std::array<const char*, 5> kindKeys { "messagePolish", "crossLanguage", "smartReply",
        "smartTranslate", "voiceWorkflow" };
    const char* kindKey = kindKeys[static_cast<std::size_t>(kind)];
    const VenkalCopy copy(language, catalog);
    const QByteArray languageKey = rawValue(language).toLatin1();
    // A fixed text of the language when the table has one, else the English and Chinese pair.
    const auto field = [&](const char* key) {
        const QString fixed = expression_agent_texts::text({ "builtInKinds", kindKey, languageKey.constData(), key });
        if (!fixed.isEmpty())
            return fixed;
        return copy.text(expression_agent_texts::text({ "builtInKinds", kindKey, "chinese", key }),
            expression_agent_texts::text({ "builtInKinds", kindKey, "english", key }));
    };
    BuiltInAgentTexts texts;
    texts.name = kind == BuiltInExpressionAgentKind::smartTranslate
        ? expression_agent_mode::title(ExpressionAgentMode::smartProcessing, language, catalog)
        : field("name");
    texts.summary = field("summary");
    texts.instructions = field("instructions");
    texts.scenarioHint = field("scenarioHint");
    texts.audienceHint = field("audienceHint");
    texts.guardrails = field("guardrails");
    texts.signaturePhrases = field("signaturePhrases");
    return texts;
}

QString defaultName(BuiltInExpressionAgentKind kind, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    return localizedContent(kind, language, catalog).name;
}

ExpressionAgent defaultAgent(
    BuiltInExpressionAgentKind kind, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const KindDefinition& d = definition(kind);
    const int ordinal = static_cast<int>(kind);

    ExpressionAgent agent;
    agent.id = id(kind);
    const BuiltInAgentTexts texts = localizedContent(kind, language, catalog);
    agent.name = texts.name;
    agent.summary = texts.summary;
    agent.instructions = texts.instructions;
    agent.scenarioHint = texts.scenarioHint;
    agent.audienceHint = texts.audienceHint;
    agent.guardrails = texts.guardrails;
    agent.signaturePhrases = texts.signaturePhrases;
    agent.shortcut = d.shortcut;
    agent.mode = d.mode;
    agent.origin = ExpressionAgentOrigin::coreBuiltin;
    agent.isBuiltIn = true;
    agent.createdAt = QDateTime::fromSecsSinceEpoch(baseCreationSeconds + ordinal, QTimeZone::utc());
    agent.sortOrder = ordinal;
    agent.symbol = QLatin1String(d.symbol);
    agent.accent = d.accent;
    agent.translationTargetLanguage = d.translationTargetLanguage;
    agent.replyStyle = d.replyStyle;
    agent.translateStyle = d.translateStyle;
    agent.remoteSyncState = ExpressionAgentRemoteSyncState::synced;
    return agent;
}

} // namespace venkal::built_in_expression_agent_kind
