#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

namespace venkal {

struct ExpressionHistoryEntry;
struct LearningCardOutcome;
enum class InterfaceLanguage;

// The voice translation's answer for one window of the dashboard.
struct TranslationOutputSummary {
    qint64 outputUnits = 0;
    qint64 learningOutputUnits = 0;
    qint64 outputCharacters = 0;
    qint64 learningCharacters = 0;
    bool isComplete = true;

    bool operator==(const TranslationOutputSummary&) const = default;
};

// How much text the built-in voice translation delivered, one record per history entry, and
// how much of it came from the learning cards that went with it. Kept inside the usage
// statistics and saved with them.
struct TranslationOutputAnalytics {
    struct Delivery {
        QUuid id;
        QDateTime createdAt;
        // Unicode scalars of the entry's output text.
        qint64 translationCharacters = 0;
        std::optional<qint64> learningCharacters;
        std::optional<qint64> learningOutputUnits;

        bool operator==(const Delivery&) const = default;
    };

    // In the order recorded, one per history entry; never pruned.
    QList<Delivery> deliveries;
    // Output up to this moment may be missing: the statistics predate these counters.
    std::optional<QDateTime> unknownCoverageThrough;

    // Adds the delivery of a voice translation's input entry once, and the learning card stored
    // on it; other entries change nothing.
    void record(const ExpressionHistoryEntry& entry);
    // Fills in the learning fields of the entry's delivery once, from a generated, displayable
    // card of at least one character: its visible texts' output units and the outcome's count.
    void recordLearning(const LearningCardOutcome& outcome, const QUuid& entryID);
    // The delivery side of a window of `dayCount` days ending with today (none: all time);
    // `outputUnits` stays 0.
    TranslationOutputSummary summary(
        std::optional<int> dayCount, const QTimeZone& zone, const QDateTime& now) const;

    bool operator==(const TranslationOutputAnalytics&) const = default;
};

// "Includes language learning: 1,234 words" in the interface language.
QString translationLearningSubtitle(InterfaceLanguage language, qint64 learningOutputUnits);

} // namespace venkal
