#include "app/account/hub_id_token_front.h"

#include "account/signin/firebase_token_request_coordinator.h"
#include "app/account/hub_account_state.h"
#include "app/hub/hub_recording_state.h"
#include "audio/diagnostics/voice_preparation_diagnostics.h"
#include "platform/system/time/monotonic_clock.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

namespace venkal {

namespace {

Q_LOGGING_CATEGORY(lcIDTokenFront, "venkal.account")

Unexpected<IdentityOperationError> cancelledError()
{
    return Unexpected { IdentityOperationError::cancelled() };
}

} // namespace

HubIDTokenFront::HubIDTokenFront(HubAccountState& account, HubRecordingState& recording, Host& host, QObject* parent)
    : QObject(parent),
      m_account(account),
      m_recording(recording),
      m_host(host),
      m_uptime(&MonotonicClock::uptimeSeconds)
{ }

HubIDTokenFront::~HubIDTokenFront() = default;

QCoro::Task<HubIDTokenFront::TokenResult> HubIDTokenFront::currentFirebaseIDToken(
    bool forceRefresh, CancellationToken cancellation)
{
    return fetchToken(Self(this), forceRefresh, std::move(cancellation));
}

QCoro::Task<HubIDTokenFront::TokenResult> HubIDTokenFront::refreshRejectedFirebaseIDToken(
    QString rejected, CancellationToken cancellation)
{
    return refreshRejected(Self(this), std::move(rejected), std::move(cancellation));
}

QCoro::Task<HubIDTokenFront::RecordingTokenResult> HubIDTokenFront::recordingFirebaseIDTokenResult(
    const RecordingSession& session, CancellationToken cancellation)
{
    return recordingResult(Self(this), session.id, std::move(cancellation));
}

AgentRuntimeAdmission::AuthorityTokenProvider HubIDTokenFront::authorityTokenProvider()
{
    return [self = Self(this)] { return fetchToken(self, false, {}); };
}

std::function<QCoro::Task<HubIDTokenFront::TokenResult>(QString)> HubIDTokenFront::rejectedIDTokenRefresher()
{
    return [self = Self(this)](QString rejected) { return refreshRejected(self, std::move(rejected), {}); };
}

QCoro::Task<HubIDTokenFront::TokenResult> HubIDTokenFront::fetchToken(
    Self self, bool forceRefresh, CancellationToken cancellation)
{
    if (!self)
        co_return cancelledError();
    const QUuid generation = self->m_account.agentAccountGeneration();

    if (!self->m_account.firebaseAuthenticatedUser()) {
        // Nobody in the hub: a guest account lets a first dictation work without a sign-in.
        auto signIn = self->m_host.signInAnonymouslyIfNeeded(cancellation);
        const UserResult guest = co_await signIn;
        if (!self)
            co_return cancelledError();
        if (!guest)
            co_return Unexpected { guest.error() };
        if (self->m_account.agentAccountGeneration() != generation)
            co_return cancelledError();
        const std::optional<FirebaseAuthenticatedUser>& held = self->m_account.firebaseAuthenticatedUser();
        // Another account arrived while the guest was being created: it wins.
        if (held && held->uid != guest->uid)
            co_return cancelledError();
        if (held != *guest)
            self->m_host.handleFirebaseSessionChange(*guest);
    }

    auto fetch = self->m_host.currentIDToken(forceRefresh, cancellation);
    TokenResult token = co_await fetch;
    if (!self)
        co_return cancelledError();
    if (!token)
        co_return token;
    if (cancellation.isCancelled())
        co_return cancelledError();
    // Checked right before the broker hears of the token: a token of an old account period
    // must never become the broker's.
    if (self->m_account.agentAccountGeneration() != generation)
        co_return cancelledError();

    if (AgentRuntimeAdmission* admission = self->m_host.agentRuntimeAdmission()) {
        admission->updateIdentity(self->m_host.firebaseDataNamespace(), self->m_host.installationIdentifier());
        admission->registerIDToken(token.value());
    }
    co_return token;
}

QCoro::Task<HubIDTokenFront::TokenResult> HubIDTokenFront::refreshRejected(
    Self self, QString rejected, CancellationToken cancellation)
{
    if (!self)
        co_return cancelledError();
    const QUuid generation = self->m_account.agentAccountGeneration();
    const std::optional<FirebaseAuthenticatedUser> account = self->m_host.currentUser();
    if (!account)
        co_return Unexpected { IdentityOperationError::userAuthenticationRequired() };

    // The refusal goes first, so that the forced flight below cannot hand the same token back.
    self->m_host.rejectIDToken(rejected, account->uid);
    auto fetch = fetchToken(self, true, cancellation);
    TokenResult token = co_await fetch;
    if (!self)
        co_return cancelledError();
    if (!token) {
        // A guest whose session the backend no longer knows is renewed by the sign-in service:
        // the request that met the refusal goes again once, with the new session's token.
        const std::optional<FirebaseAuthenticatedUser> current = self->m_host.currentUser();
        // (The refusal's end of the session also ends the request for its token as cancelled.)
        if (!account->isAnonymous || cancellation.isCancelled() || (current && current->uid == account->uid))
            co_return token;
        auto renewing = self->m_host.signInAnonymouslyIfNeeded(cancellation);
        const UserResult renewed = co_await renewing;
        if (!self)
            co_return cancelledError();
        if (!renewed || !renewed->isAnonymous)
            co_return token;
        if (self->m_account.agentAccountGeneration() != generation)
            co_return cancelledError();
        const std::optional<FirebaseAuthenticatedUser>& held = self->m_account.firebaseAuthenticatedUser();
        if (!held || held->uid != renewed->uid)
            self->m_host.handleFirebaseSessionChange(*renewed);
        auto renewedFetch = fetchToken(self, false, cancellation);
        TokenResult renewedToken = co_await renewedFetch;
        if (!renewedToken)
            co_return renewedToken;
        if (!self || self->m_account.agentAccountGeneration() != generation)
            co_return cancelledError();
        const std::optional<FirebaseAuthenticatedUser> now = self->m_host.currentUser();
        if (!now || now->uid != renewed->uid)
            co_return cancelledError();
        qCInfo(lcIDTokenFront) << "the refused guest session was renewed; the request goes again with the new session";
        co_return renewedToken;
    }
    if (self->m_account.agentAccountGeneration() != generation)
        co_return cancelledError();
    const std::optional<FirebaseAuthenticatedUser> now = self->m_host.currentUser();
    if (!now || now->uid != account->uid)
        co_return cancelledError();
    co_return token;
}

QCoro::Task<HubIDTokenFront::RecordingTokenResult> HubIDTokenFront::recordingResult(
    Self self, QUuid recordingID, CancellationToken cancellation)
{
    if (!self || cancellation.isCancelled())
        co_return cancelledError();

    if (const auto entry = self->preparation(recordingID); entry && entry->outcome) {
        // Only the end of the fetch matters here: once it is over, the sign-in service has
        // the token at hand and the unforced request below is answered from its cache.
        const std::shared_ptr<SharedIDTokenFlight> outcome = entry->outcome;
        auto wait
            = FirebaseTokenRequestCoordinator::awaitPreparation([outcome] { return outcome->result(); }, cancellation);
        const auto waited = co_await wait;
        if (!waited)
            co_return Unexpected { waited.error() };
        if (!self)
            co_return cancelledError();
    }

    // The entry may have been removed while the preparation was awaited.
    const auto entry = self->preparation(recordingID);
    const std::shared_ptr<VoicePreparationDiagnostics> diagnostics = entry ? entry->diagnostics : nullptr;
    auto fetch = diagnostics ? timedFetch(self, diagnostics, cancellation) : fetchToken(self, false, cancellation);
    TokenResult token = co_await fetch;
    if (!token)
        co_return Unexpected { token.error() };
    if (!self)
        co_return cancelledError();
    co_return RecordingFirebaseIDToken { token.value(), self->m_uptime() };
}

QCoro::Task<HubIDTokenFront::TokenResult> HubIDTokenFront::timedFetch(
    Self self, std::shared_ptr<VoicePreparationDiagnostics> diagnostics, CancellationToken cancellation)
{
    const double start = diagnostics->uptime();
    auto fetch = fetchToken(self, false, std::move(cancellation));
    TokenResult token = co_await fetch;
    // The end is read after the fetch returned or failed; an interval that cannot be kept
    // marks the token timing invalid instead.
    diagnostics->recordTokenWait(start);
    co_return token;
}

RecordingIDTokenPreparation HubIDTokenFront::startRecordingIDTokenPreparation(const QUuid& recordingID)
{
    if (const auto previous = preparation(recordingID))
        previous->task.cancel();

    std::shared_ptr<VoicePreparationDiagnostics> diagnostics;
    if (m_host.isInternalTestMode())
        diagnostics = std::make_shared<VoicePreparationDiagnostics>(m_uptime);
    const RecordingIDTokenPreparation entry { HubTaskHandle::start(), diagnostics, SharedIDTokenFlight::make() };
    m_recording.modifyRecordingIDTokenTasks(
        [&](HubRecordingState::IDTokenPreparationMap& tasks) { tasks.insert(recordingID, entry); });
    runPreparation(Self(this), entry);
    return entry;
}

QCoro::Task<void> HubIDTokenFront::runPreparation(Self self, RecordingIDTokenPreparation preparation)
{
    // Cancelling the preparation ends every wait for it at once, without waiting for the
    // fetch to notice.
    const std::shared_ptr<SharedIDTokenFlight> outcome = preparation.outcome;
    const auto resolveCancelled = [outcome] { outcome->resolve(cancelledError()); };
    const CancellationToken::Registration registration = preparation.task.token().onCancel([resolveCancelled] {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            resolveCancelled();
        else
            QMetaObject::invokeMethod(QCoreApplication::instance(), resolveCancelled, Qt::QueuedConnection);
    });

    const CancellationToken cancellation = preparation.task.token();
    auto fetch = preparation.diagnostics ? timedFetch(self, preparation.diagnostics, cancellation)
                                         : fetchToken(self, false, cancellation);
    TokenResult token = co_await fetch;
    if (preparation.task.isCancelled())
        token = cancelledError();
    outcome->resolve(std::move(token));
}

std::optional<RecordingIDTokenPreparation> HubIDTokenFront::preparation(const QUuid& recordingID) const
{
    const auto& tasks = m_recording.recordingIDTokenTasks();
    const auto found = tasks.constFind(recordingID);
    if (found == tasks.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace venkal

#include "moc_hub_id_token_front.cpp"
