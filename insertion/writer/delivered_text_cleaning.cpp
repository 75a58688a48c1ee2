#include "insertion/writer/delivered_text_cleaning.h"

namespace venkal {

namespace DeliveredTextCleaning {

namespace {

bool isControl(char16_t unit)
{
    return unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit <= 0x9F);
}

} // namespace

QString withoutControlCharacters(const QString& text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit == u'\r') {
            cleaned.append(QLatin1Char('\n'));
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (unit == u'\n' || unit == u'\t' || !isControl(unit))
            cleaned.append(text.at(i));
    }
    return cleaned;
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QString forTypingIntoTerminal(const QString& text)
{
    QString typed = withoutControlCharacters(text);
    typed.remove(QLatin1Char('\t'));
    return typed;
}

} // namespace DeliveredTextCleaning

} // namespace venkal
