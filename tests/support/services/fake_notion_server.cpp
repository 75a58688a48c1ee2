#include "tests/support/services/fake_notion_server.h"

#include <QJsonDocument>
#include <QUuid>

namespace venkal::testing {

FakeNotionServer::FakeNotionServer()
{
    server.route("GET", "/v1/users/me", [this](const LoopbackHttpRequest& request) {
        if (auto answer = refused(request))
            return *answer;
        return LoopbackHttpResponse::json(200, R"({"object":"user","id":"b0b0b0b0-0000-4000-8000-000000000001","type":"bot"})");
    });
    server.route("POST", "/v1/search", [this](const LoopbackHttpRequest& request) {
        if (auto answer = refused(request))
            return *answer;
        return search(request);
    });
    server.route("POST", "/v1/pages", [this](const LoopbackHttpRequest& request) {
        if (auto answer = refused(request))
            return *answer;
        return createPage(request);
    });
    server.setFallback([this](const LoopbackHttpRequest& request) {
        if (auto answer = refused(request))
            return *answer;
        if (request.method == "GET"
            && (request.path.startsWith("/v1/databases/") || request.path.startsWith("/v1/data_sources/")))
            return schema(request);
        return error(404, "object_not_found", "Could not find the object.");
    });
}

int FakeNotionServer::requestCount(const QByteArray& path) const
{
    int count = 0;
    for (const auto& request : server.requests())
        count += request.path == path ? 1 : 0;
    return count;
}

LoopbackHttpResponse FakeNotionServer::error(int status, const char* code, const char* message)
{
    return LoopbackHttpResponse::json(status,
        QJsonDocument(QJsonObject { { QStringLiteral("object"), QStringLiteral("error") }, { QStringLiteral("status"), status },
                          { QStringLiteral("code"), QLatin1String(code) }, { QStringLiteral("message"), QLatin1String(message) } })
            .toJson(QJsonDocument::Compact));
}

std::optional<LoopbackHttpResponse> FakeNotionServer::refused(const LoopbackHttpRequest& request) const
{
    if (const auto found = scripted.constFind(request.path); found != scripted.constEnd())
        return *found;
    if (request.header("Authorization") != QByteArray("Bearer ") + token.toUtf8())
        return error(401, "unauthorized", "API token is invalid.");
    if (request.header("Notion-Version") != QByteArray("2026-03-11"))
        return error(400, "missing_version", "Notion-Version header failed validation.");
    return std::nullopt;
}

LoopbackHttpResponse FakeNotionServer::search(const LoopbackHttpRequest& request) const
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const int asked = body.value(QStringLiteral("page_size")).toInt(100);
    const int size = qMax(1, qMin(asked, pageSize));
    int start = 0;
    if (body.contains(QStringLiteral("start_cursor"))) {
        const QString cursor = body.value(QStringLiteral("start_cursor")).toString();
        bool found = false;
        for (int index = 0; index <= searchResults.size(); ++index) {
            const QString made = cursorAfter ? cursorAfter(index) : QStringLiteral("cursor-%1").arg(index);
            if (made == cursor) {
                start = index;
                found = true;
                break;
            }
        }
        if (!found)
            return error(400, "validation_error", "start_cursor is not valid.");
    }
    QJsonArray results;
    for (int i = start; i < qMin(start + size, int(searchResults.size())); ++i)
        results.append(searchResults.at(i));
    const int next = start + size;
    const bool more = next < searchResults.size();
    QJsonObject answer { { QStringLiteral("object"), QStringLiteral("list") }, { QStringLiteral("results"), results },
        { QStringLiteral("has_more"), more },
        { QStringLiteral("next_cursor"),
            more ? QJsonValue(cursorAfter ? cursorAfter(next) : QStringLiteral("cursor-%1").arg(next)) : QJsonValue() } };
    return LoopbackHttpResponse::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

LoopbackHttpResponse FakeNotionServer::createPage(const LoopbackHttpRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    createdPages << body;
    if (pageAnswer)
        return pageAnswer(body);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonObject parent = body.value(QStringLiteral("parent")).toObject();
    const QJsonObject answer { { QStringLiteral("object"), QStringLiteral("page") }, { QStringLiteral("id"), id },
        { QStringLiteral("parent"), parent },
        { QStringLiteral("url"), QStringLiteral("https://www.notion.so/") + QString(id).remove(QLatin1Char('-')) } };
    return LoopbackHttpResponse::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

LoopbackHttpResponse FakeNotionServer::schema(const LoopbackHttpRequest& request) const
{
    const QString id = QString::fromUtf8(request.path.mid(request.path.lastIndexOf('/') + 1));
    const auto found = schemas.constFind(id);
    if (found == schemas.constEnd())
        return error(404, "object_not_found", "Could not find database.");
    const QJsonObject answer { { QStringLiteral("object"), request.path.startsWith("/v1/databases/")
                                       ? QStringLiteral("database")
                                       : QStringLiteral("data_source") },
        { QStringLiteral("id"), id }, { QStringLiteral("properties"), *found } };
    return LoopbackHttpResponse::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

} // namespace venkal::testing
