#pragma once

#include "insertion/writeback/identity/writeback_raw_values.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QUuid>
#include <QtGlobal>

namespace venkal {

// Identifies one delivery attempt of a recording's result everywhere: the recording
// (dictation session) and the delivery lifecycle generation within it.
struct WritebackEffectKey {
    QUuid sessionID;
    quint64 generation = 0;

    bool operator==(const WritebackEffectKey&) const = default;

    // The ledger's key text: the lower-case UUID, a colon, the generation in decimal.
    QString ledgerText() const;

    // {"sessionID": upper-case UUID, "generation": number}
    QJsonObject toJson() const;
    static WritebackDecoded<WritebackEffectKey> fromJson(const QJsonValue& value);
};

inline size_t qHash(const WritebackEffectKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.sessionID, key.generation);
}

// The canonical upper-case text of a UUID without braces, as JSON documents carry it.
QString writebackUuidText(const QUuid& id);
// Accepts the canonical text in either case, without braces; anything else is no UUID.
std::optional<QUuid> writebackUuidFromText(const QString& text);

} // namespace venkal
