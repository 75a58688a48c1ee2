#include "voice-workflows/clarification/panel/voice_workflow_clarification_bundle_answer_policy.h"

#include <algorithm>

namespace venkal::VoiceWorkflowClarificationBundleAnswerPolicy {

using Presentation = VoiceWorkflowClarificationHUDPresentation;

std::optional<QList<Presentation::BundleAnswer>> answers(const QList<Presentation::BundleItem>& items,
    const QHash<QString, QString>& inputs, const QHash<QString, QString>& selections)
{
    QList<Presentation::BundleAnswer> result;
    result.reserve(items.size());
    for (const Presentation::BundleItem& item : items) {
        const QString typed = inputs.value(item.id).trimmed();
        if (item.allowsCustomInput && !typed.isEmpty()) {
            result.append({ item.id, std::nullopt, typed });
            continue;
        }
        const auto selection = selections.constFind(item.id);
        const bool isOption = selection != selections.constEnd()
            && std::any_of(item.options.cbegin(), item.options.cend(),
                [&](const Presentation::Option& option) { return option.id == *selection; });
        if (!isOption)
            return std::nullopt;
        result.append({ item.id, *selection, std::nullopt });
    }
    return result;
}

} // namespace venkal::VoiceWorkflowClarificationBundleAnswerPolicy
