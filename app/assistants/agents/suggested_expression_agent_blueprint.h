#pragma once

#include "app/assistants/agents/expression_agent.h"
#include "app/settings/translation_target_language.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// A proposed custom assistant offered at the end of onboarding; never stored.
struct SuggestedExpressionAgentBlueprint {
    QUuid id;
    QString name;
    QString summary;
    QString instructions;
    ExpressionAgentMode mode = ExpressionAgentMode::write;
    std::optional<TranslationTargetLanguage> translationTargetLanguage;
    ExpressionAgentAccent accent = ExpressionAgentAccent::amber;
    QString symbol = QStringLiteral("doc.text.fill");
    bool isSelected = false;

    // A new custom assistant (new id, created now, not yet placed in the list) with the given
    // shortcut. Does not look at `isSelected`.
    ExpressionAgent asExpressionAgent(const Hotkey& shortcut, const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    bool operator==(const SuggestedExpressionAgentBlueprint&) const = default;
};

} // namespace venkal
