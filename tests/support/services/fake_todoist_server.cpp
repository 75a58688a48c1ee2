#include "tests/support/services/fake_todoist_server.h"

#include <QJsonDocument>

namespace venkal::testing {

FakeTodoistServer::FakeTodoistServer(LoopbackHttpServer& server)
    : m_server(server)
{
    m_server.route("GET", "/rest/v2/projects", [this](const LoopbackHttpRequest& request) {
        if (!accepts(request))
            return LoopbackHttpResponse::text(401, "Forbidden");
        return LoopbackHttpResponse::json(200, R"([{"id":"2203306141","name":"Inbox","is_inbox_project":true}])");
    });
    m_server.route("POST", "/rest/v2/tasks", [this](const LoopbackHttpRequest& request) {
        if (!accepts(request))
            return LoopbackHttpResponse::text(401, "Forbidden");
        QJsonObject task = QJsonDocument::fromJson(request.body).object();
        createdTasks.append(task);
        task.insert(QStringLiteral("id"), QString::number(createdTasks.size()));
        return LoopbackHttpResponse::json(200, QJsonDocument(task).toJson(QJsonDocument::Compact));
    });
}

QList<QByteArray> FakeTodoistServer::authorizations() const
{
    QList<QByteArray> seen;
    for (const LoopbackHttpRequest& request : m_server.requests()) {
        if (request.path.startsWith("/rest/v2/"))
            seen.append(request.header("Authorization").value_or(QByteArray()));
    }
    return seen;
}

bool FakeTodoistServer::accepts(const LoopbackHttpRequest& request) const
{
    return request.header("Authorization") == QByteArray("Bearer ") + token.toUtf8();
}

} // namespace venkal::testing
