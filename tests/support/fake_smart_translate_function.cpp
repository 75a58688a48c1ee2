#include "tests/support/fake_smart_translate_function.h"

#include <QJsonDocument>

namespace venkal::testing {

FakeSmartTranslateFunction::FakeSmartTranslateFunction(VenkalFakeBackend& backend)
{
    backend.setFunctionAnswer(QStringLiteral("smart_translate"),
        [this](const VenkalFakeBackend::FunctionCall& call, const VenkalFakeBackend::Admission&) { return answer(call); });
}

LoopbackHttpResponse FakeSmartTranslateFunction::answer(const VenkalFakeBackend::FunctionCall& call)
{
    m_requests.append(QJsonDocument::fromJson(call.request.body).object());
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
    const QJsonObject body {
        { QStringLiteral("content"), blankContent ? QStringLiteral("   \n ") : content },
        { QStringLiteral("timing_ms"), QJsonObject { { QStringLiteral("total"), 120 }, { QStringLiteral("llm"), 100 } } },
        { QStringLiteral("model"), QJsonObject { { QStringLiteral("llm_deployment"), QStringLiteral("fake-smart-actions") } } },
    };
    response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return response;
}

} // namespace venkal::testing
