#pragma once

#include "app/localization/interface_language.h"
#include "app/localization/localized_date_format.h"

#include <QString>
#include <QTimeZone>

#include <optional>

namespace venkal {

// The instants of a plan's fields (internet date-times with their zone's offset) as the user
// reads and types them: the language's own date and time, in the zone the field is shown in.
namespace VoiceCommandInstantText {

// The language's date and time ("yMMMdjm"), with the long offset ("GMT+08:00") when
// `includesOffset`; it writes and reads the same text.
LocalizedDateFormat localizedFormatter(InterfaceLanguage language, const QTimeZone& zone, bool includesOffset);
// The fixed zone of the offset an internet date-time ends with ("Z", "+05:30"); none for
// anything else or an offset out of range.
std::optional<QTimeZone> sourceTimeZone(const QString& iso8601);
// The zone an instant is shown in: the named zone when it is known, else the text's own offset,
// else the machine's zone.
QTimeZone resolvedTimeZone(const std::optional<QString>& identifier, const QString& iso8601);
// A date and time as a person types it in `language`, read in `zone`: the language's medium and
// short dates and long month names, with its own clock or the 12- or 24-hour one, with or
// without the long offset, and internet date-times with or without their offset; spaces of any
// kind and commas between the parts do not count. What those patterns do not read is read part
// by part: the month's name in full or short, with or without its full stop and the particles
// between the parts, the numbers in the language's order or year first, the clock with its
// seconds, its markers written any way ("9 a.m.", "9PM") and its own units ("9h00", "21 Uhr",
// "9時00分", "오전 9시"), full-width digits and colons. Nothing for anything else, or a time the
// zone skips.
std::optional<QDateTime> typedInstant(const QString& text, InterfaceLanguage language, const QTimeZone& zone);
// The internet date-time of a typed text (as `typedInstant` reads it), with the offset it has in
// the field's zone ("Z" at 0): the named zone, else the source text's offset, else nothing.
std::optional<QString> canonicalISO8601(const QString& text, InterfaceLanguage language,
    const std::optional<QString>& timeZoneIdentifier, const std::optional<QString>& sourceISO8601);
// An internet date-time without fractions read strictly, as the fields hold it; none otherwise.
std::optional<QDateTime> readISO8601(const QString& iso8601);
// `instant` written as an internet date-time with its offset in `zone`, "Z" for 0.
QString writeISO8601(const QDateTime& instant, const QTimeZone& zone);
// A zone named by an identifier the machine knows; none for the empty or an unknown one.
std::optional<QTimeZone> namedZone(const std::optional<QString>& identifier);

} // namespace VoiceCommandInstantText

} // namespace venkal
