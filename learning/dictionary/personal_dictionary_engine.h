#pragma once

#include "app/learning/applied_dictionary_correction.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/settings/translation_target_language.h"
#include "learning/dictionary/personal_dictionary_writing_system_preference.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace venkal {

// Applies the personal dictionary to a produced text: wherever an alias (or the preferred
// spelling in another case or with other separators) of a protected term occurs, the preferred
// spelling replaces it, and the report says which entry replaced what how often. Stateless apart
// from a per-thread cache of compiled patterns; any thread may use it.
class PersonalDictionaryEngine {
public:
    // The text with every eligible entry applied, longest preferred spelling first. Never fails:
    // an entry or term that does not apply is skipped.
    PersonalDictionaryCorrectionResult applyCorrections(const QString& text,
        const QList<PersonalDictionaryEntry>& entries,
        const std::optional<TranslationTargetLanguage>& targetLanguage = std::nullopt) const;

    // Replays the report on the text before correction: every correction must find its
    // matches and replace exactly the recorded number, and the replay must end on the
    // result's text.
    bool validatesCorrectionResult(const QString& originalText, const PersonalDictionaryCorrectionResult& result) const;

    // The preferred spelling, then the aliases: trimmed, blanks dropped, the first of each term
    // key kept.
    static QStringList correctionTerms(const PersonalDictionaryEntry& entry);
    // The term's compiled match pattern, or nothing when it cannot be compiled.
    static std::optional<QRegularExpression> regularExpression(const QString& term);
    // The parts of a term that has an ASCII letter or digit, split at camel case, between letters
    // and digits and at separators: 'GitHub' gives Git, Hub; 'gpt-4o' gives gpt, 4, o.
    static QStringList asciiComponents(const QString& term);
    // The script rule: an entry whose preferred spelling holds East Asian script is left out
    // for a target language that is not Chinese, Japanese or Korean, and for a Latin text.
    static bool passesScriptFilter(const PersonalDictionaryEntry& entry, PersonalDictionaryWritingSystemPreference preference,
        const std::optional<TranslationTargetLanguage>& targetLanguage);
    // Whether the entry may apply to a text of that writing system for that target language.
    static bool isEligible(const PersonalDictionaryEntry& entry, PersonalDictionaryWritingSystemPreference preference,
        const std::optional<TranslationTargetLanguage>& targetLanguage);
};

// A text in which many terms are looked for by the engine's match rules: what every term's
// pattern needs of a text is read from it once, so that most terms that do not occur are
// turned down without running their pattern. Same thread as the engine's cache.
class PersonalDictionaryTermOccurrences {
public:
    explicit PersonalDictionaryTermOccurrences(const QString& text);
    ~PersonalDictionaryTermOccurrences();
    PersonalDictionaryTermOccurrences(const PersonalDictionaryTermOccurrences&) = delete;
    PersonalDictionaryTermOccurrences& operator=(const PersonalDictionaryTermOccurrences&) = delete;

    // The term's pattern matches somewhere in the text.
    bool contains(const QString& term) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace venkal
