#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_plan_values.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// The short texts of voice commands: the preview and result panel, its outcome rows and its
// status line. Every text is written out in the eight interface languages here; the
// localization catalog is never consulted. Pure functions, no state.
class VoiceCommandPreviewCopy {
public:
    // The keys this build shows, in the order of the feature's string table. The name of a key
    // is its raw value.
    enum class Key {
        recoveryFailedToOpen,
        connectionFailed,
        editRequest,
        updatePreview,
        requiredField,
        notCreating,
        restoreItem,
        readyCount,
        pendingCount,
        confirmCreate,
        missingTime,
        reconnect,
        created,
        completed,
        failedBeforeWrite,
        outcomeUnknown,
        noExplicitIntent,
        noAppForKind,
        edit,
        remove,
        cancel,
        cancelled,
        retry,
        verifyInApp,
        done,
        connectApp,
        completeSetup,
        allowAccess,
        retryCheck,
        refresh,
        confirmationFailed,
        confirming,
        waiting,
        creating,
        checking,
        confirmationUnknown,
        previewStale,
        confirmationExpired,
        confirmationSaveFailed,
        confirmationInvalid,
        draftSaveFailed,
        retrySave,
        creationFailed,
        connectionRecoveryFailed,
        calendar,
        note,
        reminder,
        task,
        draft,
        title,
        subject,
        start,
        end,
        location,
        notes,
        body,
        tags,
        item,
        due,
        priority,
        recipients,
        cc,
        bcc,
        reviewEmailAddresses,
        saveTargetDefault,
        clearTargetDefault,
        selectApp,
        selectTarget,
        chooseDate,
        customDate,
        useDate,
    };

    // The key's text in `language`. Only `readyCount`, `pendingCount` and `confirmCreate` read
    // `count` (none counts as 0); `confirmCreate` has a singular form for exactly 1 in the
    // languages that have one.
    static QString text(Key key, InterfaceLanguage language, std::optional<qint64> count = std::nullopt);
    static QString rawValue(Key key);
    // The key named exactly `name` (case-sensitive); none for any other text.
    static std::optional<Key> key(const QString& name);
    static QString outcomeType(VoiceCommandOutcomeKind kind, InterfaceLanguage language);

    // The action kinds ("create_note", ...) of the steps whose outcome is one of `outcomeIDs`, in
    // the steps' order, duplicates kept. A step's outcome is its `outcomeID` trimmed, or its `id`
    // when that is absent or blank.
    static QStringList affectedActionKinds(const QStringList& outcomeIDs, const QList<VoiceWorkflowPlanStep>& steps);
    // The kind of item an action kind creates (exact names); none for any other.
    static std::optional<VoiceCommandOutcomeKind> outcomeKind(const QString& actionKind);
    // The question for one missing detail of a clarification: the app or location to choose, or
    // the detail named by the item's field; followed by " · " and the kind of item when every
    // affected action kind creates the same known kind.
    static QString clarificationQuestion(const QString& requestKind, const QString& requestField,
        const QString& itemFieldName, const QStringList& affectedActionKinds, InterfaceLanguage language);
};

} // namespace venkal
