#include "learning/card-views/learning_card_reading_model.h"

#include "app/shell/tarvo_appearance_mode.h"
#include "app/catalog/official_catalog.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/tarvo_palette_values.h"
#include "learning/card-views/learning_card_highlight.h"
#include "learning/card-views/learning_card_selective_copy.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QTextBoundaryFinder>
#include <QUrl>

#include <algorithm>

namespace venkal {

LearningCardContent::LearningCardContent(const LearningCard& card)
{
    if (const auto* legacy = card.as<LegacyLearningCard>()) {
        if (legacy->items.isEmpty()) {
            explanation = legacy->why;
        } else {
            expression = legacy->items.first().expression;
            explanation = legacy->items.first().note;
        }
        this->legacy = *legacy;
    } else if (const auto* compact = card.as<CompactLearningCard>()) {
        expression = compact->expression;
        explanation = compact->explanation;
    }
}

namespace learning_card_reading {
namespace {

using Copy = LearningCardSelectiveCopy;

qsizetype readingCharacterCount(const QString& text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool readingRangesOverlap(const LearningCardTextRange& a, const LearningCardTextRange& b)
{
    return a.length > 0 && b.length > 0 && a.start < b.end() && b.start < a.end();
}

struct ReadingAnchor {
    int index = 0;
    QString text;
    QColor colour;
};

// The longest anchors first (equal lengths in their own order), each run taken once.
QList<QTextLayout::FormatRange> styledAnchors(const QString& text, QList<ReadingAnchor> anchors,
    std::optional<int> selected, bool linked)
{
    std::stable_sort(anchors.begin(), anchors.end(), [](const ReadingAnchor& a, const ReadingAnchor& b) {
        return readingCharacterCount(a.text) > readingCharacterCount(b.text);
    });
    QList<LearningCardTextRange> taken;
    QList<QTextLayout::FormatRange> result;
    for (const ReadingAnchor& anchor : anchors) {
        for (const LearningCardTextRange& range : LearningCardHighlight::ranges({ anchor.text }, text)) {
            if (std::any_of(taken.begin(), taken.end(), [&](const auto& t) { return readingRangesOverlap(t, range); }))
                continue;
            taken.append(range);
            QTextCharFormat format;
            format.setForeground(anchor.colour);
            format.setFontUnderline(true);
            if (selected == anchor.index) {
                QColor tint = anchor.colour;
                tint.setAlphaF(0.18f);
                format.setBackground(tint);
            }
            if (linked) {
                format.setAnchor(true);
                format.setAnchorHref(itemLink(anchor.index));
            }
            result.append({ int(range.start), int(range.length), format });
        }
    }
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return result;
}

bool darkMarks(TarvoAppearanceMode mode)
{
    return TarvoPalette::folded(mode) != TarvoAppearanceMode::light;
}

} // namespace

QColor markColour(MarkColour colour, TarvoAppearanceMode mode)
{
    const bool dark = darkMarks(mode);
    QColor hue(0, 122, 255);
    switch (colour) {
    case MarkColour::blue: hue = dark ? QColor(10, 132, 255) : QColor(0, 122, 255); break;
    case MarkColour::teal: hue = dark ? QColor(64, 200, 224) : QColor(48, 176, 199); break;
    case MarkColour::orange: hue = dark ? QColor(255, 159, 10) : QColor(255, 149, 0); break;
    case MarkColour::purple: hue = dark ? QColor(191, 90, 242) : QColor(175, 82, 222); break;
    }
    // The marks are words of the sentence, read on the card: the bare teal and orange came to
    // about 2.2:1 to 2.6:1 on the light card, the blue under 4.5:1 on both.
    const TarvoPaletteValues& values = TarvoPalette::valuesFor(mode);
    return colour_contrast::legibleOn(hue, colour_contrast::composedOver(values.card, values.content));
}

QColor contrastiveColour(int index, TarvoAppearanceMode mode)
{
    static constexpr MarkColour order[] = { MarkColour::teal, MarkColour::orange, MarkColour::purple };
    return markColour(order[((index % 3) + 3) % 3], mode);
}

QString copyLanguageCode(const std::optional<LearningCardContext>& context, InterfaceLanguage language)
{
    if (context && context->sourceLanguageCode)
        return *context->sourceLanguageCode;
    return OfficialCatalog::languageCode(language);
}

QString itemLink(int index)
{
    return QStringLiteral("venkal-learning://item/") + QString::number(index);
}

std::optional<int> itemIndex(const QUrl& url)
{
    if (url.scheme() != QLatin1String("venkal-learning") || url.host() != QLatin1String("item"))
        return std::nullopt;
    const QString path = url.path();
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (last.isEmpty())
        return std::nullopt;
    qsizetype digitsFrom = (last.front() == QLatin1Char('+') || last.front() == QLatin1Char('-')) ? 1 : 0;
    if (digitsFrom == last.size())
        return std::nullopt;
    for (qsizetype at = digitsFrom; at < last.size(); ++at) {
        if (last[at] < QLatin1Char('0') || last[at] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int value = (last.front() == QLatin1Char('+') ? last.mid(1) : last).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<int> itemIndex(const QString& link)
{
    return itemIndex(QUrl(link));
}

QList<QTextLayout::FormatRange> contrastiveHighlighted(const QString& text, const QStringList& anchors,
    std::optional<int> selected, bool linked, TarvoAppearanceMode mode)
{
    QList<ReadingAnchor> pairs;
    for (int index = 0; index < anchors.size(); ++index)
        pairs.append({ index, anchors[index], contrastiveColour(index, mode) });
    return styledAnchors(text, pairs, selected, linked);
}

QList<QTextLayout::FormatRange> selectiveHighlightedTranslation(const SelectiveLearningCard& card,
    const std::optional<LearningCardContext>& context, std::optional<int> selected, TarvoAppearanceMode mode)
{
    if (!context)
        return {};
    const QString& text = context->translation;
    QList<ReadingAnchor> candidates;
    for (int index = 0; index < card.items.size(); ++index) {
        const SelectiveLearningItem& item = card.items[index];
        if (item.type == QLatin1String("grammar"))
            continue;
        const MarkColour colour = item.type == QLatin1String("word") ? MarkColour::blue : MarkColour::teal;
        candidates.append({ index, item.expression, markColour(colour, mode) });
    }
    QList<QTextLayout::FormatRange> result = styledAnchors(text, candidates, selected, true);
    if (selected && *selected >= 0 && *selected < card.items.size()
        && card.items[*selected].type == QLatin1String("grammar")) {
        // Grammar shows in the translation only while chosen: backed, underlined, never linked,
        // laid over the words' and phrases' runs without taking their colour or link.
        QTextCharFormat backing;
        backing.setBackground(TarvoPalette::valuesFor(mode).subtleSurface);
        backing.setFontUnderline(true);
        for (const LearningCardTextRange& range : LearningCardHighlight::ranges({ card.items[*selected].expression }, text))
            result.append({ int(range.start), int(range.length), backing });
    }
    return result;
}

QString selectiveTypeLabel(const QString& languageCode, const QString& type)
{
    const Copy copy(languageCode);
    if (type == QLatin1String("word"))
        return copy.text(Copy::Key::words);
    if (type == QLatin1String("phrase"))
        return copy.text(Copy::Key::expressions);
    return copy.text(Copy::Key::grammar);
}

QString contrastiveTypeSuffix(const QString& languageCode, const ContrastiveLearningItem& item)
{
    const Copy copy(languageCode);
    const Copy::Key key = item.type == QLatin1String("word") ? Copy::Key::wordChoice
        : item.type == QLatin1String("structure")          ? Copy::Key::structure
                                                             : Copy::Key::naturalPhrasing;
    QString suffix = QStringLiteral("  ") + copy.text(key);
    if (item.partOfSpeech)
        suffix += QStringLiteral(" · ") + *item.partOfSpeech;
    return suffix;
}

QString registerLabel(const QString& languageCode, const ContrastiveRegisterAlternative& alternative)
{
    const Copy copy(languageCode);
    const bool fullWidth = languageCode == QLatin1String("zh") || languageCode == QLatin1String("ja");
    return copy.text(Copy::Key::otherRegister) + QStringLiteral(" · ") + alternative.label
        + (fullWidth ? QStringLiteral("：") : QStringLiteral(": "));
}

} // namespace learning_card_reading

} // namespace venkal
