#pragma once

#include <QDateTime>
#include <QUuid>

#include <optional>

namespace venkal {

// What a finished run counts as on the dashboard's time-savings summary.
enum class HomeTimeSavingsFeature { aiDictation, vozudiRidi, voiceTranslation, smartActions };
enum class HomeTimeSavingsTask {
    dictation,
    note,
    reminder,
    task,
    calendar,
    translation,
    rewrite,
    summarize,
    explain,
    create,
    custom,
};

// The records the time-savings store is fed with.
//
// Only what the retained-input import builds is modelled here: an observation's list of
// created results is left out, since that import never has any; the store that keeps these
// records brings the rest.
struct HomeSavingsV1 {
    // The size of a text: its words, and its CJK characters counted apart.
    struct TextSize {
        int words = 0;
        int cjk = 0;

        bool operator==(const TextSize&) const = default;
    };

    // One finished run.
    struct Observation {
        QUuid id;
        QDateTime completedAt;
        HomeTimeSavingsFeature feature = HomeTimeSavingsFeature::aiDictation;
        HomeTimeSavingsTask task = HomeTimeSavingsTask::dictation;
        TextSize input;
        TextSize output;
        // The time the run actually took the user, when it was measured in a way the
        // summary can compare.
        std::optional<double> observedSeconds;
        bool requiresConfirmation = false;

        bool operator==(const Observation&) const = default;
    };
};

} // namespace venkal
