#pragma once

#include <QColor>
#include <QString>

#include <string>

namespace venkal::testing {

// A colour as the design tables write it: "#RRGGBB", "#RRGGBB@0.12" below full opacity,
// "clear" when fully transparent. The opacity is rounded to four decimals.
inline std::string describeColour(const QColor& colour)
{
    if (!colour.isValid())
        return "invalid";
    const QColor rgb = colour.toRgb();
    if (rgb.alpha() == 0 && rgb.alphaF() < 1e-6f)
        return "clear";
    const QString hex = rgb.name(QColor::HexRgb).toUpper();
    if (rgb.alphaF() > 0.99995f)
        return hex.toStdString();
    QString opacity = QString::number(rgb.alphaF(), 'f', 4);
    while (opacity.endsWith(QLatin1Char('0')))
        opacity.chop(1);
    return (hex + QLatin1Char('@') + opacity).toStdString();
}

} // namespace venkal::testing
