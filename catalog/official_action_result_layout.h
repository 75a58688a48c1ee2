#pragma once

#include "app/localization/interface_language.h"
#include "catalog/official_structured_result.h"

#include <QFont>
#include <QList>
#include <QString>

namespace venkal::OfficialActionResultLayout {

inline constexpr int padding = 12;
inline constexpr int rowSpacing = 12;
inline constexpr int labelSpacing = 4;
inline constexpr int bodySpacing = 8;
inline constexpr int footerHeight = 34;
inline constexpr int footerSpacing = 8;
inline constexpr int textPixelSize = 14;
inline constexpr int captionPixelSize = 11;
inline constexpr int dividerHeight = 1;

// One row of the result's content stack, top to bottom.
struct Row {
    enum class Kind { labelled, text, divider, caption };
    Kind kind = Kind::text;
    QString label; // labelled
    QString text; // labelled, text, caption
    bool strong = false; // the e-mail's subject
    // The object name of the row's text, for tests and tools.
    QString name;
    bool operator==(const Row&) const = default;
};

// The rows of a result: an e-mail's subject block (when it has one) and body; a local
// result's original, a divider, its output under "No changes" (equal UTF-8 bytes only) or
// "Result", and one caption per warning in list order.
QList<Row> rows(const OfficialStructuredResult& result, InterfaceLanguage language);

// The height of a text of the result at a width (at least one line).
qreal textHeight(const QString& text, const QFont& font, qreal width);
QFont textFont(bool strong);
QFont captionFont();

// The card's height at a width: the content (padding and 14-point text included) laid out
// with QTextLayout at that width and rounded up, plus the body's spacing and the footer (42).
// Nothing is cached.
int preferredHeight(const OfficialStructuredResult& result, InterfaceLanguage language, int width);

} // namespace venkal::OfficialActionResultLayout
