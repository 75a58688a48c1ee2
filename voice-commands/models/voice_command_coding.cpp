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

std::optional<JsonDecodingError> readTexts(
    const QJsonObject& object, const QString& path, std::initializer_list<std::pair<const char*, QString*>> fields)
{
    for (const auto& [key, into] : fields) {
        auto read = requiredString(object, QLatin1String(key), path);
        if (!read)
            return read.error();
        *into = std::move(read).value();
    }
    return std::nullopt;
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

QJsonArray stringArray(const QStringList& texts)
{
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    return array;
}

} // namespace venkal::voice_command_coding
