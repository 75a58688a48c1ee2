#include "dictation/polish/personal_term_key.h"

#include <QRegularExpression>
#include <QStringList>

namespace venkal {

QString PersonalTermKey::of(const QString& text)
{
    // Unicode properties, or "\s" would only know ASCII white space.
    static const QRegularExpression separators(
        QStringLiteral("[\\s_\\-./]+"), QRegularExpression::UseUnicodePropertiesOption);
    // Case folding, then the accents dropped: the decomposed form without its combining marks.
    const QString folded = text.trimmed().toCaseFolded().normalized(QString::NormalizationForm_D);
    QString plain;
    plain.reserve(folded.size());
    for (const QChar c : folded) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        plain.append(c);
    }
    plain = plain.normalized(QString::NormalizationForm_C);
    plain.remove(separators);
    return plain;
}

bool PersonalTermKey::containsEastAsianScript(const QString& text)
{
    for (const char32_t scalar : text.toUcs4()) {
        if ((scalar >= 0x1100 && scalar <= 0x11FF) || (scalar >= 0x3040 && scalar <= 0x30FF)
            || (scalar >= 0x3130 && scalar <= 0x318F) || (scalar >= 0x31F0 && scalar <= 0x31FF)
            || (scalar >= 0x3400 && scalar <= 0x4DBF) || (scalar >= 0x4E00 && scalar <= 0x9FFF)
            || (scalar >= 0xAC00 && scalar <= 0xD7AF) || (scalar >= 0xF900 && scalar <= 0xFAFF))
            return true;
    }
    return false;
}

bool PersonalTermKey::isValidEntry(const QString& preferred, const QStringList& aliases)
{
    if (of(preferred).isEmpty() || aliases.isEmpty())
        return false;
    for (const QString& alias : aliases) {
        if (of(alias).isEmpty())
            return false;
    }
    return true;
}

} // namespace venkal
