#pragma once

#include "platform/system/tasks/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace venkal {

// Why a translation-with-learning answer could not be read.
enum class TranslationLearningStreamError {
    invalidFrame, // a line is no valid record, or records come in the wrong order or number
    truncated, // the answer ended before both records were complete
    oversized, // a line, or an answer that is no stream, is over the limit
    alreadyStarted, // the request was already sent, or the stream has completed
    cancelled,
    transport, // the connection failed or timed out
};

// The two-line NDJSON answer of the voice translation function when a learning card is asked
// for: the translation record, then the learning record, each a JSON object on one line ended
// by a line feed and naming the translation it belongs to. Fed the bytes as they arrive, it
// hands out each record's payload as soon as its line is complete.
class TranslationLearningStreamDecoder {
public:
    static constexpr qsizetype maximumLineBytes = 1024 * 1024;

    struct Event {
        enum class Kind { translation, learning } kind = Kind::translation;
        // The record's payload object, as compact JSON.
        QByteArray payload;
        bool operator==(const Event&) const = default;
    };

    // The id every record must carry as "translation_id" (compared ignoring case).
    explicit TranslationLearningStreamDecoder(QString translationID);

    // The records completed by these bytes, in order.
    Result<QList<Event>, TranslationLearningStreamError> append(const QByteArray& bytes);
    // Succeeds only when both records came and nothing followed the second line.
    Result<bool, TranslationLearningStreamError> finish() const;
    int records() const { return m_records; }

private:
    Result<Event, TranslationLearningStreamError> decodeLine(const QByteArray& line);

    QString m_translationID;
    QByteArray m_buffer;
    int m_records = 0;
};

} // namespace venkal
