#include "app/learning/personal_term_key.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace venkal {

namespace {

// The separators the key drops, as they appear in ASCII text: white space, "_", "-", ".", "/".
bool termKeyAsciiSeparator(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'_' || c == u'-' || c == u'.' || c == u'/';
}

bool termKeyIsAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString PersonalTermKey::of(const QString& text)
{
    // Plain ASCII needs no folding tables or normalization: lower case without the separators
    // is the same key, at a fraction of the cost (dictionaries run to thousands of entries).
    if (termKeyIsAscii(text)) {
        QString key;
        key.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (termKeyAsciiSeparator(u))
                continue;
            key.append(QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u));
        }
        return key;
    }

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

bool PersonalTermKey::isEastAsianScalar(char32_t scalar)
{
    return (scalar >= 0x1100 && scalar <= 0x11FF) || (scalar >= 0x3040 && scalar <= 0x30FF)
        || (scalar >= 0x3130 && scalar <= 0x318F) || (scalar >= 0x31F0 && scalar <= 0x31FF)
        || (scalar >= 0x3400 && scalar <= 0x4DBF) || (scalar >= 0x4E00 && scalar <= 0x9FFF)
        || (scalar >= 0xAC00 && scalar <= 0xD7AF) || (scalar >= 0xF900 && scalar <= 0xFAFF);
}

bool PersonalTermKey::containsEastAsianScript(const QString& text)
{
    // Every range lies in the basic plane: the UTF-16 units can be compared as they are.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isEastAsianScalar(c.unicode()); });
}

bool PersonalTermKey::isEmptyKey(const QString& text)
{
    if (termKeyIsAscii(text)) {
        for (const QChar c : text) {
            if (!termKeyAsciiSeparator(c.unicode()))
                return false;
        }
        return true;
    }
    return of(text).isEmpty();
}

bool PersonalTermKey::isValidEntry(const QString& preferred, const QStringList& aliases)
{
    if (aliases.isEmpty() || isEmptyKey(preferred))
        return false;
    for (const QString& alias : aliases) {
        if (isEmptyKey(alias))
            return false;
    }
    return true;
}

} // namespace venkal
