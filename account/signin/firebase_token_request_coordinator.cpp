#include "account/signin/firebase_token_request_coordinator.h"

#include "account/admission/broker/suspended_caller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <map>
#include <vector>

namespace venkal {

namespace {

using TokenResult = FirebaseTokenRequestCoordinator::TokenResult;
using Caller = SuspendedCaller<TokenResult>;

double uptimeSeconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.nsecsElapsed() / 1e9;
}

const QString forcedLane = QStringLiteral("forced");

}  // namespace

struct FirebaseTokenRequestCoordinator::Core : std::enable_shared_from_this<Core> {
    struct Flight {
        QUuid id;
        double started = 0;
        std::map<QUuid, std::shared_ptr<Caller>> waiters;
        CancellationToken operation;
        QPointer<QTimer> deadline;
    };

    std::chrono::milliseconds timeout;
    std::optional<QString> identity;
    QUuid generation = QUuid::createUuid();
    std::map<QString, Flight> pending;  // by lane: "forced" or "ordinary:<uuid>"
    QSet<QString> rejectedTokens;
    bool requiresFresh = false;

    static void retireFlight(Flight& flight)
    {
        flight.operation.cancel();
        if (flight.deadline) {
            flight.deadline->stop();
            flight.deadline->deleteLater();
        }
    }

    void finish(const QString& lane, const QUuid& id, TokenResult result)
    {
        auto it = pending.find(lane);
        if (it == pending.end() || it->second.id != id)
            return;  // a flight that has already ended
        Flight flight = std::move(it->second);
        pending.erase(it);
        retireFlight(flight);

        std::optional<TokenResult> outcome;
        if (result.hasValue()) {
            const QString& token = result.value();
            if (!token.isEmpty() && !rejectedTokens.contains(token)) {
                if (lane == forcedLane)
                    requiresFresh = false;
                outcome.emplace(token);
            } else {
                requiresFresh = true;
                outcome.emplace(Unexpected { IdentityOperationError::userAuthenticationRequired() });
            }
        } else {
            outcome.emplace(Unexpected { result.error() });
        }
        for (auto& [waiterID, caller] : flight.waiters)
            caller->resume(*outcome);
    }

    void cancelWaiter(const QUuid& waiter, const QString& lane)
    {
        auto it = pending.find(lane);
        if (it == pending.end())
            return;
        auto found = it->second.waiters.find(waiter);
        if (found == it->second.waiters.end())
            return;
        auto caller = found->second;
        it->second.waiters.erase(found);
        if (it->second.waiters.empty()) {
            Flight flight = std::move(it->second);
            pending.erase(it);
            retireFlight(flight);
        }
        caller->resume(Unexpected { IdentityOperationError::cancelled() });
    }

    void retireAll(const IdentityOperationError& error)
    {
        std::map<QString, Flight> flights;
        flights.swap(pending);
        for (auto& [lane, flight] : flights) {
            retireFlight(flight);
            for (auto& [waiterID, caller] : flight.waiters)
                caller->resume(Unexpected { error });
        }
    }

    void reset()
    {
        generation = QUuid::createUuid();
        retireAll(IdentityOperationError::cancelled());
        rejectedTokens.clear();
        requiresFresh = false;
        identity.reset();
    }

    void startFlight(const QString& lane, const QUuid& waiter, std::shared_ptr<Caller> caller, Operation operation)
    {
        Flight flight;
        flight.id = QUuid::createUuid();
        flight.started = uptimeSeconds();
        flight.waiters.emplace(waiter, std::move(caller));
        const QUuid flightID = flight.id;
        const CancellationToken cancellation = flight.operation;
        auto* deadline = new QTimer;
        deadline->setSingleShot(true);
        flight.deadline = deadline;
        pending.emplace(lane, std::move(flight));

        const std::weak_ptr<Core> weak = weak_from_this();
        QObject::connect(deadline, &QTimer::timeout, deadline, [weak, lane, flightID] {
            if (auto core = weak.lock())
                core->finish(lane, flightID, Unexpected { IdentityOperationError::timedOut() });
        });
        deadline->start(timeout);
        runOperation(weak, lane, flightID, std::move(operation), cancellation);
    }

    static QCoro::Task<void> runOperation(
        std::weak_ptr<Core> weak, QString lane, QUuid flightID, Operation operation, CancellationToken cancellation)
    {
        auto running = operation(lane == forcedLane, cancellation);
        TokenResult result = co_await running;
        auto core = weak.lock();
        if (!core)
            co_return;
        if (result.hasValue() && cancellation.isCancelled())
            core->finish(lane, flightID, Unexpected { IdentityOperationError::cancelled() });
        else
            core->finish(lane, flightID, std::move(result));
    }

    static QCoro::Task<TokenResult> request(
        std::shared_ptr<Core> core, bool forceRefresh, Operation operation, CancellationToken cancellation)
    {
        if (cancellation.isCancelled())
            co_return Unexpected { IdentityOperationError::cancelled() };
        if (!core->identity)
            co_return Unexpected { IdentityOperationError::userAuthenticationRequired() };

        const QString lane = (forceRefresh || core->requiresFresh)
            ? forcedLane
            : QStringLiteral("ordinary:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QUuid capturedGeneration = core->generation;
        const QUuid waiter = QUuid::createUuid();
        auto caller = Caller::make();

        // The cancellation may arrive on any thread: it only asks the GUI thread to let
        // this one caller go.
        const std::weak_ptr<Core> weak = core;
        auto registration = cancellation.onCancel([weak, waiter, lane] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, waiter, lane] {
                    if (auto alive = weak.lock())
                        alive->cancelWaiter(waiter, lane);
                },
                Qt::QueuedConnection);
        });

        if (cancellation.isCancelled()) {
            caller->resume(Unexpected { IdentityOperationError::cancelled() });
        } else if (auto it = core->pending.find(lane); it != core->pending.end()) {
            it->second.waiters.emplace(waiter, caller);
        } else {
            core->startFlight(lane, waiter, caller, std::move(operation));
        }

        auto answer = caller->wait();
        TokenResult result = co_await answer;
        registration.reset();
        if (!result.hasValue())
            co_return result;
        if (cancellation.isCancelled() || core->generation != capturedGeneration)
            co_return Unexpected { IdentityOperationError::cancelled() };
        if (core->rejectedTokens.contains(result.value()))
            co_return Unexpected { IdentityOperationError::userAuthenticationRequired() };
        co_return result;
    }
};

FirebaseTokenRequestCoordinator::FirebaseTokenRequestCoordinator(std::chrono::milliseconds timeout)
    : m_core(std::make_shared<Core>())
{
    m_core->timeout = timeout;
}

FirebaseTokenRequestCoordinator::~FirebaseTokenRequestCoordinator() = default;

QCoro::Task<FirebaseTokenRequestCoordinator::TokenResult> FirebaseTokenRequestCoordinator::request(
    bool forceRefresh, Operation operation, CancellationToken cancellation)
{
    return Core::request(m_core, forceRefresh, std::move(operation), std::move(cancellation));
}

void FirebaseTokenRequestCoordinator::reject(const QString& token)
{
    if (token.isEmpty())
        return;
    m_core->rejectedTokens.insert(token);
    m_core->requiresFresh = true;
    m_core->retireAll(IdentityOperationError::userAuthenticationRequired());
}

void FirebaseTokenRequestCoordinator::reset()
{
    m_core->reset();
}

void FirebaseTokenRequestCoordinator::bind(const std::optional<QString>& identity)
{
    if (identity == m_core->identity)
        return;
    m_core->reset();
    m_core->identity = identity;
}

std::optional<QString> FirebaseTokenRequestCoordinator::identity() const
{
    return m_core->identity;
}

QSet<QString> FirebaseTokenRequestCoordinator::rejectedTokens() const
{
    return m_core->rejectedTokens;
}

bool FirebaseTokenRequestCoordinator::requiresFresh() const
{
    return m_core->requiresFresh;
}

int FirebaseTokenRequestCoordinator::flightCount() const
{
    return static_cast<int>(m_core->pending.size());
}

namespace {

QCoro::Task<TokenResult> waitForPreparation(
    std::function<QCoro::Task<TokenResult>()> preparation, bool, CancellationToken)
{
    auto waiting = preparation();
    TokenResult result = co_await waiting;
    co_return result;
}

}  // namespace

QCoro::Task<Result<Done, IdentityOperationError>> FirebaseTokenRequestCoordinator::awaitPreparation(
    std::function<QCoro::Task<TokenResult>()> preparation, CancellationToken cancellation,
    std::chrono::milliseconds timeout)
{
    FirebaseTokenRequestCoordinator coordinator(timeout);
    coordinator.bind(QStringLiteral("recording-preparation"));
    auto operation = [preparation = std::move(preparation)](bool force, CancellationToken token) {
        return waitForPreparation(preparation, force, std::move(token));
    };
    auto request = coordinator.request(false, operation, std::move(cancellation));
    const TokenResult result = co_await request;
    if (!result.hasValue())
        co_return Unexpected { result.error() };
    co_return Done {};
}

}  // namespace venkal
