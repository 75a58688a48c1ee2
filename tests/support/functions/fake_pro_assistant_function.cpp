#include "tests/support/functions/fake_pro_assistant_function.h"

#include "tests/support/functions/fake_polish_functions.h"

#include <QJsonDocument>

namespace venkal::testing {

FakeProAssistantFunction::FakeProAssistantFunction(VenkalFakeBackend& backend)
{
    backend.setFunctionAnswer(QStringLiteral("pro_assistant_query_service"),
        [this](const VenkalFakeBackend::FunctionCall& call, const VenkalFakeBackend::Admission&) { return respond(call); });
}

LoopbackHttpResponse FakeProAssistantFunction::respond(const VenkalFakeBackend::FunctionCall& call)
{
    const QByteArray contentType = call.request.header("Content-Type").value_or(QByteArray());
    QJsonObject fields;
    bool spoken = false;
    if (contentType.startsWith("multipart/form-data")) {
        spoken = true;
        const FakeMultipartBody body = FakeMultipartBody::parse(contentType, call.request.body);
        for (const FakeMultipartPart& part : body.parts) {
            if (!part.fileName)
                fields.insert(part.name, QString::fromUtf8(part.data));
        }
    } else {
        fields = QJsonDocument::fromJson(call.request.body).object();
    }
    m_requests.append(fields);
    LoopbackHttpResponse response;
    if (hang) {
        response.hang = true;
        return response;
    }
    response.headers.emplaceBack("Content-Type", "application/json");
    if (errorStatus) {
        response.status = *errorStatus;
        response.body = QJsonDocument(QJsonObject { { QStringLiteral("error"), errorMessage } }).toJson(QJsonDocument::Compact);
        return response;
    }
    QJsonObject body { { QStringLiteral("result"), answer } };
    body.insert(QStringLiteral("transcript"),
        spoken ? QStringLiteral("What the test backend heard.") : fields.value(QStringLiteral("question")).toString());
    if (fields.contains(QStringLiteral("agent_id")))
        body.insert(QStringLiteral("agent_id"), fields.value(QStringLiteral("agent_id")));
    response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return response;
}

} // namespace venkal::testing
