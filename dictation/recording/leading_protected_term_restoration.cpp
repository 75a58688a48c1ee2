#include "dictation/recording/leading_protected_term_restoration.h"

#include "app/localization/character_classes.h"

#include "app/learning/personal_dictionary_entry.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace venkal {
namespace {

qsizetype graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The first and last Unicode scalars, read across surrogate pairs (an astral letter is one
// scalar, not two code units).
char32_t firstScalarOf(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}

char32_t lastScalarOf(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const qsizetype last = text.size() - 1;
    if (last > 0 && text.at(last).isLowSurrogate() && text.at(last - 1).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(last - 1), text.at(last));
    return text.at(last).unicode();
}

} // namespace

bool LeadingProtectedTermRestoration::isAlphanumericScalar(char32_t scalar)
{
    return isLetterMarkOrNumber(scalar);
}

QString LeadingProtectedTermRestoration::restore(const QString& text, const QString& originalTranscript, const QStringList& terms)
{
    const QString transcript = originalTranscript.trimmed();
    const QString trimmed = text.trimmed();
    if (transcript.isEmpty() || trimmed.isEmpty())
        return text;

    QStringList longestFirst = terms;
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
        [](const QString& a, const QString& b) { return graphemeCount(a) > graphemeCount(b); });

    for (const QString& term : longestFirst) {
        // An empty term begins every transcript and would stop the walk at nothing.
        if (term.isEmpty() || !transcript.startsWith(term, Qt::CaseInsensitive))
            continue;
        if (trimmed.contains(term, Qt::CaseInsensitive))
            return text;
        const bool joinWithSpace
            = isAlphanumericScalar(lastScalarOf(term)) && isAlphanumericScalar(firstScalarOf(trimmed));
        return term + (joinWithSpace ? QStringLiteral(" ") : QString()) + trimmed;
    }
    return text;
}

} // namespace venkal
