#pragma once

#include "tests/support/services/loopback_http_server.h"

#include <QJsonObject>
#include <QMap>

#include <functional>
#include <optional>

namespace venkal::testing {

// Gmail's drafts and Google Calendar's events on 127.0.0.1, as far as the connectors speak
// them: create with a bearer token, delete by identifier (204 with no body). Items are kept
// until deleted; each answer can be replaced for tests of refused or odd answers.
class FakeGoogleAPIs {
public:
    FakeGoogleAPIs();

    LoopbackHttpServer server;
    // The access tokens the APIs accept.
    QStringList acceptedTokens { QStringLiteral("ya29.access+token") };
    // Identifier to the created item's body, as it arrived.
    QMap<QString, QJsonObject> drafts;
    QMap<QString, QJsonObject> events;
    // Replace the answer of a create ("drafts" or "events"), of a delete, in turn.
    std::function<LoopbackHttpResponse(const QJsonObject& body)> createAnswer;
    std::optional<LoopbackHttpResponse> deleteAnswer;

    int count(const QByteArray& method, const QByteArray& pathPrefix) const;

private:
    bool authorized(const LoopbackHttpRequest& request) const;
    LoopbackHttpResponse create(const LoopbackHttpRequest& request, QMap<QString, QJsonObject>& items, bool draft);
    LoopbackHttpResponse remove(const LoopbackHttpRequest& request);
    int m_nextID = 1;
};

} // namespace venkal::testing
