#include "account/signin/firebase_auth_service_error.h"

#include <QRegularExpression>

namespace venkal {

FirebaseAuthServiceError FirebaseAuthServiceError::unavailable(FirebaseAuthAvailability availability)
{
    if (availability.kind == FirebaseAuthAvailability::Kind::invalidConfiguration)
        availability.reason = sanitizedDiagnostic(availability.reason);
    return FirebaseAuthServiceError(Kind::unavailable, std::move(availability), {});
}

FirebaseAuthServiceError FirebaseAuthServiceError::withDetail(Kind kind, const QString& detail)
{
    return FirebaseAuthServiceError(kind, FirebaseAuthAvailability::configured(), sanitizedDiagnostic(detail));
}

FirebaseAuthServiceError FirebaseAuthServiceError::plain(Kind kind)
{
    return FirebaseAuthServiceError(kind, FirebaseAuthAvailability::configured(), {});
}

namespace {

struct Texts {
    QString chinese;
    QString english;
};

Texts texts(const FirebaseAuthServiceError& error)
{
    using Kind = FirebaseAuthServiceError::Kind;
    const QString& detail = error.detail();
    switch (error.kind()) {
    case Kind::unavailable:
        switch (error.availability().kind) {
        case FirebaseAuthAvailability::Kind::configured:
            return { QStringLiteral("Firebase 登录当前不可用。"), QStringLiteral("Firebase sign-in is currently unavailable.") };
        case FirebaseAuthAvailability::Kind::missingConfiguration:
            // Where it was looked for, so that the person knows where to put it.
            if (const QString& searched = error.availability().reason; !searched.isEmpty())
                return { QStringLiteral("没有找到 Firebase 登录配置文件。Venkal 查找过 GoogleService-Info.plist 的位置：") + searched,
                    QStringLiteral("The Firebase sign-in configuration file is missing. Venkal looked for GoogleService-Info.plist "
                                   "at: ")
                        + searched };
            return { QStringLiteral("没有找到 Firebase 登录配置文件。"),
                QStringLiteral("The Firebase sign-in configuration file is missing.") };
        case FirebaseAuthAvailability::Kind::invalidConfiguration:
            return { QStringLiteral("Firebase 登录配置无效：") + error.availability().reason,
                QStringLiteral("The Firebase sign-in configuration is invalid: ") + error.availability().reason };
        }
        break;
    case Kind::anonymousSignInFailed:
        return { QStringLiteral("匿名登录失败：") + detail, QStringLiteral("Anonymous sign-in failed: ") + detail };
    case Kind::googleSignInFailed:
        return { QStringLiteral("Google 授权阶段失败。"), QStringLiteral("Google authorization failed.") };
    case Kind::appleSignInFailed:
        return { QStringLiteral("Apple 授权阶段失败。"), QStringLiteral("Apple authorization failed.") };
    case Kind::firebaseCredentialExchangeFailed:
        return { QStringLiteral("Firebase 登录换取凭证失败。"), QStringLiteral("Firebase credential exchange failed.") };
    case Kind::signOutFailed:
        return { QStringLiteral("退出登录失败：") + detail, QStringLiteral("Failed to sign out: ") + detail };
    case Kind::missingPresentingWindow:
        return { QStringLiteral("没有找到可用于登录的窗口。"), QStringLiteral("No window is available to present sign-in.") };
    case Kind::missingClientID:
        return { QStringLiteral("Firebase 配置缺少 Google Client ID。"),
            QStringLiteral("The Firebase configuration is missing the Google client ID.") };
    case Kind::canceled:
        return { QStringLiteral("已取消登录。"), QStringLiteral("Sign-in was canceled.") };
    case Kind::missingGoogleUser:
        return { QStringLiteral("Google 登录没有返回用户信息。"), QStringLiteral("Google sign-in did not return a user.") };
    case Kind::missingGoogleToken:
        return { QStringLiteral("Google 登录没有返回可用 token。"),
            QStringLiteral("Google sign-in did not return a usable token.") };
    case Kind::missingAppleToken:
        return { QStringLiteral("Apple 登录没有返回可用 token。"),
            QStringLiteral("Apple sign-in did not return a usable token.") };
    case Kind::invalidAppleToken:
        return { QStringLiteral("Apple 登录返回的 token 无法解析。"),
            QStringLiteral("The token returned by Apple sign-in could not be parsed.") };
    case Kind::notSignedIn:
        return { QStringLiteral("当前还没有登录 Firebase。"), QStringLiteral("No Firebase user is currently signed in.") };
    }
    return {};
}

}  // namespace

QString FirebaseAuthServiceError::message(const Language& language) const
{
    const Texts t = texts(*this);
    switch (language.script) {
    case Language::Script::chinese:
        return t.chinese;
    case Language::Script::english:
        return t.english;
    case Language::Script::catalog:
        if (language.exactEntry) {
            if (auto text = language.exactEntry(t.english))
                return *text;
        }
        if (language.templateRendering) {
            if (auto text = language.templateRendering(t.english))
                return *text;
        }
        return t.english;
    }
    return t.english;
}

QString FirebaseAuthServiceError::sanitizedDiagnostic(const QString& text)
{
    static const QString hidden = QStringLiteral("<redacted>");
    // Query and form values of credentials: key=..., refresh_token=..., and so on.
    static const QRegularExpression formValue(
        QStringLiteral("(?<![A-Za-z0-9_])((?:key|api_?key|refresh_?token|id_?token|access_?token|token|"
                       "oauth_?access_?token|oauth_?id_?token|id_token_hint)=)[^&\\s\"'<>]*"),
        QRegularExpression::CaseInsensitiveOption);
    // JSON members that carry credentials.
    static const QRegularExpression jsonValue(
        QStringLiteral("(\"(?:idToken|refreshToken|id_token|refresh_token|access_token|accessToken|"
                       "oauthAccessToken|oauthIdToken|pendingToken|postBody|apiKey|api_key|key|token)\"\\s*:\\s*\")"
                       "(?:[^\"\\\\]|\\\\.)*\""),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(
        QStringLiteral("(Bearer\\s+)[A-Za-z0-9._~+/=-]+"), QRegularExpression::CaseInsensitiveOption);
    // Anything shaped like a signed token (header.payload.signature, base64url).
    static const QRegularExpression jwt(QStringLiteral("eyJ[A-Za-z0-9_-]*\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*"));

    QString result = text;
    result.replace(formValue, QStringLiteral("\\1") + hidden);
    result.replace(jsonValue, QStringLiteral("\\1") + hidden + QStringLiteral("\""));
    result.replace(bearer, QStringLiteral("\\1") + hidden);
    result.replace(jwt, hidden);
    if (result.size() > maximumDiagnosticLength)
        result = result.left(maximumDiagnosticLength) + QStringLiteral("…");
    return result;
}

}  // namespace venkal
