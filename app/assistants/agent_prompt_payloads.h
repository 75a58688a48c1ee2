#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace venkal {

// The custom prompt texts an assistant's own fields make, as the routes send them. The fields
// are read from the assistant's stored record under their own names ("instructions",
// "summary", "scenarioHint", "audienceHint", "guardrails", "signaturePhrases").
namespace AgentPromptPayloads {

// Titled sections ("Title:\n" and the body, a blank line between sections), blank bodies left
// out, each body cut so the whole stays within `maxCharacters` graphemes; trimmed. Empty for a
// limit below 1.
QString compactSections(const QList<QPair<QString, QString>>& sections, int maxCharacters);

// "Agent Instructions" and "Agent Summary": the polish and reply prompt.
QString reply(const QJsonObject& agent, int maxCharacters);
// "Agent Instructions", "Agent Context" (scenario, audience, guardrails, signature phrases) and
// "Agent Summary".
QString translate(const QJsonObject& agent, int maxCharacters);
// The fixed faithfulness instruction, then (after a blank line) the translate prompt within
// what is left of 1,500 characters.
QString voiceTranslation(const QJsonObject& agent);

} // namespace AgentPromptPayloads

} // namespace venkal
