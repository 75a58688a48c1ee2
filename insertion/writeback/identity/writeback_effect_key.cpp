#include "insertion/writeback/identity/writeback_effect_key.h"


namespace venkal {

QString writebackUuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> writebackUuidFromText(const QString& text)
{
    // 8-4-4-4-12 hexadecimal digits, nothing else (no braces, no spaces).
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString WritebackEffectKey::ledgerText() const
{
    // QUuid writes lower-case hexadecimal digits.
    return sessionID.toString(QUuid::WithoutBraces) + QLatin1Char(':') + QString::number(generation);
}

QJsonObject WritebackEffectKey::toJson() const
{
    return QJsonObject {
        { QStringLiteral("sessionID"), writebackUuidText(sessionID) },
        { QStringLiteral("generation"), writeback_json::encodeUInt64(generation) },
    };
}

WritebackDecoded<WritebackEffectKey> WritebackEffectKey::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected { writeback_json::typeMismatch({}, "an object") };
    const QJsonObject object = value.toObject();
    auto sessionValue = writeback_json::required(object, QStringLiteral("sessionID"));
    if (!sessionValue)
        return Unexpected { sessionValue.error() };
    auto sessionText = writeback_json::readString(*sessionValue, QStringLiteral("sessionID"));
    if (!sessionText)
        return Unexpected { sessionText.error() };
    const auto session = writebackUuidFromText(*sessionText);
    if (!session)
        return Unexpected { WritebackDecodingError { QStringLiteral("Attempted to decode UUID from invalid UUID string.") } };
    auto generationValue = writeback_json::required(object, QStringLiteral("generation"));
    if (!generationValue)
        return Unexpected { generationValue.error() };
    auto generation = writeback_json::readUInt64(*generationValue, QStringLiteral("generation"));
    if (!generation)
        return Unexpected { generation.error() };
    return WritebackEffectKey { *session, *generation };
}

} // namespace venkal
