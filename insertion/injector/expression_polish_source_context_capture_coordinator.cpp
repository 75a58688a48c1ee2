#include "insertion/injector/expression_polish_source_context_capture_coordinator.h"

#include "platform/system/tasks/labelled_serial_worker.h"
#include "insertion/injector/text_injector.h"

#include <QTimer>

#include <cmath>

namespace venkal {
namespace {

using SourceContextCompletion = SerialWorkerCompletion<std::optional<VoiceSourceContextSnapshot>>;

} // namespace

ExpressionPolishSourceContextCaptureCoordinator::ExpressionPolishSourceContextCaptureCoordinator(Operation operation)
    : m_operation(std::move(operation))
    , m_worker(std::make_unique<LabelledSerialWorker>(QString::fromLatin1(workerLabel)))
{
}

ExpressionPolishSourceContextCaptureCoordinator::~ExpressionPolishSourceContextCaptureCoordinator() = default;

std::unique_ptr<ExpressionPolishSourceContextCaptureCoordinator> ExpressionPolishSourceContextCaptureCoordinator::withOwnInjector(
    const TextInjectorDependencies& collaborators)
{
    TextInjectorDependencies own = collaborators;
    own.accessibilityMessagingTimeout = TextInjector::sourceContextCaptureMessagingTimeoutSeconds;
    auto injector = std::make_shared<TextInjector>(std::move(own));
    return std::make_unique<ExpressionPolishSourceContextCaptureCoordinator>(
        [injector](const VoiceSourceApplicationIdentity& source) { return injector->captureExpressionPolishSourceContext(source); });
}

bool ExpressionPolishSourceContextCaptureCoordinator::isBusy() const
{
    return m_worker->isBusy();
}

QCoro::Task<std::optional<VoiceSourceContextSnapshot>> ExpressionPolishSourceContextCaptureCoordinator::capture(
    VoiceSourceApplicationIdentity source, double timeoutSeconds, CancellationToken token)
{
    if (token.isCancelled() || !m_worker->tryAdmit())
        co_return std::nullopt;
    auto completion = std::make_shared<SourceContextCompletion>(std::nullopt);
    auto resumer = std::make_unique<QObject>();
    completion->setResumer(resumer.get());
    CancellationToken::Registration cancellation = token.onCancel([completion] { completion->resolve(std::nullopt); });

    m_worker->submit([completion, operation = m_operation, release = m_worker->busyRelease(), source] {
        if (!completion->isResolved())
            completion->resolve(operation(source));
        release();
    });

    // A time-out that is not a number, or below the floor, still gives the read 10 ms.
    const double waited = std::isnan(timeoutSeconds) ? minimumTimeoutSeconds : std::max(timeoutSeconds, minimumTimeoutSeconds);
    auto* timer = new QTimer(resumer.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [completion] { completion->resolve(std::nullopt); });
    timer->start(int(std::min(std::ceil(waited * 1000.0), 24.0 * 3600.0 * 1000.0)));

    SourceContextCompletion::Awaiter awaiter { completion };
    std::optional<VoiceSourceContextSnapshot> result = co_await awaiter;
    cancellation.reset();
    resumer.reset();
    if (token.isCancelled())
        co_return std::nullopt;
    co_return result;
}

} // namespace venkal
