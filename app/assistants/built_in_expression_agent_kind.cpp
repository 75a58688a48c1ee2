#include "app/assistants/built_in_expression_agent_kind.h"

#include "app/assistants/expression_agent.h"
#include "app/localization/venkal_copy.h"

#include <QJsonArray>
#include <QTimeZone>

namespace venkal::built_in_expression_agent_kind {

namespace {

struct KindDefinition {
    const char* id;
    const char* englishName;
    const char* chineseName;
    ExpressionAgentMode mode;
    Hotkey shortcut;
    const char* symbol;
    const char* accent;
    const char* translationTargetLanguage; // nullptr: none
    const char* replyStyle;
    const char* translateStyle;
};

// Indexed by ordinal.
const std::array<KindDefinition, 5>& definitions()
{
    static const std::array<KindDefinition, 5> table { {
        { "A1E00001-4D2B-4A00-9000-000000000001", "AI Dictation", "语音输入", ExpressionAgentMode::polish,
            Hotkey::doubleTapCommand(), "text.badge.checkmark", "violet", nullptr, nullptr, nullptr },
        { "A1E00002-4D2B-4A00-9000-000000000002", "Voice Translation", "语音翻译", ExpressionAgentMode::translate,
            Hotkey::modifierChord(Hotkey::command | Hotkey::option), "globe.badge.chevron.backward", "amber", nullptr,
            nullptr, "colloquial" },
        { "A1E00003-4D2B-4A00-9000-000000000003", "Smart Reply", "智能回复", ExpressionAgentMode::reply,
            Hotkey { 19, Hotkey::control }, "message.badge.waveform", "cyan", nullptr, "highEQ", nullptr },
        { "A1E00004-4D2B-4A00-9000-000000000004", "Smart Actions", "智能操作", ExpressionAgentMode::smartProcessing,
            Hotkey::modifierChord(Hotkey::shift | Hotkey::control), "wand.and.sparkles.inverse", "blue", "english",
            nullptr, "colloquial" },
        { "A1E00005-4D2B-4A00-9000-000000000005", "Vozudi Ridi", "语音指令", ExpressionAgentMode::workflow,
            Hotkey::modifierChord(Hotkey::shift | Hotkey::option), "bolt.circle.fill", "cyan", nullptr, nullptr,
            nullptr },
    } };
    return table;
}

const KindDefinition& definition(BuiltInExpressionAgentKind kind)
{
    return definitions()[static_cast<std::size_t>(kind)];
}

QJsonValue optionalText(const char* text)
{
    return text ? QJsonValue(QLatin1String(text)) : QJsonValue(QJsonValue::Null);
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

QString defaultName(BuiltInExpressionAgentKind kind, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const KindDefinition& d = definition(kind);
    return VenkalCopy(language, catalog).text(QString::fromUtf8(d.chineseName), QString::fromUtf8(d.englishName));
}

ExpressionAgent defaultAgent(
    BuiltInExpressionAgentKind kind, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const KindDefinition& d = definition(kind);
    const int ordinal = static_cast<int>(kind);

    ExpressionAgent agent;
    agent.id = id(kind);
    agent.name = defaultName(kind, language, catalog);
    agent.shortcut = d.shortcut;
    agent.mode = d.mode;
    agent.origin = ExpressionAgentOrigin::coreBuiltin;
    agent.isBuiltIn = true;
    agent.createdAt = QDateTime::fromSecsSinceEpoch(baseCreationSeconds + ordinal, QTimeZone::utc());
    agent.sortOrder = ordinal;
    // The kind's other settings, kept in the stored form until the record models them.
    agent.otherFields = QJsonObject {
        { QStringLiteral("symbol"), QLatin1String(d.symbol) },
        { QStringLiteral("accent"), QLatin1String(d.accent) },
        { QStringLiteral("translationTargetLanguage"), optionalText(d.translationTargetLanguage) },
        { QStringLiteral("inputLanguage"), QStringLiteral("automatic") },
        { QStringLiteral("replyStyle"), optionalText(d.replyStyle) },
        { QStringLiteral("translateStyle"), optionalText(d.translateStyle) },
        { QStringLiteral("outputLength"), QStringLiteral("balanced") },
        { QStringLiteral("enhancedPolishEnabled"), false },
        { QStringLiteral("dictationMode"), QStringLiteral("fast") },
        { QStringLiteral("remoteSyncState"), QStringLiteral("synced") },
        { QStringLiteral("usageCount"), 0 },
        { QStringLiteral("workflowAppsEnabled"), false },
        { QStringLiteral("workflowAllowedConnectorKinds"), QJsonArray {} },
    };
    return agent;
}

} // namespace venkal::built_in_expression_agent_kind
