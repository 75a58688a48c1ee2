#pragma once

#include "account/admission/broker/agent_runtime_admission.h"
#include "account/signin/firebase_auth_availability.h"
#include "account/signin/firebase_authenticated_user.h"
#include "account/admission/lifecycle/runtime_admission_lifecycle.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace venkal {

// The hub's account state: which account the hub works for, the account period that
// account-bound work checks its late results against, the sign-in flags, the diagnostic
// texts of failed sign-ins and synchronisations, and the admission broker and lifecycle
// that are made on first use.
//
// What an account change does to each member (the hub's account change calls these in its
// own fixed order):
// - `firebaseAuthAvailability`: kept.
// - `firebaseAuthenticatedUser`: set to the new account (`setFirebaseAuthenticatedUser`),
//   also when its namespace is unchanged.
// - `agentAccountGeneration`: replaced by `renewAgentAccountGeneration()`, except on the
//   first adoption of a guest account.
// - the admission broker: rebound with `agentRuntimeAdmission().updateIdentity(...)`; every
//   recording's admission ends with `invalidateAllRecordingAdmissions()`.
// - the sign-in flags, `firebaseAuthDebugMessage`, `guestSignInFailed` and
//   `firebaseAgentDebugMessage`: untouched.
//
// Every setter stores the value; it notifies only when the value changed.
class HubAccountState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid agentAccountGeneration READ agentAccountGeneration NOTIFY agentAccountGenerationChanged)
    Q_PROPERTY(bool hasFirebaseSession READ hasFirebaseSession NOTIFY hasFirebaseSessionChanged)
    Q_PROPERTY(bool isSigningInWithGoogle READ isSigningInWithGoogle WRITE setIsSigningInWithGoogle NOTIFY
            isSigningInWithGoogleChanged)
    Q_PROPERTY(bool isSigningInWithApple READ isSigningInWithApple WRITE setIsSigningInWithApple NOTIFY
            isSigningInWithAppleChanged)
    Q_PROPERTY(bool isEstablishingAnonymousSession READ isEstablishingAnonymousSession WRITE
            setIsEstablishingAnonymousSession NOTIFY isEstablishingAnonymousSessionChanged)
    Q_PROPERTY(bool isSigningInToFirebase READ isSigningInToFirebase NOTIFY isSigningInToFirebaseChanged)
    Q_PROPERTY(QString firebaseAuthDebugMessage READ firebaseAuthDebugMessage WRITE setFirebaseAuthDebugMessage NOTIFY
            firebaseAuthDebugMessageChanged)
    Q_PROPERTY(bool guestSignInFailed READ guestSignInFailed WRITE setGuestSignInFailed NOTIFY guestSignInFailedChanged)
    Q_PROPERTY(QString firebaseAgentDebugMessage READ firebaseAgentDebugMessage WRITE setFirebaseAgentDebugMessage
            NOTIFY firebaseAgentDebugMessageChanged)

public:
    // What the lazily made admission objects are made from. The hub fills these once, before
    // the first read of either object; the makers build the implementation with its clocks
    // and network session.
    struct AdmissionHooks {
        std::function<std::unique_ptr<AgentRuntimeAdmission>()> makeAdmission;
        std::function<std::unique_ptr<RuntimeAdmissionLifecycle>(
            AgentRuntimeAdmission& sessionOwner, std::chrono::seconds minimumPermitValidity)>
            makeLifecycle;
        // The account's data namespace at the moment the broker is made.
        std::function<std::optional<QString>()> dataNamespace;
        std::function<QString()> installationIdentifier;
        // The text of the expression polish v2 function address of the endpoint catalogue.
        std::function<QString()> authorityEndpointText;
        AgentRuntimeAdmission::AuthorityTokenProvider authorityTokenProvider;
    };

    // A new account period starts with the section.
    explicit HubAccountState(QObject* parent = nullptr);
    ~HubAccountState() override;

    // Whether the sign-in configuration was found and is valid; set at start-up.
    const FirebaseAuthAvailability& firebaseAuthAvailability() const { return m_firebaseAuthAvailability; }
    void setFirebaseAuthAvailability(const FirebaseAuthAvailability& value);

    // The account the hub works for; none when signed out.
    const std::optional<FirebaseAuthenticatedUser>& firebaseAuthenticatedUser() const
    {
        return m_firebaseAuthenticatedUser;
    }
    void setFirebaseAuthenticatedUser(const std::optional<FirebaseAuthenticatedUser>& value);
    // True exactly while an account is present, a guest account included.
    bool hasFirebaseSession() const { return m_firebaseAuthenticatedUser.has_value(); }
    // The text that names the account in the interface: its e-mail, else its display name,
    // else its uid, taken as they are; none when signed out.
    std::optional<QString> firebaseAccountIdentifier() const;
    // A name to prefill the profile with: none for a guest or when signed out; else the
    // trimmed display name, else the part of the trimmed e-mail before its first at sign.
    std::optional<QString> firebasePreferredProfileName() const;

    // The current account period. Every assignment, also of the value already held, cancels
    // the smart-reply intent and then empties the smart-actions draft's pending official
    // parameters (see `setAgentAccountGenerationSideEffects`); observers hear only of a change.
    QUuid agentAccountGeneration() const { return m_agentAccountGeneration; }
    void setAgentAccountGeneration(const QUuid& value);
    // Starts a new account period with a fresh random identifier.
    void renewAgentAccountGeneration();
    // The two effects of every generation assignment, in this order. Either may be left empty
    // until its feature exists.
    void setAgentAccountGenerationSideEffects(
        std::function<void()> cancelSmartReplyIntent, std::function<void()> clearPendingOfficialParameters);

    // An interactive Google sign-in, an Apple sign-in, or the start of a guest session (or a
    // sign-out back to one) is running.
    bool isSigningInWithGoogle() const { return m_isSigningInWithGoogle; }
    void setIsSigningInWithGoogle(bool value);
    bool isSigningInWithApple() const { return m_isSigningInWithApple; }
    void setIsSigningInWithApple(bool value);
    bool isEstablishingAnonymousSession() const { return m_isEstablishingAnonymousSession; }
    void setIsEstablishingAnonymousSession(bool value);
    // True while any of the three runs.
    bool isSigningInToFirebase() const
    {
        return m_isSigningInWithGoogle || m_isSigningInWithApple || m_isEstablishingAnonymousSession;
    }

    // The detail text of the last failed sign-in; only internal test mode fills it.
    QString firebaseAuthDebugMessage() const { return m_firebaseAuthDebugMessage; }
    void setFirebaseAuthDebugMessage(const QString& value);
    // Whether the last guest sign-in failed. Kept apart from the detail text, which only
    // internal test mode fills, so that every build can offer the retry.
    bool guestSignInFailed() const { return m_guestSignInFailed; }
    void setGuestSignInFailed(bool value);
    // A stored session waits for the keyring (locked, or not answering): the account is the
    // person's, not a guest, while no session is there yet.
    bool isWaitingForKeyring() const { return m_isWaitingForKeyring; }
    void setIsWaitingForKeyring(bool value);
    // The detail text of the last failed custom-assistant synchronisation.
    QString firebaseAgentDebugMessage() const { return m_firebaseAgentDebugMessage; }
    void setFirebaseAgentDebugMessage(const QString& value);

    // The admission objects. Both are made on first read from the hooks and never replaced;
    // making the lifecycle makes the broker first. Reading either before the hooks are set is
    // a programming error.
    void setAdmissionHooks(AdmissionHooks hooks);
    // Whether this build can make the admission objects at all; without them, every
    // admission step of the hub is skipped.
    bool hasAdmissionImplementation() const
    {
        return bool(m_admissionHooks.makeAdmission) && bool(m_admissionHooks.makeLifecycle);
    }
    bool hasAgentRuntimeAdmission() const { return m_agentRuntimeAdmission != nullptr; }
    bool hasRuntimeAdmissionLifecycle() const { return m_runtimeAdmissionLifecycle != nullptr; }
    AgentRuntimeAdmission& agentRuntimeAdmission();
    RuntimeAdmissionLifecycle& runtimeAdmissionLifecycle();
    // The account change's end of every recording's admission (makes the lifecycle when it
    // did not exist yet, as a read does; nothing without an admission implementation).
    void invalidateAllRecordingAdmissions();

signals:
    void firebaseAuthAvailabilityChanged();
    void firebaseAuthenticatedUserChanged();
    void hasFirebaseSessionChanged();
    void agentAccountGenerationChanged();
    void isSigningInWithGoogleChanged();
    void isSigningInWithAppleChanged();
    void isEstablishingAnonymousSessionChanged();
    void isSigningInToFirebaseChanged();
    void firebaseAuthDebugMessageChanged();
    void guestSignInFailedChanged();
    void isWaitingForKeyringChanged();
    void firebaseAgentDebugMessageChanged();

private:
    template <class Write> void writeSignInFlag(Write write);

    FirebaseAuthAvailability m_firebaseAuthAvailability = FirebaseAuthAvailability::missingConfiguration();
    std::optional<FirebaseAuthenticatedUser> m_firebaseAuthenticatedUser;
    QUuid m_agentAccountGeneration;
    std::function<void()> m_cancelSmartReplyIntent;
    std::function<void()> m_clearPendingOfficialParameters;
    bool m_isSigningInWithGoogle = false;
    bool m_isSigningInWithApple = false;
    bool m_isEstablishingAnonymousSession = false;
    QString m_firebaseAuthDebugMessage;
    bool m_guestSignInFailed = false;
    bool m_isWaitingForKeyring = false;
    QString m_firebaseAgentDebugMessage;

    AdmissionHooks m_admissionHooks;
    std::unique_ptr<AgentRuntimeAdmission> m_agentRuntimeAdmission;
    std::unique_ptr<RuntimeAdmissionLifecycle> m_runtimeAdmissionLifecycle;
};

} // namespace venkal
