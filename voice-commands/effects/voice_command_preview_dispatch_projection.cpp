#include "voice-commands/effects/voice_command_preview_dispatch_projection.h"

#include <QRegularExpression>

namespace venkal::VoiceCommandPreviewDispatchProjection {

namespace {

const QString tagsField = QStringLiteral("tags");
const QString priorityField = QStringLiteral("priority");

Unexpected<ArgumentsError> unsupported(const char* capability)
{
    return Unexpected<ArgumentsError> { MCPClientManagerError::unsupportedWorkflowCapability(QString::fromLatin1(capability)) };
}

struct Projection {
    std::optional<QString> operator()(const VoiceCommandFieldValue::Text& text) const { return text.value; }
    std::optional<QString> operator()(const VoiceCommandFieldValue::TextList& list) const
    {
        return list.values.join(QStringLiteral(", "));
    }
    std::optional<QString> operator()(const VoiceCommandFieldValue::Instant& instant) const { return instant.value; }
    std::optional<QString> operator()(const VoiceCommandFieldValue::DurationSeconds& duration) const
    {
        if (duration.value < 1)
            return std::nullopt;
        return QString::number(duration.value);
    }
    std::optional<QString> operator()(const VoiceCommandFieldValue::Priority& priority) const { return priority.value; }
};

} // namespace

bool supportsObsidianTags(const VoiceCommandFieldValue& value)
{
    const auto* list = std::get_if<VoiceCommandFieldValue::TextList>(&value.value);
    if (!list)
        return false;
    // Unicode classes throughout (Qt's engine runs with them on): "\p{N}" is every number, not
    // the ASCII digits alone.
    static const QRegularExpression tag(QStringLiteral("\\A[\\p{L}\\p{M}\\p{N}\\p{S}_/-]+\\z"));
    static const QRegularExpression nonNumber(QStringLiteral("[^\\p{N}]"));
    for (const QString& item : list->values) {
        if (!tag.match(item).hasMatch() || !nonNumber.match(item).hasMatch())
            return false;
    }
    return true;
}

Result<QMap<QString, QString>, ArgumentsError> arguments(
    const QMap<QString, VoiceCommandFieldValue>& fields, std::optional<VoiceWorkflowConnectorKind> connectorKind)
{
    // The tag rules come before any value is read, the priority rule after all of them.
    if (fields.contains(tagsField)) {
        if (connectorKind == VoiceWorkflowConnectorKind::flomoMCP || connectorKind == VoiceWorkflowConnectorKind::notionAPI)
            return unsupported("independent_tags");
        if (connectorKind == VoiceWorkflowConnectorKind::obsidianVault && !supportsObsidianTags(*fields.constFind(tagsField)))
            return unsupported("independent_tags");
    }
    QMap<QString, QString> result;
    for (auto field = fields.cbegin(); field != fields.cend(); ++field) {
        std::optional<QString> text = std::visit(Projection {}, field.value().value);
        if (!text)
            return Unexpected<ArgumentsError> { Error::invalidValue };
        result.insert(field.key(), *text);
    }
    if (connectorKind == VoiceWorkflowConnectorKind::appleReminders && fields.contains(priorityField)) {
        const auto* priority = std::get_if<VoiceCommandFieldValue::Priority>(&fields.constFind(priorityField)->value);
        static const QMap<QString, QString> reminderPriorities {
            { QStringLiteral("high"), QStringLiteral("1") },
            { QStringLiteral("medium"), QStringLiteral("5") },
            { QStringLiteral("low"), QStringLiteral("9") },
        };
        if (!priority || !reminderPriorities.contains(priority->value))
            return unsupported("reminder_priority");
        result.insert(priorityField, reminderPriorities.value(priority->value));
    }
    return result;
}

} // namespace venkal::VoiceCommandPreviewDispatchProjection
