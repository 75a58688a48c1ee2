#include "insertion/injector/system_paste_focus_capture_coordinator.h"

#include "platform/system/tasks/labelled_serial_worker.h"
#include "insertion/injector/text_injector.h"

#include <QTimer>

#include <cmath>
#include <ctime>

namespace venkal {
namespace {

struct SystemPasteCaptureAnswer {
    std::optional<SystemPasteFocusCaptureObservation> observation;
    SystemPasteFocusCaptureOutcome outcome = SystemPasteFocusCaptureOutcome::noObservation;
};

using SystemPasteCaptureCompletion = SerialWorkerCompletion<SystemPasteCaptureAnswer>;

uint64_t systemPasteMonotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000ULL + uint64_t(now.tv_nsec);
}

} // namespace

SystemPasteFocusCaptureCoordinator::SystemPasteFocusCaptureCoordinator(Operation operation, Clock clock, FieldOperation field)
    : m_operation(std::move(operation))
    , m_fieldOperation(std::move(field))
    , m_clock(clock ? std::move(clock) : Clock(systemPasteMonotonicNanoseconds))
    , m_worker(std::make_unique<LabelledSerialWorker>(QString::fromLatin1(workerLabel)))
{
}

SystemPasteFocusCaptureCoordinator::~SystemPasteFocusCaptureCoordinator() = default;

std::unique_ptr<SystemPasteFocusCaptureCoordinator> SystemPasteFocusCaptureCoordinator::withOwnInjector(
    const TextInjectorDependencies& collaborators)
{
    TextInjectorDependencies own = collaborators;
    own.accessibilityMessagingTimeout = TextInjector::systemPasteCaptureMessagingTimeoutSeconds;
    auto injector = std::make_shared<TextInjector>(std::move(own));
    return std::make_unique<SystemPasteFocusCaptureCoordinator>(
        [injector](const SystemPasteFocusCaptureRequest& request) { return injector->acquireSystemPasteFocusGuard(request); },
        [injector] { return injector->uptimeNanoseconds(); },
        [injector](uint64_t deadline) { return injector->captureFocusedFieldBy(deadline); });
}

QCoro::Task<std::optional<FocusedExternalTarget>> SystemPasteFocusCaptureCoordinator::captureFocusedField(uint64_t deadline)
{
    using FieldCompletion = SerialWorkerCompletion<std::optional<FocusedExternalTarget>>;
    if (!m_fieldOperation || now() >= deadline || !m_worker->tryAdmit())
        co_return std::nullopt;
    auto completion = std::make_shared<FieldCompletion>(std::nullopt);
    auto resumer = std::make_unique<QObject>();
    completion->setResumer(resumer.get());
    m_worker->submit([completion, operation = m_fieldOperation, release = m_worker->busyRelease(), deadline] {
        completion->resolve(operation(deadline));
        release();
    });
    FieldCompletion::Awaiter awaiter { completion };
    std::optional<FocusedExternalTarget> field = co_await awaiter;
    resumer.reset();
    if (now() >= deadline)
        field.reset();
    co_return field;
}

uint64_t SystemPasteFocusCaptureCoordinator::now() const
{
    return m_clock();
}

bool SystemPasteFocusCaptureCoordinator::isBusy() const
{
    return m_worker->isBusy();
}

QCoro::Task<SystemPasteFocusCaptureReport> SystemPasteFocusCaptureCoordinator::captureReportingOutcome(
    SystemPasteFocusCaptureRequest request, CancellationToken token)
{
    const uint64_t t0 = now();
    const uint64_t deadline = request.budget.deadlineUptimeNanoseconds;
    auto report = [&](SystemPasteCaptureAnswer answer) {
        const uint64_t end = now();
        return SystemPasteFocusCaptureReport { std::move(answer.observation), answer.outcome, end > t0 ? (end - t0) / 1'000'000 : 0 };
    };
    if (token.isCancelled())
        co_return report({ std::nullopt, SystemPasteFocusCaptureOutcome::cancelled });
    if (now() >= deadline)
        co_return report({ std::nullopt, SystemPasteFocusCaptureOutcome::budgetExpired });
    if (!m_worker->tryAdmit())
        co_return report({ std::nullopt, SystemPasteFocusCaptureOutcome::workerBusy });

    auto completion = std::make_shared<SystemPasteCaptureCompletion>(SystemPasteCaptureAnswer {});
    auto resumer = std::make_unique<QObject>();
    completion->setResumer(resumer.get());
    CancellationToken::Registration cancellation = token.onCancel(
        [completion] { completion->resolve({ std::nullopt, SystemPasteFocusCaptureOutcome::cancelled }); });

    m_worker->submit([completion, operation = m_operation, clock = m_clock, release = m_worker->busyRelease(), request, deadline] {
        if (completion->isResolved() || clock() >= deadline) {
            completion->resolve({ std::nullopt, SystemPasteFocusCaptureOutcome::budgetExpired });
        } else if (std::optional<SystemPasteFocusCaptureObservation> observation = operation(request)) {
            // An answer read at or after the deadline describes a focus the caller no longer waits for.
            if (observation->completedAtUptimeNanoseconds >= deadline)
                completion->resolve({ std::nullopt, SystemPasteFocusCaptureOutcome::timedOut });
            else
                completion->resolve({ std::move(observation), SystemPasteFocusCaptureOutcome::captured });
        } else {
            completion->resolve({ std::nullopt,
                clock() < deadline ? SystemPasteFocusCaptureOutcome::noObservation : SystemPasteFocusCaptureOutcome::timedOut });
        }
        // The outcome is set before the worker counts as free.
        release();
    });

    // The deadline does not wait for the worker: it runs on the caller's thread.
    auto* timer = new QTimer(resumer.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer,
        [completion] { completion->resolve({ std::nullopt, SystemPasteFocusCaptureOutcome::timedOut }); });
    const uint64_t left = deadline > now() ? deadline - now() : 0;
    timer->start(int(std::min<uint64_t>((left + 999'999) / 1'000'000, 24ULL * 3600 * 1000)));

    SystemPasteCaptureCompletion::Awaiter awaiter { completion };
    SystemPasteCaptureAnswer answer = co_await awaiter;
    cancellation.reset();
    resumer.reset();
    if (token.isCancelled())
        answer = { std::nullopt, SystemPasteFocusCaptureOutcome::cancelled };
    co_return report(std::move(answer));
}

} // namespace venkal
