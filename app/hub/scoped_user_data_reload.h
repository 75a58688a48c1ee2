#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/home/home_savings_v1.h"
#include "app/learning/personal_dictionary_entry.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace venkal {

// The fields of a history entry that the import of retained inputs into the time-savings
// store reads.
struct RetainedInputEntry {
    // The run's timing, as far as the import reads it.
    struct PipelineTiming {
        std::optional<int> measurementVersion;
        double totalDurationSeconds = 0;
        // From the client timing record; none when the record or the value is missing.
        std::optional<double> insertionTerminalOffsetSeconds;

        bool operator==(const PipelineTiming&) const = default;
    };

    QUuid id;
    QDateTime createdAt;
    std::optional<QUuid> agentID;
    QString transcript;
    QString outputText;
    double recordingDurationSeconds = 0;
    std::optional<PipelineTiming> pipelineTiming;

    // The entry's assistant, texts, duration and timing (its version, total and the client
    // record's "insertionTerminalOffsetSeconds").
    static RetainedInputEntry fromHistoryEntry(const ExpressionHistoryEntry& entry);
};

// The parts of reloading an account's data that need nothing of the hub.
namespace scoped_user_data_reload {

// The workspace a new account starts with when the one it loaded records no onboarding
// decision: the decision taken under the previous account's workspace is carried over, a
// completed onboarding winning over a dismissed one, and any onboarding progress dropped. A
// loaded workspace that records a decision of its own, or a previous one without a decision,
// leaves the loaded workspace as it is.
ExpressionWorkspace carryingOverOnboardingDecision(
    ExpressionWorkspace loaded, const std::optional<ExpressionWorkspace>& previous);

// The personal dictionary in the order the hub holds it: entries the user added before
// entries learned from corrections, each group by preferred spelling, compared
// case-insensitively in the given locale. Entries that compare equal keep their order. The
// hub saves the result only when it differs from the entries as loaded.
QList<PersonalDictionaryEntry> sortedPersonalDictionaryEntries(
    QList<PersonalDictionaryEntry> entries, const QLocale& locale = QLocale());

// The time the user spent on a retained input, recording included: only for timings of
// measurement version 5, from the moment the insertion ended (or, without that mark, the
// whole run), when that and the recording's length are both finite and not negative.
std::optional<double> retainedInputObservedSeconds(const RetainedInputEntry& entry);

// Counts the words and CJK characters of a text for the time-savings records.
using TextSizeCounter = std::function<HomeSavingsV1::TextSize(const QString&)>;

// The time-savings observations of the dashboard's input history, in order: one for each
// entry made by the workspace's built-in AI dictation or voice translation assistant.
// Entries without an assistant, of an assistant the workspace does not hold, of a custom
// assistant or of another built-in one give none.
QList<HomeSavingsV1::Observation> retainedInputObservations(
    const QList<RetainedInputEntry>& entries, const ExpressionWorkspace& workspace, const TextSizeCounter& textSize);

} // namespace scoped_user_data_reload

} // namespace venkal
