#pragma once

#include "app/storage/json_decoding.h"

#include <QJsonObject>
#include <QSet>
#include <QString>

namespace venkal::learning_card_text {

// The most characters the texts of a compact, selective or contrastive card may hold.
constexpr qsizetype characterBudget = 300;

// Nothing is left once whitespace and line breaks are trimmed from both ends.
bool isBlank(const QString& text);
// Unicode scalar values, the unit every card budget counts in: a surrogate pair is one, a
// combining mark is one of its own.
qsizetype characters(const QString& text);
// The names of the keys the object really carries, for the strict decoders' exact key sets.
QSet<QString> keys(const QJsonObject& object);
// A data-corrupted error at the path with one of the decoders' fixed texts.
JsonDecodingError corrupted(const QString& path, const char* description);

} // namespace venkal::learning_card_text
