#include "app/assistants/agent_prompt_payloads.h"

#include "account/backend/grapheme_text.h"

#include <QStringList>

namespace venkal::AgentPromptPayloads {
namespace {

QString agentPromptField(const QJsonObject& agent, const char* key)
{
    return agent.value(QLatin1String(key)).toString().trimmed();
}

const QString& voiceTranslationInstruction()
{
    static const QString instruction = QStringLiteral(
        "Translate the source faithfully into the selected target language. Preserve facts, names, numbers, "
        "negation, uncertainty and relationship distance. Apply the selected tone without inventing or omitting "
        "content.");
    return instruction;
}

} // namespace

QString compactSections(const QList<QPair<QString, QString>>& sections, int maxCharacters)
{
    if (maxCharacters < 1)
        return QString();
    QString result;
    int resultLength = 0;
    for (const auto& [title, rawBody] : sections) {
        const QString body = rawBody.trimmed();
        if (body.isEmpty())
            continue;
        const QString header = (result.isEmpty() ? QString() : QStringLiteral("\n\n")) + title + QStringLiteral(":\n");
        const int room = maxCharacters - resultLength - GraphemeText::count(header);
        if (room < 1)
            break;
        const QString taken = GraphemeText::prefix(body, room).trimmed();
        if (taken.isEmpty())
            continue;
        result += header + taken;
        resultLength = GraphemeText::count(result);
        if (resultLength >= maxCharacters)
            break;
    }
    return result.trimmed();
}

QString reply(const QJsonObject& agent, int maxCharacters)
{
    return compactSections({ { QStringLiteral("Agent Instructions"), agentPromptField(agent, "instructions") },
                               { QStringLiteral("Agent Summary"), agentPromptField(agent, "summary") } },
        maxCharacters);
}

QString translate(const QJsonObject& agent, int maxCharacters)
{
    QStringList context;
    const std::pair<const char*, const char*> hints[] = { { "Scenario: ", "scenarioHint" },
        { "Audience: ", "audienceHint" }, { "Guardrails: ", "guardrails" }, { "Signature phrases: ", "signaturePhrases" } };
    for (const auto& [label, key] : hints) {
        const QString hint = agentPromptField(agent, key);
        if (!hint.isEmpty())
            context << QLatin1String(label) + hint;
    }
    return compactSections({ { QStringLiteral("Agent Instructions"), agentPromptField(agent, "instructions") },
                               { QStringLiteral("Agent Context"), context.join(QLatin1Char('\n')) },
                               { QStringLiteral("Agent Summary"), agentPromptField(agent, "summary") } },
        maxCharacters);
}

QString voiceTranslation(const QJsonObject& agent)
{
    const QString& instruction = voiceTranslationInstruction();
    const QString payload = translate(agent, 1500 - int(instruction.size()) - 2);
    return payload.isEmpty() ? instruction : instruction + QStringLiteral("\n\n") + payload;
}

} // namespace venkal::AgentPromptPayloads
