#pragma once

#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QNetworkAccessManager;

// What the browser sign-in module (browser-sign-in/, libvenkal-browser-sign-in.so) gives the
// Google sign-in: the local listener for the browser's answer and the authorization-code flow
// over it. The module alone links Qt's network authorization module, so only a start that signs
// in through the browser maps it. Everything the two sides share is header code and Qt Core's
// and Qt Network's types.

namespace venkal {

// One browser round trip, a child of the context it was made in: it goes with it, and so does
// every notice it gives.
class BrowserAuthorization : public QObject {
public:
    enum class Stage { requestingAuthorization, requestingAccessToken };

    struct Request {
        QString clientID;
        QUrl authorizationUrl;
        QUrl tokenUrl;
        QNetworkAccessManager* network = nullptr;
        QString scope;
        // The page the browser shows once it has handed the answer over.
        QString callbackText;
        // Adds the parameters of each stage's request.
        std::function<void(Stage, QMultiMap<QString, QVariant>*)> modifyParameters;
        std::function<void(const QUrl&)> authorizeWithBrowser;
        // Every request the listener hears, Google's answer or not.
        std::function<void(const QVariantMap&)> callbackReceived;
        std::function<void()> granted;
    };

    using QObject::QObject;

    // Whether the listener has its port on 127.0.0.1.
    virtual bool isListening() const = 0;
    virtual void closeListener() = 0;
    // The state the flow sent with the authorization request.
    virtual QString state() const = 0;
    virtual QString token() const = 0;
    virtual QString refreshToken() const = 0;
    virtual QVariantMap extraTokens() const = 0;
    // Starts the round trip: the browser is asked to open the authorization page.
    virtual void grant() = 0;
};

// The module's table; its one entry point, `venkal_browser_sign_in(revision)`, gives it when
// `revision` is the one it was built with (loadableModule<BrowserSignInFunctions>()).
struct BrowserSignInFunctions {
    static constexpr auto fileName = "libvenkal-browser-sign-in.so";
    static constexpr auto entryName = "venkal_browser_sign_in";
    static constexpr int revision = 1;

    // A new round trip, its listener on 127.0.0.1 at a port of the system's choosing, a child of
    // `context`.
    BrowserAuthorization* (*start)(const BrowserAuthorization::Request& request, QObject* context);
};

} // namespace venkal
