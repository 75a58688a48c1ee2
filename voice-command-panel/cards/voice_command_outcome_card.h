#pragma once

#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The card of one outcome, computed from what its host gives it: the header (selection box,
// kind, copy, the connection action, the app or its picker, the target-default menu), the
// outcome's destination target, the fields it shows with their labels, and its status area.
// The card keeps nothing: every value here is a pure function of the inputs, so the host
// builds it again on each change of its store.
namespace VoiceCommandOutcomeCard {

using Key = VoiceCommandPreviewCopy::Key;
using LocalDisplayName = std::function<std::optional<QString>(const std::optional<QString>& connectorInstanceID)>;

struct Inputs {
    VoiceCommandPreviewOutcome outcome;
    InterfaceLanguage language = InterfaceLanguage::english;
    QMap<QString, QString> targetLabels;
    bool isMutating = false;
    bool hasMutationError = false;
    std::optional<QString> expandedPickerID;
    std::optional<QString> fallbackTimeZoneIdentifier;
    // The user's own name of a connection; none when it has none (or no host gives one).
    LocalDisplayName localDisplayName;
    bool isSelected = true;
    bool selectionEnabled = true;
    bool canCopy = true;
    bool isReadOnly = false;
    bool reservesStatus = true;
    bool hasConnectionContent = false;
    bool hasExecutionStatus = false;
};

// --- Destination -------------------------------------------------------------------------------
// The picker ids of a card: the outcome's id and ":app", ":target".
QString appPickerID(const VoiceCommandPreviewOutcome& outcome);
QString targetPickerID(const VoiceCommandPreviewOutcome& outcome);
// The alternatives other than `selected`'s app, one per connector and connection, in order.
QList<VoiceCommandAppCandidate> appChoices(
    const std::optional<VoiceCommandAppCandidate>& selected, const QList<VoiceCommandAppCandidate>& alternatives);
// The app the header shows: the chosen one, else the one asked for, else the only app offered.
std::optional<VoiceCommandAppCandidate> displayedApp(const VoiceCommandPreviewOutcome& outcome);
// The targets of the displayed app, each token once, in order.
QList<VoiceCommandAppCandidate> targetCandidates(const VoiceCommandPreviewOutcome& outcome);
bool showsTargetPicker(const VoiceCommandPreviewOutcome& outcome);
bool showsMailAccountSummary(const VoiceCommandPreviewOutcome& outcome);
bool isMailAccount(const VoiceCommandPreviewOutcome& outcome);
QString targetFieldLabel(const VoiceCommandPreviewOutcome& outcome, InterfaceLanguage language);
// A target's label: the host's label of its token, else the field label and its 1-based place.
QString targetLabel(const Inputs& inputs, const VoiceCommandAppCandidate& candidate, qsizetype index);
QString selectedTargetLabel(const Inputs& inputs);
// An app as the app picker lists it: its name, and the connection when the app has two or more.
QString appName(const Inputs& inputs, const VoiceCommandAppCandidate& candidate);
// The app named in the header and the card's accessible label.
QString selectedAppName(const Inputs& inputs);

// --- Header ------------------------------------------------------------------------------------
struct Checkbox {
    bool shown = false;
    bool checked = false;
    bool enabled = false;
    QString accessibleName;
    bool operator==(const Checkbox&) const = default;
};
Checkbox checkbox(const Inputs& inputs);
// The kind's symbol ("calendar", "note.text", "bell", "checkmark.circle", "doc.text").
QString kindSymbol(VoiceCommandOutcomeKind kind);
// The header's connection button: the action's words and the link symbol, or "Choose app" with
// a chevron while the connect view it opened is shown.
struct ConnectionButton {
    bool shown = false;
    bool open = false;
    QString text;
    QString symbol;
    bool enabled = false;
    bool operator==(const ConnectionButton&) const = default;
};
ConnectionButton connectionButton(const Inputs& inputs);
// The words of a recovery action on its button.
Key recoveryActionKey(VoiceCommandRecoveryAction action);
bool showsAppPicker(const Inputs& inputs);
bool showsTargetDefaultMenu(const Inputs& inputs);

// --- Fields ------------------------------------------------------------------------------------
// The names a card of `kind` shows, in order, and every name the kind takes.
QStringList visibleNames(VoiceCommandOutcomeKind kind);
QStringList orderedNames(VoiceCommandOutcomeKind kind);
// An empty field of the type the name holds, as a missing field starts.
VoiceCommandCanonicalField placeholderField(const QString& name);
struct VisibleField {
    QString name;
    VoiceCommandCanonicalField field;
    QString label;
    QString editActionLabel;
    bool isMultiline = false;
    bool operator==(const VisibleField&) const = default;
};
// The catalog's fields the outcome has, and the missing or invalid ones (a draft shows all).
QList<VisibleField> visibleFields(const Inputs& inputs);
// The field's name in the language, with " · Required" or " · Needs correction".
QString fieldLabel(const VoiceCommandPreviewOutcome& outcome, const QString& name, InterfaceLanguage language);
// The zone the card's instants are shown and read in: its own text field "timezone", else the
// host's.
std::optional<QString> timeZoneIdentifier(const Inputs& inputs);
bool showsFieldSection(const Inputs& inputs);

// --- Status ------------------------------------------------------------------------------------
struct StatusLine {
    Key key;
    // "Edit request" beside it, else the recovery's button, else nothing.
    bool requestAction = false;
    std::optional<VoiceCommandRecoveryAction> recoveryAction;
    bool operator==(const StatusLine&) const = default;
};
enum class StatusArea { execution, mutationError, saving, lines };
struct Status {
    StatusArea area = StatusArea::lines;
    // An empty 18-high line keeps the card's height while there is nothing to say.
    bool reserveLine = false;
    QList<StatusLine> lines;
    bool operator==(const Status&) const = default;
};
Status status(const Inputs& inputs);

// The card's accessible label: the kind's name and the app.
QString accessibleName(const Inputs& inputs);
// What names the item to a screen reader beside a control of its card: its first field with
// words (the title, the subject, the to-do) on one line, cut to 60 characters with an ellipsis;
// empty when it has none. A list of hundreds of cards reads "Copy" alike on every one otherwise.
QString itemName(const VoiceCommandPreviewOutcome& outcome);
// A text on one line, cut to 60 characters with an ellipsis.
QString shortItemText(const QString& text);
// A control's accessible name with the item it acts on: "Copy content: Buy oat milk".
QString namedForItem(const QString& action, const QString& item);

} // namespace VoiceCommandOutcomeCard

} // namespace venkal
