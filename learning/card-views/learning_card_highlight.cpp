#include "learning/card-views/learning_card_highlight.h"

#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"

#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace venkal::LearningCardHighlight {
namespace {

std::vector<qsizetype> graphemeBoundaries(const QString& text)
{
    std::vector<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary())
        boundaries.push_back(at);
    if (boundaries.empty() || boundaries.back() != text.size())
        boundaries.push_back(text.size());
    return boundaries;
}

double linearizedChannel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double highlightLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linearizedChannel(rgb.redF()) + 0.7152 * linearizedChannel(rgb.greenF())
        + 0.0722 * linearizedChannel(rgb.blueF());
}

} // namespace

QList<LearningCardTextRange> ranges(const QStringList& expressions, const QString& text)
{
    if (text.isEmpty())
        return {};
    const std::vector<qsizetype> boundaries = graphemeBoundaries(text);
    const auto isBoundary = [&](qsizetype at) { return std::binary_search(boundaries.begin(), boundaries.end(), at); };
    const auto nextBoundary = [&](qsizetype at) {
        const auto next = std::upper_bound(boundaries.begin(), boundaries.end(), at);
        return next == boundaries.end() ? text.size() : *next;
    };
    QList<LearningCardTextRange> found;
    QSet<QString> searched;
    for (const QString& expression : expressions) {
        if (expression.isEmpty() || searched.contains(expression))
            continue;
        searched.insert(expression);
        qsizetype from = 0;
        while (from < text.size()) {
            const qsizetype at = text.indexOf(expression, from, Qt::CaseSensitive);
            if (at < 0)
                break;
            const qsizetype end = at + expression.size();
            if (isBoundary(at) && isBoundary(end)) {
                found.append({ at, expression.size() });
                from = nextBoundary(at);
            } else {
                from = nextBoundary(from);
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    QList<LearningCardTextRange> merged;
    for (const LearningCardTextRange& range : found) {
        if (!merged.isEmpty() && range.start <= merged.last().end()) {
            LearningCardTextRange& last = merged.last();
            last.length = std::max(last.end(), range.end()) - last.start;
        } else {
            merged.append(range);
        }
    }
    return merged;
}

QList<QTextLayout::FormatRange> formats(const QStringList& expressions, const QString& text, TarvoAppearanceMode mode)
{
    QTextCharFormat format;
    format.setForeground(focusColor(mode));
    format.setFont(VenkalTypography::faceFont(VenkalTypography::figtreeFaceName(QFont::DemiBold), 14));
    QList<QTextLayout::FormatRange> result;
    for (const LearningCardTextRange& range : ranges(expressions, text))
        result.append({ int(range.start), int(range.length), format });
    return result;
}

std::array<QColor, 4> contrastSurfaces(TarvoAppearanceMode mode)
{
    const VenkalColorTokenSet& tokens = VenkalColorTokens::forMode(mode);
    const TarvoPaletteValues& palette = TarvoPalette::valuesFor(mode);
    const QColor white(Qt::white);
    const bool creative = &tokens == &VenkalColorTokens::creative();
    const QColor base = creative ? composited(tokens.surfaceOverlay, white) : palette.content;
    return { base, composited(tokens.surfaceOverlay, composited(tokens.bgCanvasPanel, white)),
        composited(palette.card, base), composited(palette.subtleSurface, base) };
}

QColor focusColor(TarvoAppearanceMode mode)
{
    // 101 candidates against four surfaces on every paint would be wasted: the result depends
    // on the mode only. GUI thread.
    static QHash<int, QColor> cache;
    const auto cached = cache.constFind(int(mode));
    if (cached != cache.constEnd())
        return *cached;
    const QColor start = VenkalColorTokens::forMode(mode).brandDefault.toRgb();
    const QColor end = TarvoPalette::valuesFor(mode).textPrimary.toRgb();
    const std::array<QColor, 4> surfaces = contrastSurfaces(mode);
    QColor chosen = QColor::fromRgbF(end.redF(), end.greenF(), end.blueF());
    for (int step = 0; step <= 100; ++step) {
        const double t = step / 100.0;
        const QColor candidate = QColor::fromRgbF(float(start.redF() + (end.redF() - start.redF()) * t),
            float(start.greenF() + (end.greenF() - start.greenF()) * t), float(start.blueF() + (end.blueF() - start.blueF()) * t));
        if (std::all_of(surfaces.begin(), surfaces.end(), [&](const QColor& surface) { return contrastRatio(candidate, surface) >= 4.5; })) {
            chosen = candidate;
            break;
        }
    }
    cache.insert(int(mode), chosen);
    return chosen;
}

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = highlightLuminance(first);
    const double b = highlightLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace venkal::LearningCardHighlight
