#pragma once

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/workspace/expression_workspace.h"

#include <optional>

namespace venkal {

// Finds the built-in assistant that a recording shortcut starts, by its kind's fixed
// identifier, so renaming or reordering assistants never breaks a shortcut. Only assistants
// marked built-in count; among several of the same kind the first in display order wins.
// The retired smart reply is no active kind and is never found.
std::optional<ExpressionAgent> builtInAgent(const ExpressionWorkspace& workspace, BuiltInExpressionAgentKind kind);

// The base dictation shortcut's assistant (AI dictation).
std::optional<ExpressionAgent> messagePolishAgent(const ExpressionWorkspace& workspace);
// The voice-input shortcut's assistant (voice translation).
std::optional<ExpressionAgent> crossLanguageAgent(const ExpressionWorkspace& workspace);
// The translation shortcut's assistant (smart actions).
std::optional<ExpressionAgent> smartTranslateAgent(const ExpressionWorkspace& workspace);

} // namespace venkal
