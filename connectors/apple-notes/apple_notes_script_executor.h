#pragma once

#include "connector-errors/connector_failure.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <variant>

namespace venkal {

class LabelledSerialWorker;

// Runs one notes script and answers with its list of texts; the automation holds it by this
// interface so that tests can put another in its place.
class AppleNotesScriptExecuting {
public:
    virtual ~AppleNotesScriptExecuting() = default;
    // `script` is the body only; the time-out clause is added here. Fails with
    // `ConnectorCancelled` when cancelled before the script started, else with
    // `localNotesAutomationDenied` or `invalidResponse`.
    virtual QCoro::Task<Result<QStringList, ConnectorFailure>> executeListScript(QString script, int expectedCount,
        QSet<int> allowEmptyValueIndices, double timeoutSeconds, CancellationToken cancellation = {})
        = 0;
};

// What running a script text gave: it did not compile, it raised an error it did not catch, or
// it returned a list of texts.
struct AppleNotesScriptNotCompiled {};
struct AppleNotesScriptError {
    // Zero when the error carried no number.
    int number = 0;
    // Empty when the error carried no message; the executor then describes the whole error.
    QString message;
};
using AppleNotesScriptOutcome = std::variant<AppleNotesScriptNotCompiled, AppleNotesScriptError, QStringList>;
// Compiles and runs one wrapped script synchronously, on the executor's thread.
using AppleNotesScriptRunner = std::function<AppleNotesScriptOutcome(const QString& wrappedScript)>;

// Every notes script of the application, one at a time on one named worker thread, off the
// caller's thread, while the caller's coroutine waits. A script that started is never
// interrupted: its answer still reaches the caller, even after a cancel.
class SystemAppleNotesScriptExecutor final : public AppleNotesScriptExecuting {
public:
    using Evaluator = std::function<Result<QStringList, ConnectorFailure>(
        const QString& wrappedScript, int expectedCount, const QSet<int>& allowEmptyValueIndices)>;
    using Enqueue = std::function<void(std::function<void()> work)>;

    static const QString& queueLabel();

    // Without an evaluator, `evaluation` of the runner; without an enqueue, the executor's own
    // worker thread.
    explicit SystemAppleNotesScriptExecutor(AppleNotesScriptRunner runner, Evaluator evaluator = {}, Enqueue enqueue = {});
    ~SystemAppleNotesScriptExecutor() override;

    QCoro::Task<Result<QStringList, ConnectorFailure>> executeListScript(QString script, int expectedCount,
        QSet<int> allowEmptyValueIndices, double timeoutSeconds, CancellationToken cancellation = {}) override;

    // "with timeout of N seconds", the script and "end timeout", N bounded to 1 ... 60.
    static QString wrapped(const QString& script, double timeoutSeconds);
    // The default evaluator: run, map the error, check the count and the required values.
    static Result<QStringList, ConnectorFailure> evaluation(const AppleNotesScriptRunner& runner,
        const QString& wrappedScript, int expectedCount, const QSet<int>& allowEmptyValueIndices);

private:
    Evaluator m_evaluator;
    Enqueue m_enqueue;
    std::shared_ptr<LabelledSerialWorker> m_worker;
};

} // namespace venkal
