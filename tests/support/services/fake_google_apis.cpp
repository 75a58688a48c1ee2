#include "tests/support/services/fake_google_apis.h"

#include <QJsonDocument>

namespace venkal::testing {

namespace {

const QByteArray draftsPath = "/gmail/v1/users/me/drafts";
const QByteArray eventsPath = "/calendar/v3/calendars/primary/events";

LoopbackHttpResponse googleError(int status, const char* message)
{
    return LoopbackHttpResponse::json(status,
        QByteArray(R"({"error":{"code":)") + QByteArray::number(status) + R"(,"message":")" + message + R"("}})");
}

} // namespace

FakeGoogleAPIs::FakeGoogleAPIs()
{
    server.route("POST", draftsPath, [this](const LoopbackHttpRequest& request) { return create(request, drafts, true); });
    server.route("POST", eventsPath, [this](const LoopbackHttpRequest& request) { return create(request, events, false); });
    server.setFallback([this](const LoopbackHttpRequest& request) {
        if (request.method == "DELETE")
            return remove(request);
        return googleError(404, "Not Found");
    });
}

int FakeGoogleAPIs::count(const QByteArray& method, const QByteArray& pathPrefix) const
{
    int total = 0;
    for (const auto& request : server.requests())
        total += request.method == method && request.path.startsWith(pathPrefix) ? 1 : 0;
    return total;
}

bool FakeGoogleAPIs::authorized(const LoopbackHttpRequest& request) const
{
    const QByteArray header = request.header("Authorization").value_or(QByteArray());
    return header.startsWith("Bearer ") && acceptedTokens.contains(QString::fromUtf8(header.mid(7)));
}

LoopbackHttpResponse FakeGoogleAPIs::create(const LoopbackHttpRequest& request, QMap<QString, QJsonObject>& items, bool draft)
{
    if (!authorized(request))
        return googleError(401, "Request had invalid authentication credentials.");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (createAnswer)
        return createAnswer(body);
    const QString id = (draft ? QStringLiteral("r-") : QStringLiteral("ev")) + QString::number(m_nextID++);
    items.insert(id, body);
    const QJsonObject answer = draft
        ? QJsonObject { { QStringLiteral("id"), id },
              { QStringLiteral("message"), QJsonObject { { QStringLiteral("id"), QStringLiteral("m-") + id } } } }
        : QJsonObject { { QStringLiteral("id"), id },
              { QStringLiteral("htmlLink"), QStringLiteral("https://calendar.google.com/event?eid=") + id } };
    return LoopbackHttpResponse::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

LoopbackHttpResponse FakeGoogleAPIs::remove(const LoopbackHttpRequest& request)
{
    if (!authorized(request))
        return googleError(401, "Request had invalid authentication credentials.");
    if (deleteAnswer)
        return *deleteAnswer;
    QMap<QString, QJsonObject>* items = nullptr;
    QByteArray prefix;
    if (request.path.startsWith(draftsPath + '/')) {
        items = &drafts;
        prefix = draftsPath + '/';
    } else if (request.path.startsWith(eventsPath + '/')) {
        items = &events;
        prefix = eventsPath + '/';
    } else {
        return googleError(404, "Not Found");
    }
    const QString id = QString::fromUtf8(request.path.mid(prefix.size()));
    if (!items->remove(id))
        return googleError(404, "Not Found");
    LoopbackHttpResponse response;
    response.status = 204;
    return response;
}

} // namespace venkal::testing
