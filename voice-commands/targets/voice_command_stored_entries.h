#pragma once

#include "app/workflows/voice_command_plan_values.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

class UserDefaults;

// One stored list of remembered destinations, element by element: every element keeps the
// JSON it was read as, and the elements that decode carry their entry beside it. A write puts
// back the elements it did not touch exactly as they were read, those that do not decode
// included, so one unreadable element (written by a newer build, or damaged) never costs the
// other accounts' choices.
template <class Entry> struct VoiceCommandStoredEntries {
    struct Element {
        QJsonValue raw;
        std::optional<Entry> entry;
    };
    QList<Element> elements;

    // The decoded entries that `keep` accepts, in stored order.
    QList<Entry> entries(const std::function<bool(const Entry&)>& keep) const
    {
        QList<Entry> found;
        for (const Element& element : elements) {
            if (element.entry && keep(*element.entry))
                found.append(*element.entry);
        }
        return found;
    }
    // Drops the decoded entries that `matches` names, and those `keep` refuses.
    void removeIf(const std::function<bool(const Entry&)>& matches, const std::function<bool(const Entry&)>& keep)
    {
        elements.removeIf([&](const Element& element) { return element.entry && (matches(*element.entry) || !keep(*element.entry)); });
    }
};

namespace voice_command_stored_entries {

// The elements of the JSON array under `key`; none stored, or not a JSON array: empty.
// Before the first read, a value under `legacyKey` (the earlier build's key) is moved under
// `key`, each element passed through `fromLegacy`, and the earlier key removed; a value
// already under `key` wins and the earlier one is only removed.
QList<QJsonValue> read(UserDefaults& defaults, const QString& key, const QString& legacyKey,
    const std::function<QJsonValue(const QJsonValue&)>& fromLegacy);
// Stores the elements as one compact JSON array under `key`.
void write(UserDefaults& defaults, const QString& key, const QList<QJsonValue>& elements);

// Seconds since 2001-01-01 UTC as a JSON number, the stored form of every date of these lists.
QJsonValue date(const QDateTime& date);
std::optional<QDateTime> date(const QJsonValue& value);
// An earlier build's date text, in the stored form; anything else unchanged.
QJsonValue dateFromLegacy(const QJsonValue& value);
// Texts of these lists are equal as Unicode canonical equivalents: the same letters composed
// or decomposed are one text; letter case counts.
bool sameText(const QString& a, const QString& b);
// An element's object and its nested "key" object; none unless both are objects.
struct StoredEntryObjects {
    QJsonObject entry;
    QJsonObject key;
};
std::optional<StoredEntryObjects> objects(const QJsonValue& value);
// The key's required "outcomeKind", one of the kinds' raw texts, or none.
std::optional<VoiceCommandOutcomeKind> outcomeKind(const QJsonObject& key);
// A required string member, or none.
std::optional<QString> string(const QJsonObject& object, const char* name);

template <class Entry>
VoiceCommandStoredEntries<Entry> decode(const QList<QJsonValue>& elements, const std::function<std::optional<Entry>(const QJsonValue&)>& decoder)
{
    VoiceCommandStoredEntries<Entry> stored;
    for (const QJsonValue& raw : elements)
        stored.elements.append({ raw, decoder(raw) });
    return stored;
}

template <class Entry> QList<QJsonValue> rawElements(const VoiceCommandStoredEntries<Entry>& stored)
{
    QList<QJsonValue> elements;
    for (const auto& element : stored.elements)
        elements.append(element.raw);
    return elements;
}

} // namespace voice_command_stored_entries

} // namespace venkal
