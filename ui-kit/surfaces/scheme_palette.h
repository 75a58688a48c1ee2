#pragma once

#include <QColor>
#include <QPalette>

namespace venkal::scheme_palette {

// The colours of an appearance that the style draws a plain widget's words and fields with: a
// window's and a field's words in `text`, a field's ground in `field`, in every colour group. A
// caller that greys the words of disabled controls sets those afterwards.
void setTextAndField(QPalette& palette, const QColor& text, const QColor& field);

}  // namespace venkal::scheme_palette
