#include "app/learning/correction_candidate.h"

namespace venkal {

QJsonObject CorrectionCandidate::toJson() const
{
    return { { QStringLiteral("observed"), observed }, { QStringLiteral("preferred"), preferred },
        { QStringLiteral("kind"), rawValue(kind) } };
}

JsonResult<CorrectionCandidate> CorrectionCandidate::fromJson(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(observedValue, json::requiredValue(object, QStringLiteral("observed"), path));
    VENKAL_JSON_TRY(observedText, json::readString(observedValue, json::joinPath(path, QStringLiteral("observed"))));
    VENKAL_JSON_TRY(preferredValue, json::requiredValue(object, QStringLiteral("preferred"), path));
    VENKAL_JSON_TRY(
        preferredText, json::readString(preferredValue, json::joinPath(path, QStringLiteral("preferred"))));
    VENKAL_JSON_TRY(kindValue, json::requiredValue(object, QStringLiteral("kind"), path));
    VENKAL_JSON_TRY(
        kindCase, json::readRawValue<CorrectionCandidateKind>(kindValue, json::joinPath(path, QStringLiteral("kind"))));
    return CorrectionCandidate { observedText, preferredText, kindCase };
}

} // namespace venkal
