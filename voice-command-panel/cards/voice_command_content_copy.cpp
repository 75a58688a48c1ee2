#include "voice-command-panel/cards/voice_command_content_copy.h"

#include "voice-command-panel/cards/voice_command_outcome_card.h"

#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QStringList>

#include <algorithm>
#include <variant>

namespace venkal::VoiceCommandContentCopy {

namespace {

QString contentCopyValueText(const VoiceCommandFieldValue& value)
{
    return std::visit(
        [](const auto& held) -> QString {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, VoiceCommandFieldValue::TextList>)
                return held.values.join(QLatin1Char('\n'));
            else if constexpr (std::is_same_v<Held, VoiceCommandFieldValue::DurationSeconds>)
                return QString::number(held.value);
            else
                return held.value;
        },
        value.value);
}

QString contentCopyLabel(const QString& field, InterfaceLanguage language)
{
    if (const std::optional<VoiceCommandPreviewCopy::Key> key = VoiceCommandPreviewCopy::key(field))
        return VoiceCommandPreviewCopy::text(*key, language);
    return field;
}

QString contentCopyLine(const QString& field, const QString& value, InterfaceLanguage language)
{
    return contentCopyLabel(field, language) + QStringLiteral(":\n") + value;
}

const QString kContentCopyBlockGap = QStringLiteral("\n\n");

} // namespace

QString sectionSeparator() { return QStringLiteral("\n\n") + QString(8, QChar(0x2500)) + QStringLiteral("\n\n"); }

QString outcomeBlock(const VoiceCommandPreviewOutcome& outcome, InterfaceLanguage language)
{
    QStringList lines { VoiceCommandPreviewCopy::outcomeType(outcome.kind, language) };
    QStringList order = VoiceCommandOutcomeCard::orderedNames(outcome.kind);
    QStringList rest;
    for (auto it = outcome.canonicalFields.cbegin(); it != outcome.canonicalFields.cend(); ++it) {
        if (!order.contains(it.key()))
            rest.append(it.key());
    }
    std::sort(rest.begin(), rest.end());
    order.append(rest);
    for (const QString& field : order) {
        const auto found = outcome.canonicalFields.constFind(field);
        if (found != outcome.canonicalFields.cend())
            lines.append(contentCopyLine(field, contentCopyValueText(found->value), language));
    }
    for (const VoiceCommandSourceReference& reference : outcome.sourceRefs) {
        if (reference.role != QLatin1String("execution_condition") && reference.role != QLatin1String("execution_dependency"))
            continue;
        if (!lines.contains(reference.quote))
            lines.append(reference.quote);
    }
    return lines.join(kContentCopyBlockGap);
}

QString text(const QList<VoiceCommandPreviewOutcome>& outcomes, const QList<VoiceCommandPreviewAttentionItem>& attentionItems,
    const QList<VoiceCommandSourceInput>& sourceInputs, InterfaceLanguage language)
{
    if (outcomes.isEmpty() && sourceInputs.size() == 1)
        return sourceInputs.first().text;
    QStringList items;
    if (!outcomes.isEmpty() || sourceInputs.isEmpty()) {
        for (const VoiceCommandPreviewContentItem& item : VoiceCommandPreviewContentItem::ordered(outcomes, attentionItems)) {
            const QString block = std::holds_alternative<VoiceCommandPreviewOutcome>(item.item)
                ? outcomeBlock(std::get<VoiceCommandPreviewOutcome>(item.item), language)
                : std::get<VoiceCommandPreviewAttentionItem>(item.item).sourceText();
            if (!block.isEmpty())
                items.append(block);
        }
    }
    QStringList sources;
    for (const VoiceCommandSourceInput& input : sourceInputs) {
        const VoiceCommandPreviewCopy::Key label = input.origin == VoiceCommandSourceInputOrigin::correction
            ? VoiceCommandPreviewCopy::Key::correctionInput
            : VoiceCommandPreviewCopy::Key::originalInput;
        sources.append(VoiceCommandPreviewCopy::text(label, language) + QStringLiteral(":\n") + input.text);
    }
    QStringList sections;
    if (const QString section = items.join(sectionSeparator()); !section.isEmpty())
        sections.append(section);
    if (const QString section = sources.join(kContentCopyBlockGap); !section.isEmpty())
        sections.append(section);
    return sections.join(sectionSeparator());
}

QString emailText(const VoiceCommandPreviewOutcome& outcome, InterfaceLanguage language)
{
    QStringList blocks;
    for (const QString& field : { QStringLiteral("subject"), QStringLiteral("body") }) {
        const auto found = outcome.canonicalFields.constFind(field);
        if (found == outcome.canonicalFields.cend())
            continue;
        if (const auto* held = std::get_if<VoiceCommandFieldValue::Text>(&found->value.value))
            blocks.append(contentCopyLine(field, held->value, language));
    }
    return blocks.join(kContentCopyBlockGap);
}

bool isMailForm(const QList<VoiceCommandPreviewOutcome>& outcomes, const QList<VoiceCommandPreviewAttentionItem>& attentionItems,
    const QList<VoiceCommandSourceInput>& sourceInputs, bool all)
{
    return !all && outcomes.size() == 1 && outcomes.first().kind == VoiceCommandOutcomeKind::draft && attentionItems.isEmpty()
        && sourceInputs.isEmpty();
}

QString buttonText(const QList<VoiceCommandPreviewOutcome>& outcomes, const QList<VoiceCommandPreviewAttentionItem>& attentionItems,
    const QList<VoiceCommandSourceInput>& sourceInputs, bool all, InterfaceLanguage language)
{
    if (isMailForm(outcomes, attentionItems, sourceInputs, all))
        return emailText(outcomes.first(), language);
    return text(outcomes, attentionItems, sourceInputs, language);
}

} // namespace venkal::VoiceCommandContentCopy
