#include "smart-actions/reply/smart_reply_hud_presentation.h"

#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_typography.h"
#include "app/localization/venkal_copy.h"
#include "app/localization/text_characters.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace venkal {

namespace {

QFont measuringFont()
{
    return VenkalTypography::textViewFont(12, PlatformFontWeight::medium);
}

bool isBlankMessage(const QString& text)
{
    return text.trimmed().isEmpty();
}

// The bounding height of the text drawn from the line-fragment origin with the font's
// leading, wrapped at `width`.
qreal wrappedHeight(const QString& text, qreal width)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QFont font = measuringFont();
    const qreal leading = QFontMetricsF(font).leading();
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.ascent() + line.descent() + leading;
    }
    layout.endLayout();
    return height;
}

} // namespace

int SmartReplyHUDPresentation::measuredTextWidth(const QString& text)
{
    QString measured = TextCharacters::prefix(text, 32);
    if (measured.isEmpty())
        measured = QStringLiteral(" ");
    return int(std::ceil(QFontMetricsF(measuringFont()).horizontalAdvance(measured))) + 32;
}

int SmartReplyHUDPresentation::panelWidth() const
{
    if (mode == Mode::result)
        return resultWidth;
    const bool blank = isBlankMessage(messageText);
    int natural = measuredTextWidth(blank ? placeholder : shownMessage()) + 84;
    // The hint under the field keeps its one line in every language: the panel's surface and
    // the body's margins take 52 pixels of the width around it.
    if (hint)
        natural = std::max(natural, int(std::ceil(QFontMetricsF(HUDPaint::figtree(HUDPaint::Face::medium, 11)).horizontalAdvance(*hint))) + 56);
    const int floor = blank ? 432 : 346;
    return std::min(std::max(floor, natural), maximumDraftWidth);
}

int SmartReplyHUDPresentation::candidateTextWidth() const
{
    return std::max(180, panelWidth() - 26 - 28 - 62 - 16);
}

int SmartReplyHUDPresentation::cardHeight(const QString& candidate) const
{
    return std::max(64, int(std::ceil(wrappedHeight(candidate, candidateTextWidth()))) + 24);
}

int SmartReplyHUDPresentation::panelHeight() const
{
    if (mode == Mode::draft)
        return draftHeight;
    int height = 54;
    for (const QString& candidate : replyCandidates)
        height += cardHeight(candidate);
    if (!replyCandidates.isEmpty())
        height += 10 * int(replyCandidates.size() - 1);
    return height;
}

QString SmartReplyHUDPresentation::badgeText() const
{
    return resultTitle.value_or(VenkalCopy(interfaceLanguage).text(QStringLiteral("回复已生成"), QStringLiteral("Reply ready")));
}

QString SmartReplyHUDPresentation::resultSubtitle() const
{
    const qsizetype options = std::max<qsizetype>(1, replyCandidates.size());
    const QString count = QString::number(options);
    const VenkalCopy copy(interfaceLanguage);
    // One option takes the singular: the catalog holds each form as its own row.
    if (options == 1)
        return copy.templateText(QStringLiteral("已生成 {0} 条回复建议"), QStringLiteral("{0} reply option"), { count });
    return copy.templateText(QStringLiteral("已生成 {0} 条回复建议"), QStringLiteral("{0} reply options"), { count });
}

std::optional<QString> SmartReplyHUDPresentation::optionTitle(int index) const
{
    if (replyCandidates.size() < 2)
        return std::nullopt;
    return VenkalCopy(interfaceLanguage)
        .templateText(QStringLiteral("回复 {0}"), QStringLiteral("Reply {0}"), { QString::number(index + 1) });
}

QString SmartReplyHUDPresentation::copyTitle() const
{
    return VenkalCopy(interfaceLanguage).text(QStringLiteral("复制"), QStringLiteral("Copy"));
}

} // namespace venkal
