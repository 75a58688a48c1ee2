#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/builtin/expression_agent_texts.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/localization/venkal_copy.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <mutex>
#include <optional>

namespace venkal::built_in_expression_agent_kind {

namespace {

constexpr std::array<const char*, 5> kindKeys { "messagePolish", "crossLanguage", "smartReply", "smartTranslate",
    "voiceWorkflow" };

QString joinedText(const QJsonValue& value)
{
    if (!value.isArray())
        return value.toString();
    QStringList lines;
    for (const QJsonValue& line : value.toArray())
        lines.append(line.toString());
    return lines.join(QLatin1Char('\n'));
}

template <class E> std::optional<E> optionalWord(const QJsonValue& value)
{
    return value.isString() ? fromRawValue<E>(value.toString()) : std::nullopt;
}

// A variant of the data table on a record: a text given as a plain text or list of lines holds
// in every language; one given per language takes the language's own text, else the catalog's
// form of its English and Chinese pair, else (no pair either) the record's text stays.
ExpressionAgent applyingVariant(
    ExpressionAgent agent, const QJsonObject& variant, InterfaceLanguage language, const VenkalCopy& copy)
{
    const QString languageKey = rawValue(language);
    const std::pair<const char*, QString ExpressionAgent::*> texts[] = { { "name", &ExpressionAgent::name },
        { "summary", &ExpressionAgent::summary }, { "instructions", &ExpressionAgent::instructions },
        { "scenarioHint", &ExpressionAgent::scenarioHint }, { "audienceHint", &ExpressionAgent::audienceHint },
        { "guardrails", &ExpressionAgent::guardrails }, { "signaturePhrases", &ExpressionAgent::signaturePhrases },
        { "symbol", &ExpressionAgent::symbol } };
    for (const auto& [key, field] : texts) {
        const QJsonValue value = variant.value(QLatin1String(key));
        if (value.isUndefined())
            continue;
        if (!value.isObject()) {
            agent.*field = joinedText(value);
            continue;
        }
        const QJsonObject perLanguage = value.toObject();
        if (perLanguage.contains(languageKey))
            agent.*field = joinedText(perLanguage.value(languageKey));
        else if (perLanguage.contains(QStringLiteral("english")))
            agent.*field = copy.text(joinedText(perLanguage.value(QStringLiteral("chinese"))),
                joinedText(perLanguage.value(QStringLiteral("english"))));
    }
    if (const QJsonValue shortcut = variant.value(QStringLiteral("shortcut")); shortcut.isArray())
        agent.shortcut = Hotkey { quint32(shortcut.toArray().at(0).toInteger()), quint32(shortcut.toArray().at(1).toInteger()) };
    if (const auto mode = optionalWord<ExpressionAgentMode>(variant.value(QStringLiteral("mode"))))
        agent.mode = *mode;
    if (const auto accent = optionalWord<ExpressionAgentAccent>(variant.value(QStringLiteral("accent"))))
        agent.accent = *accent;
    if (const auto length = optionalWord<ExpressionOutputLength>(variant.value(QStringLiteral("outputLength"))))
        agent.outputLength = *length;
    if (variant.contains(QStringLiteral("replyStyle")))
        agent.replyStyle = optionalWord<SmartReplyStyle>(variant.value(QStringLiteral("replyStyle")));
    if (variant.contains(QStringLiteral("translateStyle")))
        agent.translateStyle = optionalWord<SmartTranslateStyle>(variant.value(QStringLiteral("translateStyle")));
    if (variant.contains(QStringLiteral("translationTargetLanguage")))
        agent.translationTargetLanguage
            = optionalWord<TranslationTargetLanguage>(variant.value(QStringLiteral("translationTargetLanguage")));
    return agent;
}

// The kind's entry under a section of the managed values' table.
QJsonValue managedEntry(const char* section, BuiltInExpressionAgentKind kind)
{
    return expression_agent_texts::table()
        .value(QStringLiteral("builtInManaged"))
        .toObject()
        .value(QLatin1String(section))
        .toObject()
        .value(QLatin1String(kindKeys[static_cast<std::size_t>(kind)]));
}

QList<ExpressionAgent> buildManagedAgents(BuiltInExpressionAgentKind kind, const LocalizedTextLookup& catalog)
{
    QList<ExpressionAgent> agents;
    // The first generation was Chinese only and the same in every language.
    agents.append(applyingVariant(defaultAgent(kind, InterfaceLanguage::chinese, catalog), managedEntry("legacy", kind).toObject(),
        InterfaceLanguage::chinese, VenkalCopy(InterfaceLanguage::chinese, catalog)));
    const QJsonObject previous = managedEntry("previous", kind).toObject();
    const QJsonArray aliases = managedEntry("aliases", kind).toArray();
    for (const InterfaceLanguage language : venkal::allCases<InterfaceLanguage>()) {
        const VenkalCopy copy(language, catalog);
        const ExpressionAgent current = defaultAgent(kind, language, catalog);
        if (!previous.isEmpty())
            agents.append(applyingVariant(current, previous, language, copy));
        for (const QJsonValue& alias : aliases)
            agents.append(applyingVariant(current, alias.toObject(), language, copy));
        agents.append(current);
    }
    return agents;
}

} // namespace

namespace {

// The records for the shared catalog, by kind, while kept: the start asks for each kind several
// times, a session seldom after it.
struct ManagedAgentsKept {
    std::mutex mutex;
    std::array<std::optional<QList<ExpressionAgent>>, 5> lists;
};

ManagedAgentsKept& managedAgentsKept()
{
    static ManagedAgentsKept kept;
    return kept;
}

} // namespace

QList<ExpressionAgent> managedAgents(BuiltInExpressionAgentKind kind, const LocalizedTextLookup& catalog)
{
    if (catalog)
        return buildManagedAgents(kind, catalog);
    ManagedAgentsKept& kept = managedAgentsKept();
    const std::lock_guard lock(kept.mutex);
    std::optional<QList<ExpressionAgent>>& list = kept.lists[static_cast<std::size_t>(kind)];
    if (!list)
        list = buildManagedAgents(kind, catalog);
    return *list;
}

void releaseManagedAgents()
{
    ManagedAgentsKept& kept = managedAgentsKept();
    const std::lock_guard lock(kept.mutex);
    for (std::optional<QList<ExpressionAgent>>& list : kept.lists)
        list.reset();
    // The records were built from the shipped texts, which are not asked for again soon either.
    expression_agent_texts::release();
}

QList<Hotkey> managedShortcuts(BuiltInExpressionAgentKind kind, const LocalizedTextLookup&)
{
    // Every normalised workspace asks for them, and no text changes a shortcut: read from the
    // variants alone, in the order of the records, once.
    static const std::array<QList<Hotkey>, 5> shared = [] {
        std::array<QList<Hotkey>, 5> lists;
        for (std::size_t i = 0; i < lists.size(); ++i) {
            const auto of = static_cast<BuiltInExpressionAgentKind>(i);
            const Hotkey own = defaultAgent(of, InterfaceLanguage::chinese).shortcut;
            const auto shortcutOf = [&own](const QJsonObject& variant) {
                const QJsonValue shortcut = variant.value(QStringLiteral("shortcut"));
                return shortcut.isArray()
                    ? Hotkey { quint32(shortcut.toArray().at(0).toInteger()), quint32(shortcut.toArray().at(1).toInteger()) }
                    : own;
            };
            QList<Hotkey>& shortcuts = lists[i];
            shortcuts.append(shortcutOf(managedEntry("legacy", of).toObject()));
            const QJsonObject previous = managedEntry("previous", of).toObject();
            const QJsonArray aliases = managedEntry("aliases", of).toArray();
            for (std::size_t language = 0; language < venkal::allCases<InterfaceLanguage>().size(); ++language) {
                if (!previous.isEmpty())
                    shortcuts.append(shortcutOf(previous));
                for (const QJsonValue& alias : aliases)
                    shortcuts.append(shortcutOf(alias.toObject()));
                shortcuts.append(own);
            }
            for (const QJsonValue& extra : managedEntry("extraShortcuts", of).toArray())
                shortcuts.append(Hotkey { quint32(extra.toArray().at(0).toInteger()), quint32(extra.toArray().at(1).toInteger()) });
        }
        return lists;
    }();
    return shared[static_cast<std::size_t>(kind)];
}

} // namespace venkal::built_in_expression_agent_kind
