#pragma once

#include "tests/support/services/fake_contract_workflow_plans.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace venkal::testing {

// The planning function "voice_workflow_plan" (and "voice_workflow_plan_test") of the test
// backend, installed on a VenkalFakeBackend, which checks the ID token and the admission as
// for every admitted function. It answers the voice-command preview operations in the wire
// format the client reads:
//   requalify_preview            the sent "preview_plan", version plus one, each reminder that
//                                waited for a task list bound to the sent snapshot's ready one
//                                and marked ready (`remindersAwaitConnection`)
//   prepare_request_correction   the sent plan, version plus one, as "candidate", with a
//                                "receipt" bound to the account, environment and digests
//   accept_request_correction    the candidate when the receipt names its digest, else 409
//                                "request_correction_stale"
//   confirm_preview              a confirmed plan of the sent plan's id, run and version with
//                                the outcomes of `confirmedOutcomes` as the sent "mutations"
//                                change them (fields and dates set, outcomes left out, another
//                                place or app chosen), a receipt the client's
//                                binding check accepts (30 minutes from the backend's clock)
//                                and "server_time"; 409 "preview_stale" when "base_version" is
//                                not the plan's version
//   confirmation_status          {"accepted": ...}: whether a confirmation of that plan id and
//                                client mutation id was taken, whatever became of its reply
//   validate_confirmation        {"valid": `confirmationValid`, "server_time": ...}
//   create_preview               a recording upload (multipart: its text fields, then "audio")
//                                or a cast's JSON request: `createdPreview`, its "run_id" the
//                                request's; 503 "voice_command_preview_unavailable" when unset;
//                                with `vaultNoteTitles`, notes into the snapshot's vault, and
//                                with `reminderTitles`, reminders into its task list, and
//                                with `appNoteTitles`, notes into its notes app, and
//                                with `eventTitles`, events into its calendar, and
//                                with `mailDraftSubjects`, drafts into its mail account; a
//                                cast's plan carries the request's "cast_context"
//   list_preference_options      {"contract": preference options v1, "options": ...}: the
//                                `preferenceOptions` given, else one option per outcome kind
//                                of each enabled connection of the sent "capability_snapshot"
//                                and each of its target tokens
// Planning requests carry no "operation": they are logged as "plan:<entry point>" and answered
// with the entry point's plan (a fresh run and plan id, plan version 1, the request's transcript
// or command), 400 "unsupported_entry_point" for another. A request with a "resolution_event" is
// logged as "resolve" and answered by its "event_kind" with the revised plan: the event's base
// plan at the next "plan_version" ("cancel" and "remove_outcome" without steps); an event whose
// base version is not the plan's latest gets 409 "voice_workflow_resolution_stale".
// Error bodies are {"error_code": ..., "error": ...}. An operation that changes something,
// repeated by the same account with a "client_mutation_id" it already answered with a success,
// gets that first answer again, unchanged, and changes nothing more.
//
// Tests script answers per operation, used in order: a status, a body or an edit of the
// fake's own answer, a delay, a connection dropped after the request was read (the backend
// still does what was asked), or an answer held until VenkalFakeBackend::releaseHeld().
// Every request is logged with its operation, client mutation id and answer.
//
// New operations join as entries of the operation table.
class FakeVoiceWorkflowPlan : public QObject {
    Q_OBJECT

public:
    struct Script {
        std::optional<int> status;
        // Replaces the fake's answer body byte for byte.
        std::optional<QByteArray> body;
        // Edits the fake's own answer (success or error) before it is sent.
        std::function<void(QJsonObject& body)> edit;
        // The answer's second half arrives this long after its first.
        std::chrono::milliseconds delay { 0 };
        // The request is read and carried out; the connection then closes without an answer.
        bool dropAfterReading = false;
        bool hold = false;
        // A 307 to this address (another host), which must never see the request again.
        std::optional<QUrl> redirectTo;

        static Script redirect(const QUrl& target);
        static Script error(int status, const QString& code, const QString& error = {});
        static Script raw(int status, const QByteArray& body);
        static Script edited(std::function<void(QJsonObject& body)> edit);
        static Script delayed(std::chrono::milliseconds delay);
        static Script dropped();
        static Script held();
    };

    struct Call {
        QString operation;
        bool test = false; // "voice_workflow_plan_test"
        QString accountID;
        std::optional<QString> clientMutationID;
        QJsonObject body;
        int status = 0; // 0: no answer (dropped or held)
        bool scripted = false;
        bool replayed = false; // answered from the idempotency record
        // The request as it arrived: the body byte for byte, and its "Authorization" with the
        // token replaced by "[redacted]".
        QByteArray rawBody;
        QString authorization;
        // A multipart upload: its text fields in order (their values are in `body`, the
        // capability list parsed), then the file part.
        bool multipart = false;
        QStringList formFieldNames;
        QString fileFieldName;
        QString fileName;
        QByteArray fileContentType;
        QByteArray fileBytes;
    };

    // Installs itself as the function's answer on `backend`, which must outlive it.
    explicit FakeVoiceWorkflowPlan(VenkalFakeBackend& backend);
    ~FakeVoiceWorkflowPlan() override;

    void enqueue(const QString& operation, Script script);
    // Drops every scripted answer not used yet.
    void clearScripts()
    {
        m_scripts.clear();
        castScripts.clear();
    }
    // Answers the next casts' "create_preview" requests (JSON, entry point "content_cast") take,
    // in order, before the operation's own scripts; a recording's upload never takes one.
    std::deque<Script> castScripts;
    // A planning refusal as the service sends it (a cast's, or a recording's), by name: "unauthorized" (401),
    // "access_denied" (403), "upgrade_required" (426), "rate_limited" (429), "unavailable"
    // (503), "server_error" (500) and "no_notes_app" (422 "no_ready_notes_app"), each with its service code; "held"
    // holds the answer until released. None for another name.
    static std::optional<Script> castScriptNamed(const QString& name);

    // Outcomes of every confirmed plan, in the confirmed plan's wire form.
    QJsonArray confirmedOutcomes;
    // The binding an outcome takes when the user moves it to another app, by outcome id and
    // connector id: the frozen fields of that app's offer.
    QMap<QString, QJsonObject> appAlternatives;
    // False: a backend that confirms the outcomes as planned, whatever the client changed.
    bool appliesSentMutations = true;
    // The answer of "validate_confirmation".
    bool confirmationValid = true;
    // The options of "list_preference_options" in their wire form; none: made from the snapshot.
    std::optional<QJsonArray> preferenceOptions;
    // The plan "create_preview" answers with, in the preview plan's wire form.
    QJsonObject createdPreview;
    // Notes "create_preview" plans instead, one ready note per title into the first ready vault
    // of the request's capability snapshot (422 "no_ready_vault" without one); each such answer
    // sets `confirmedOutcomes` to the same notes, frozen as a confirmation binds them. A ready
    // Notes app in the snapshot is offered as each note's alternative app, and each such answer
    // sets `appAlternatives` to what moving a note there binds (its title and text as that app's
    // arguments).
    QStringList vaultNoteTitles;
    // Reminders "create_preview" plans before those notes, one ready reminder per title due
    // tomorrow 09:00 where the request was made (its "current_datetime" and
    // "current_time_zone"), into the first ready task list of the snapshot (422
    // "no_ready_reminders" without one), confirmed with the notes in the same way; the
    // connection's other task lists are offered as each reminder's other targets. An edited
    // field is confirmed under the argument the app writes it as ("item" as the title).
    QStringList reminderTitles;
    // True: a snapshot without a ready task list still gets those reminders planned, each
    // waiting for one to be connected (availability "connect_required", the action
    // "connect_app" with the task lists as its one recovery option, no app chosen) and left out
    // of what a confirmation freezes; once a "requalify_preview" sends a snapshot with a ready
    // task list, each is bound to it, marked ready and confirmed with the rest.
    bool remindersAwaitConnection = false;
    // Not empty: the one recovery option of each waiting reminder names this saved connector
    // instance (as the backend names a remote server the user already keeps) instead of the
    // task lists alone.
    QString remindersAwaitInstance;
    // True: those reminders are said for 15:00 with the day left open: no due date, the due
    // date the one missing field, and a temporal clarification that offers the two days after
    // the request's; a confirmation's "set_date" gives each its due date at 15:00 of the chosen
    // day in the request's zone.
    bool remindersDayOpen = false;
    // The day those reminders are due, at 09:00 in the request's zone; tomorrow when invalid. A
    // day the desktop's calendar cannot keep lets the writer's own refusal reach the screen.
    QDate remindersDueDay;
    // A time-zone database name: those reminders are due at 09:00 on that zone's clock (the day
    // as above), an instant whose offset is not the request's.
    QByteArray remindersDueZone;
    // Notes "create_preview" plans after those, one ready note per title into the first ready
    // notes app of the snapshot (the desktop's Gnote; 422 "no_ready_notes_app" without one),
    // confirmed with the rest in the same way.
    QStringList appNoteTitles;
    // Mail drafts "create_preview" plans last, one ready draft per subject (its body the subject
    // and a full stop) into the first ready mail account of the snapshot (422 "no_ready_mail"
    // without one), confirmed with the rest in the same way.
    QStringList mailDraftSubjects;
    // Calendar events "create_preview" plans before the drafts, one ready event per title
    // tomorrow 10:00-11:00 in the request's zone into the first ready calendar of the snapshot
    // (422 "no_ready_calendar" without one), confirmed with the rest in the same way.
    QStringList eventTitles;
    // True: those events go into the snapshot's calendar other than its default (its first other
    // target), one a test can take away from the desktop while the plan is shown.
    bool eventsIntoOtherCalendar = false;
    // Above 0: those events are written with this length in minutes ("duration_minutes") and no
    // end, as a planner sends one whose end was not said; the card shows the end it makes.
    int eventsDurationMinutes = 0;
    // A time-zone database name: those events are at 10:00 on that zone's clock and kept in it,
    // not in the request's zone.
    QByteArray eventsZone;
    // The day of each of those events in turn (tomorrow for one past the list's end).
    QList<QDate> eventsDays;
    // The "workflow" of each entry point's first plan; the steps-free plan of the fixture when
    // an entry point has none here.
    std::map<QString, QJsonObject> workflowsByEntryPoint;
    // Plans answered, in order, to planning requests before the entry point's own plan.
    std::deque<QJsonObject> plans;
    // The contract of a confirmed plan.
    QString confirmedContract = QStringLiteral("venkal.voice-command.confirmed-plan.v1");
    // A scenario of contract_workflow_plans (fake_contract_workflow_plans.h): a quick command's
    // first plan is made from its own request (catalog, clock, zone), 422 "voice_workflow_plan_failed"
    // when the scenario cannot plan it, and a "select_option" answer revises it with the chosen
    // option (400 "voice_workflow_resolution_invalid_event" for an answer it cannot apply).
    // Empty: none. `plans` go first.
    QString contractScenario;
    // The titles of its items, for a scenario that takes them ("event_and_note").
    contract_workflow_plans::Titles contractTitles;
    // A scenario of content_action_plans (fake_content_action_plans.h): how a spoken instruction
    // on selected content ("content_actions") is planned, from its own request. Empty: none.
    // `plans` go first.
    QString contentActionScenario;
    // The titles of a scenario that takes them ("titled_events").
    QStringList contentActionTitles;

    const QList<Call>& calls() const { return m_calls; }
    QList<Call> callsOf(const QString& operation) const;
    // "confirm_preview <client mutation id> -> 200", one line per request.
    const QStringList& log() const { return m_log; }
    // The requests as they arrived, the token redacted: "POST <path> <authorization> <body>".
    const QStringList& rawLog() const { return m_rawLog; }
    // Faults of a planning client the backend lets pass (null values, a resolution carrying
    // re-planning keys, a missing catalog); empty for a correct client.
    const QStringList& violations() const { return m_violations; }
    // Confirmations taken, as "plan id/client mutation id".
    const QSet<QString>& acceptedConfirmations() const { return m_acceptedConfirmations; }

    static const QStringList& operations();
    static const QStringList& entryPoints();

Q_SIGNALS:
    // One log line per answered request, for a person watching.
    void requestLogged(const QString& line);

public:
    // SHA-256 of the bytes, 64 lower-case hexadecimal digits.
    static QString digest(const QByteArray& bytes);

private:
    struct Answer {
        int status = 200;
        QJsonObject body;
    };
    using Operation = std::function<Answer(const Call& call)>;

    LoopbackHttpResponse answer(const VenkalFakeBackend::FunctionCall& call, const VenkalFakeBackend::Admission& admission);
    LoopbackHttpResponse respond(Call call, const std::optional<Script>& script);
    Answer requalify(const Call& call);
    Answer prepareCorrection(const Call& call);
    Answer acceptCorrection(const Call& call);
    Answer confirm(const Call& call);
    // The planned outcomes as the client's mutations left them.
    QJsonArray withMutations(const QJsonArray& planned, const QJsonArray& mutations) const;
    Answer confirmationStatus(const Call& call);
    Answer validateConfirmation(const Call& call);
    Answer createPreview(const Call& call);
    Answer plannedPreview(const Call& call, const QString& runID);
    Answer listPreferenceOptions(const Call& call);
    Answer planRequest(const Call& call);
    Answer resolve(const Call& call);
    void checkPlanningBody(const Call& call);
    QDateTime now() const;
    QString environment(const Call& call) const { return call.test ? QStringLiteral("test") : QStringLiteral("live"); }
    void record(const Call& call);

    VenkalFakeBackend& m_backend;
    std::map<QString, Operation> m_operations;
    std::map<QString, std::deque<Script>> m_scripts;
    // (account, operation, client mutation id) -> the answer sent.
    std::map<QString, LoopbackHttpResponse> m_answered;
    QSet<QString> m_acceptedConfirmations;
    QList<Call> m_calls;
    QStringList m_log;
    QStringList m_rawLog;
    QStringList m_violations;
    // plan id -> the latest plan version the backend answered
    std::map<QString, qint64> m_planVersions;
    // The reminders planned to wait for a task list, by plan id and outcome id: what binds
    // each one once a task list is connected.
    struct AwaitingReminder {
        QJsonObject canonical;
        QJsonObject projected;
        QString quote;
        int segment = 0;
    };
    std::map<QString, std::map<QString, AwaitingReminder>> m_awaitingReminders;
    // The reminders of the latest plan whose day was left open, by outcome id: the zone the
    // chosen day's 15:00 is in.
    std::map<QString, QTimeZone> m_openDueZones;
    int m_planCount = 0;
};

} // namespace venkal::testing
