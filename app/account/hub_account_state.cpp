#include "app/account/hub_account_state.h"

#include "app/hub/observed.h"

#include <QStringList>
#include <QUrl>
#include <QtGlobal>

namespace venkal {

HubAccountState::HubAccountState(QObject* parent) : QObject(parent), m_agentAccountGeneration(QUuid::createUuid()) { }

HubAccountState::~HubAccountState() = default;

void HubAccountState::setFirebaseAuthAvailability(const FirebaseAuthAvailability& value)
{
    if (storeObserved(m_firebaseAuthAvailability, value))
        emit firebaseAuthAvailabilityChanged();
}

void HubAccountState::setFirebaseAuthenticatedUser(const std::optional<FirebaseAuthenticatedUser>& value)
{
    const bool hadSession = hasFirebaseSession();
    if (!storeObserved(m_firebaseAuthenticatedUser, value))
        return;
    emit firebaseAuthenticatedUserChanged();
    if (hadSession != hasFirebaseSession())
        emit hasFirebaseSessionChanged();
}

std::optional<QString> HubAccountState::firebaseAccountIdentifier() const
{
    if (!m_firebaseAuthenticatedUser)
        return std::nullopt;
    const auto& user = *m_firebaseAuthenticatedUser;
    if (user.email)
        return user.email;
    if (user.displayName)
        return user.displayName;
    return user.uid;
}

std::optional<QString> HubAccountState::firebasePreferredProfileName() const
{
    if (!m_firebaseAuthenticatedUser || m_firebaseAuthenticatedUser->isAnonymous)
        return std::nullopt;
    const auto& user = *m_firebaseAuthenticatedUser;
    if (user.displayName) {
        const QString name = user.displayName->trimmed();
        if (!name.isEmpty())
            return name;
    }
    if (user.email) {
        const QStringList pieces = user.email->trimmed().split(QChar(u'@'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            return pieces.first();
    }
    return std::nullopt;
}

void HubAccountState::setAgentAccountGeneration(const QUuid& value)
{
    if (storeObserved(m_agentAccountGeneration, value))
        emit agentAccountGenerationChanged();
    // A smart-reply intent and the official parameters chosen in the smart-actions draft
    // belong to the period being left, and a repeated assignment still means "start clean":
    // both effects follow every assignment, changed or not.
    if (m_cancelSmartReplyIntent)
        m_cancelSmartReplyIntent();
    if (m_clearPendingOfficialParameters)
        m_clearPendingOfficialParameters();
}

void HubAccountState::renewAgentAccountGeneration()
{
    setAgentAccountGeneration(QUuid::createUuid());
}

void HubAccountState::setAgentAccountGenerationSideEffects(
    std::function<void()> cancelSmartReplyIntent, std::function<void()> clearPendingOfficialParameters)
{
    m_cancelSmartReplyIntent = std::move(cancelSmartReplyIntent);
    m_clearPendingOfficialParameters = std::move(clearPendingOfficialParameters);
}

template <class Write> void HubAccountState::writeSignInFlag(Write write)
{
    const bool wasSigningIn = isSigningInToFirebase();
    write();
    if (wasSigningIn != isSigningInToFirebase())
        emit isSigningInToFirebaseChanged();
}

void HubAccountState::setIsSigningInWithGoogle(bool value)
{
    writeSignInFlag([&] {
        if (storeObserved(m_isSigningInWithGoogle, value))
            emit isSigningInWithGoogleChanged();
    });
}

void HubAccountState::setIsSigningInWithApple(bool value)
{
    writeSignInFlag([&] {
        if (storeObserved(m_isSigningInWithApple, value))
            emit isSigningInWithAppleChanged();
    });
}

void HubAccountState::setIsEstablishingAnonymousSession(bool value)
{
    writeSignInFlag([&] {
        if (storeObserved(m_isEstablishingAnonymousSession, value))
            emit isEstablishingAnonymousSessionChanged();
    });
}

void HubAccountState::setFirebaseAuthDebugMessage(const QString& value)
{
    if (storeObserved(m_firebaseAuthDebugMessage, value))
        emit firebaseAuthDebugMessageChanged();
}

void HubAccountState::setGuestSignInFailed(bool value)
{
    if (storeObserved(m_guestSignInFailed, value))
        emit guestSignInFailedChanged();
}

void HubAccountState::setIsWaitingForKeyring(bool value)
{
    if (storeObserved(m_isWaitingForKeyring, value))
        emit isWaitingForKeyringChanged();
}

void HubAccountState::setFirebaseAgentDebugMessage(const QString& value)
{
    if (storeObserved(m_firebaseAgentDebugMessage, value))
        emit firebaseAgentDebugMessageChanged();
}

void HubAccountState::setAdmissionHooks(AdmissionHooks hooks)
{
    m_admissionHooks = std::move(hooks);
}

AgentRuntimeAdmission& HubAccountState::agentRuntimeAdmission()
{
    if (m_agentRuntimeAdmission)
        return *m_agentRuntimeAdmission;
    if (!m_admissionHooks.makeAdmission)
        qFatal("The admission broker was read before the hub gave its maker");
    auto admission = m_admissionHooks.makeAdmission();
    Q_ASSERT(admission);
    const std::optional<QString> dataNamespace
        = m_admissionHooks.dataNamespace ? m_admissionHooks.dataNamespace() : std::nullopt;
    const QString installationID
        = m_admissionHooks.installationIdentifier ? m_admissionHooks.installationIdentifier() : QString();
    admission->updateIdentity(dataNamespace, installationID);
    // A catalogue address that does not parse leaves the broker without an authority
    // endpoint: its lifecycle then has nothing to renew against, and requests still work.
    const QString endpointText
        = m_admissionHooks.authorityEndpointText ? m_admissionHooks.authorityEndpointText() : QString();
    const QUrl endpoint(endpointText, QUrl::StrictMode);
    if (!endpointText.isEmpty() && endpoint.isValid())
        admission->setAuthorityLifecycleEndpoint(endpoint);
    admission->setAuthorityTokenProvider(m_admissionHooks.authorityTokenProvider);
    m_agentRuntimeAdmission = std::move(admission);
    return *m_agentRuntimeAdmission;
}

RuntimeAdmissionLifecycle& HubAccountState::runtimeAdmissionLifecycle()
{
    if (m_runtimeAdmissionLifecycle)
        return *m_runtimeAdmissionLifecycle;
    AgentRuntimeAdmission& owner = agentRuntimeAdmission();
    if (!m_admissionHooks.makeLifecycle)
        qFatal("The admission lifecycle was read before the hub gave its maker");
    m_runtimeAdmissionLifecycle
        = m_admissionHooks.makeLifecycle(owner, RuntimeAdmissionLifecycle::defaultMinimumPermitValidity);
    Q_ASSERT(m_runtimeAdmissionLifecycle);
    return *m_runtimeAdmissionLifecycle;
}

void HubAccountState::invalidateAllRecordingAdmissions()
{
    if (hasAdmissionImplementation())
        runtimeAdmissionLifecycle().invalidateAll();
}

} // namespace venkal

#include "moc_hub_account_state.cpp"
