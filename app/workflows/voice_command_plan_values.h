#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <variant>

namespace venkal {

// What the hub reads of a voice command's confirmed plan, its preview outcomes and their
// effects (the time savings and the workflow activity). The voice-command feature owns these
// values; the fields here are the ones the hub needs of them.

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

struct VoiceCommandCanonicalField {
    VoiceCommandFieldValue value;
    VoiceCommandFieldOrigin origin = VoiceCommandFieldOrigin::explicitSource;
    QStringList sourceRefs;

    bool operator==(const VoiceCommandCanonicalField&) const = default;
};

struct VoiceCommandPreviewOutcome {
    QString outcomeID;
    QMap<QString, VoiceCommandCanonicalField> canonicalFields;

    bool operator==(const VoiceCommandPreviewOutcome&) const = default;
};

struct VoiceCommandConfirmedOutcome {
    QString outcomeID;
    VoiceCommandOutcomeKind kind = VoiceCommandOutcomeKind::note;
    QString connectorID;

    bool operator==(const VoiceCommandConfirmedOutcome&) const = default;
};

struct VoiceCommandConfirmedPlan {
    QString runID;
    QList<VoiceCommandConfirmedOutcome> outcomes;

    bool operator==(const VoiceCommandConfirmedPlan&) const = default;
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
