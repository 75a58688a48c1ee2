#include "voice-commands/preview/voice_command_preview_field_rules.h"

#include "account/backend/exchange/backend_value_readers.h"

#include "voice-commands/models/voice_command_coding.h"

namespace venkal::VoiceCommandPreviewReducer {

namespace {

constexpr qsizetype maximumListItems = 64;
constexpr qsizetype maximumListItemScalars = 512;
constexpr qsizetype maximumTextScalars = 8000;
constexpr qsizetype maximumInstantCharacters = 64;

bool isInstantField(const QString& name)
{
    return name == u"start" || name == u"end" || name == u"due";
}

bool isListField(const QString& name)
{
    return name == u"tags" || name == u"recipients" || name == u"cc" || name == u"bcc";
}

bool isPriorityField(const QString& name)
{
    return name == u"priority";
}

struct Validity {
    const QString& name;

    bool operator()(const VoiceCommandFieldValue::Priority& priority) const
    {
        return isPriorityField(name)
            && (priority.value == u"low" || priority.value == u"medium" || priority.value == u"high");
    }
    bool operator()(const VoiceCommandFieldValue::Instant& instant) const
    {
        return isInstantField(name) && field_rules::date(VoiceCommandFieldValue { instant }).has_value();
    }
    bool operator()(const VoiceCommandFieldValue::TextList& list) const
    {
        if (!isListField(name) || list.values.size() > maximumListItems)
            return false;
        for (const QString& item : list.values) {
            if (voice_command_coding::unicodeScalarCount(item) > maximumListItemScalars)
                return false;
        }
        return true;
    }
    bool operator()(const VoiceCommandFieldValue::Text& text) const
    {
        if (isInstantField(name) || isListField(name) || isPriorityField(name))
            return false;
        return voice_command_coding::unicodeScalarCount(text.value) <= maximumTextScalars;
    }
    bool operator()(const VoiceCommandFieldValue::DurationSeconds&) const { return false; }
};

} // namespace

bool valid(const VoiceCommandFieldValue& value, const QString& name, VoiceCommandOutcomeKind kind)
{
    if (!field_rules::allowedFields(kind).contains(name))
        return false;
    return std::visit(Validity { name }, value.value);
}

namespace field_rules {

const QStringList& allowedFields(VoiceCommandOutcomeKind kind)
{
    static const QStringList calendarEvent { "subject", "start", "end", "timezone", "location", "notes" };
    static const QStringList note { "title", "body", "tags" };
    static const QStringList reminderOrTask { "item", "due", "priority", "notes" };
    static const QStringList draft { "subject", "body", "recipients", "cc", "bcc" };
    switch (kind) {
    case VoiceCommandOutcomeKind::calendarEvent:
        return calendarEvent;
    case VoiceCommandOutcomeKind::note:
        return note;
    case VoiceCommandOutcomeKind::reminder:
    case VoiceCommandOutcomeKind::task:
        return reminderOrTask;
    case VoiceCommandOutcomeKind::draft:
        break;
    }
    return draft;
}

const QStringList& requiredFields(VoiceCommandOutcomeKind kind)
{
    static const QStringList calendarEvent { "subject", "start", "end", "timezone" };
    static const QStringList body { "body" };
    static const QStringList item { "item" };
    switch (kind) {
    case VoiceCommandOutcomeKind::calendarEvent:
        return calendarEvent;
    case VoiceCommandOutcomeKind::reminder:
    case VoiceCommandOutcomeKind::task:
        return item;
    case VoiceCommandOutcomeKind::note:
    case VoiceCommandOutcomeKind::draft:
        break;
    }
    return body;
}

std::optional<QDateTime> date(const std::optional<VoiceCommandFieldValue>& value)
{
    if (!value)
        return std::nullopt;
    const auto* instant = std::get_if<VoiceCommandFieldValue::Instant>(&value->value);
    if (!instant || voice_command_coding::characterCount(instant->value) > maximumInstantCharacters)
        return std::nullopt;
    // The shared reader trims; an instant with blanks around it is no internet date-time.
    if (instant->value.trimmed() != instant->value)
        return std::nullopt;
    if (auto whole = firebaseDate(instant->value, RFC3339Fractions::refused))
        return whole;
    return firebaseDate(instant->value, RFC3339Fractions::allowed);
}

bool isEmpty(const VoiceCommandFieldValue& value)
{
    if (const auto* text = std::get_if<VoiceCommandFieldValue::Text>(&value.value))
        return text->value.trimmed().isEmpty();
    if (const auto* list = std::get_if<VoiceCommandFieldValue::TextList>(&value.value))
        return list->values.isEmpty();
    return false;
}

} // namespace field_rules
} // namespace venkal::VoiceCommandPreviewReducer
