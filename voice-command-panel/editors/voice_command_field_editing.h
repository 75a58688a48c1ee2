#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_plan_values.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace venkal {

// What the panel's field editors need beside the store: which fields of an outcome they offer
// and with which editor, how a typed list or a chosen date and time becomes a field value, and
// the texts that say why an input was refused. Pure functions, no state.
namespace voice_command_field_editing {

// The editor a field takes: the value case its name holds under the field rules. No field
// takes a duration, so there is no editor for one.
enum class EditorKind { text, list, instant, priority };

struct EditableField {
    QString name;
    EditorKind kind = EditorKind::text;
    bool operator==(const EditableField&) const = default;
};

// The fields the panel lets the user edit on an outcome of `kind`, in the order they are shown.
// A calendar event's time zone is not among them: it decides how its times are read.
QList<EditableField> editableFields(VoiceCommandOutcomeKind kind);

// The entries of a list typed on one line: split at commas, semicolons and line breaks, each
// trimmed, empty ones dropped.
QStringList listEntries(const QString& typed);
// The entries as the list editor shows them again.
QString listText(const QStringList& entries);

// The accepted priorities, lowest first ("low", "medium", "high"), and their shown names.
QStringList priorities();
QString priorityText(const QString& priority, InterfaceLanguage language);

// The internet date-time of the wall-clock `date` and `time` in `zone`, with the zone's offset
// at that moment; nothing when the zone skips that time (a daylight-saving change) or the date or
// time is not valid.
std::optional<QString> instantText(const QDate& date, const QTime& time, const QTimeZone& zone);
// The held instant read back as a wall-clock time in `zone`; nothing for anything the field rules
// would not read as an instant.
std::optional<QDateTime> wallTime(const QString& instant, const QTimeZone& zone);

// Why an edit was refused, in `language`.
enum class Refusal {
    // A text above the 8,000-character limit.
    textTooLong,
    // A list above 64 entries or an entry above 512 characters.
    listTooLong,
    // A recipient list above the same limits.
    recipientsTooLong,
    // A date and time that cannot be read, or that the clocks skip.
    instantInvalid,
    // A priority that is not one of the three.
    priorityInvalid,
    // A day the open time cannot be placed on.
    dayInvalid,
    // A destination the store did not take.
    destinationInvalid,
    // The preview cannot be changed now.
    notEditable,
};
QString refusalText(Refusal refusal, InterfaceLanguage language);

// What a field shows for an instant it holds but cannot read (a 31 February from the server),
// in place of the raw text.
QString unreadableInstantText(InterfaceLanguage language);
// What a date editor says under a typed date and time it cannot read, with an `example` of the
// form it reads.
QString unreadTypedInstantText(const QString& example, InterfaceLanguage language);

// The long date of a "YYYY-MM-DD" day in the language's usual locale; the day as given when it
// is not one.
QString dayText(const QString& day, InterfaceLanguage language);

} // namespace voice_command_field_editing
} // namespace venkal
