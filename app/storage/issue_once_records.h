#pragma once

#include "app/storage/json_decoding.h"
#include "app/storage/ordered_json_writer.h"
#include "app/storage/raw_value_enum.h"
#include "platform/system/time/reference_date.h"

#include <QJsonObject>
#include <QLatin1String>
#include <QMap>
#include <QString>

#include <cmath>
#include <optional>

namespace venkal {

// The records of the plain ledgers that let one write reach an application at most once: a
// record is `effectIssued` when the write may go, and `terminal` once it has its outcome. Each
// record keeps its key (compared in full: two keys may join to one name), its state, the outcome
// of a terminal one, and when it was made and last changed (seconds since 2001-01-01 UTC, with
// fraction); the ledger's own fields sit beside them.
enum class IssuedEffectState { effectIssued, terminal };

namespace issue_once {

// "state", and "terminal" when there is an outcome.
template <class Record> void encodeState(OrderedJsonObject& object, const Record& record)
{
    object.insert(QStringLiteral("state"),
        record.state == IssuedEffectState::terminal ? QStringLiteral("terminal") : QStringLiteral("effect_issued"));
    if (record.terminal)
        object.insert(QStringLiteral("terminal"), rawValue(*record.terminal));
}

// "createdAt" and "updatedAt".
template <class Record> void encodeTimes(OrderedJsonObject& object, const Record& record)
{
    object.insert(QStringLiteral("createdAt"), record.createdAt);
    object.insert(QStringLiteral("updatedAt"), record.updatedAt);
}

// A record's object, its key read into `record` (`decodeKey` reads it); the ledger reads the rest.
template <class Record, class DecodeKey>
JsonResult<QJsonObject> readKeyed(const QJsonValue& value, const QString& path, Record& record, DecodeKey decodeKey)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(key, json::readRequired(object, QStringLiteral("key"), path, decodeKey));
    record.key = std::move(key);
    return object;
}

template <class Record> JsonResult<Done> readState(const QJsonObject& object, const QString& path, Record& record)
{
    VENKAL_JSON_TRY(state, json::readRequired(object, QStringLiteral("state"), path, json::readString));
    if (state == QLatin1String("effect_issued"))
        record.state = IssuedEffectState::effectIssued;
    else if (state == QLatin1String("terminal"))
        record.state = IssuedEffectState::terminal;
    else
        return Unexpected { json::dataCorrupted(json::joinPath(path, QStringLiteral("state")), QStringLiteral("unknown state")) };
    using Terminal = typename decltype(record.terminal)::value_type;
    VENKAL_JSON_TRY(terminal, json::readOptional(object, QStringLiteral("terminal"), path, json::readRawValue<Terminal>));
    record.terminal = terminal;
    return Done {};
}

// What a ledger takes for a time: any finite number, or only one that is a date.
enum class Seconds { finite, date };

inline JsonResult<double> readSeconds(const QJsonObject& object, const char* key, const QString& path, Seconds rule)
{
    VENKAL_JSON_TRY(seconds, json::readRequired(object, QLatin1String(key), path, json::readDouble));
    const bool taken = std::isfinite(seconds) && (rule == Seconds::finite || dateFromReferenceSeconds(seconds));
    if (!taken)
        return Unexpected { json::dataCorrupted(json::joinPath(path, QLatin1String(key)),
            rule == Seconds::date ? QStringLiteral("not a date") : QStringLiteral("not a finite number")) };
    return seconds;
}

template <class Record> JsonResult<Done> readTimes(const QJsonObject& object, const QString& path, Record& record, Seconds rule)
{
    VENKAL_JSON_TRY(createdAt, readSeconds(object, "createdAt", path, rule));
    VENKAL_JSON_TRY(updatedAt, readSeconds(object, "updatedAt", path, rule));
    record.createdAt = createdAt;
    record.updatedAt = updatedAt;
    return Done {};
}

// A record that may expire: one whose effect has its outcome. An issued one never does.
template <class Record> bool settled(const Record& record)
{
    return record.state == IssuedEffectState::terminal;
}

// What the record of `key` answers (`Answer` is the ledger's own, {kind, terminal}, its kinds
// named after what they say: terminal, unavailable and the two given): `missing` when there is
// none, `issued` for an issued one, the outcome of a terminal one; unavailable for a record of
// another key whose fields join to the same name (this ledger cannot tell them apart) and for a
// terminal one without its outcome.
template <class Answer, class Record, class Key>
Answer answerOf(const Record* found, const Key& key, decltype(Answer::kind) missing, decltype(Answer::kind) issued)
{
    using Kind = decltype(Answer::kind);
    if (!found)
        return { missing, std::nullopt };
    if (found->key != key)
        return { Kind::unavailable, std::nullopt };
    if (found->state == IssuedEffectState::effectIssued)
        return { issued, std::nullopt };
    if (!found->terminal)
        return { Kind::unavailable, std::nullopt };
    return { Kind::terminal, found->terminal };
}

// The record of `name`, or none.
template <class Record> const Record* find(const QMap<QString, Record>& records, const QString& name)
{
    const auto found = records.constFind(name);
    return found == records.constEnd() ? nullptr : &*found;
}

// Whether the write of `key` may go now, recording it issued when it may (`issue()` makes the
// record): issued, or what its record answers (an issued one: alreadyIssued). `predates`: the
// write was asked for before a damaged ledger this one replaced was kept aside, which may have
// issued it: never written again.
template <class Answer, class Record, class Key, class Issue>
Answer begin(QMap<QString, Record>& records, const QString& name, const Key& key, bool predates, Issue issue)
{
    using Kind = decltype(Answer::kind);
    const Record* found = find(records, name);
    if (!found && !predates) {
        records.insert(name, issue());
        return { Kind::issued, std::nullopt };
    }
    return answerOf<Answer>(found, key, Kind::alreadyIssued, Kind::alreadyIssued);
}

// The issued record of `key`, to be given its outcome; none when there is none.
template <class Record, class Key> Record* issued(QMap<QString, Record>& records, const QString& name, const Key& key)
{
    const auto found = records.find(name);
    if (found == records.end() || found->key != key || found->state != IssuedEffectState::effectIssued)
        return nullptr;
    return &*found;
}

} // namespace issue_once

} // namespace venkal
