#pragma once

#include "tests/support/services/loopback_http_server.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace venkal::testing {

// Todoist's REST API on a loopback server, as far as the connector speaks it: the project list
// that proves a token and the task creation. Any other bearer token gets 401, as Todoist
// answers it; the tasks created are kept as their bodies arrived.
class FakeTodoistServer {
public:
    explicit FakeTodoistServer(LoopbackHttpServer& server);

    QString token = QStringLiteral("todoist-token");
    QList<QJsonObject> createdTasks;

    // The Authorization header of every request Todoist saw, in order.
    QList<QByteArray> authorizations() const;

private:
    bool accepts(const LoopbackHttpRequest& request) const;

    LoopbackHttpServer& m_server;
};

} // namespace venkal::testing
