#include "connectors/apple-mail/apple_mail_script_executor.h"

#include "connectors/apple-mail/apple_mail_draft.h"
#include "platform/system/tasks/labelled_serial_worker.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace venkal {

namespace {

using MailAnswer = AppleMailScriptExecuting::Answer;
using MailCompletion = SerialWorkerCompletion<std::optional<MailAnswer>>;

MailAnswer mailFailure(AppleMailScriptError error)
{
    return Unexpected { error };
}

// One call, shared by the caller, the work item, the deadline and the cancel. Whichever first
// moves it to `completed` takes the continuation out and resumes the caller, after releasing
// the lock: the caller is resumed exactly once.
struct MailExecution {
    enum class Phase { queued, started, completed };

    std::mutex lock;
    Phase phase = Phase::queued;
    std::shared_ptr<MailCompletion> continuation;

    bool install(std::shared_ptr<MailCompletion> completion)
    {
        std::lock_guard guard(lock);
        if (phase == Phase::completed)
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
    void finish(Phase required, MailAnswer answer, bool orQueued = false)
    {
        std::shared_ptr<MailCompletion> taken;
        {
            std::lock_guard guard(lock);
            if (phase != required && !(orQueued && phase == Phase::queued))
                return;
            phase = Phase::completed;
            taken = std::exchange(continuation, nullptr);
        }
        if (taken)
            taken->resolve(std::move(answer));
    }
    void complete(MailAnswer answer) { finish(Phase::started, std::move(answer)); }
    void cancel() { finish(Phase::queued, mailFailure(AppleMailScriptError::notExecuted)); }
    void expire()
    {
        std::shared_ptr<MailCompletion> taken;
        MailAnswer answer = mailFailure(AppleMailScriptError::notExecuted);
        {
            std::lock_guard guard(lock);
            if (phase == Phase::completed)
                return;
            if (phase == Phase::started)
                answer = mailFailure(AppleMailScriptError::executionFailed);
            phase = Phase::completed;
            taken = std::exchange(continuation, nullptr);
        }
        if (taken)
            taken->resolve(std::move(answer));
    }
};

} // namespace

const QString& SystemAppleMailScriptExecutor::queueLabel()
{
    static const QString label = QStringLiteral("com.venkal.apple-mail-automation");
    return label;
}

double SystemAppleMailScriptExecutor::boundedDeadline(double seconds)
{
    if (!std::isfinite(seconds))
        return 15;
    return std::clamp(seconds, 1.0, 15.0);
}

QString SystemAppleMailScriptExecutor::wrapped(const QString& script)
{
    return QStringLiteral("with timeout of 8 seconds\n") + script + QStringLiteral("\nend timeout");
}

MailAnswer SystemAppleMailScriptExecutor::evaluate(const AppleMailScriptRunner& runner, const QString& wrappedScript)
{
    const AppleMailScriptOutcome outcome = runner ? runner(wrappedScript) : AppleMailScriptOutcome(AppleMailScriptNotCompiled {});
    if (std::holds_alternative<AppleMailScriptNotCompiled>(outcome))
        return mailFailure(AppleMailScriptError::notExecuted);
    if (std::holds_alternative<AppleMailScriptRaised>(outcome))
        return mailFailure(AppleMailScriptError::executionFailed);
    const QStringList& values = std::get<QStringList>(outcome);
    if (values.size() > 2200)
        return mailFailure(AppleMailScriptError::executionFailed);
    qsizetype scalars = 0;
    for (const QString& value : values) {
        scalars += AppleMailDraftPreparation::scalarCount(value);
        if (scalars > 100000)
            return mailFailure(AppleMailScriptError::executionFailed);
    }
    return values;
}

SystemAppleMailScriptExecutor::SystemAppleMailScriptExecutor(
    AppleMailScriptRunner runner, double deadlineSeconds, Evaluator evaluator, Enqueue enqueue, Timer timer)
    : m_evaluator(std::move(evaluator))
    , m_enqueue(std::move(enqueue))
    , m_timer(std::move(timer))
    , m_deadlineSeconds(boundedDeadline(deadlineSeconds))
{
    if (!m_evaluator)
        m_evaluator = [runner = std::move(runner)](const QString& script) { return evaluate(runner, script); };
    if (!m_enqueue) {
        m_worker = std::make_shared<LabelledSerialWorker>(queueLabel());
        m_enqueue = [worker = m_worker](std::function<void()> work) { worker->submit(std::move(work)); };
    }
    if (!m_timer)
        m_timer = [](double seconds, QObject* context, std::function<void()> fire) {
            auto* timer = new QTimer(context);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, timer, std::move(fire));
            timer->start(int(std::ceil(seconds * 1000.0)));
        };
}

SystemAppleMailScriptExecutor::~SystemAppleMailScriptExecutor() = default;

QCoro::Task<MailAnswer> SystemAppleMailScriptExecutor::execute(QString script, CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        co_return mailFailure(AppleMailScriptError::notExecuted);
    const QString text = wrapped(script);
    auto execution = std::make_shared<MailExecution>();
    CancellationToken::Registration registration = cancellation.onCancel([execution] { execution->cancel(); });
    auto completion = std::make_shared<MailCompletion>(std::nullopt);
    auto resumer = std::make_unique<QObject>();
    completion->setResumer(resumer.get());
    if (!execution->install(completion)) {
        registration.reset();
        co_return mailFailure(AppleMailScriptError::notExecuted);
    }
    m_timer(m_deadlineSeconds, resumer.get(), [execution] { execution->expire(); });
    m_enqueue([execution, evaluator = m_evaluator, text] {
        if (!execution->begin())
            return;
        execution->complete(evaluator(text));
    });
    MailCompletion::Awaiter awaiter { completion };
    std::optional<MailAnswer> answer = co_await awaiter;
    registration.reset();
    co_return std::move(*answer);
}

} // namespace venkal
