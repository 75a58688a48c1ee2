#pragma once

#include "account/backend/exchange/backend_value_readers.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace venkal {

// The date-time parser that the reminder due date, the calendar contract and the other writers
// share. A strict RFC 3339 date-time with its zone (`firebaseDate`), else one of four local
// forms read in the user's current time zone. ISO 8601's other extended forms with an offset
// (minutes without seconds, an offset of whole hours) are read too. A bare date is not a
// date-time here.
class VoiceWorkflowDateParser {
public:
    // `fractions`: whether the RFC 3339 form may carry fractional seconds (the default does
    // not, like an internet date-time without them).
    static std::optional<QDateTime> dateTime(
        const std::optional<QString>& text, RFC3339Fractions fractions = RFC3339Fractions::refused);
    // The same, with the local forms read in `zone`: an event's "10:00" given with its own zone
    // is ten o'clock there, wherever this machine is.
    static std::optional<QDateTime> dateTimeIn(const std::optional<QString>& text, const QTimeZone& zone);

private:
    static std::optional<QDateTime> read(
        const std::optional<QString>& text, RFC3339Fractions fractions, const std::optional<QTimeZone>& zone);
};

} // namespace venkal
