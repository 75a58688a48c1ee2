#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_plan_values.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

enum class VoiceCommandCapabilityAvailability;
enum class VoiceCommandPreferenceContext;
struct VoiceCommandOutcomeValidation;

// The short texts of voice commands: the preview and result panel, its outcome rows and its
// status line. Every text is written out in the eight interface languages here; the
// localization catalog is never consulted. Pure functions, no state.
class VoiceCommandPreviewCopy {
public:
    // The keys this build shows, in the order of the feature's string table. The name of a key
    // is its raw value.
    enum class Key {
        pendingVozudiRidi,
        recoveryFailedToOpen,
        noDestinations,
        connectionPermissionDenied,
        connectionFailed,
        connectingApp,
        openSettings,
        saveSettings,
        unsupportedRequest,
        returnToVozudiRidi,
        editRequest,
        updatePreview,
        checkAndContinue,
        requiredField,
        invalidField,
        originalInput,
        correctionInput,
        copyAll,
        copyContent,
        copied,
        copyFailed,
        selectedForCreation,
        readyOnly,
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
        outcomeUnknownCheckApp,
        noExplicitIntent,
        needsReview,
        incompatibleApp,
        noAppForKind,
        overLimit,
        partiallySupported,
        edit,
        remove,
        cancel,
        cancelled,
        selectApp,
        appUnavailable,
        selectTarget,
        expanded,
        collapsed,
        saving,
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
        waitingForCheck,
        creating,
        creatingAndChecking,
        checking,
        unclearIntent,
        confirmationUnknown,
        previewStale,
        confirmationExpired,
        confirmationSaveFailed,
        confirmationInvalid,
        draftSaveFailed,
        retrySave,
        creationFailed,
        connectedApp,
        skipItem,
        returnToPreview,
        connectionRecoveryFailed,
        connectionRecoveryHint,
        calendar,
        note,
        reminder,
        task,
        draft,
        title,
        subject,
        start,
        end,
        timezone,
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
        mailAccount,
        selectMailAccount,
        createDraft,
        copyEmail,
        mailAccepted,
        mailNeedsReview,
        openAppleMail,
        openingAppleMail,
        openMailFailed,
        mailConnectionHint,
        mailDraftExample,
        mailNoAccount,
        mailPermissionDenied,
        mailUnavailable,
        targetDefaults,
        saveTargetDefault,
        clearTargetDefault,
        unsupportedRelationship,
        chooseDate,
        customDate,
        useDate,
        openMailNoApplication,
        openMailNoSavedDraft,
    };

    // The key's text in `language`. Only `readyCount`, `pendingCount` and `confirmCreate` read
    // `count` (none counts as 0); `confirmCreate` has a singular form for exactly 1 in the
    // languages that have one.
    static QString text(Key key, InterfaceLanguage language, std::optional<qint64> count = std::nullopt);
    static QString rawValue(Key key);
    // The key named exactly `name` (case-sensitive); none for any other text.
    static std::optional<Key> key(const QString& name);
    static QString outcomeType(VoiceCommandOutcomeKind kind, InterfaceLanguage language);
    // The name of a remembered destination's context ("General", "Work", "Personal").
    static QString preferenceContext(VoiceCommandPreferenceContext context, InterfaceLanguage language);
    // The name of a connected app (its connector id): the desktop's four apps as the home page
    // names them, the five named services as they spell themselves, any other by its trimmed
    // local name, else the choose-app text. `displayNameKey` is taken and not read.
    static QString appName(const QString& connectorID, const QString& displayNameKey, InterfaceLanguage language,
        const std::optional<QString>& localDisplayName = std::nullopt);
    // "Connect " + name, in the word order of the language.
    static QString connectAppNamed(const QString& name, InterfaceLanguage language);
    // "Edit " + a field label already in the language, in its word order.
    static QString editField(const QString& label, InterfaceLanguage language);
    // A write the app accepted: the mail draft saved, "Submitted to" the app for a provider's
    // acceptance, otherwise sent with a check in the app; the app unnamed when it has no name.
    static QString acceptedStatus(const QString& connectorID, const QString& evidenceKind, InterfaceLanguage language);
    // The key of a destination's availability status; none while ready.
    static std::optional<Key> availabilityStatusKey(VoiceCommandCapabilityAvailability availability);
    // The key of an outcome's validation status, by the first rule that holds; none while ready.
    static std::optional<Key> semanticStatusKey(const VoiceCommandOutcomeValidation& validation);
    // "Created(2s)": the created word and the seconds before a finished result closes itself,
    // without spaces; 0 for no seconds left or fewer.
    static QString createdCountdown(qint64 seconds, InterfaceLanguage language);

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
