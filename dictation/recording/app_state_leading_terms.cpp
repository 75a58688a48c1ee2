// The hub's repair of a rewrite that dropped the protected term the dictation began with.

#include "app/hub/app_state.h"

#include "app/hub/hub_user_data_state.h"
#include "app/learning/personal_dictionary_entry.h"
#include "dictation/recording/leading_protected_term_restoration.h"
#include "learning/dictionary/dictionary_relevance.h"

namespace venkal {

QString AppState::protectLeadingRewriteTermsIfNeeded(const QString& text, const QString& originalTranscript,
    std::optional<TranslationTargetLanguage> targetLanguage) const
{
    const QStringList terms = DictionaryRelevance::protectedRewriteTerms(m_userData->personalDictionaryEntries(),
        originalTranscript.trimmed(), targetLanguage, LeadingProtectedTermRestoration::termLimit);
    return LeadingProtectedTermRestoration::restore(text, originalTranscript, terms);
}

} // namespace venkal
