#include "app/onboarding/onboarding_session_preparation.h"

#include <qcoro/qcorofuture.h>

#include <utility>

namespace venkal {

OnboardingSessionPreparation::OnboardingSessionPreparation(QObject* parent)
    : QObject(parent)
{
}

OnboardingSessionPreparation::~OnboardingSessionPreparation() = default;

void OnboardingSessionPreparation::setPreparing(bool value)
{
    if (m_isPreparing == value)
        return;
    m_isPreparing = value;
    emit isPreparingChanged();
}

void OnboardingSessionPreparation::setFailed(bool value)
{
    if (m_failed == value)
        return;
    m_failed = value;
    emit failedChanged();
}

void OnboardingSessionPreparation::endFlight(bool answer)
{
    m_flight.reset();
    emit flightChanged();
    setPreparing(false);
    setFailed(!answer);
}

QCoro::Task<void> OnboardingSessionPreparation::run(
    QPointer<OnboardingSessionPreparation> owner, Operation operation, QPromise<bool> promise)
{
    bool answer = false;
    if (operation) {
        QCoro::Task<bool> working = operation();
        answer = co_await working;
    }
    // The run records its own answer: the call that started it may be long gone.
    if (owner)
        owner->endFlight(answer);
    promise.addResult(answer);
    promise.finish();
}

QCoro::Task<bool> OnboardingSessionPreparation::prepare(bool retry, Operation operation)
{
    if (m_flight) {
        QFuture<bool> joined = *m_flight;
        co_return co_await joined;
    }
    if (m_failed && !retry)
        co_return false;
    setPreparing(true);
    QPromise<bool> promise;
    promise.start();
    QFuture<bool> flight = promise.future();
    // Stored before the work starts, so a call arriving while it runs joins it.
    m_flight = flight;
    emit flightChanged();
    // The run is nobody's child: dropping its task lets it go on to its end.
    QCoro::Task<void> running = run(QPointer<OnboardingSessionPreparation>(this), std::move(operation), std::move(promise));
    Q_UNUSED(running);
    co_return co_await flight;
}

void OnboardingSessionPreparation::beginSetup(
    std::function<void()> advance, Operation operation, std::function<void(bool)> completion)
{
    // Observers see the busy state before the next step is shown.
    setPreparing(true);
    if (advance)
        advance();
    QCoro::Task<bool> preparing = prepare(true, std::move(operation));
    QCoro::connect(std::move(preparing), this, [completion = std::move(completion)](bool answer) {
        if (completion)
            completion(answer);
    });
}

} // namespace venkal

#include "moc_onboarding_session_preparation.cpp"
