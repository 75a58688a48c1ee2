// venkal-fake-providers: the web providers' loopback fakes of the tests on 127.0.0.1 (Todoist,
// Flomo's incoming webhook and MCP endpoint, Notion, Gmail and Google Calendar), for a person to
// try the providers with venkal-connector-probe in internal test mode:
//
//     venkal-fake-providers
//
// prints the probe's --provider-origin arguments and the secrets each fake takes, then serves
// until interrupted. What the fakes keep lives as long as they run.

#include "tests/support/services/fake_google_apis.h"
#include "tests/support/services/fake_mcp_server.h"
#include "tests/support/services/fake_notion_server.h"
#include "tests/support/services/loopback_http_server.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace venkal::testing;

namespace {

QJsonObject tool(const QString& name, const QJsonObject& inputSchema)
{
    return QJsonObject { { "name", name }, { "description", name }, { "inputSchema", inputSchema } };
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString todoistToken = QStringLiteral("fake-todoist-token");
    const QString flomoToken = QStringLiteral("fake-flomo-token");

    // Todoist and Flomo on one server: their paths differ.
    LoopbackHttpServer web;
    int nextTask = 1;
    web.route("POST", "/rest/v2/tasks", [&](const LoopbackHttpRequest& request) {
        if (request.header("Authorization") != "Bearer " + todoistToken.toUtf8())
            return LoopbackHttpResponse::json(401, R"({"error":"bad token"})");
        QJsonObject task = QJsonDocument::fromJson(request.body).object();
        task.insert("id", QString::number(nextTask++));
        return LoopbackHttpResponse::json(200, compact(task));
    });
    web.route("GET", "/rest/v2/projects", [&](const LoopbackHttpRequest& request) {
        return request.header("Authorization") == "Bearer " + todoistToken.toUtf8() ? LoopbackHttpResponse::json(200, "[]")
                                                                                   : LoopbackHttpResponse::json(401, R"({"error":"bad token"})");
    });
    web.route("POST", "/iwh/fake/hook/", [](const LoopbackHttpRequest&) {
        LoopbackHttpResponse accepted;
        accepted.status = 204;
        return accepted;
    });
    FakeMCPServer flomo { web };
    flomo.setRequiredToken(flomoToken);
    QHash<QString, QString> memos;
    const QJsonObject memoSchema { { "type", "object" },
        { "properties", QJsonObject { { "content", QJsonObject { { "type", "string" } } }, { "tags", QJsonObject { { "type", "string" } } } } } };
    flomo.addTool(tool(QStringLiteral("memo_create"), memoSchema), [&memos](const QJsonObject& arguments) {
        const QString id = QStringLiteral("memo-%1").arg(memos.size() + 1);
        memos.insert(id, arguments.value("content").toString());
        const QJsonObject payload { { "memo", QJsonObject { { "memo_id", id } } } };
        return QJsonObject { { "content",
            QJsonArray { QJsonObject { { "type", "text" }, { "text", QString::fromUtf8(QJsonDocument(payload).toJson()) } } } } };
    });
    const QJsonObject slugsSchema { { "type", "object" },
        { "properties",
            QJsonObject { { "slugs", QJsonObject { { "type", "array" }, { "items", QJsonObject { { "type", "string" } } } } } } } };
    flomo.addTool(tool(QStringLiteral("memo_batch_get"), slugsSchema), [&memos](const QJsonObject& arguments) {
        QJsonArray found;
        for (const QJsonValue& slug : arguments.value("slugs").toArray()) {
            if (memos.contains(slug.toString()))
                found.append(QJsonObject { { "slug", slug }, { "content", memos.value(slug.toString()) } });
        }
        return QJsonObject { { "structuredContent", QJsonObject { { "memos", found } } } };
    });

    FakeNotionServer notion;
    FakeGoogleAPIs google;

    const QString webOrigin = web.url(QString()).toString();
    QTextStream out(stdout);
    out << "--provider-origin todoist=" << webOrigin << " --provider-origin flomo=" << webOrigin
        << " --provider-origin notion=" << notion.server.url(QString()).toString()
        << " --provider-origin gmail=" << google.server.url(QString()).toString()
        << " --provider-origin google-calendar=" << google.server.url(QString()).toString() << "\n";
    out << "secrets: todoist " << todoistToken << ", flomo MCP " << flomoToken << " (with --endpoint "
        << web.url(QStringLiteral("/mcp")).toString() << "), flomo webhook "
        << web.url(QStringLiteral("/iwh/fake/hook/")).toString() << ", notion " << notion.token
        << "; Google access in internal test mode: " << google.acceptedTokens.value(0) << "\n";
    out.flush();
    return QCoreApplication::exec();
}
