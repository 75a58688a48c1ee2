#pragma once

#include "app/learning/personal_dictionary_entry.h"
#include "app/settings/translation_target_language.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// Which dictionary entries matter for one request text.
namespace DictionaryRelevance {

// The valid entries that pass the script rule and whose match terms occur in the text, most
// used first, then longest preferred spelling first (list order among equals), at most `limit`.
QList<PersonalDictionaryEntry> relevantDictionaryEntries(const QList<PersonalDictionaryEntry>& entries,
    const QString& text, const std::optional<TranslationTargetLanguage>& targetLanguage, qsizetype limit);

// The preferred spellings of the relevant protected terms, each once, at most `limit`: what a
// rewrite must keep as it is.
QStringList protectedRewriteTerms(const QList<PersonalDictionaryEntry>& entries, const QString& text,
    const std::optional<TranslationTargetLanguage>& targetLanguage, qsizetype limit);

} // namespace DictionaryRelevance

} // namespace venkal
