#include "voice-commands/models/voice_command_coding.h"

#include <QTextBoundaryFinder>

namespace venkal::voice_command_coding {

qsizetype unicodeScalarCount(QStringView text)
{
    qsizetype count = 0;
    const qsizetype size = text.size();
    for (qsizetype index = 0; index < size; ++index) {
        ++count;
        if (text.at(index).isHighSurrogate() && index + 1 < size && text.at(index + 1).isLowSurrogate())
            ++index;
    }
    return count;
}

qsizetype characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

JsonResult<QString> requiredString(const QJsonObject& object, const QString& key, const QString& path)
{
    return json::readRequired(object, key, path, json::readString);
}

JsonResult<std::optional<QString>> optionalString(const QJsonObject& object, const QString& key, const QString& path)
{
    return json::readOptional(object, key, path, json::readString);
}

JsonResult<qint64> requiredInt64(const QJsonObject& object, const QString& key, const QString& path)
{
    return json::readRequired(object, key, path, json::readInt64);
}

JsonResult<bool> requiredBool(const QJsonObject& object, const QString& key, const QString& path)
{
    return json::readRequired(object, key, path, json::readBool);
}

JsonResult<QStringList> requiredStringArray(const QJsonObject& object, const QString& key, const QString& path)
{
    return json::readRequired(object, key, path, json::readStringArray);
}

namespace {

using TextFields = std::initializer_list<std::pair<const char*, QString*>>;
using TextReader = JsonResult<QString> (*)(const QJsonObject&, const QString&, const QString&);

std::optional<JsonDecodingError> readEach(const QJsonObject& object, const QString& path, TextFields fields, TextReader reader)
{
    for (const auto& [key, into] : fields) {
        auto read = reader(object, QLatin1String(key), path);
        if (!read)
            return read.error();
        *into = std::move(read).value();
    }
    return std::nullopt;
}

std::optional<JsonDecodingError> identityLengthError(const QString& text, const QString& path, const QString& key)
{
    // The scalar count is at most the UTF-16 length, so a short text needs no walk.
    if (text.size() <= maximumIdentityScalars || unicodeScalarCount(text) <= maximumIdentityScalars)
        return std::nullopt;
    return json::dataCorrupted(
        json::joinPath(path, key), QStringLiteral("Longer than %1 Unicode scalars.").arg(maximumIdentityScalars));
}

} // namespace

std::optional<JsonDecodingError> readTexts(const QJsonObject& object, const QString& path, TextFields fields)
{
    return readEach(object, path, fields, requiredString);
}

std::optional<JsonDecodingError> readOptionalText(
    const QJsonObject& object, const QString& path, const char* key, std::optional<QString>& into)
{
    auto read = optionalString(object, QLatin1String(key), path);
    if (!read)
        return read.error();
    into = std::move(read).value();
    return std::nullopt;
}

JsonResult<QString> requiredIdentity(const QJsonObject& object, const QString& key, const QString& path)
{
    VENKAL_JSON_TRY(text, requiredString(object, key, path));
    if (auto error = identityLengthError(text, path, key))
        return Unexpected { *error };
    return text;
}

std::optional<JsonDecodingError> readIdentities(const QJsonObject& object, const QString& path, TextFields fields)
{
    return readEach(object, path, fields, requiredIdentity);
}

std::optional<JsonDecodingError> readOptionalIdentity(
    const QJsonObject& object, const QString& path, const char* key, std::optional<QString>& into)
{
    if (auto error = readOptionalText(object, path, key, into))
        return error;
    if (into)
        return identityLengthError(*into, path, QLatin1String(key));
    return std::nullopt;
}

QJsonArray stringArray(const QStringList& texts)
{
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    return array;
}

} // namespace venkal::voice_command_coding
