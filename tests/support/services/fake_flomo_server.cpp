#include "tests/support/services/fake_flomo_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace venkal::testing {
namespace {

QJsonObject flomoTool(const QString& name, const QJsonObject& inputSchema)
{
    return QJsonObject { { "name", name }, { "description", name }, { "inputSchema", inputSchema } };
}

} // namespace

FakeFlomoServer::FakeFlomoServer(LoopbackHttpServer& server)
    : mcp(server)
    , m_server(server)
{
    mcp.setRequiredToken(QStringLiteral("flomo-token"));
    const QJsonObject text { { "type", "string" } };
    mcp.addTool(flomoTool(QStringLiteral("memo_create"),
                    QJsonObject { { "type", "object" }, { "properties", QJsonObject { { "content", text }, { "tags", text } } } }),
        [this](const QJsonObject& arguments) {
            const QString id = QStringLiteral("memo-%1").arg(memos.size() + 1);
            if (keepsMemos)
                memos.insert(id, arguments.value("content").toString());
            // The id comes padded, as Flomo's does.
            const QJsonObject payload { { "memo", QJsonObject { { "memo_id", "  " + id + " " } } } };
            return QJsonObject { { "content",
                QJsonArray { QJsonObject { { "type", "text" }, { "text", QString::fromUtf8(QJsonDocument(payload).toJson()) } } } } };
        });
    mcp.addTool(flomoTool(QStringLiteral("memo_batch_get"),
                    QJsonObject { { "type", "object" },
                        { "properties", QJsonObject { { "slugs", QJsonObject { { "type", "array" }, { "items", text } } } } } }),
        [this](const QJsonObject& arguments) {
            QJsonArray found;
            for (const QJsonValue& slug : arguments.value("slugs").toArray()) {
                if (memos.contains(slug.toString()))
                    found.append(QJsonObject { { "slug", slug }, { "content", memos.value(slug.toString()) } });
            }
            return QJsonObject { { "structuredContent", QJsonObject { { "memos", found } } } };
        });
    // Any other key finds nothing: the server's 404.
    m_server.route("POST", webhookURL().path().toUtf8(), [this](const LoopbackHttpRequest& request) {
        webhookMemos.append(QJsonDocument::fromJson(request.body).object().value("content").toString());
        return LoopbackHttpResponse::json(200, R"({"code":0,"message":"ok"})");
    });
}

QUrl FakeFlomoServer::webhookURL() const
{
    return m_server.url(QStringLiteral("/iwh/") + webhookKey + QLatin1Char('/'));
}

} // namespace venkal::testing
