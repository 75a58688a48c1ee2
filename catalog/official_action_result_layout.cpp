#include "catalog/official_action_result_layout.h"

#include "app/design/venkal_typography.h"
#include "catalog/official_parameter_labels.h"
#include "ui-kit/text/text_lines.h"

#include <QFontMetricsF>
#include <QTextOption>

#include <cmath>

namespace venkal::OfficialActionResultLayout {

qreal textHeight(const QString& text, const QFont& font, qreal width)
{
    return std::max(text_lines::wrappedHeight(text, font, width, QTextOption::WrapAtWordBoundaryOrAnywhere), QFontMetricsF(font).height());
}

QFont textFont(bool strong)
{
    return VenkalTypography::textViewFont(textPixelSize, strong ? PlatformFontWeight::semibold : PlatformFontWeight::regular);
}

QFont captionFont()
{
    return VenkalTypography::textViewFont(captionPixelSize, PlatformFontWeight::regular);
}

QList<Row> rows(const OfficialStructuredResult& result, InterfaceLanguage language)
{
    const auto label = [language](const char* key) { return OfficialParameterLabels::keyLabel(QLatin1String(key), language); };
    QList<Row> rows;
    if (result.kind == OfficialStructuredResult::Kind::email) {
        if (result.subject)
            rows.append({ Row::Kind::labelled, label("subject"), *result.subject, true, QStringLiteral("official-result-subject") });
        rows.append({ Row::Kind::text, QString(), result.body, false, QStringLiteral("official-result-body") });
        return rows;
    }
    const LocalContentActionResult& local = result.local;
    rows.append({ Row::Kind::labelled, label("original"), local.original, false, QStringLiteral("official-result-original") });
    rows.append({ Row::Kind::divider, QString(), QString(), false, QStringLiteral("official-result-divider") });
    const bool unchanged = local.output.toUtf8() == local.original.toUtf8();
    rows.append({ Row::Kind::labelled, label(unchanged ? "unchanged" : "transformed"), local.output, false,
        QStringLiteral("official-result-output") });
    for (const LocalContentActionResult::Warning warning : local.warnings) {
        const QString code = rawValue(warning);
        rows.append({ Row::Kind::caption, QString(), OfficialParameterLabels::keyLabel(code, language), false,
            QStringLiteral("official-result-warning-") + code });
    }
    return rows;
}

int preferredHeight(const OfficialStructuredResult& result, InterfaceLanguage language, int width)
{
    const qreal textWidth = std::max(1, width - 2 * padding);
    const QFont text = textFont(false);
    const QFont strong = textFont(true);
    const QFont caption = captionFont();
    qreal height = 2 * padding;
    const QList<Row> laid = rows(result, language);
    for (qsizetype i = 0; i < laid.size(); ++i) {
        const Row& row = laid.at(i);
        if (i > 0)
            height += rowSpacing;
        switch (row.kind) {
        case Row::Kind::labelled:
            height += textHeight(row.label, caption, textWidth) + labelSpacing
                + textHeight(row.text, row.strong ? strong : text, textWidth);
            break;
        case Row::Kind::text: height += textHeight(row.text, text, textWidth); break;
        case Row::Kind::divider: height += dividerHeight; break;
        case Row::Kind::caption: height += textHeight(row.text, caption, textWidth); break;
        }
    }
    return int(std::ceil(height)) + bodySpacing + footerHeight;
}

} // namespace venkal::OfficialActionResultLayout
