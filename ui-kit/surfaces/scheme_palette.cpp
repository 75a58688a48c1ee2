#include "ui-kit/surfaces/scheme_palette.h"

namespace venkal::scheme_palette {

void setTextAndField(QPalette& palette, const QColor& text, const QColor& field)
{
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, field);
}

}  // namespace venkal::scheme_palette
