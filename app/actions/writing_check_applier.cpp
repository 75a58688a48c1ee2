#include "app/actions/writing_check_applier.h"

#include <QStringView>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <numeric>
#include <vector>

namespace venkal {
namespace {

bool acceptedCategory(const QString& category)
{
    return category == QLatin1String("spelling") || category == QLatin1String("grammar")
        || category == QLatin1String("punctuation");
}

// Both ends of the range on grapheme boundaries of `finder`'s text.
bool onWholeCharacters(QTextBoundaryFinder& finder, qsizetype offset, qsizetype length)
{
    finder.setPosition(offset);
    if (!finder.isAtBoundary())
        return false;
    finder.setPosition(offset + length);
    return finder.isAtBoundary();
}

// True when the range fits in `limit`, holds `original` exactly and lies on whole characters.
bool standsAt(const WritingSuggestion& suggestion, const QString& text, qsizetype limit, QTextBoundaryFinder& finder)
{
    const qsizetype length = suggestion.original.size();
    if (length < 1 || suggestion.offset < 0 || suggestion.offset > limit || limit - suggestion.offset < length)
        return false;
    if (QStringView(text).sliced(suggestion.offset, length) != QStringView(suggestion.original))
        return false;
    return onWholeCharacters(finder, suggestion.offset, length);
}

std::vector<qsizetype> orderByOffset(const QList<WritingSuggestion>& suggestions, bool descending)
{
    std::vector<qsizetype> order(size_t(suggestions.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return descending ? suggestions[a].offset > suggestions[b].offset : suggestions[a].offset < suggestions[b].offset;
    });
    return order;
}

} // namespace

bool WritingCheckApplier::liesOnWholeCharacters(const QString& text, qsizetype location, qsizetype length)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    return onWholeCharacters(finder, location, length);
}

WritingCheckApplier::Validated WritingCheckApplier::validated(const QList<WritingSuggestion>& suggestions, const QString& source)
{
    Validated result;
    if (suggestions.isEmpty())
        return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, source);
    qsizetype cursor = 0;
    for (const qsizetype index : orderByOffset(suggestions, false)) {
        const WritingSuggestion& suggestion = suggestions[index];
        if (!acceptedCategory(suggestion.category) || suggestion.offset < cursor
            || !standsAt(suggestion, source, source.size(), finder))
            continue;
        result.suggestions.append(suggestion);
        cursor = suggestion.offset + suggestion.original.size();
    }
    result.dropped = suggestions.size() - result.suggestions.size();
    return result;
}

QString WritingCheckApplier::apply(const QList<WritingSuggestion>& suggestions, const QString& text)
{
    if (suggestions.isEmpty())
        return text;
    QString edited = text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype limit = text.size();
    // Equal offsets keep their given order, so the first given is applied and the next skipped.
    for (const qsizetype index : orderByOffset(suggestions, true)) {
        const WritingSuggestion& suggestion = suggestions[index];
        if (!standsAt(suggestion, text, limit, finder))
            continue;
        edited.replace(suggestion.offset, suggestion.original.size(), suggestion.replacement);
        limit = suggestion.offset;
    }
    return edited;
}

} // namespace venkal
