#pragma once

#include "platform/linux/mail/maildir_drafts.h"
#include "voice-command-flow/voice_command_preview_hud_controller.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-panel/cards/voice_command_app_picker.h"
#include "voice-command-panel/cards/voice_command_outcome_card.h"
#include "voice-command-panel/editors/voice_command_field_editing.h"
#include "voice-command-panel/preview/voice_command_preview_measures.h"
#include "voice-command-panel/preview/voice_command_preview_outcome_list.h"
#include "voice-command-panel/result/voice_command_effect_receipt_rows.h"
#include "voice-commands/preview/voice_command_preview_store.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace venkal {

class UrlOpener;
class VoiceCommandMailOpenAction;

// The voice-command panel's one presentation, without a window: the preview of the store's
// plan (its outcomes, what is ready, what needs the user, the confirm and cancel actions, the
// connection recovery of a blocked outcome, leaving an outcome out and taking it back), then,
// once confirmed, the result of the execution with its retry, check and stop. It forwards a
// user action only while it is the controller's current presentation and the store still holds
// the session it was shown for. Texts from the backend and the user (titles) are plain text.
// GUI thread.
class VoiceCommandEffectResultStore;
class VoiceCommandHUDExecution;

class VoiceCommandPreviewPanelModel final : public QObject {
    Q_OBJECT
public:
    enum class Phase { preview, result };
    using Key = VoiceCommandPreviewCopy::Key;

    // One outcome as the panel lists it.
    struct Row {
        QString outcomeID;
        QString title;
        QString kindText;
        // The application (and location) it goes to; empty when none is chosen.
        QString destinationText;
        // What stands beside it: its readiness or, after confirming, its receipt's state.
        QString stateText;
        // Left out by the user; it can be taken back.
        bool excluded = false;
        // Whether the user can leave it out or take it back.
        bool togglable = false;
        // The recovery the outcome offers (connect, allow access, ...); none when ready.
        std::optional<Key> recoveryAction;
        // Remember its application as the default for its kind, or forget that again; none
        // when the outcome names no connection and place to remember.
        std::optional<Key> preferenceAction;
        // After confirming: retry or check, when the receipt offers one.
        std::optional<Key> resultAction;
        // After confirming, in place of it: the person's answer about an unverified write
        // nothing can look for (its two labels).
        std::optional<std::pair<QString, QString>> answerAction;
        // A Mail draft handed to the mail program: its line opens it there ("Open Mail", or
        // "Could not open Mail" after a failed open), disabled while an open runs.
        bool mailAction = false;
        bool mailActionEnabled = false;
        QString mailActionText;
        // Why the last open failed, when the open knows.
        QString mailFailureReason;
        // Why its write was refused, when the refusal said.
        QString failureReason;
        // The title its app gave the created item, when the app named it.
        QString savedAs;
        // Its words can be rewritten (its fields, or the request behind it).
        bool editable = false;
        bool correctable = false;
        // Its destination or day can be chosen in its editors (the fields are rows of the card).
        bool hasChoiceEditors = false;
        // Its last edit failed: "Not created" and the retry, which can run only while the store
        // has a requalification or a draft save to run again.
        bool editFailed = false;
        bool editRetryEnabled = false;
        // After confirming: the receipt's tone and sign beside its words.
        std::optional<VoiceCommandEffectReceiptRows::Tone> stateTone;
        QString stateSymbol;
        // The outcome's card: its selection box, connection button, status lines, whether it
        // offers the target-default menu, and its accessible name.
        VoiceCommandOutcomeCard::Checkbox checkbox;
        VoiceCommandOutcomeCard::ConnectionButton connection;
        VoiceCommandOutcomeCard::Status status;
        bool offersTargetDefaults = false;
        // The card's target row: the places of its app (or its one Mail account, shown without a
        // choice), the open list while its picker is the panel's open chooser.
        struct TargetOption {
            QString token;
            QString label;
            bool selected = false;
            bool operator==(const TargetOption&) const = default;
        };
        struct TargetRow {
            bool shown = false;
            bool mailSummary = false;
            QString label;
            QString selectedLabel;
            QString symbol;
            QList<TargetOption> options;
            bool expanded = false;
            bool enabled = false;
            bool operator==(const TargetRow&) const = default;
        };
        TargetRow targetRow;
        // The card's fields, each a row of its own with its editor, and the zone their instants
        // are shown and read in; read-only once the preview cannot be edited.
        QList<VoiceCommandOutcomeCard::VisibleField> fields;
        std::optional<QString> fieldTimeZone;
        bool fieldsReadOnly = true;
        // The clock times of an item whose day is still to be chosen, with the days offered.
        std::optional<VoiceCommandTemporalClarification> temporalClarification;
        // The header's destination app: a trigger of the app menu while another app can be
        // chosen, else its name alone ("No app available" without one).
        struct AppPicker {
            bool shown = false;
            bool interactive = false;
            QString text;
            std::optional<QString> iconConnectorID;
            QString label;
            bool expanded = false;
            bool operator==(const AppPicker&) const = default;
        };
        AppPicker appPicker;
        QString kindSymbol;
        QString cardName;
        // The item its controls are named with for a screen reader.
        QString itemName;
        // The card's height as the preview's measures estimate it: its place in the list until
        // the card is made.
        int estimatedHeight = 0;

        bool operator==(const Row&) const = default;
    };
    using RequestRow = VoiceCommandPreviewOutcomeList::RequestRow;
    using ScopeSummary = VoiceCommandPreviewOutcomeList::ScopeSummary;

    // One text field of an outcome as its editor shows it: the name, its label, its value now.
    struct TextField {
        QString name;
        QString label;
        QString value;
        bool operator==(const TextField&) const = default;
    };

    using EditorKind = voice_command_field_editing::EditorKind;

    // One field of an outcome as its editor shows it. `text` is a text field's words, a list's
    // entries on one line, or a priority ("low", "medium", "high"; empty when none is set); an
    // instant field shows `date` and `time` on the wall clock of `timeZone` (both invalid when it
    // holds none).
    struct FieldEditor {
        QString name;
        QString label;
        EditorKind kind = EditorKind::text;
        QString text;
        QDate date;
        QTime time;
        QString timeZone;
        bool operator==(const FieldEditor&) const = default;
    };

    // One day offered for an outcome whose time is open: the day ("YYYY-MM-DD") and its long date.
    struct DayChoice {
        QString day;
        QString label;
        bool operator==(const DayChoice&) const = default;
    };

    // One app, or one place in the chosen app, an outcome can go to.
    struct DestinationChoice {
        QString id;
        QString label;
        bool selected = false;
        bool operator==(const DestinationChoice&) const = default;
    };

    // Everything an outcome's editors show, read at once; empty when it cannot be edited now.
    struct Editing {
        QList<DestinationChoice> apps;
        QList<DestinationChoice> targets;
        bool timeOpen = false;
        QList<DayChoice> days;
        bool operator==(const Editing&) const = default;
    };

    VoiceCommandPreviewPanelModel(std::shared_ptr<VoiceCommandPreviewStore> store, InterfaceLanguage language,
        QMap<QString, QString> targetLabels, VoiceCommandPreviewHUDController::PreviewCallbacks callbacks,
        QObject* parent = nullptr);
    ~VoiceCommandPreviewPanelModel() override;

    Phase phase() const { return m_phase; }
    InterfaceLanguage language() const { return m_language; }
    QList<Row> rows() const;
    // The scope summary's "Ready: N" (what could be created as it stands) and "Needs
    // attention: M"; none while the list shows no summary.
    std::optional<ScopeSummary> scopeSummary() const;

    // --- The list around the outcomes -------------------------------------------------------
    // Its entries in display order, as "outcome:" or "request:" and the id: the outcomes with
    // the parts of the request no outcome covers each at its place among them.
    QStringList listOrder() const;
    // Those parts, each as its boxed row shows it; in the result, only the ones left out.
    QList<RequestRow> requestRows() const;
    // "Select ready items only": offered while some outcomes are ready and others are not.
    bool offersReadyOnly() const;
    void selectReadyOnly();
    // Leaves a part of the request out of this run, or takes it back.
    void excludeRequest(const QString& attentionID);
    void restoreRequest(const QString& attentionID);
    // A part of the request can be rewritten: not a cast, the store corrects requests, and no
    // connection recovery or requalification is under way.
    bool canOpenRequestEditor() const;
    // The request editor that takes the preview's place: opened for an outcome or a part of the
    // request while a correction can be opened (none when the store builds no scope for it);
    // closed by Cancel and Escape, never while its words are being sent; sending blank words,
    // or sending twice at once, does nothing. A failed sending leaves it open with its error,
    // unless the store keeps the prepared correction to retry: then the preview shows again.
    struct RequestEditor {
        QUuid scopeID;
        QString text;
        bool busy = false;
        bool enabled = false;
        bool failed = false;
        bool operator==(const RequestEditor&) const = default;
    };
    std::optional<RequestEditor> requestEditor() const;
    bool openRequestEditor(const std::optional<QString>& outcomeID, const std::optional<QString>& attentionID);
    void setRequestText(const QString& text);
    void closeRequestEditor();
    void submitRequestEditor();
    // The panel's one open chooser (an outcome id and ":app" or ":target") and how many choices
    // it lists; toggling the open one closes it, another one takes its place. Leaving an outcome
    // out or taking it back, a recovery, the request editor and a store that cannot be edited
    // close it.
    std::optional<QString> expandedPickerID() const;
    int expandedChoiceCount() const;
    void togglePicker(const QString& pickerID, int choiceCount);
    void dismissPicker();
    // The open app menu of an outcome's header: its caption and rows (the apps, or the targets
    // of the app chosen in it), the current destination checked.
    struct AppMenu {
        QString outcomeID;
        QString identity;
        QString caption;
        QList<VoiceCommandAppPicker::MenuOption> options;
        std::optional<QString> selectedID;
        bool operator==(const AppMenu&) const = default;
    };
    std::optional<AppMenu> appMenu() const;

    // A cast preview's source editor, in place of the list: the texts being edited, whether a
    // replan runs, and the key of the last replan's failure.
    struct CastSourceEditor {
        QString source;
        QString instruction;
        bool submitting = false;
        bool canReplan = false;
        std::optional<CastCopy::Key> failure;
        bool operator==(const CastSourceEditor&) const = default;
    };
    std::optional<CastSourceEditor> castSourceEditor() const;
    // "Edit source" on a cast's list, and whether it can be pressed now.
    bool offersCastSourceEdit() const;
    // The panel shows a cast (its preview or its confirmed plan), not a spoken voice command.
    bool isCast() const;
    bool canEditCastSource() const;
    void openCastSourceEditor();
    void setCastSourceTexts(const QString& source, const QString& instruction);
    // Closes the editor; a replan still running changes nothing when it ends.
    void closeCastSourceEditor();
    void replanCast();
    // A row of the open app menu: an app with two or more targets lists them, anything else
    // closes the menu and (unless it is the current destination) goes to the store.
    void chooseAppMenuOption(const QString& candidateID);
    // A place from an open target row: the row closes first, then the choice goes to the store.
    void chooseTargetFromRow(const QString& outcomeID, const QString& token);
    // The request's own words start unfolded when the plan holds nothing else.
    bool originalInputStartsExpanded() const;
    // The retry beside a failed edit: the requalification, else the draft save, run again.
    void retryFailedEdit();
    QString confirmTitle() const;
    QString cancelTitle() const;
    bool canConfirm() const;
    // The status line: the store's error, its confirmation state or the draft failure; in the
    // result phase the result's own summary. Empty when there is nothing to say.
    QString statusText() const;
    bool offersRetrySave() const;
    // The confirmation is under way: the create button shows itself busy.
    bool isConfirming() const;
    // A connection recovery is offered under one of the outcomes; Escape takes it back first.
    bool hasConnectionRecovery() const;
    void cancelConnectionRecovery();
    QString retrySaveTitle() const;

    // --- Preview actions --------------------------------------------------------------------
    // Confirms through the store; on success switches to the result, then tells the flow.
    void confirm();
    // Ends the store's session, asks the controller to close, then tells the flow.
    void cancel();
    // Leaves an outcome out of the plan, or takes a left-out one back.
    void toggleOutcome(const QString& outcomeID);
    void recover(const QString& outcomeID);
    // Remembers the outcome's application as the default choice for its kind, or forgets the
    // choice remembered here.
    void togglePreference(const QString& outcomeID);
    // "Use this target by default" (or, with `forget`, "Clear this default") in one context.
    void setPreference(const QString& outcomeID, VoiceCommandPreferenceContext context, bool forget);

    void retrySave();

    // --- Editing the words ------------------------------------------------------------------
    // The text fields of an outcome the user can rewrite, in a fixed order per kind; empty
    // when the outcome cannot be edited now.
    QList<TextField> editableFields(const QString& outcomeID) const;
    // Sets one text field; false, and nothing changed, when the store refuses the value.
    bool editField(const QString& outcomeID, const QString& field, const QString& value);
    // A field row's edit, as the typed value it read: sent to the store when the outcome can be
    // edited and the value is valid for its field; the answer says whether it was taken.
    QCoro::Task<bool> commitField(QString outcomeID, QString field, VoiceCommandFieldValue value);
    // The words the outcome was planned from, as a correction starts from them; empty when
    // its request cannot be corrected now.
    QString correctionText(const QString& outcomeID) const;
    // Sends the rewritten request: the backend plans the outcome (and the outcomes linked to
    // it) again and the preview shows the new plan. Refused while a correction runs.
    void correctRequest(const QString& outcomeID, const QString& text);
    bool isCorrectingRequest() const;
    // Every field of the outcome the user can edit, each with its editor, in a fixed order per
    // kind; empty when the outcome cannot be edited now. `editableFields` is its text fields.
    QList<FieldEditor> fieldEditors(const QString& outcomeID) const;
    // What `appChoices`, `targetChoices`, `isTimeOpen` and `dayChoices` answer, from one reading
    // of the plan: the destination and day editors (the fields are the card's own rows).
    Editing editing(const QString& outcomeID) const;
    // Sets a list field from its entries typed on one line; a priority; a date and time on the
    // wall clock of the field's time zone. Each checks the value by the field rules first: a
    // value they refuse is never sent, and `refusal` then says why. False when refused.
    bool editList(const QString& outcomeID, const QString& field, const QString& typed);
    bool editPriority(const QString& outcomeID, const QString& priority);
    bool editInstant(const QString& outcomeID, const QString& field, const QDate& date, const QTime& time);
    // Why the last edit of the field (or "date", "app", "target") was refused; empty once an
    // edit of it was taken, and for fields never refused.
    QString refusal(const QString& outcomeID, const QString& field) const;

    // The days offered for an outcome whose time is still open; empty for any other.
    QList<DayChoice> dayChoices(const QString& outcomeID) const;
    // Whether the outcome's time is open, so that a day must be picked.
    bool isTimeOpen(const QString& outcomeID) const;
    // Places the open time on `day` ("YYYY-MM-DD", one of the choices or another): refused, and
    // nothing sent, when the time cannot be placed on it.
    bool pickDay(const QString& outcomeID, const QString& day);

    // The apps the outcome can go to, when it can go to more than the one chosen (or none is
    // chosen yet); the places of the chosen app, when it has more than one. Empty otherwise.
    QList<DestinationChoice> appChoices(const QString& outcomeID) const;
    QList<DestinationChoice> targetChoices(const QString& outcomeID) const;
    // Sends the choice of an app or a place to the store; false, with the refusal, when the
    // choice is not offered. The store's new plan is shown when it has taken it.
    bool chooseApp(const QString& outcomeID, const QString& choiceID);
    bool chooseTarget(const QString& outcomeID, const QString& choiceID);

    QString editTitle() const;
    QString editRequestTitle() const;
    QString updatePreviewTitle() const;

    // --- Result -----------------------------------------------------------------------------
    // The presentation's execution: filled with the preview as confirmed, read for the seconds
    // before a finished result closes itself. None: the model runs alone.
    void setExecution(VoiceCommandHUDExecution* execution);
    VoiceCommandHUDExecution* execution() const;
    // What the view shows open that changes the panel's size; the confirmation's snapshot takes
    // the layout it gives. Set by the view whenever it changes.
    const VoiceCommandPreviewViewState& viewState() const { return m_viewState; }
    void setViewState(const VoiceCommandPreviewViewState& state) { m_viewState = state; }
    // A result shown without its preview (the run was confirmed elsewhere): the model shows
    // `plan`'s result only.
    void adoptConfirmedPlan(const VoiceCommandConfirmedPlan& plan);
    // False when the result is not the confirmed plan's (another run, plan or preview version)
    // or no plan was confirmed here. With a result store the rows follow it.
    bool showResult(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result,
        VoiceCommandPreviewHUDController::ResultContent content, VoiceCommandPreviewHUDController::ResultHandlers handlers,
        std::shared_ptr<VoiceCommandEffectResultStore> resultStore = nullptr);
    // Fresh retry, check and stop handlers of the run shown.
    void setResultHandlers(VoiceCommandPreviewHUDController::ResultHandlers handlers);
    void applyResult(const VoiceCommandEffectResult& result);
    const std::optional<VoiceCommandEffectResult>& result() const { return m_result; }
    const std::optional<VoiceCommandConfirmedPlan>& confirmedPlan() const { return m_confirmed; }
    // What the flow handed with the result: the outcomes and parts of the request left out, the
    // request's words and the preview's whole list.
    const VoiceCommandPreviewHUDController::ResultContent& resultContent() const { return m_content; }
    // The outcomes a result shows as cards of their own: the preview's list when the flow gave
    // it, else the ones left out.
    QList<VoiceCommandPreviewOutcome> retainedOutcomes() const;
    // A retained outcome's card in a result panel: its title, kind, sign and destination.
    struct RetainedCard {
        QString title;
        QString kindText;
        QString kindSymbol;
        QString destination;
        bool operator==(const RetainedCard&) const = default;
    };
    RetainedCard retainedCard(const VoiceCommandPreviewOutcome& outcome) const;
    // What the result store publishes, as a receipt's line reads it.
    VoiceCommandEffectReceiptRows::StoreState receiptStoreState() const;
    void retryOutcome(const QString& outcomeID);
    // Opens a Mail draft of the result in the desktop's mail program, through `urlOpener` (the
    // desktop's own unless set): the saved draft's file, with the desktop's application for mail
    // messages. Once it opened, a result whose Mail footer applies (read again then) is finished.
    void openMail(const QString& outcomeID);
    // The result's Mail footer: every other item settled and a draft handed to the mail
    // program; its Open draft opens the first such draft ("Opening…" while it runs).
    bool showsMailFooter() const;
    void openMailFromFooter();
    void setUrlOpener(std::shared_ptr<UrlOpener> opener) { m_urlOpener = std::move(opener); }
    VoiceCommandMailOpenAction* mailOpenAction();
    // The failure of the last open was seen: its alert closes.
    void dismissMailFailure();
    void checkOutcome(const QString& outcomeID);
    // The person's own answer about an unverified outcome: it was created, or it was not.
    void answerOutcome(const QString& outcomeID, bool created);
    // The result's Done: the panel closes, and the run's stop handler is called last.
    void finish();
    // The run's stop handler, handed over once (to whoever closes the panel).
    std::function<void()> takeStopHandler() { return std::exchange(m_handlers.onStop, {}); }

    // Set by the controller: false once this presentation was replaced or dismissed.
    void retire() { m_retired = true; }
    bool isRetired() const { return m_retired; }
    bool isCurrentSession() const;
    // The store and the session this presentation was shown for.
    const std::shared_ptr<VoiceCommandPreviewStore>& store() const { return m_store; }
    QUuid session() const { return m_session; }

signals:
    void changed();
    // The panel must close (cancel, done).
    void dismissRequested();

private:
    void captureExecutionSnapshot();
    QString outcomeTitle(const VoiceCommandPreviewOutcome& outcome) const;
    // The live store before confirming, the snapshot after.
    const VoiceCommandHUDExecution* listExecution() const;
    VoiceCommandOutcomeCard::Inputs cardInputsOf(const VoiceCommandPreviewOutcome& outcome, bool excluded, bool readOnly) const;
    void fillCard(Row& row, const VoiceCommandPreviewOutcome& outcome, bool selected, bool readOnly) const;
    bool canChangeRequests() const;
    void sendCorrection(VoiceCommandRequestCorrectionScope scope, const QString& text);
    QString destination(const VoiceCommandPreviewOutcome& outcome) const;
    std::optional<VoiceCommandEffectReceipt> receipt(const QString& outcomeID) const;
    void runReceiptAction(const QString& outcomeID, std::function<QCoro::Task<VoiceCommandEffectReceipt>()> action, bool check);
    QList<VoiceCommandPreviewOutcome> resultListOutcomes() const;
    // The outcome as edited (exclusions aside), while it can be edited here.
    std::optional<VoiceCommandPreviewOutcome> editableOutcome(const QString& outcomeID) const;
    QTimeZone editorZone(const VoiceCommandPreviewOutcome& outcome) const;
    // Sends the value made for the field's editor of `kind` (none: refused), unless the field
    // rules refuse it or it is what the field holds.
    bool sendField(const QString& outcomeID, const QString& field, EditorKind kind,
        const std::function<std::optional<VoiceCommandFieldValue>(const FieldEditor&)>& value,
        voice_command_field_editing::Refusal refusal);
    void refuse(const QString& outcomeID, const QString& field, voice_command_field_editing::Refusal refusal);
    static void sortChoices(QList<DestinationChoice>& choices);
    // A destination picked in a picker: refused with its text when it is not one of `choices`,
    // taken with nothing to send when it is the chosen one already, else to be sent.
    enum class ChoicePick { refused, unchanged, changed };
    ChoicePick pickChoice(const QList<DestinationChoice>& choices, const QString& outcomeID, const QString& choiceID, const QString& field);
    QList<FieldEditor> fieldEditorsOf(const VoiceCommandPreviewOutcome& outcome) const;
    QList<DestinationChoice> appChoicesOf(const VoiceCommandPreviewOutcome& outcome) const;
    QList<DestinationChoice> targetChoicesOf(const VoiceCommandPreviewOutcome& outcome) const;
    QList<DayChoice> dayChoicesOf(const VoiceCommandPreviewOutcome& outcome) const;
    void accepted(const QString& outcomeID, const QString& field);
    // Awaits an edit the store has staged (or refused) and notes its refusal under `field`.
    void follow(QCoro::Task<VoiceCommandPreviewStore::DraftPersistenceResult> edit, QString outcomeID, QString field,
        voice_command_field_editing::Refusal refusal);

    std::shared_ptr<VoiceCommandPreviewStore> m_store;
    InterfaceLanguage m_language;
    QMap<QString, QString> m_targetLabels;
    VoiceCommandPreviewHUDController::PreviewCallbacks m_callbacks;
    QUuid m_session;
    Phase m_phase = Phase::preview;
    bool m_retired = false;
    bool m_confirming = false;
    QSet<QString> m_busyOutcomes;
    // Unverified outcomes a check left unverified: their lines ask the person instead.
    QSet<QString> m_checkedOutcomes;
    std::shared_ptr<UrlOpener> m_urlOpener;
    QPointer<VoiceCommandMailOpenAction> m_mailOpen;
    MailDraftMessage m_mailDraft;
    bool m_castEditing = false;
    bool m_castSubmitting = false;
    QString m_castSource;
    QString m_castInstruction;
    std::optional<CastCopy::Key> m_castFailure;
    quint64 m_castTicket = 0;
    QSet<QString> m_rememberedOutcomes;
    // Refusal texts by outcome and field.
    QMap<std::pair<QString, QString>, QString> m_refusals;
    std::optional<VoiceCommandConfirmedPlan> m_confirmed;
    std::optional<VoiceCommandEffectResult> m_result;
    VoiceCommandPreviewHUDController::ResultContent m_content;
    VoiceCommandPreviewHUDController::ResultHandlers m_handlers;
    QList<VoiceCommandPreviewOutcome> m_resultOutcomes;
    std::shared_ptr<VoiceCommandEffectResultStore> m_resultStore;
    QPointer<VoiceCommandHUDExecution> m_execution;
    std::optional<VoiceCommandRequestCorrectionScope> m_requestScope;
    QString m_requestText;
    bool m_correctionFailed = false;
    bool m_correctionSubmitting = false;
    std::optional<QString> m_expandedPickerID;
    // The app whose targets the open app menu lists.
    std::optional<VoiceCommandAppCandidate> m_choosingTargetsFor;
    int m_expandedChoiceCount = 0;
    VoiceCommandPreviewViewState m_viewState;
};

} // namespace venkal
