#include "app/errors/app_error_log_entry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include "platform/system/time/reference_date.h"

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace venkal {
namespace {

// About 300,000 years either side: wide enough for any real date, narrow enough that the
// conversion to milliseconds cannot overflow.
constexpr double maximumStoredSeconds = 1e13;

const QString kId = QStringLiteral("id");
const QString kRecordedAt = QStringLiteral("recordedAt");
const QString kTitle = QStringLiteral("title");
const QString kDetail = QStringLiteral("detail");
const QString kArea = QStringLiteral("area");
const QString kHttpStatus = QStringLiteral("httpStatus");
const QString kServerDetail = QStringLiteral("serverDetail");
const QString kErrorType = QStringLiteral("errorType");
const QString kNsDomain = QStringLiteral("nsDomain");
const QString kNsCode = QStringLiteral("nsCode");
const QString kContext = QStringLiteral("context");

JsonResult<qint64> readInteger(const QJsonValue& value, const QString& path, double minimum, double maximum)
{
    if (!value.isDouble())
        return Unexpected { json::typeMismatch(path, "Int") };
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || number < minimum || number > maximum)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Number does not fit in Int")) };
    return static_cast<qint64>(number);
}

JsonResult<QString> readRequiredString(const QJsonObject& object, const QString& key, const QString& path)
{
    VENKAL_JSON_TRY(value, json::requiredValue(object, key, path));
    return json::readString(value, json::joinPath(path, key));
}

JsonResult<std::optional<QString>> readOptionalString(
    const QJsonObject& object, const QString& key, const QString& path)
{
    const std::optional<QJsonValue> value = json::presentValue(object, key);
    if (!value)
        return std::optional<QString>();
    VENKAL_JSON_TRY(text, json::readString(*value, json::joinPath(path, key)));
    return std::optional<QString>(std::move(text));
}

JsonResult<std::optional<qint64>> readOptionalInteger(
    const QJsonObject& object, const QString& key, const QString& path, double minimum, double maximum)
{
    const std::optional<QJsonValue> value = json::presentValue(object, key);
    if (!value)
        return std::optional<qint64>();
    VENKAL_JSON_TRY(number, readInteger(*value, json::joinPath(path, key), minimum, maximum));
    return std::optional<qint64>(number);
}

JsonResult<QUuid> readUuid(const QJsonValue& value, const QString& path)
{
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    VENKAL_JSON_TRY(text, json::readString(value, path));
    if (!canonical.match(text).hasMatch())
        return Unexpected { json::dataCorrupted(
            path, QStringLiteral("Attempted to decode UUID from invalid UUID string.")) };
    return QUuid::fromString(text);
}

JsonResult<QDateTime> readDate(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(seconds, json::readDouble(value, path));
    if (!std::isfinite(seconds) || std::fabs(seconds) > maximumStoredSeconds)
        return Unexpected { json::dataCorrupted(path, QStringLiteral("Date is out of range.")) };
    return QDateTime::fromMSecsSinceEpoch(
        referenceDateMsecsSinceEpoch + static_cast<qint64>(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

double storedSeconds(const QDateTime& date)
{
    return referenceDateSeconds(date);
}

} // namespace

QJsonObject AppErrorLogEntry::toJson() const
{
    QJsonObject object;
    object.insert(kId, id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(kRecordedAt, storedSeconds(recordedAt));
    object.insert(kTitle, title);
    object.insert(kDetail, detail);
    object.insert(kArea, area);
    if (httpStatus)
        object.insert(kHttpStatus, *httpStatus);
    if (serverDetail)
        object.insert(kServerDetail, *serverDetail);
    if (errorType)
        object.insert(kErrorType, *errorType);
    if (nsDomain)
        object.insert(kNsDomain, *nsDomain);
    if (nsCode)
        object.insert(kNsCode, *nsCode);
    QJsonObject contextObject;
    for (auto it = context.cbegin(); it != context.cend(); ++it)
        contextObject.insert(it.key(), it.value());
    object.insert(kContext, contextObject);
    return object;
}

JsonResult<AppErrorLogEntry> AppErrorLogEntry::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    AppErrorLogEntry entry;

    VENKAL_JSON_TRY(idValue, json::requiredValue(object, kId, path));
    VENKAL_JSON_TRY(id, readUuid(idValue, json::joinPath(path, kId)));
    entry.id = id;
    VENKAL_JSON_TRY(recordedAtValue, json::requiredValue(object, kRecordedAt, path));
    VENKAL_JSON_TRY(recordedAt, readDate(recordedAtValue, json::joinPath(path, kRecordedAt)));
    entry.recordedAt = recordedAt;
    VENKAL_JSON_TRY(title, readRequiredString(object, kTitle, path));
    entry.title = title;
    VENKAL_JSON_TRY(detail, readRequiredString(object, kDetail, path));
    entry.detail = detail;
    VENKAL_JSON_TRY(area, readRequiredString(object, kArea, path));
    entry.area = area;

    constexpr double intMinimum = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double intMaximum = static_cast<double>(std::numeric_limits<int>::max());
    // Doubles hold integers exactly only up to 2^53; beyond that a stored code is not ours.
    constexpr double codeLimit = 9007199254740992.0;
    VENKAL_JSON_TRY(httpStatus, readOptionalInteger(object, kHttpStatus, path, intMinimum, intMaximum));
    if (httpStatus)
        entry.httpStatus = static_cast<int>(*httpStatus);
    VENKAL_JSON_TRY(serverDetail, readOptionalString(object, kServerDetail, path));
    entry.serverDetail = serverDetail;
    VENKAL_JSON_TRY(errorType, readOptionalString(object, kErrorType, path));
    entry.errorType = errorType;
    VENKAL_JSON_TRY(nsDomain, readOptionalString(object, kNsDomain, path));
    entry.nsDomain = nsDomain;
    VENKAL_JSON_TRY(nsCode, readOptionalInteger(object, kNsCode, path, -codeLimit, codeLimit));
    entry.nsCode = nsCode;

    const QString contextPath = json::joinPath(path, kContext);
    VENKAL_JSON_TRY(contextValue, json::requiredValue(object, kContext, path));
    VENKAL_JSON_TRY(contextObject, json::readObject(contextValue, contextPath));
    for (auto it = contextObject.constBegin(); it != contextObject.constEnd(); ++it) {
        VENKAL_JSON_TRY(text, json::readString(it.value(), json::joinPath(contextPath, it.key())));
        entry.context.insert(it.key(), text);
    }
    return entry;
}

QByteArray AppErrorLogEntry::encodeList(const QList<AppErrorLogEntry>& entries)
{
    QJsonArray array;
    for (const AppErrorLogEntry& entry : entries)
        array.append(entry.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

JsonResult<QList<AppErrorLogEntry>> AppErrorLogEntry::decodeList(const QByteArray& bytes, QStringList& skipped)
{
    return json::decodeIndependentRecords<AppErrorLogEntry>(
        bytes, skipped, [](const QJsonValue& value, const QString& path) { return decode(value, path); });
}

} // namespace venkal
