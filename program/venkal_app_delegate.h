#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

namespace venkal {

// Receives the URLs the application is opened with (on the command line of a launch, or
// forwarded by a second launch). Each is offered to the Google sign-in redirect handler
// first; one it does not consume is announced as "VenkalIncomingURL".
class VenkalAppDelegate : public QObject {
    Q_OBJECT
public:
    // Answers whether it consumed the URL.
    using URLHandler = std::function<bool(const QUrl&)>;

    using QObject::QObject;

    void setGoogleSignInURLHandler(URLHandler handler) { m_googleSignInHandler = std::move(handler); }
    void openURLs(const QList<QUrl>& urls);

signals:
    // The "VenkalIncomingURL" notice; its object is the URL.
    void venkalIncomingURL(const QUrl& url);

private:
    URLHandler m_googleSignInHandler;
};

}  // namespace venkal
