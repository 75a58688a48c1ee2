#pragma once

#include "app/learning/suggested_dictionary_entry.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

class AppState;
enum class InterfaceLanguage;

// Suggestions for the glossary builder, made on this machine from what the user wrote: no
// request reaches the backend. A term is proposed where the user gave it with the spellings it
// is misheard as ("Kubernetes (kubernetis, cube entities)", "Kubernetes = kubernetis / k8s");
// a term without variants corrects nothing and is not proposed. The suggestions are merged by
// term key, cleaned of invalid ones and of those the dictionary already covers.
class DictionaryBootstrapGenerator {
public:
    // The texts as the user typed them; each is trimmed first.
    struct Input {
        QString contextDescription;
        QString namedTerms;
        QString sampleText;
        bool isEmpty() const;
    };

    // Pure: the suggestions found in the texts, in the order found, before any filtering.
    static QList<SuggestedDictionaryEntry> localSuggestions(const Input& input, InterfaceLanguage language);
    // Merged by term key, invalid ones dropped, and only those that add something to `entries`.
    static QList<SuggestedDictionaryEntry> filtered(
        const QList<SuggestedDictionaryEntry>& suggestions, const QList<PersonalDictionaryEntry>& entries);
    static bool addsValue(const SuggestedDictionaryEntry& suggestion, const QList<PersonalDictionaryEntry>& entries);

    // The whole operation against the hub: none (and nothing else done) when all three texts
    // are blank; else it logs the start, writes the progress and result lines to the status
    // message, logs the completion, and returns the kept suggestions.
    static std::optional<QList<SuggestedDictionaryEntry>> generate(AppState& state, const Input& input);
};

} // namespace venkal
