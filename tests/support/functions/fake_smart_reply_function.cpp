#include "tests/support/functions/fake_smart_reply_function.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace venkal::testing {

FakeSmartReplyFunction::FakeSmartReplyFunction(VenkalFakeBackend& backend)
{
    backend.setFunctionAnswer(QStringLiteral("smart_reply"),
        [this](const VenkalFakeBackend::FunctionCall& call, const VenkalFakeBackend::Admission&) { return answer(call); });
}

LoopbackHttpResponse FakeSmartReplyFunction::answer(const VenkalFakeBackend::FunctionCall& call)
{
    const QJsonObject request = QJsonDocument::fromJson(call.request.body).object();
    m_requests.append(request);
    LoopbackHttpResponse response;
    if (hang) {
        response.hang = true;
        return response;
    }
    response.headers.emplaceBack("Content-Type", "application/json");
    if (errorStatus) {
        response.status = *errorStatus;
        response.body = QJsonDocument(QJsonObject { { QStringLiteral("error"), errorMessage },
                                          { QStringLiteral("error_code"), errorCode } })
                            .toJson(QJsonDocument::Compact);
        return response;
    }
    QStringList answered;
    if (replies) {
        answered = *replies;
    } else {
        const int count = std::max(1, request.value(QStringLiteral("candidate_count")).toInt(1)) + extraReplies;
        for (int i = 1; i <= count; ++i)
            answered << QStringLiteral("Reply %1").arg(i);
    }
    const QJsonObject body {
        { QStringLiteral("replies"), QJsonArray::fromStringList(answered) },
        { QStringLiteral("timing_ms"), QJsonObject { { QStringLiteral("total"), 140 }, { QStringLiteral("llm"), 120 } } },
        { QStringLiteral("model"), QJsonObject { { QStringLiteral("llm_deployment"), QStringLiteral("fake-smart-reply") } } },
    };
    response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return response;
}

} // namespace venkal::testing
