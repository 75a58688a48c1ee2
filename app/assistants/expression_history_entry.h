#pragma once

#include "app/storage/json_decoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

enum class TranslationTargetLanguage;

// One finished result in the history. The record models what the hub reads (identity and
// time); every other stored key (texts, assistant, timings, learning card...) stays in
// `otherFields` as read and is written back unchanged.
struct ExpressionHistoryEntry {
    QUuid id;
    QDateTime createdAt;
    QJsonObject otherFields;

    // "id" and "createdAt" are required and must not be null.
    static JsonResult<ExpressionHistoryEntry> decode(const QJsonValue& value, const QString& path = {});
    QJsonObject toJson() const;

    // The language a voice translation's entry was translated into ("translationTargetLanguage");
    // none for other entries and for a value this build does not know.
    std::optional<TranslationTargetLanguage> translationTargetLanguage() const;
    void setTranslationTargetLanguage(const std::optional<TranslationTargetLanguage>& language);

    bool operator==(const ExpressionHistoryEntry&) const = default;
};

// The identifiers of the entries.
QSet<QUuid> historyEntryIDs(const QList<ExpressionHistoryEntry>& entries);

// What the writeback effect ledger keeps with a dictation's write into another application,
// so that its history entry is made even when the run ends between the write and the entry
// (a kill just after the paste): the entry as it would be made, and the account data
// namespace the run counts for (none: recorded before any account).
struct DeliveredHistoryRecord {
    ExpressionHistoryEntry entry;
    std::optional<QString> dataNamespace;

    // {"entry": the entry's stored form, "dataNamespace": text, when there is one}
    QJsonObject toJson() const;
    static std::optional<DeliveredHistoryRecord> fromJson(const QJsonObject& object);
};

} // namespace venkal
