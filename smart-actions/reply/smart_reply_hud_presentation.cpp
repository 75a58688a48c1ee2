#include "smart-actions/reply/smart_reply_hud_presentation.h"

#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_typography.h"
#include "app/localization/venkal_copy.h"
#include "app/localization/text_characters.h"
#include "ui-kit/text/tracked_text.h"

#include <QFontMetricsF>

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

// The height the card's text column takes at `width`, measured as its labels lay their texts
// out: the option title over the reply when there are several, 6 apart, the reply wrapped to
// its full height.
qreal textColumnHeight(const QString& candidate, const std::optional<QString>& title, qreal width)
{
    TrackedTextStyle reply;
    reply.font = HUDPaint::figtree(HUDPaint::Face::medium, 12);
    QString laid = candidate;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    qreal height = TrackedTextLayout(laid, reply).sizeForWidth(width).height();
    if (title) {
        TrackedTextStyle caption;
        caption.font = HUDPaint::figtree(HUDPaint::Face::semibold, 11);
        height += TrackedTextLayout(*title, caption).sizeForWidth(width).height() + 6;
    }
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
    // What the text column is given: the surface's insets, the card's, and beside it the Copy
    // button with the row's spacing. Measured any wider, a reply's last line had no room.
    return std::max(180, contentWidth() - 26 - 28 - (onCopy ? 62 + 12 : 0));
}

int SmartReplyHUDPresentation::cardHeight(const QString& candidate) const
{
    const qsizetype index = replyCandidates.indexOf(candidate);
    const std::optional<QString> title = optionTitle(int(std::max<qsizetype>(index, 0)));
    return std::max(64, int(std::ceil(textColumnHeight(candidate, title, candidateTextWidth()))) + 24);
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
