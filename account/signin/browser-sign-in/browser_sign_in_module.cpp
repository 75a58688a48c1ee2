// The browser sign-in's listener and authorization-code flow (Qt's network authorization module)
// as the module the Google sign-in loads with its first browser sign-in (browser_sign_in_functions.h).

#include "account/signin/browser_sign_in_functions.h"

#include <QHostAddress>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>

namespace venkal {
namespace {

class ModuleBrowserAuthorization final : public BrowserAuthorization {
public:
    ModuleBrowserAuthorization(const Request& request, QObject* context)
        : BrowserAuthorization(context)
        , m_listener(new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, this))
        , m_flow(new QOAuth2AuthorizationCodeFlow(request.clientID, request.authorizationUrl, request.tokenUrl, request.network, this))
    {
        m_listener->setCallbackText(request.callbackText);
        m_flow->setScope(request.scope);
        m_flow->setReplyHandler(m_listener);
        if (request.modifyParameters) {
            m_flow->setModifyParametersFunction(
                [modify = request.modifyParameters](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
                    if (stage == QAbstractOAuth::Stage::RequestingAuthorization)
                        modify(Stage::requestingAuthorization, parameters);
                    else if (stage == QAbstractOAuth::Stage::RequestingAccessToken)
                        modify(Stage::requestingAccessToken, parameters);
                });
        }
        if (request.authorizeWithBrowser)
            connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, request.authorizeWithBrowser);
        if (request.callbackReceived)
            connect(m_listener, &QAbstractOAuthReplyHandler::callbackReceived, this, request.callbackReceived);
        if (request.granted)
            connect(m_flow, &QAbstractOAuth::granted, this, request.granted);
    }

    bool isListening() const override { return m_listener->isListening(); }
    void closeListener() override { m_listener->close(); }
    QString state() const override { return m_flow->state(); }
    QString token() const override { return m_flow->token(); }
    QString refreshToken() const override { return m_flow->refreshToken(); }
    QVariantMap extraTokens() const override { return m_flow->extraTokens(); }
    void grant() override { m_flow->grant(); }

private:
    QOAuthHttpServerReplyHandler* m_listener;
    QOAuth2AuthorizationCodeFlow* m_flow;
};

BrowserAuthorization* start(const BrowserAuthorization::Request& request, QObject* context)
{
    return new ModuleBrowserAuthorization(request, context);
}

} // namespace
} // namespace venkal

extern "C" __attribute__((visibility("default"))) const venkal::BrowserSignInFunctions* venkal_browser_sign_in(int revision)
{
    static const venkal::BrowserSignInFunctions functions { &venkal::start };
    return revision == venkal::BrowserSignInFunctions::revision ? &functions : nullptr;
}
