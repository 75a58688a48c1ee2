#include "connectors/apple-notes/apple_notes_script_executor.h"

#include "connectors/apple-notes/apple_notes_log.h"
#include "platform/system/tasks/labelled_serial_worker.h"

#include <QObject>

#include <cmath>
#include <mutex>
#include <optional>

namespace venkal {

namespace {

using NotesAnswer = Result<QStringList, ConnectorFailure>;
using NotesCompletion = SerialWorkerCompletion<std::optional<NotesAnswer>>;

NotesAnswer cancelledAnswer()
{
    return Unexpected { ConnectorFailure(ConnectorCancelled {}) };
}

NotesAnswer invalidAnswer(const QString& message)
{
    return Unexpected { ConnectorFailure(MCPClientManagerError::invalidResponse(message)) };
}

// One call, shared by the waiting coroutine, the work item and the cancel. Whoever takes the
// continuation out under the lock resumes the caller, after releasing it, exactly once.
struct Execution {
    enum class Phase { queued, started, cancelled, completed };

    std::mutex lock;
    Phase phase = Phase::queued;
    std::shared_ptr<NotesCompletion> continuation;

    // False when a cancel came first: the caller is answered with the cancellation at once.
    bool install(std::shared_ptr<NotesCompletion> completion)
    {
        std::lock_guard guard(lock);
        if (phase != Phase::queued)
            return false;
        continuation = std::move(completion);
        return true;
    }
    bool begin()
    {
        std::lock_guard guard(lock);
        if (phase != Phase::queued)
            return false;
        phase = Phase::started;
        return true;
    }
    void complete(NotesAnswer answer)
    {
        std::shared_ptr<NotesCompletion> taken;
        {
            std::lock_guard guard(lock);
            if (phase != Phase::started)
                return;
            phase = Phase::completed;
            taken = std::exchange(continuation, nullptr);
        }
        if (taken)
            taken->resolve(std::move(answer));
    }
    void cancel()
    {
        std::shared_ptr<NotesCompletion> taken;
        {
            std::lock_guard guard(lock);
            if (phase != Phase::queued)
                return;
            phase = Phase::cancelled;
            taken = std::exchange(continuation, nullptr);
        }
        if (taken)
            taken->resolve(cancelledAnswer());
    }
};

} // namespace

const QString& SystemAppleNotesScriptExecutor::queueLabel()
{
    static const QString label = QStringLiteral("com.venkal.apple-notes-automation");
    return label;
}

SystemAppleNotesScriptExecutor::SystemAppleNotesScriptExecutor(AppleNotesScriptRunner runner, Evaluator evaluator, Enqueue enqueue)
    : m_evaluator(std::move(evaluator))
    , m_enqueue(std::move(enqueue))
{
    if (!m_evaluator)
        m_evaluator = [runner = std::move(runner)](const QString& script, int count, const QSet<int>& allowEmpty) {
            return evaluation(runner, script, count, allowEmpty);
        };
    if (!m_enqueue) {
        m_worker = std::make_shared<LabelledSerialWorker>(queueLabel());
        m_enqueue = [worker = m_worker](std::function<void()> work) { worker->submit(std::move(work)); };
    }
}

SystemAppleNotesScriptExecutor::~SystemAppleNotesScriptExecutor() = default;

QString SystemAppleNotesScriptExecutor::wrapped(const QString& script, double timeoutSeconds)
{
    const double bounded = std::isnan(timeoutSeconds) ? 1.0 : std::clamp(timeoutSeconds, 1.0, 60.0);
    return QStringLiteral("with timeout of ") + QString::number(bounded, 'g', 15) + QStringLiteral(" seconds\n") + script
        + QStringLiteral("\nend timeout");
}

NotesAnswer SystemAppleNotesScriptExecutor::evaluation(const AppleNotesScriptRunner& runner, const QString& wrappedScript,
    int expectedCount, const QSet<int>& allowEmptyValueIndices)
{
    const AppleNotesScriptOutcome outcome = runner ? runner(wrappedScript) : AppleNotesScriptOutcome(AppleNotesScriptNotCompiled {});
    if (std::holds_alternative<AppleNotesScriptNotCompiled>(outcome))
        return invalidAnswer(QStringLiteral("Unable to prepare Apple Notes automation."));
    if (const auto* error = std::get_if<AppleNotesScriptError>(&outcome)) {
        if (error->number == -27001)
            return Unexpected { ConnectorFailure(MCPClientManagerError::plain(MCPClientManagerError::Case::localNotesAutomationDenied)) };
        // A stopped or stuck store is not an unreadable one: the person is told it did not answer.
        if (error->number == -1712)
            return Unexpected { ConnectorFailure(MCPClientManagerError::appDidNotAnswer(QStringLiteral("Gnote"))) };
        qCCritical(lcAppleNotes, "notes_script status=failed apple_event_code=%ld", long(error->number));
        const QString message = !error->message.isEmpty()
            ? error->message
            : QStringLiteral("{NSAppleScriptErrorNumber = %1;}").arg(error->number);
        return invalidAnswer(message);
    }
    const QStringList& values = std::get<QStringList>(outcome);
    if (values.size() != expectedCount)
        return invalidAnswer(QStringLiteral("Apple Notes returned incomplete readback evidence."));
    for (int index = 0; index < values.size(); ++index) {
        if (!allowEmptyValueIndices.contains(index) && values.at(index).trimmed().isEmpty())
            return invalidAnswer(QStringLiteral("Apple Notes returned empty readback evidence."));
    }
    return values;
}

QCoro::Task<NotesAnswer> SystemAppleNotesScriptExecutor::executeListScript(QString script, int expectedCount,
    QSet<int> allowEmptyValueIndices, double timeoutSeconds, CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        co_return cancelledAnswer();
    const QString text = wrapped(script, timeoutSeconds);
    auto execution = std::make_shared<Execution>();
    CancellationToken::Registration registration = cancellation.onCancel([execution] { execution->cancel(); });

    auto completion = std::make_shared<NotesCompletion>(std::nullopt);
    auto resumer = std::make_unique<QObject>();
    completion->setResumer(resumer.get());
    if (!execution->install(completion)) {
        registration.reset();
        co_return cancelledAnswer();
    }
    m_enqueue([execution, evaluator = m_evaluator, text, expectedCount, allowEmptyValueIndices] {
        if (!execution->begin())
            return;
        execution->complete(evaluator(text, expectedCount, allowEmptyValueIndices));
    });
    NotesCompletion::Awaiter awaiter { completion };
    std::optional<NotesAnswer> answer = co_await awaiter;
    registration.reset();
    co_return std::move(*answer);
}

} // namespace venkal
