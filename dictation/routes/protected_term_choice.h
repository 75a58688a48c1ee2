#pragma once

#include "app/learning/personal_dictionary_entry.h"
#include "app/learning/personal_term_selection_context.h"
#include "dictation/polish/request/personal_terms_selected_event.h"

#include <QList>
#include <QStringList>

namespace venkal {

// The choice of protected terms the dictation requests carry, until the dictionary's learned
// ranking takes over: eligible protected-term entries in the dictionary's own order, each
// term (by its term key) once, at most `limit`.
namespace ProtectedTermChoice {

QList<PersonalTermsSelectionEntry> selectionEntries(const QList<PersonalDictionaryEntry>& entries);
QStringList inDictionaryOrder(
    const QList<PersonalDictionaryEntry>& entries, const PersonalTermSelectionContext& context, int limit);

} // namespace ProtectedTermChoice

} // namespace venkal
