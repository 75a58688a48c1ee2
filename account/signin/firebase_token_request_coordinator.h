#pragma once

#include "account/signin/identity_operation_error.h"
#include "platform/system/tasks/cancellation_token.h"
#include "platform/system/tasks/result.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// Stands between every request for an ID token and the fetch that produces one. Each fetch
// runs as a flight with a deadline; concurrent forced requests share one flight while every
// unforced request gets its own; one waiting caller can leave without disturbing the others;
// a token reported as rejected is never handed out; and every waiter fails when the account
// the coordinator is bound to changes. GUI thread only.
class FirebaseTokenRequestCoordinator {
public:
    using TokenResult = Result<QString, IdentityOperationError>;
    // The fetch of one flight. It learns whether a fresh token must be forced, and gets the
    // flight's cancellation, which fires when the deadline passes, the last waiter leaves or
    // the coordinator retires the flight.
    using Operation = std::function<QCoro::Task<TokenResult>(bool forceRefresh, CancellationToken cancellation)>;

    static constexpr std::chrono::milliseconds standardTimeout { 30'000 };

    explicit FirebaseTokenRequestCoordinator(std::chrono::milliseconds timeout = standardTimeout);
    ~FirebaseTokenRequestCoordinator();
    FirebaseTokenRequestCoordinator(const FirebaseTokenRequestCoordinator&) = delete;
    FirebaseTokenRequestCoordinator& operator=(const FirebaseTokenRequestCoordinator&) = delete;

    // The token, or: userAuthenticationRequired (nothing bound; empty or rejected token),
    // timedOut (deadline), cancellation (caller cancelled, reset while waiting), or the
    // operation's own error unchanged. A waiting request keeps the coordinator's state alive.
    QCoro::Task<TokenResult> request(bool forceRefresh, Operation operation, CancellationToken cancellation = {});

    void reject(const QString& token);
    void reset();
    void bind(const std::optional<QString>& identity);

    std::optional<QString> identity() const;
    QSet<QString> rejectedTokens() const;
    bool requiresFresh() const;
    int flightCount() const;

    // Waits for a running preparation under the same deadline and cancellation rules: the
    // wait ends with the preparation's result, its error, timedOut, cancellation, or
    // userAuthenticationRequired for an empty result. Leaving the wait does not stop the
    // preparation itself.
    static QCoro::Task<Result<Done, IdentityOperationError>> awaitPreparation(
        std::function<QCoro::Task<TokenResult>()> preparation, CancellationToken cancellation = {},
        std::chrono::milliseconds timeout = standardTimeout);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

}  // namespace venkal
