#include "catalog/official_action_result_layout.h"

#include "app/design/venkal_typography.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>

namespace venkal::OfficialActionResultLayout {

namespace {

qreal wrappedHeight(const QString& text, const QFont& font, qreal width)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return std::max(height, QFontMetricsF(font).height());
}

} // namespace

int preferredHeight(const OfficialStructuredResult& result, InterfaceLanguage language, int width)
{
    Q_UNUSED(language)
    const qreal textWidth = std::max(1, width - 2 * padding);
    qreal height = 2 * padding;
    const bool email = result.kind == OfficialStructuredResult::Kind::email;
    if (email && result.subject && !result.subject->trimmed().isEmpty())
        height += wrappedHeight(*result.subject, VenkalTypography::textViewFont(14, PlatformFontWeight::semibold),
                      textWidth)
            + subjectSpacing;
    height += wrappedHeight(email ? result.body : result.local.output, VenkalTypography::textViewFont(14, PlatformFontWeight::medium), textWidth);
    height += copyRowSpacing + copyRowHeight;
    return int(std::ceil(height));
}

} // namespace venkal::OfficialActionResultLayout
