#pragma once

#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_presentation.h"

#include <QHash>

#include <optional>

namespace venkal {

// The answers of a bundle, or none while one item is unanswered. Pure.
namespace VoiceWorkflowClarificationBundleAnswerPolicy {

// Per item, in order: its trimmed typed text when it allows custom input and the text is not
// blank, else its stored choice when that is one of its options; none as soon as one item has
// neither. No items give an empty list.
std::optional<QList<VoiceWorkflowClarificationHUDPresentation::BundleAnswer>> answers(
    const QList<VoiceWorkflowClarificationHUDPresentation::BundleItem>& items, const QHash<QString, QString>& inputs,
    const QHash<QString, QString>& selections);

} // namespace VoiceWorkflowClarificationBundleAnswerPolicy

} // namespace venkal
