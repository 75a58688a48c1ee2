#pragma once

#include "app/localization/interface_language.h"
#include "app/localization/venkal_localization_catalog.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace venkal::testing {

// The catalog's texts as `language` shows them, its English keys too (for the texts it keeps).
// Inline: the support library's other users (the test backend) link no catalog.
inline const QSet<QString>& catalogTextsOf(InterfaceLanguage language)
{
    static std::map<InterfaceLanguage, QSet<QString>> known;
    QSet<QString>& texts = known[language];
    if (!texts.isEmpty())
        return texts;
    const VenkalLocalizationCatalog& catalog = VenkalLocalizationCatalog::shared();
    for (auto entry = catalog.exactTexts().cbegin(); entry != catalog.exactTexts().cend(); ++entry) {
        texts.insert(entry.key());
        if (const std::optional<QString> translated = entry.value().text(language))
            texts.insert(*translated);
    }
    return texts;
}

// The fixed parts of the catalog's templates as `language` writes them (the texts around their
// placeholders, CompiledTemplateEntry::fixedParts), two placeholders side by side read as one
// value. English and Chinese write the English templates' (the use site gives the Chinese).
inline const QList<QStringList>& catalogTemplatesOf(InterfaceLanguage language)
{
    static std::map<InterfaceLanguage, QList<QStringList>> known;
    auto [entry, isNew] = known.try_emplace(language);
    if (!isNew)
        return entry->second;
    for (const CompiledTemplateEntry& compiled : VenkalLocalizationCatalog::shared().compiledTemplates()) {
        const std::optional<QString> translated = compiled.localized().text(language);
        QStringList parts = translated ? CompiledTemplateEntry::fixedParts(*translated) : compiled.fixedParts();
        for (qsizetype i = parts.size() - 2; i > 0; --i) {
            if (parts.at(i).isEmpty())
                parts.removeAt(i);
        }
        if (parts.size() > 1)
            entry->second.append(parts);
    }
    return entry->second;
}

// What a measure of a text without its room tells of it: its whole text (the text-fit witness,
// which measures the text the view was given), or the text as it is shown (a label the view gave
// a text already shortened, which may as well end with "…" as written).
enum class CutTextKnown { whole, asShown };

// Whether a text the program drew without its room is a fault a person sees: every text drawn
// past its room ("clipped"), and a text shortened with "…" to its line limit ("elided") when it
// is the program's own words: one of the catalog's texts shortened, or a shown text cut back
// inside a word of one ("Another dat…"; one that ends with a whole word and "…", "Connecting…",
// is taken as written so), or inside a fixed word of one of its templates with values filled in
// ("Send Ada to Noti…" of "Send {0} to Notion"; one stopping inside a value is the value
// shortened, as the design shortens names). The views shorten on purpose what the user or a server wrote (a name, a transcript, a title), and
// the program's own words only where its design says so (`elidedByDesign`). `object` is the path
// of named widgets down to the one that draws it. Of a whole text the view kit shortened itself,
// `shown` is what it showed, when the measure tells it: judged as a text known as shown.
bool cutAgainstTheDesign(const QString& kind, const QString& object, const QString& text, CutTextKnown known,
    const QSet<QString>& catalogTexts, const QList<QStringList>& catalogTemplates, const QString& shown = {});

// Where the design shortens the program's own words by intent: the named widget, and why.
struct ElidedByDesign {
    const char* object;
    const char* why;
};
const QList<ElidedByDesign>& elidedByDesign();

} // namespace venkal::testing
