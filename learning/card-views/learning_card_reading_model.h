#pragma once

#include "app/learning/cards/learning_card.h"
#include "app/learning/cards/learning_card_history.h"
#include "app/localization/interface_language.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <optional>

class QUrl;

namespace venkal {

enum class TarvoAppearanceMode;

// The headline of a legacy or compact card: a legacy card's first item (or its "why" when it
// has none), a compact card's own pair; nothing for the reading formats.
struct LearningCardContent {
    std::optional<QString> expression;
    QString explanation;
    std::optional<LegacyLearningCard> legacy;

    explicit LearningCardContent(const LearningCard& card);
    bool operator==(const LearningCardContent&) const = default;
};

// What the card views compute before they draw: the labels' language, the styled runs of the
// texts (colour, underline, tint, the item link) and the links' item numbers. Plain values,
// tested without a window.
namespace learning_card_reading {

// The standard colours the reading layouts mark items with, a shade per light or dark mode.
enum class MarkColour { blue, teal, orange, purple };
QColor markColour(MarkColour colour, TarvoAppearanceMode mode);
// The contrastive items' colours by index: teal, orange, purple, again from teal.
QColor contrastiveColour(int index, TarvoAppearanceMode mode);

// The copy table's code: the context's source language when it has one, else the interface
// language's two letters.
QString copyLanguageCode(const std::optional<LearningCardContext>& context, InterfaceLanguage language);

// "venkal-learning://item/N", the only links the card texts carry.
QString itemLink(int index);
// N of an item link (a leading sign allowed); none for any other address.
std::optional<int> itemIndex(const QUrl& url);
std::optional<int> itemIndex(const QString& link);

// The runs of `text` where the anchors occur, longest anchor first (by characters; equal
// lengths by index), a run styled once: the index's colour, underlined, tinted at 0.18 when it
// is the selected one, and linked when asked.
QList<QTextLayout::FormatRange> contrastiveHighlighted(const QString& text, const QStringList& anchors,
    std::optional<int> selected, bool linked, TarvoAppearanceMode mode);

// The selective card's translation: words blue, phrases (any type but grammar) teal, longest
// expression first, each underlined and linked, the selected one tinted; a selected grammar
// item's occurrences backed with the subtle surface and underlined (never linked).
QList<QTextLayout::FormatRange> selectiveHighlightedTranslation(const SelectiveLearningCard& card,
    const std::optional<LearningCardContext>& context, std::optional<int> selected, TarvoAppearanceMode mode);

// The type line of a selective item: words for "word", expressions for "phrase", grammar else.
QString selectiveTypeLabel(const QString& languageCode, const QString& type);
// A contrastive item's title after its target: two spaces, the type's label, " · " and the part
// of speech when it has one.
QString contrastiveTypeSuffix(const QString& languageCode, const ContrastiveLearningItem& item);
// "Other register · label: " (a full-width colon in Chinese and Japanese).
QString registerLabel(const QString& languageCode, const ContrastiveRegisterAlternative& alternative);

} // namespace learning_card_reading

} // namespace venkal
