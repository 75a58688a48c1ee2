#include "app/learning/cards/learning_card_text.h"

namespace venkal::learning_card_text {

bool isBlank(const QString& text)
{
    // QChar::isSpace is the Unicode separators with tab, U+000A to U+000D and U+0085: the
    // whitespace-and-newline set the cards are tested with.
    for (const QChar character : text) {
        if (!character.isSpace())
            return false;
    }
    return true;
}

qsizetype characters(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
            ++index;
        ++count;
    }
    return count;
}

QSet<QString> keys(const QJsonObject& object)
{
    const QStringList names = object.keys();
    return QSet<QString>(names.cbegin(), names.cend());
}

bool allDistinct(const QStringList& texts)
{
    return QSet<QString>(texts.cbegin(), texts.cend()).size() == texts.size();
}

JsonDecodingError corrupted(const QString& path, const char* description)
{
    return json::dataCorrupted(path, QString::fromLatin1(description));
}

} // namespace venkal::learning_card_text
