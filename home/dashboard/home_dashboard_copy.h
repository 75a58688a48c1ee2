#pragma once

#include "app/localization/interface_language.h"

#include <QString>

#include <optional>

namespace venkal {

// The fixed texts of the Home page and of the history and snippet views that show the same
// words, written out in all eight interface languages here and never looked up in the catalog.
// Two keys are count words: the caller places the number itself.
enum class HomeDashboardCopy {
    addSnippet,
    editSnippet,
    estimateUnavailable,
    contentActionCount,
    targetLanguageLabel,
    estimatedTimeSaved,
    estimateInsufficientData,
    historyTitle,
    allTab,
    otherTab,
    noMatchingHistory,
    wordUnit,
    snippetsTitle,
    snippetCount,
    snippetsSubtitle,
    addAction,
    manageAllAction,
    copyAction,
    sevenDayWindow,
    allTimeWindow,
    noTrendData,
    estimateWaitsForAccount,
};

namespace home_dashboard_copy {

// The key's text in the language. The count words of the languages with a plural take the
// singular only for a count of exactly 1; every other key ignores `count`.
QString title(HomeDashboardCopy key, InterfaceLanguage language, std::optional<qint64> count = std::nullopt);

} // namespace home_dashboard_copy

} // namespace venkal
