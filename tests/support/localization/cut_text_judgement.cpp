#include "tests/support/localization/cut_text_judgement.h"

#include <QList>
#include <QStringView>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace venkal::testing {

namespace {

// A text a view shortened itself ("Ganztägige Termine werden ni…"): the head of a longer
// catalog text, cut inside one of its words. One cut at a word's end may be written so
// ("Creating…" beside the catalog's "Creating new content.").
// The text without its "…", when it ends with one and what stands before ends inside a word.
std::optional<QString> headOfShortened(const QString& text)
{
    QString head = text;
    if (head.endsWith(QChar(0x2026)))
        head.chop(1);
    else if (head.endsWith(QLatin1String("...")))
        head.chop(3);
    else
        return std::nullopt;
    head = head.trimmed();
    if (head.size() < 4 || !head.back().isLetterOrNumber())
        return std::nullopt;
    return head;
}

bool shortenedCatalogText(const QString& head, const QSet<QString>& catalogTexts)
{
    for (const QString& known : catalogTexts) {
        if (known.size() > head.size() && known.startsWith(head) && known.at(head.size()).isLetterOrNumber())
            return true;
    }
    return false;
}

// Of a fixed part past a value, this much at least must stand before the cut: less may as well be
// the value's own end ("Send Alexandra t…" beside "Send {0} to Notion").
constexpr qsizetype fixedHeadAfterAValue = 3;

// Whether `head` from `at` on reads as the template's parts from `part` on, values between them,
// and stops inside a word of a fixed part.
bool stopsInsideAFixedWord(QStringView head, const QStringList& parts, qsizetype part, qsizetype at)
{
    const QString& fixed = parts.at(part);
    const QStringView rest = head.mid(at);
    if (rest.size() < fixed.size()) {
        const qsizetype least = part == 0 ? 1 : fixedHeadAfterAValue;
        return rest.size() >= least && QStringView(fixed).startsWith(rest) && fixed.at(rest.size()).isLetterOrNumber();
    }
    if (!rest.startsWith(fixed) || part + 1 == parts.size())
        return false;
    // A value of one character or more, then the next part.
    for (qsizetype next = at + fixed.size() + 1; next < head.size(); ++next) {
        if (stopsInsideAFixedWord(head, parts, part + 1, next))
            return true;
    }
    return false;
}

bool shortenedTemplateText(const QString& head, const QList<QStringList>& catalogTemplates)
{
    for (const QStringList& parts : catalogTemplates) {
        if (stopsInsideAFixedWord(head, parts, 0, 0))
            return true;
    }
    return false;
}

// Whether the whole text `whole` reads as the template's parts from `part` on from `at` (values
// of one character or more between them, the last part ending it), with `cut` inside a word of a
// fixed part. Knowing the whole, the values are bounded by the fixed parts that follow them.
bool cutInsideAFixedWordOf(QStringView whole, qsizetype cut, const QStringList& parts, qsizetype part, qsizetype at, bool cutInFixed)
{
    const QString& fixed = parts.at(part);
    if (!whole.sliced(at).startsWith(fixed))
        return false;
    const qsizetype end = at + fixed.size();
    cutInFixed = cutInFixed || (cut > at && cut < end && whole.at(cut - 1).isLetterOrNumber() && whole.at(cut).isLetterOrNumber());
    if (part + 1 == parts.size())
        return cutInFixed && end == whole.size();
    const QString& next = parts.at(part + 1);
    if (next.isEmpty())
        return part + 2 == parts.size() && end < whole.size() && cutInFixed;
    for (qsizetype found = whole.indexOf(next, end + 1); found >= 0; found = whole.indexOf(next, found + 1)) {
        if (cutInsideAFixedWordOf(whole, cut, parts, part + 1, found, cutInFixed))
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

bool cutAgainstTheDesign(const QString& kind, const QString& object, const QString& text, CutTextKnown known,
    const QSet<QString>& catalogTexts, const QList<QStringList>& catalogTemplates, const QString& shown)
{
    if (kind == QLatin1String("clipped"))
        return true;
    const QStringList parts = object.split(QLatin1Char('/'));
    for (const ElidedByDesign& place : elidedByDesign()) {
        if (parts.contains(QLatin1String(place.object)))
            return false;
    }
    const QString trimmed = text.trimmed();
    if (known == CutTextKnown::whole) {
        if (catalogTexts.contains(trimmed))
            return true;
        // Where the kit cut a whole text tells a template's fixed word cut inside from a value
        // shortened: the kit keeps the whole text's head.
        const std::optional<QString> head = shown.isEmpty() ? std::nullopt : headOfShortened(shown.trimmed());
        if (!head || !trimmed.startsWith(*head))
            return false;
        return std::any_of(catalogTemplates.begin(), catalogTemplates.end(),
            [&](const QStringList& parts) { return cutInsideAFixedWordOf(trimmed, head->size(), parts, 0, 0, false); });
    }
    if (catalogTexts.contains(trimmed))
        return false;
    const std::optional<QString> head = headOfShortened(trimmed);
    return head && (shortenedCatalogText(*head, catalogTexts) || shortenedTemplateText(*head, catalogTemplates));
}

} // namespace venkal::testing
