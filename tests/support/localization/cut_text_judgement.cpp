#include "tests/support/localization/cut_text_judgement.h"

#include <QList>
#include <QStringList>

namespace venkal::testing {

namespace {

// A text a view shortened itself ("Ganztägige Termine werden ni…"): the head of a longer
// catalog text, cut inside one of its words. One cut at a word's end may be written so
// ("Creating…" beside the catalog's "Creating new content.").
bool shortenedCatalogText(const QString& text, const QSet<QString>& catalogTexts)
{
    QString head = text;
    if (head.endsWith(QChar(0x2026)))
        head.chop(1);
    else if (head.endsWith(QLatin1String("...")))
        head.chop(3);
    else
        return false;
    head = head.trimmed();
    if (head.size() < 4 || !head.back().isLetterOrNumber())
        return false;
    for (const QString& known : catalogTexts) {
        if (known.size() > head.size() && known.startsWith(head) && known.at(head.size()).isLetterOrNumber())
            return true;
    }
    return false;
}

} // namespace

const QList<ElidedByDesign>& elidedByDesign()
{
    static const QList<ElidedByDesign> places {
        // The first run's looping demo shows, under the request's app, the request the person
        // would say, on one line cut at its tail; the same request stands whole in the example
        // list beside it.
        { "onboarding-loop-stage", "the looping demo's second line holds the request on one line, cut at its tail" },
    };
    return places;
}

bool cutAgainstTheDesign(
    const QString& kind, const QString& object, const QString& text, CutTextKnown known, const QSet<QString>& catalogTexts)
{
    if (kind == QLatin1String("clipped"))
        return true;
    const QStringList parts = object.split(QLatin1Char('/'));
    for (const ElidedByDesign& place : elidedByDesign()) {
        if (parts.contains(QLatin1String(place.object)))
            return false;
    }
    const QString trimmed = text.trimmed();
    if (known == CutTextKnown::whole)
        return catalogTexts.contains(trimmed);
    return !catalogTexts.contains(trimmed) && shortenedCatalogText(trimmed, catalogTexts);
}

} // namespace venkal::testing
