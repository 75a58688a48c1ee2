#include "insertion/writeback/identity/writeback_target_tokens.h"

namespace venkal {

namespace {

WritebackDecoded<QString> writebackTokenRawValue(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected { writeback_json::typeMismatch({}, "an object") };
    auto raw = writeback_json::required(value.toObject(), QStringLiteral("rawValue"));
    if (!raw)
        return Unexpected { raw.error() };
    return writeback_json::readString(*raw, QStringLiteral("rawValue"));
}

} // namespace

WritebackDecoded<WritebackWindowToken> WritebackWindowToken::fromJson(const QJsonValue& value)
{
    auto raw = writebackTokenRawValue(value);
    if (!raw)
        return Unexpected { raw.error() };
    return WritebackWindowToken { *raw };
}

WritebackDecoded<WritebackSurfaceToken> WritebackSurfaceToken::fromJson(const QJsonValue& value)
{
    auto raw = writebackTokenRawValue(value);
    if (!raw)
        return Unexpected { raw.error() };
    return WritebackSurfaceToken { *raw };
}

} // namespace venkal
