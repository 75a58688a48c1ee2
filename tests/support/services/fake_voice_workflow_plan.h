#pragma once

#include "tests/support/services/venkal_fake_backend.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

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
//   requalify_preview            the sent "preview_plan" as it stands
//   prepare_request_correction   the sent plan, version plus one, as "candidate", with a
//                                "receipt" bound to the account, environment and digests
//   accept_request_correction    the candidate when the receipt names its digest, else 409
//                                "request_correction_stale"
//   confirm_preview              a confirmed plan of the sent plan's id, run and version with
//                                the outcomes of `confirmedOutcomes`, a receipt the client's
//                                binding check accepts (30 minutes from the backend's clock)
//                                and "server_time"; 409 "preview_stale" when "base_version" is
//                                not the plan's version
//   confirmation_status          {"accepted": ...}: whether a confirmation of that plan id and
//                                client mutation id was taken, whatever became of its reply
//   validate_confirmation        {"valid": `confirmationValid`, "server_time": ...}
// Error bodies are {"error_code": ..., "error": ...}. An operation that changes something,
// repeated by the same account with a "client_mutation_id" it already answered with a success,
// gets that first answer again, unchanged, and changes nothing more.
//
// Tests script answers per operation, used in order: a status, a body or an edit of the
// fake's own answer, a delay, a connection dropped after the request was read (the backend
// still does what was asked), or an answer held until VenkalFakeBackend::releaseHeld().
// Every request is logged with its operation, client mutation id and answer.
//
// A planning request (a body with an "entry_point" and no "operation", logged as the operation
// "plan") is answered with the next of `plans`, in order, or 404 "no_scripted_plan" when none
// is left. New operations (their resolution) join as entries of the operation table.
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
    };

    // Installs itself as the function's answer on `backend`, which must outlive it.
    explicit FakeVoiceWorkflowPlan(VenkalFakeBackend& backend);
    ~FakeVoiceWorkflowPlan() override;

    void enqueue(const QString& operation, Script script);
    // Drops every scripted answer not used yet.
    void clearScripts() { m_scripts.clear(); }

    // Outcomes of every confirmed plan, in the confirmed plan's wire form.
    QJsonArray confirmedOutcomes;
    // The answer of "validate_confirmation".
    bool confirmationValid = true;
    // The plans answered to planning requests, in order.
    std::deque<QJsonObject> plans;
    // The contract of a confirmed plan.
    QString confirmedContract = QStringLiteral("venkal.voice-command.confirmed-plan.v1");

    const QList<Call>& calls() const { return m_calls; }
    QList<Call> callsOf(const QString& operation) const;
    // "confirm_preview <client mutation id> -> 200", one line per request.
    const QStringList& log() const { return m_log; }
    // Confirmations taken, as "plan id/client mutation id".
    const QSet<QString>& acceptedConfirmations() const { return m_acceptedConfirmations; }

    static const QStringList& operations();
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
    Answer confirmationStatus(const Call& call);
    Answer validateConfirmation(const Call& call);
    Answer plan(const Call& call);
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
};

} // namespace venkal::testing
