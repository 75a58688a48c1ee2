#include "dictation/polish/response/firebase_expression_polish_fast_layout.h"

namespace venkal {

const QSet<QString>& FirebaseExpressionPolishFastLayout::outcomes()
{
    static const QSet<QString> known { QStringLiteral("applied"), QStringLiteral("unchanged"),
        QStringLiteral("single_sentence"), QStringLiteral("failed") };
    return known;
}

QString FirebaseExpressionPolishFastLayout::removingWhitespace(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        // Every white space and line-break character lies in the Basic Multilingual Plane, so a
        // surrogate half is never one and is kept as it stands.
        if (!c.isSpace())
            kept.append(c);
    }
    return kept;
}

} // namespace venkal
