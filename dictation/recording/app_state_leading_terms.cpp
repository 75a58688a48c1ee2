// The hub's repair of a rewrite that dropped the protected term the dictation began with.

#include "app/hub/app_state.h"

#include "app/hub/hub_user_data_state.h"
#include "app/learning/personal_dictionary_entry.h"
#include "dictation/recording/leading_protected_term_restoration.h"

namespace venkal {

QString AppState::protectLeadingRewriteTermsIfNeeded(const QString& text, const QString& originalTranscript,
    std::optional<TranslationTargetLanguage> /*targetLanguage*/) const
{
    // The terms that matter do not depend on the language the text was written in: a
    // protected name keeps its spelling in every language.
    const QStringList terms = LeadingProtectedTermRestoration::protectedTerms(m_userData->personalDictionaryEntries(),
        originalTranscript.trimmed(), LeadingProtectedTermRestoration::termLimit);
    return LeadingProtectedTermRestoration::restore(text, originalTranscript, terms);
}

} // namespace venkal
