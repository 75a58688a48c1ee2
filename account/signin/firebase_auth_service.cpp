#include "account/signin/firebase_auth_service.h"

#include "platform/system/process/info_dictionary.h"
#include "platform/system/files/user_defaults.h"

#include "account/signin/account_log.h"
#include "account/identity_service_hosts.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <utility>

namespace venkal {

Q_LOGGING_CATEGORY(lcAccount, "venkal.account")

namespace {

double systemUptime()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

QString keychainService()
{
    return InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("com.venkal.agent"));
}

bool sameUID(const std::optional<FirebaseAuthenticatedUser>& a, const std::optional<FirebaseAuthenticatedUser>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->uid == b->uid;
}

}  // namespace

FirebaseAuthTransport FirebaseAuthTransport::compiledHosts()
{
    FirebaseAuthTransport transport;
    transport.identityToolkitBase = QUrl(QStringLiteral(VENKAL_IDENTITY_TOOLKIT_BASE_URL));
    transport.secureTokenBase = QUrl(QStringLiteral(VENKAL_SECURE_TOKEN_BASE_URL));
    return transport;
}

FirebaseAuthService::FirebaseAuthService(std::optional<IdentityBoundary> identityBoundary,
    std::shared_ptr<FirebaseFallbackSessionStore> fallbackSessionStore, std::function<double()> uptime,
    Transport transport, QObject* parent)
    : QObject(parent)
    , m_fallbackSessionStore(fallbackSessionStore
              ? std::move(fallbackSessionStore)
              : std::make_shared<FirebaseFallbackSessionStore>(UserDefaults::standard(),
                    FirebaseFallbackSessionStore::standardDefaultsKey(), keychainService(),
                    FirebaseFallbackSessionStore::profileAccount(), nullptr, nullptr,
                    FirebaseFallbackSessionStore::standardAccount()))
    , m_identityBoundary(identityBoundary ? std::move(*identityBoundary)
                                          : IdentityBoundary::restOnly(FirebaseConfigurationLookup::standard()))
    , m_uptime(uptime ? std::move(uptime) : std::function<double()>(systemUptime))
    , m_transport(std::move(transport))
{
    const FirebaseAuthTransport compiled = FirebaseAuthTransport::compiledHosts();
    if (m_transport.identityToolkitBase.isEmpty())
        m_transport.identityToolkitBase = compiled.identityToolkitBase;
    if (m_transport.secureTokenBase.isEmpty())
        m_transport.secureTokenBase = compiled.secureTokenBase;
    m_network = m_transport.network ? m_transport.network : new QNetworkAccessManager(this);

    m_availability = m_identityBoundary.availability();
    m_fallbackSessionStore->setSaveObserver([self = Self(this)](int status) {
        if (!self)
            return;
        self->m_sessionUnsaved = status != 0;
        emit self->sessionSaveAnswered(status);
        // The keyring's word came while this save was out (its service killed, back and opened
        // before the refusal of the dead one was answered): no later word need come, so it is
        // heard again once the save is over.
        const bool wordWhileSaving = std::exchange(self->m_lockWordWhileSaving, false);
        if (self->m_sessionUnsaved && wordWhileSaving)
            QMetaObject::invokeMethod(self.data(), [self] {
                if (self)
                    self->saveAgainIfTheKeyringRefused();
            }, Qt::QueuedConnection);
    });
    // The keyring's word that its lock state changed or its service came back: a stored session
    // waited for is asked for again, a session whose save it refused is saved again (a guest's
    // first save lost to a killed keyring would otherwise be a new guest at the next start).
    m_fallbackSessionStore->setLockStateObserver([self = Self(this)] {
        if (!self)
            return;
        emit self->keyringMayHaveChanged();
        if (!self)
            return;
        if (self->m_wakeStoredSessionWait) {
            self->m_wakeStoredSessionWait();
            return;
        }
        if (self->m_fallbackSessionStore->hasPendingWrites())
            self->m_lockWordWhileSaving = true;
        self->saveAgainIfTheKeyringRefused();
    });
    restorePersistedFallbackSession();
    if (m_availability.isConfigured()) {
        const Self self(this);
        m_authListenerHandle = m_identityBoundary.observe([self](const std::optional<FirebaseAuthenticatedUser>& user) {
            if (self)
                self->receiveIdentityChange(user);
        });
    }
}

FirebaseAuthService::~FirebaseAuthService()
{
    // Waiters of a guest flight must not stay suspended forever.
    if (m_anonymousFlight) {
        auto flight = std::move(*m_anonymousFlight);
        m_anonymousFlight.reset();
        flight.work.cancel();
        for (auto& [id, caller] : flight.waiters)
            caller->resume(Unexpected { IdentityOperationError::cancelled() });
    }
}

QDateTime FirebaseAuthService::now() const
{
    return m_transport.now ? m_transport.now() : QDateTime::currentDateTimeUtc();
}

std::optional<FirebaseAuthenticatedUser> FirebaseAuthService::currentUser() const
{
    std::optional<FirebaseAuthenticatedUser> clientUser;
    if (m_availability.isConfigured())
        clientUser = m_identityBoundary.currentUser();
    if (m_providerIdentityOperation && m_providerIdentityOperation->generation != m_sessionGeneration)
        return std::nullopt;
    if (!clientUser)
        return m_fallbackSession;
    if (m_retiredIdentities.contains(clientUser->uid))
        return std::nullopt;
    if (clientUser->isAnonymous && !m_unresolvedAnonymousRequests.isEmpty())
        return m_fallbackSession;
    return clientUser;
}

void FirebaseAuthService::receiveIdentityChange(const std::optional<FirebaseAuthenticatedUser>& reported)
{
    // A report that the client has already overtaken is dropped.
    if (!sameUID(reported, m_identityBoundary.currentUser()))
        return;
    if (m_providerIdentityOperation && reported)
        m_providerIdentityOperation->provisionalUID = reported->uid;
    if (m_providerIdentityOperation && m_providerIdentityOperation->generation != m_sessionGeneration)
        return;

    std::optional<FirebaseAuthenticatedUser> effective;
    if (!reported || reported->isAnonymous) {
        if (!m_unresolvedAnonymousRequests.isEmpty()) {
            // The guest flight publishes its own result.
            if (reported)
                m_provisionalAnonymousIdentity.emplace(*m_unresolvedAnonymousRequests.cbegin(), reported->uid);
            return;
        }
        if (!reported) {
            // A sign-out of the client leaves a REST fallback session current.
            effective = m_fallbackSession;
        }
    }
    if (reported) {
        if (m_retiredIdentities.contains(reported->uid))
            return;
        if (!reported->isAnonymous && m_anonymousFlight)
            retireAnonymousPreparation();
        effective = reported;
    }

    m_tokenRequests.bind(effective ? std::optional(effective->uid) : std::nullopt);
    if (m_latestAnonymousPreparation && (!effective || m_latestAnonymousPreparation->first != effective->uid))
        m_latestAnonymousPreparation.reset();
    publishSessionChange(effective);
}

void FirebaseAuthService::publishSessionChange(const std::optional<FirebaseAuthenticatedUser>& account)
{
    if (m_hasPublishedSession && account == m_publishedSession)
        return;
    m_publishedSession = account;
    m_hasPublishedSession = true;
    if (m_onSessionChange)
        m_onSessionChange(account);
}

Result<Done, IdentityOperationError> FirebaseAuthService::signOut()
{
    retireAnonymousPreparation();
    if (!m_availability.isConfigured())
        return Unexpected { IdentityOperationError::service(FirebaseAuthServiceError::unavailable(m_availability)) };

    const auto signedOut = m_identityBoundary.signOut();
    // The local session goes whatever the client answered.
    m_tokenRequests.reset();
    if (m_googleSignOut)
        m_googleSignOut();
    clearFallbackSession(false);

    if (!signedOut)
        return Unexpected { IdentityOperationError::service(FirebaseAuthServiceError::withDetail(
            FirebaseAuthServiceError::Kind::signOutFailed, signedOut.error().localizedDescription())) };
    return Done {};
}

void FirebaseAuthService::rejectIDToken(const QString& token, const QString& identity)
{
    const auto user = currentUser();
    if (!user || user->uid != identity)
        return;
    m_tokenRequests.bind(identity);
    m_tokenRequests.reject(token);
}

QCoro::Task<> FirebaseAuthService::restorePersistedFallbackSession()
{
    const Self self(this);
    const QUuid generation = m_sessionGeneration;
    m_restoringPersistedSession = true;
    auto loading = m_fallbackSessionStore->loadOutcome(true);
    FirebaseFallbackSessionStore::LoadOutcome outcome = co_await std::move(loading);
    // A stored session whose secret cannot be read yet (a locked keyring, a secret service that
    // does not answer or has ended) is waited for, however long: it is never replaced by a new
    // guest nor deleted (a guest signed up meanwhile would save over it, or, with the service
    // still gone, take its settings away), and the account comes back once the keyring answers
    // unlocked. Asked again without raising the unlock prompt each time; a sign-in or sign-out
    // meanwhile ends the wait.
    while (self && outcome.secretUnreadable && self->m_sessionGeneration == generation && !self->m_fallbackSession) {
        if (self->m_storedSessionWaitTold != outcome.locked) {
            self->m_storedSessionWaitTold = outcome.locked;
            qCWarning(lcAccount).noquote() << (outcome.locked ? QStringLiteral("the stored session waits for the keyring to be unlocked")
                                                              : QStringLiteral("the stored session waits for the secret service to answer"));
            emit self->storedSessionWaiting(outcome.locked);
        }
        // Asked again after the interval, or at once when the keyring is unlocked some other way:
        // whichever comes first ends the wait, the other finds it over.
        const auto waking = std::make_shared<QPromise<void>>();
        waking->start();
        const auto wake = [waking] {
            if (!waking->future().isFinished())
                waking->finish();
        };
        self->m_wakeStoredSessionWait = wake;
        QTimer::singleShot(storedSessionRetryInterval, self.data(), wake);
        auto pausing = waking->future();
        co_await std::move(pausing);
        if (self)
            self->m_wakeStoredSessionWait = {};
        if (!self)
            co_return;
        // Only the person's ask raises the prompt again; the loop itself never does.
        auto again = self->m_fallbackSessionStore->loadOutcome(std::exchange(self->m_unlockAsked, false));
        outcome = co_await std::move(again);
    }
    if (!self)
        co_return;
    const FirebaseFallbackSessionStore::LoadOutcome& found = outcome;
    const std::optional<FirebaseFallbackSessionRecord>& record = found.record;
    self->m_restoringPersistedSession = false;
    const bool waited = self->m_storedSessionWaitTold.has_value();
    // A sign-in or sign-out while the secret service answered is newer than the stored session.
    if (record && !self->m_fallbackSession && self->m_sessionGeneration == generation) {
        self->m_fallbackSession
            = FirebaseAuthenticatedUser { record->uid, record->email, record->displayName, record->isAnonymous };
        self->m_fallbackIDToken = record->idToken;
        self->m_fallbackRefreshToken = record->refreshToken;
        self->m_fallbackTokenExpiresAt = record->expiresAt;
        if (waited)
            qCInfo(lcAccount) << "the stored session was read after the wait";
        // Read before anyone listened, the session is simply current; read later, the
        // subscriber learns of it as of any change of account.
        if (self->m_onSessionChange)
            self->publishSessionChange(self->currentUser());
    } else if (waited && found.secretUnreadable) {
        qCInfo(lcAccount) << "the wait for the stored session ended with a sign-in or sign-out";
    }
    if (waited)
        emit self->storedSessionWaitEnded(record.has_value());
    emit self->persistedSessionRestored();
}

bool FirebaseAuthService::isReadingStoredSession() const
{
    return m_restoringPersistedSession && m_fallbackSessionStore && m_fallbackSessionStore->holdsStoredSession();
}

std::optional<FirebaseAuthenticatedUser> FirebaseAuthService::storedSessionAccount() const
{
    return isReadingStoredSession() ? m_fallbackSessionStore->storedAccount() : std::nullopt;
}

void FirebaseAuthService::askToUnlockKeyring()
{
    if (!m_restoringPersistedSession)
        return;
    m_fallbackSessionStore->allowUnlockPrompt();
    m_unlockAsked = true;
}

QCoro::Task<> FirebaseAuthService::untilPersistedSessionRestored()
{
    if (!m_restoringPersistedSession)
        co_return;
    co_await qCoro(this, &FirebaseAuthService::persistedSessionRestored);
}

void FirebaseAuthService::saveAgainIfTheKeyringRefused()
{
    if (m_sessionUnsaved && m_fallbackSession && !m_restoringPersistedSession && !m_fallbackSessionStore->hasPendingWrites()) {
        m_sessionUnsaved = false;
        qCInfo(lcAccount) << "the keyring may be back; the session it refused is saved again";
        persistFallbackSession();
    }
}

QCoro::Task<> FirebaseAuthService::persistFallbackSession()
{
    if (m_fallbackSession && m_fallbackIDToken && m_fallbackRefreshToken) {
        FirebaseFallbackSessionRecord record;
        record.uid = m_fallbackSession->uid;
        record.email = m_fallbackSession->email;
        record.displayName = m_fallbackSession->displayName;
        record.isAnonymous = m_fallbackSession->isAnonymous;
        record.idToken = *m_fallbackIDToken;
        record.refreshToken = *m_fallbackRefreshToken;
        record.expiresAt = m_fallbackTokenExpiresAt;
        return m_fallbackSessionStore->save(record);
    }
    m_fallbackSessionStore->clear();
    return []() -> QCoro::Task<> { co_return; }();
}

void FirebaseAuthService::retireAnonymousPreparation()
{
    m_sessionGeneration = QUuid::createUuid();
    m_latestAnonymousPreparation.reset();
    if (!m_anonymousFlight)
        return;
    auto flight = std::move(*m_anonymousFlight);
    m_anonymousFlight.reset();
    // The flight's identifier stays unresolved until its client call returns.
    flight.work.cancel();
    for (auto& [id, caller] : flight.waiters)
        caller->resume(Unexpected { IdentityOperationError::cancelled() });
}

void FirebaseAuthService::clearFallbackSession(bool notifySessionChange)
{
    m_fallbackSession.reset();
    m_fallbackIDToken.reset();
    m_fallbackRefreshToken.reset();
    m_fallbackTokenExpiresAt.reset();
    m_fallbackSessionStore->clear();
    if (notifySessionChange)
        publishSessionChange(currentUser());
}

Result<QString, IdentityOperationError> FirebaseAuthService::firebaseAPIKey() const
{
    const auto options = m_identityBoundary.options ? m_identityBoundary.options() : std::nullopt;
    const QString key = options ? options->apiKey.trimmed() : QString();
    if (key.isEmpty())
        return Unexpected { IdentityOperationError::service(FirebaseAuthServiceError::withDetail(
            FirebaseAuthServiceError::Kind::anonymousSignInFailed, QStringLiteral("Firebase API key is missing."))) };
    return key;
}

QString FirebaseAuthService::diagnosticString(const IdentityOperationError& error)
{
    QStringList lines { QStringLiteral("type: ") + error.typeName(), QStringLiteral("domain: ") + error.domain(),
        QStringLiteral("code: ") + QString::number(error.code()),
        QStringLiteral("description: ") + error.localizedDescription() };
    if (!error.userInfo().isEmpty()) {
        QStringList entries;
        for (auto it = error.userInfo().cbegin(); it != error.userInfo().cend(); ++it)
            entries << it.key() + QStringLiteral(": ") + it.value().toString();
        std::sort(entries.begin(), entries.end());
        lines << QStringLiteral("userInfo:");
        lines << entries;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace venkal

#include "moc_firebase_auth_service.cpp"
