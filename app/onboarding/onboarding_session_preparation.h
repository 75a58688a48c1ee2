#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace venkal {

// Makes sure the work that creates an account session for the onboarding's live demos runs
// at most once at a time: later callers join the run in progress, a failed run is remembered
// so that passive callers do not hammer a failing backend, and an explicit retry runs again.
// Knows nothing about accounts: the caller passes the work. GUI thread.
class OnboardingSessionPreparation : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPreparing READ isPreparing WRITE setPreparing NOTIFY isPreparingChanged)
public:
    // Whether the onboarding's live demo may start; the hub derives it from the account state.
    enum class DemoReadiness {
        preparingGuestSession, // no account session yet, or a sign-in is running
        guestSessionFailed, // no account session, and the last sign-in attempt failed
        ready,
    };

    // Answers true when a session is available afterwards.
    using Operation = std::function<QCoro::Task<bool>()>;

    explicit OnboardingSessionPreparation(QObject* parent = nullptr);
    ~OnboardingSessionPreparation() override;

    bool isPreparing() const { return m_isPreparing; }
    void setPreparing(bool value);

    // The answer of the run this call started or joined. A call that finds a run joins it
    // whatever `retry` says; after a failed run only `retry` true runs the operation again,
    // otherwise the answer is false at once. The run does not belong to the caller: it
    // finishes and records its answer even when the awaiting call is dropped.
    QCoro::Task<bool> prepare(bool retry, Operation operation);

    // Shows the busy state, advances at once, then runs (or joins) a preparation that may
    // retry a failure and hands its answer to `completion`. Returns before the work starts.
    void beginSetup(std::function<void()> advance, Operation operation, std::function<void(bool)> completion);

signals:
    void isPreparingChanged();
    // A run started or ended.
    void flightChanged();
    void failedChanged();

private:
    static QCoro::Task<void> run(QPointer<OnboardingSessionPreparation> owner, Operation operation, QPromise<bool> promise);
    void setFailed(bool value);
    void endFlight(bool answer);

    bool m_isPreparing = false;
    // Present exactly while a run is awaited.
    std::optional<QFuture<bool>> m_flight;
    bool m_failed = false;
};

} // namespace venkal
