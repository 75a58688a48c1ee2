#include "platform/linux/atspi/atspi_text_offsets.h"

#include <algorithm>

namespace venkal {

qint64 AtspiTextOffsets::toUtf16(const QString& text, qint64 codePointOffset)
{
    qint64 units = 0;
    qint64 points = 0;
    const qint64 size = text.size();
    while (units < size && points < codePointOffset) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < size && text.at(units + 1).isLowSurrogate();
        units += pair ? 2 : 1;
        ++points;
    }
    return units;
}

qint64 AtspiTextOffsets::toCodePoints(const QString& text, qint64 utf16Offset)
{
    qint64 units = 0;
    qint64 points = 0;
    const qint64 limit = std::clamp<qint64>(utf16Offset, 0, text.size());
    while (units < limit) {
        const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate();
        if (pair && units + 2 > limit)
            break; // inside the pair: its start
        units += pair ? 2 : 1;
        ++points;
    }
    return points;
}

AccessibilityRange AtspiTextOffsets::rangeToUtf16(const QString& text, qint64 codePointStart, qint64 codePointEnd)
{
    const qint64 start = toUtf16(text, std::max<qint64>(0, std::min(codePointStart, codePointEnd)));
    const qint64 end = toUtf16(text, std::max<qint64>(0, std::max(codePointStart, codePointEnd)));
    return { start, end - start };
}

} // namespace venkal
