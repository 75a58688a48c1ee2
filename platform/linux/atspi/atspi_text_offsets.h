#pragma once

#include "platform/access/accessibility_value.h"

#include <QString>

#include <optional>

namespace venkal {

// The accessibility bus counts text offsets in code points; the rest of the program counts
// UTF-16 code units. These convert between the two against the element's text, here and
// nowhere else. An offset past the end clamps to the end; a UTF-16 offset inside a surrogate
// pair moves to the pair's start, so a write never splits a character.
class AtspiTextOffsets {
public:
    static qint64 toUtf16(const QString& text, qint64 codePointOffset);
    static qint64 toCodePoints(const QString& text, qint64 utf16Offset);
    // Bus start and end offsets to a range in UTF-16 units (start and end in either order).
    static AccessibilityRange rangeToUtf16(const QString& text, qint64 codePointStart, qint64 codePointEnd);
};

} // namespace venkal
