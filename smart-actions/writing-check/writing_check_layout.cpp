#include "smart-actions/writing-check/writing_check_layout.h"

#include "app/design/venkal_typography.h"
#include "smart-actions/writing-check/writing_check_copy.h"
#include "ui-kit/text/text_lines.h"

#include <QFontMetricsF>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace venkal::WritingCheckLayout {

namespace {

// Padding 10 above and below, 6 between the change line and the action row, and the 28 high row.
constexpr qreal kCardAllowance = 54;
constexpr qreal kCardGap = 6;
// The card's padding of 12 on each side and room for the list's scroll indicator.
constexpr qreal kTextInset = 24 + 14;
constexpr qreal kTextFloor = 180;

} // namespace

qreal measuredHeight(const QString& text, qreal fontSize, double weight, qreal width)
{
    const QFont font = VenkalTypography::textViewFont(fontSize, weight);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
    return std::max(lineHeight, std::ceil(text_lines::wrappedHeight(text, font, width, QTextOption::WordWrap)));
}

qreal incompleteHeight(InterfaceLanguage language, qreal width)
{
    return measuredHeight(WritingCheckCopy::droppedNotice(language), 12, PlatformFontWeight::medium, width);
}

QString detailText(const WritingSuggestion& suggestion, InterfaceLanguage language)
{
    const std::optional<WritingCheckCategory> category = writingCheckCategory(suggestion.category);
    const QString label = category ? WritingCheckCopy::categoryLabel(*category, language) : QString();
    const QString reason = suggestion.reason.trimmed();
    if (!label.isEmpty() && !reason.isEmpty())
        return label + QStringLiteral(" \u00B7 ") + reason;
    return label.isEmpty() ? reason : label;
}

QString shownSide(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\t')) {
            shown += QChar(0x21E5);
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            shown += QChar(0x21B5);
        } else if (c.isSpace()) {
            const bool alone = i > 0 && i + 1 < text.size() && !text.at(i - 1).isSpace() && !text.at(i + 1).isSpace();
            shown += alone ? c : QChar(0x2423);
        } else {
            shown += c;
        }
    }
    return shown;
}

QString changeLine(const WritingSuggestion& suggestion)
{
    return shownSide(suggestion.original) + QStringLiteral("  \u2192  ") + shownSide(suggestion.replacement);
}

qreal totalListHeight(const QList<WritingSuggestion>& suggestions, InterfaceLanguage language, qreal width)
{
    if (suggestions.isEmpty())
        return 0;
    const qreal textWidth = std::max(width - kTextInset, kTextFloor);
    qreal total = 0;
    for (const WritingSuggestion& suggestion : suggestions) {
        qreal card = measuredHeight(changeLine(suggestion), 14, PlatformFontWeight::medium, textWidth) + kCardAllowance;
        const QString detail = detailText(suggestion, language);
        if (!detail.isEmpty())
            card += measuredHeight(detail, 12, PlatformFontWeight::regular, textWidth) + kCardGap;
        total += std::ceil(card);
    }
    return total + kCardGap * qreal(suggestions.size() - 1);
}

} // namespace venkal::WritingCheckLayout
