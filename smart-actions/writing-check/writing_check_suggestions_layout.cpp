#include "smart-actions/writing-check/writing_check_suggestions_layout.h"

#include "app/design/venkal_typography.h"
#include "ui-kit/tracked_text.h"

#include <QVariantMap>

#include <cmath>

namespace venkal::WritingCheckSuggestionsLayout {

namespace {

int textHeight(const QString& text, qreal size, int width)
{
    TrackedTextStyle style;
    style.font = VenkalTypography::textViewFont(size, PlatformFontWeight::medium);
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return int(std::ceil(TrackedTextLayout(laid, style).sizeForWidth(std::max(1, width)).height()));
}

} // namespace

QStringList rowTexts(const WritingCheckResult& content)
{
    QStringList rows;
    for (const WritingSuggestion& suggestion : content.suggestions)
        rows.append(suggestion.original + QStringLiteral(" \u2192 ") + suggestion.replacement);
    return rows;
}

int rowsHeight(const WritingCheckResult& content, int width)
{
    const QStringList rows = rowTexts(content);
    int height = 0;
    for (const QString& row : rows)
        height += std::max(textHeight(row, 13, width - 2 * rowHorizontalPadding - rowCopySide - 8), rowCopySide)
            + 2 * rowVerticalPadding;
    if (!rows.isEmpty())
        height += rowSpacing * int(rows.size() - 1);
    return height;
}

QString incompleteNotice(InterfaceLanguage language)
{
    return interface_language::localized(
        language, QStringLiteral("部分建议未显示。"), QStringLiteral("Some suggestions were left out."));
}

int incompleteNoticeHeight(InterfaceLanguage language, int width)
{
    return textHeight(incompleteNotice(language), 12, width);
}

QString emptyStateText(int droppedCount, InterfaceLanguage language)
{
    if (droppedCount > 0)
        return interface_language::localized(language, QStringLiteral("部分建议无法应用，请逐条检查修改。"),
            QStringLiteral("Some suggestions could not be applied. Review each change."));
    return interface_language::localized(language, QStringLiteral("没有发现问题。"), QStringLiteral("No issues found."));
}

int emptyStateTextHeight(int droppedCount, InterfaceLanguage language, int width)
{
    return textHeight(emptyStateText(droppedCount, language), 14, width);
}

} // namespace venkal::WritingCheckSuggestionsLayout
