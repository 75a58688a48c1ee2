#pragma once

#include "app/storage/raw_value_enum.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <optional>

namespace venkal {

// What a finished run counts as on the dashboard's time-savings summary. The raw values are
// the case names; a day's stored contributions are keyed by the feature's.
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

template <> struct RawValueTable<HomeTimeSavingsFeature> {
    static constexpr std::array<const char*, 4> names { "aiDictation", "vozudiRidi", "voiceTranslation", "smartActions" };
};
template <> struct RawValueTable<HomeTimeSavingsTask> {
    static constexpr std::array<const char*, 11> names { "dictation", "note", "reminder", "task", "calendar",
        "translation", "rewrite", "summarize", "explain", "create", "custom" };
};

// The "home-savings-v1" policy: the seconds of manual work a finished run saved, against
// typing the text and filing the items by hand. Values and two pure functions; no state, no
// clock, safe on any thread.
struct HomeSavingsV1 {
    static QString policyVersion() { return QStringLiteral("home-savings-v1"); }

    // The size of a text: its words, and its CJK characters counted apart. One typing unit
    // is one second of typing; a word costs one and a half.
    struct TextSize {
        qint64 words = 0;
        qint64 cjk = 0;

        double typingUnits() const { return 1.5 * double(words) + double(cjk); }
        bool operator==(const TextSize&) const = default;
    };

    // One item a run created in another application. Items with one destination group went
    // to one place, which is priced once.
    struct Result {
        QUuid id;
        HomeTimeSavingsTask kind = HomeTimeSavingsTask::note;
        TextSize text;
        qint64 extraFields = 0;
        qint64 destinationGroup = 0;

        bool operator==(const Result&) const = default;
    };

    // One finished run as its producer reports it; a report of the same run again carries
    // the same id.
    struct Observation {
        QUuid id;
        QDateTime completedAt;
        HomeTimeSavingsFeature feature = HomeTimeSavingsFeature::aiDictation;
        HomeTimeSavingsTask task = HomeTimeSavingsTask::dictation;
        TextSize input;
        TextSize output;
        QList<Result> results;
        // The time the run actually took the user, when its producer measured it.
        std::optional<double> observedSeconds;
        bool requiresConfirmation = false;

        bool operator==(const Observation&) const = default;
    };

    // The priced run: no net seconds when no rule prices it or its time was not measured (or
    // cannot be its own). Net seconds may be negative.
    struct Settlement {
        QUuid id;
        QDateTime completedAt;
        HomeTimeSavingsFeature feature = HomeTimeSavingsFeature::aiDictation;
        QString policyVersion;
        std::optional<double> netSeconds;

        bool operator==(const Settlement&) const = default;
    };

    // The bounds every priced or stored run keeps: sizes within 0 to 1,000,000, at most 100
    // results with distinct ids, each with 0 to 100 extra fields and a destination group of
    // 0 or more.
    static constexpr qint64 maximumTextUnits = 1'000'000;
    static constexpr qsizetype maximumResults = 100;
    static constexpr qint64 maximumExtraFields = 100;
    // A measured time beyond 30 days is not a measurement.
    static constexpr double maximumObservedSeconds = 2'592'000;
    // The whole life of a dictation or a voice translation, from the start of its recording to
    // its insertion, stays well within 10 minutes: its recording stops at its time limit of 4
    // minutes, and each answer of the backend is given up after 90 s. A longer time is not the
    // run's own: such runs were measured from a stop request marked on another clock than the
    // pipeline's (36 minutes for a dictation of half a second).
    static constexpr double maximumVoiceRunSeconds = 600;

    static bool sizeInBounds(const TextSize& size);
    static bool structurallyValid(const Observation& observation);
    static bool observedSecondsInBounds(double seconds);
    // Whether a run of the feature can have taken that long: in bounds, and for a dictation or
    // a voice translation no longer than such a run lives.
    static bool observedSecondsPlausible(HomeTimeSavingsFeature feature, double seconds);

    static Settlement settle(const Observation& observation);

private:
    static std::optional<double> manualSeconds(const Observation& observation);
};

} // namespace venkal
