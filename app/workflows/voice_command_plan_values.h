#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <variant>

namespace venkal {

// The field vocabulary of voice commands (kinds, field values, canonical fields) and what the
// hub reads of a voice command's confirmed plan, its preview outcomes and their effects (the
// time savings and the workflow activity). The vocabulary is shared whole with the voice-command
// feature (voice-commands/models/, which owns its JSON form); the summaries carry the fields the
// hub needs of the feature's full records, under names of their own.

enum class VoiceCommandOutcomeKind { calendarEvent, note, reminder, task, draft };

enum class VoiceCommandFieldOrigin {
    explicitSource,
    derivedFromExplicitSource,
    aiComposedFromSource,
    userEdit,
    appDefault,
    historicalPreference,
};

// One field's value: text, a list of texts, an instant or a priority (both as text), or a
// duration in whole seconds.
struct VoiceCommandFieldValue {
    struct Text {
        QString value;
        bool operator==(const Text&) const = default;
    };
    struct TextList {
        QStringList values;
        bool operator==(const TextList&) const = default;
    };
    struct Instant {
        QString value;
        bool operator==(const Instant&) const = default;
    };
    struct DurationSeconds {
        qint64 value = 0;
        bool operator==(const DurationSeconds&) const = default;
    };
    struct Priority {
        QString value;
        bool operator==(const Priority&) const = default;
    };
    std::variant<Text, TextList, Instant, DurationSeconds, Priority> value;

    bool operator==(const VoiceCommandFieldValue&) const = default;
};

// A quote of the request with the segments it points at.
struct VoiceCommandSourceReference {
    QStringList segmentIDs;
    QString quote;
    QString role;

    bool operator==(const VoiceCommandSourceReference&) const = default;
};

struct VoiceCommandCanonicalField {
    VoiceCommandFieldValue value;
    VoiceCommandFieldOrigin origin = VoiceCommandFieldOrigin::explicitSource;
    QList<VoiceCommandSourceReference> sourceRefs;

    bool operator==(const VoiceCommandCanonicalField&) const = default;
};

struct VoiceCommandPreviewOutcomeSummary {
    QString outcomeID;
    QMap<QString, VoiceCommandCanonicalField> canonicalFields;

    bool operator==(const VoiceCommandPreviewOutcomeSummary&) const = default;
};

struct VoiceCommandConfirmedOutcomeSummary {
    QString outcomeID;
    VoiceCommandOutcomeKind kind = VoiceCommandOutcomeKind::note;
    QString connectorID;

    bool operator==(const VoiceCommandConfirmedOutcomeSummary&) const = default;
};

struct VoiceCommandConfirmedPlanSummary {
    QString runID;
    QList<VoiceCommandConfirmedOutcomeSummary> outcomes;

    bool operator==(const VoiceCommandConfirmedPlanSummary&) const = default;
};

// The effect state of one confirmed outcome; a run counts as a success only with an outcome
// created or accepted.
enum class VoiceCommandEffectState {
    prepared,
    dispatching,
    created,
    accepted,
    failedBeforeWrite,
    failed,
    outcomeUnknown,
    cancelled,
};

} // namespace venkal
