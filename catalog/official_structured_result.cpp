#include "catalog/official_structured_result.h"

#include "catalog/official_action_result.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <array>

namespace venkal {
namespace {

const QString draftEmailID = QStringLiteral("official.draft_email");

// The payload keys of every structured result kind; each kind admits only its own.
constexpr std::array<const char*, 9> payloadKeys { "content", "cells", "format", "subject", "body", "titles", "reason",
    "suggestions", "dropped_count" };

struct Envelope {
    QString kind;
    std::optional<QString> subject;
    std::optional<QString> body;
    std::optional<QString> reason;
    qint64 resultVersion = 0;
    QString officialID;
    qint64 catalogVersion = 0;
};

JsonResult<QString> requiredText(const QJsonObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        return Unexpected { json::keyNotFound(QString(), key) };
    if (found->isNull())
        return Unexpected { json::valueNotFound(key, "String") };
    return json::readString(*found, key);
}

JsonResult<qint64> requiredInteger(const QJsonObject& object, const QString& key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        return Unexpected { json::keyNotFound(QString(), key) };
    if (found->isNull())
        return Unexpected { json::valueNotFound(key, "Int") };
    return json::readInt64(*found, key);
}

JsonResult<std::optional<QString>> optionalText(const QJsonObject& object, const QString& key)
{
    const auto value = json::presentValue(object, key);
    if (!value)
        return std::optional<QString>();
    VENKAL_JSON_TRY(text, json::readString(*value, key));
    return std::optional<QString>(std::move(text));
}

JsonResult<Envelope> readEnvelope(const QByteArray& body, QJsonObject& object)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Unexpected { json::dataCorrupted(QString(), QStringLiteral("The given data was not valid JSON.")) };
    if (!document.isObject())
        return Unexpected { json::typeMismatch(QString(), "Dictionary") };
    object = document.object();
    Envelope envelope;
    VENKAL_JSON_TRY(kind, requiredText(object, QStringLiteral("kind")));
    VENKAL_JSON_TRY(subject, optionalText(object, QStringLiteral("subject")));
    VENKAL_JSON_TRY(text, optionalText(object, QStringLiteral("body")));
    VENKAL_JSON_TRY(reason, optionalText(object, QStringLiteral("reason")));
    VENKAL_JSON_TRY(resultVersion, requiredInteger(object, QStringLiteral("result_version")));
    VENKAL_JSON_TRY(officialID, requiredText(object, QStringLiteral("official_id")));
    VENKAL_JSON_TRY(catalogVersion, requiredInteger(object, QStringLiteral("catalog_version")));
    envelope.kind = std::move(kind);
    envelope.subject = std::move(subject);
    envelope.body = std::move(text);
    envelope.reason = std::move(reason);
    envelope.resultVersion = resultVersion;
    envelope.officialID = std::move(officialID);
    envelope.catalogVersion = catalogVersion;
    return envelope;
}

bool onlyPayloadKeys(const QJsonObject& object, std::initializer_list<const char*> allowed)
{
    for (const char* key : payloadKeys) {
        if (!object.contains(QLatin1String(key)))
            continue;
        if (std::find_if(allowed.begin(), allowed.end(), [key](const char* a) { return qstrcmp(a, key) == 0; })
            == allowed.end())
            return false;
    }
    return true;
}

} // namespace

QString OfficialStructuredResult::copyText() const
{
    if (kind == Kind::local)
        return local.output;
    if (subject)
        return *subject + QStringLiteral("\n\n") + body;
    return body;
}

const QSet<QString>& OfficialStructuredResult::actionIDs()
{
    static const QSet<QString> ids { draftEmailID };
    return ids;
}

Result<OfficialActionResult, OfficialStructuredResult::DecodingFailure> OfficialStructuredResult::decode(
    const QByteArray& body, const QString& officialID, const QMap<QString, OfficialParameterValue>& parameters)
{
    QJsonObject object;
    auto read = readEnvelope(body, object);
    if (!read)
        return Unexpected { DecodingFailure { read.error() } };
    const Envelope& envelope = *read;
    const Unexpected<DecodingFailure> mismatch { DecodingFailure { OfficialParameterError::invalidSelection } };
    if (envelope.resultVersion != 3 || envelope.officialID != officialID || envelope.catalogVersion < 6)
        return mismatch;
    if (officialID != draftEmailID)
        return mismatch;
    if (envelope.kind == QStringLiteral("needs_input")) {
        if (!onlyPayloadKeys(object, { "reason" }) || envelope.reason != QStringLiteral("email_purpose_required"))
            return mismatch;
        return OfficialActionResult::emailNeedingInput();
    }
    if (envelope.kind != QStringLiteral("email"))
        return mismatch;
    // A null subject is a deliberate "no subject"; a missing key is a broken envelope.
    if (!onlyPayloadKeys(object, { "subject", "body" }) || !object.contains(QStringLiteral("subject")))
        return mismatch;
    if (!envelope.body || envelope.body->trimmed().isEmpty())
        return mismatch;
    if (envelope.subject && envelope.subject->trimmed().isEmpty())
        return mismatch;
    const auto includeSubject = parameters.constFind(QStringLiteral("include_subject"));
    if (includeSubject != parameters.constEnd() && std::holds_alternative<bool>(*includeSubject)
        && !std::get<bool>(*includeSubject) && envelope.subject)
        return mismatch;
    return OfficialActionResult::ofStructured(email(envelope.subject, *envelope.body));
}

} // namespace venkal
