#include "content-actions/ledger/content_action_record_coding.h"

namespace venkal::content_action_coding {

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

JsonResult<QUuid> readUuid(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(text, json::readString(value, path));
    const QUuid id = QUuid::fromString(text);
    if (text.size() != 36 || (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")))
        return Unexpected { json::dataCorrupted(path, QStringLiteral("not a UUID")) };
    return id;
}

} // namespace venkal::content_action_coding
