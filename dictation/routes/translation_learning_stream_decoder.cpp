#include "dictation/routes/translation_learning_stream_decoder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace venkal {

TranslationLearningStreamDecoder::TranslationLearningStreamDecoder(QString translationID)
    : m_translationID(std::move(translationID))
{
}

Result<TranslationLearningStreamDecoder::Event, TranslationLearningStreamError>
TranslationLearningStreamDecoder::decodeLine(const QByteArray& line)
{
    if (line.size() > maximumLineBytes)
        return Unexpected { TranslationLearningStreamError::oversized };
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return Unexpected { TranslationLearningStreamError::invalidFrame };
    const QJsonObject record = document.object();
    const QJsonValue id = record.value(QStringLiteral("translation_id"));
    if (!id.isString() || id.toString().compare(m_translationID, Qt::CaseInsensitive) != 0)
        return Unexpected { TranslationLearningStreamError::invalidFrame };
    const QJsonValue type = record.value(QStringLiteral("type"));
    if (!type.isString())
        return Unexpected { TranslationLearningStreamError::invalidFrame };
    Event event;
    if (m_records == 0 && type.toString() == QStringLiteral("translation"))
        event.kind = Event::Kind::translation;
    else if (m_records == 1 && type.toString() == QStringLiteral("learning"))
        event.kind = Event::Kind::learning;
    else
        return Unexpected { TranslationLearningStreamError::invalidFrame };
    const QJsonValue payload = record.value(type.toString());
    if (!payload.isObject())
        return Unexpected { TranslationLearningStreamError::invalidFrame };
    event.payload = QJsonDocument(payload.toObject()).toJson(QJsonDocument::Compact);
    ++m_records;
    return event;
}

Result<QList<TranslationLearningStreamDecoder::Event>, TranslationLearningStreamError>
TranslationLearningStreamDecoder::append(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    QList<Event> events;
    qsizetype end = -1;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        auto event = decodeLine(line);
        if (!event)
            return Unexpected { event.error() };
        events << *event;
    }
    if (m_buffer.size() > maximumLineBytes)
        return Unexpected { TranslationLearningStreamError::oversized };
    return events;
}

Result<bool, TranslationLearningStreamError> TranslationLearningStreamDecoder::finish() const
{
    if (m_records != 2 || !m_buffer.isEmpty())
        return Unexpected { TranslationLearningStreamError::truncated };
    return true;
}

} // namespace venkal
