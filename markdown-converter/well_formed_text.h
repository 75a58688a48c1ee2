#pragma once

#include <QString>

namespace venkal {

// The text with every lone surrogate replaced by U+FFFD, unit for unit, so that positions stay
// valid. The pattern engine refuses ill-formed UTF-16 outright (no match at all), which would
// let an unsafe reference through unnoticed.
inline QString wellFormedText(const QString& text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (; i < size; ++i) {
        if (text[i].isSurrogate())
            break;
    }
    if (i == size)
        return text;
    QString out = text;
    for (; i < size; ++i) {
        if (out[i].isHighSurrogate() && i + 1 < size && out[i + 1].isLowSurrogate()) {
            ++i;
        } else if (out[i].isSurrogate()) {
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

} // namespace venkal
