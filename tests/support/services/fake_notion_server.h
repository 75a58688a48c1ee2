#pragma once

#include "tests/support/services/loopback_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <functional>
#include <optional>

namespace venkal::testing {

// Notion's public API on 127.0.0.1, as far as the connector speaks it: the token check, the
// search with its cursor pages, database and data-source schemas, and page creation. It checks
// the bearer token and the version header the way Notion does (401 and 400 error objects) and
// keeps every page it creates. Each answer can be replaced for a test of hostile answers.
class FakeNotionServer {
public:
    FakeNotionServer();

    LoopbackHttpServer server;
    QString token = QStringLiteral("secret_notion-token");
    // The search results, served `pageSize` at a time (the request's page_size when smaller).
    QJsonArray searchResults;
    int pageSize = 100;
    // Makes the cursor of the page after `index` (the default is "cursor-<index>").
    std::function<QString(int index)> cursorAfter;
    // Identifier (as it appears in the path) to "properties" object.
    QMap<QString, QJsonObject> schemas;
    // The pages created, as their bodies arrived.
    QList<QJsonObject> createdPages;
    // Replaces the answer to a page creation (its body is still recorded).
    std::function<LoopbackHttpResponse(const QJsonObject& body)> pageAnswer;
    // Replaces every answer of one path (exact, e.g. "/v1/users/me").
    QMap<QByteArray, LoopbackHttpResponse> scripted;

    int requestCount(const QByteArray& path) const;

    static LoopbackHttpResponse error(int status, const char* code, const char* message);

private:
    std::optional<LoopbackHttpResponse> refused(const LoopbackHttpRequest& request) const;
    LoopbackHttpResponse search(const LoopbackHttpRequest& request) const;
    LoopbackHttpResponse createPage(const LoopbackHttpRequest& request);
    LoopbackHttpResponse schema(const LoopbackHttpRequest& request) const;
};

} // namespace venkal::testing
