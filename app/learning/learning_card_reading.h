#pragma once

#include "app/learning/cards/learning_card_format.h"
#include "app/storage/raw_value_enum.h"

#include <QSet>
#include <QUuid>

namespace venkal {

// The vocabulary of the learning-card reading analytics.
namespace DiscoverAnalytics {

// What the reader did with a card; the raw values are the analytics codes.
enum class LearningCardAction {
    toastShown,
    toastSuppressed,
    toastOpened,
    toastAutoHidden,
    toastDismissed,
    historyExpanded,
    detailsExpanded,
    speechStarted,
    navigated,
    anchorSelected,
};

// Where an anchor was selected.
enum class LearningCardAnchorSource { translation, original, item };

// The surface a reading event came from.
enum class LearningCardSurface { hud, history };

} // namespace DiscoverAnalytics

template <> struct RawValueTable<DiscoverAnalytics::LearningCardAction> {
    static constexpr std::array<const char*, 10> names { "toast_shown", "toast_suppressed", "toast_opened",
        "toast_auto_hidden", "toast_dismissed", "history_expanded", "details_expanded", "speech_started", "navigated",
        "anchor_selected" };
};

template <> struct RawValueTable<DiscoverAnalytics::LearningCardAnchorSource> {
    static constexpr std::array<const char*, 3> names { "translation", "original", "item" };
};

// One presentation's memory of what it already reported: a card's first anchor selection
// counts, later ones do not.
struct LearningCardReadingLog {
    DiscoverAnalytics::LearningCardSurface surface = DiscoverAnalytics::LearningCardSurface::history;
    QSet<QUuid> anchoredCards;

    bool operator==(const LearningCardReadingLog&) const = default;
};

} // namespace venkal
