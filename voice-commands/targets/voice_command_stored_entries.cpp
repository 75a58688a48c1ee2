#include "voice-commands/targets/voice_command_stored_entries.h"

#include "app/storage/raw_value_enum.h"
#include "voice-commands/models/preview/voice_command_field_value.h"
#include "platform/system/time/reference_date.h"
#include "platform/system/files/user_defaults.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

namespace venkal::voice_command_stored_entries {

namespace {

QList<QJsonValue> elementsOf(const QVariant& stored)
{
    QList<QJsonValue> elements;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
    if (!document.isArray())
        return elements;
    const QJsonArray array = document.array();
    for (const QJsonValue& element : array)
        elements.append(element);
    return elements;
}

} // namespace

QList<QJsonValue> read(UserDefaults& defaults, const QString& key, const QString& legacyKey,
    const std::function<QJsonValue(const QJsonValue&)>& fromLegacy)
{
    if (!legacyKey.isEmpty()) {
        const QVariant legacy = defaults.object(legacyKey);
        if (legacy.isValid()) {
            if (!defaults.object(key).isValid()) {
                QList<QJsonValue> moved;
                for (const QJsonValue& element : elementsOf(legacy))
                    moved.append(fromLegacy ? fromLegacy(element) : element);
                write(defaults, key, moved);
            }
            defaults.remove(legacyKey);
        }
    }
    return elementsOf(defaults.object(key));
}

void write(UserDefaults& defaults, const QString& key, const QList<QJsonValue>& elements)
{
    QJsonArray array;
    for (const QJsonValue& element : elements)
        array.append(element);
    defaults.set(key, QJsonDocument(array).toJson(QJsonDocument::Compact));
    // An app the person chose for a kind of outcome is chosen at once: a kill before the
    // domain's delay must not forget it.
    defaults.writeSoon();
}

QJsonValue date(const QDateTime& date)
{
    return referenceDateSeconds(date);
}

std::optional<QDateTime> date(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return dateFromReferenceSeconds(value.toDouble());
}

QJsonValue dateFromLegacy(const QJsonValue& value)
{
    if (!value.isString())
        return value;
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return parsed.isValid() ? date(parsed) : value;
}

bool sameText(const QString& a, const QString& b)
{
    return a == b || a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

std::optional<StoredEntryObjects> objects(const QJsonValue& value)
{
    if (!value.isObject() || !value.toObject().value(QStringLiteral("key")).isObject())
        return std::nullopt;
    const QJsonObject entry = value.toObject();
    return StoredEntryObjects { entry, entry.value(QStringLiteral("key")).toObject() };
}

std::optional<VoiceCommandOutcomeKind> outcomeKind(const QJsonObject& key)
{
    const std::optional<QString> text = string(key, "outcomeKind");
    return text ? fromRawValue<VoiceCommandOutcomeKind>(*text) : std::nullopt;
}

std::optional<QString> string(const QJsonObject& object, const char* name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace venkal::voice_command_stored_entries
