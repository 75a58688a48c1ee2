#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/workflows/voice_command_plan_values.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// The clock times the backend understood for an item whose day the user still has to choose,
// with the dates offered. `fields` turns a chosen date into the item's instants.
struct VoiceCommandTemporalClarification {
    // A wall-clock time in a zone of the time-zone database. The ranges are checked by `fields`.
    struct Clock {
        qint64 hour = 0;
        qint64 minute = 0;
        QString timezone;
        QList<VoiceCommandSourceReference> sourceRefs;

        bool operator==(const Clock&) const = default;
        static JsonResult<Clock> decode(const QJsonValue& value, const QString& path);
        OrderedJsonObject encode() const;
    };

    std::optional<Clock> start;
    std::optional<Clock> end;
    std::optional<Clock> due;
    std::optional<qint64> durationSeconds;
    QString referenceNow;
    QStringList dateChoices;

    // "start", "end" and "due" as instants on the date `date` (YYYY-MM-DD), each with its zone's
    // offset; nothing when the date, a clock, the duration or the order does not hold (a local
    // time that a daylight-saving change skips or repeats included).
    std::optional<QMap<QString, VoiceCommandFieldValue>> fields(const QString& date) const;

    bool operator==(const VoiceCommandTemporalClarification&) const = default;
    static JsonResult<VoiceCommandTemporalClarification> decode(const QJsonValue& value, const QString& path);
    OrderedJsonObject encode() const;
};

} // namespace venkal
