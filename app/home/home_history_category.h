#pragma once

namespace venkal {

// The filter of the history list.
enum class HomeHistoryCategory {
    all,
    dictation,
    actions,
    intent,
    translation,
    other,
};

// The sub-filter of the translation history.
enum class HomeHistoryTranslationSubcategory {
    all,
    learningCards,
};

}  // namespace venkal
