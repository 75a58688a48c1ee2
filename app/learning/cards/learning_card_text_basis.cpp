#include "app/learning/cards/learning_card_text_basis.h"

namespace venkal {

JsonResult<LearningCardTextBasis> LearningCardTextBasis::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(source, json::readRequired(object, QStringLiteral("source"), path, json::readString));
    VENKAL_JSON_TRY(translation, json::readRequired(object, QStringLiteral("translation"), path, json::readString));
    return LearningCardTextBasis { source, translation };
}

QJsonObject LearningCardTextBasis::toJson() const
{
    return QJsonObject { { QStringLiteral("source"), source }, { QStringLiteral("translation"), translation } };
}

} // namespace venkal
