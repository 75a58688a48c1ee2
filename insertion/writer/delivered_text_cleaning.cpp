#include "insertion/writer/delivered_text_cleaning.h"

#include "platform/system/files/plain_stored_text.h"

namespace venkal {

namespace DeliveredTextCleaning {

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QString forTypingIntoTerminal(const QString& text)
{
    QString typed = PlainStoredText::cleaned(text);
    typed.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return typed;
}

bool isSingleLineField(const std::optional<QString>& role)
{
    return role && role->compare(QLatin1String("AXTextField"), Qt::CaseInsensitive) == 0;
}

QString forField(const std::optional<QString>& role, const QString& text)
{
    return isSingleLineField(role) ? PlainStoredText::cleanedLine(text) : text;
}

} // namespace DeliveredTextCleaning

} // namespace venkal
