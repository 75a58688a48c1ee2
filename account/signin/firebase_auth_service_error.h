#pragma once

#include "account/signin/firebase_auth_availability.h"

#include <QString>

#include <functional>
#include <optional>

namespace venkal {

// The error of sign-in and ID-token operations. Its user text comes only from message().
class FirebaseAuthServiceError {
public:
    enum class Kind {
        unavailable,
        anonymousSignInFailed,
        googleSignInFailed,
        appleSignInFailed,
        firebaseCredentialExchangeFailed,
        signOutFailed,
        missingPresentingWindow,
        missingClientID,
        canceled,
        missingGoogleUser,
        missingGoogleToken,
        missingAppleToken,
        invalidAppleToken,
        notSignedIn,
    };

    // The interface language a message is wanted in. Chinese and English are written here;
    // every other language goes through the localization catalog, keyed by the English text
    // (exact entry first, then templates), and falls back to the English text.
    struct Language {
        enum class Script { english, chinese, catalog };
        Script script = Script::english;
        std::function<std::optional<QString>(const QString& english)> exactEntry;
        std::function<std::optional<QString>(const QString& english)> templateRendering;
    };

    static FirebaseAuthServiceError unavailable(FirebaseAuthAvailability availability);
    // Details are made safe on the way in: every detail may reach the status line or a log.
    static FirebaseAuthServiceError withDetail(Kind kind, const QString& detail);
    static FirebaseAuthServiceError plain(Kind kind);

    Kind kind() const { return m_kind; }
    const FirebaseAuthAvailability& availability() const { return m_availability; }
    const QString& detail() const { return m_detail; }

    QString message(const Language& language) const;
    QString englishMessage() const { return message({}); }

    // Removes API keys, tokens and bearer credentials from a diagnostic text and caps its
    // length, so that it can be shown, logged or kept in the error center.
    static QString sanitizedDiagnostic(const QString& text);
    static constexpr int maximumDiagnosticLength = 600;

    bool operator==(const FirebaseAuthServiceError& other) const
    {
        return m_kind == other.m_kind && m_availability == other.m_availability && m_detail == other.m_detail;
    }

private:
    FirebaseAuthServiceError(Kind kind, FirebaseAuthAvailability availability, QString detail)
        : m_kind(kind)
        , m_availability(std::move(availability))
        , m_detail(std::move(detail))
    {
    }

    Kind m_kind;
    FirebaseAuthAvailability m_availability;
    QString m_detail;
};

}  // namespace venkal
