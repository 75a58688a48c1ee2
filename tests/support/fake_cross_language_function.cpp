#include "tests/support/fake_cross_language_function.h"

#include <QJsonDocument>

namespace venkal::testing {

FakeCrossLanguageFunction::FakeCrossLanguageFunction(VenkalFakeBackend& backend)
    : m_backend(backend)
{
    backend.setFunctionAnswer(QStringLiteral("cross_language_audio_v2"),
        [this](const VenkalFakeBackend::FunctionCall& call, const VenkalFakeBackend::Admission&) { return answer(call); });
}

LoopbackHttpResponse FakeCrossLanguageFunction::answer(const VenkalFakeBackend::FunctionCall& call)
{
    const FakeMultipartBody body
        = FakeMultipartBody::parse(call.request.header("Content-Type").value_or(QByteArray()), call.request.body);
    m_requests.append(body);
    LoopbackHttpResponse response;
    if (!body.ok()) {
        response.status = 400;
        response.headers.emplaceBack("Content-Type", "application/json");
        response.body = R"({"error":"unreadable multipart body"})";
        return response;
    }
    const QJsonObject answer {
        { QStringLiteral("content"), translation },
        { QStringLiteral("transcript"), transcript },
        { QStringLiteral("timing_ms"), QJsonObject { { QStringLiteral("stt"), 80 }, { QStringLiteral("llm"), 90 } } },
    };
    const FakeMultipartPart* transport = body.part(QStringLiteral("response_transport"));
    if (!transport || transport->data != "translation_learning_v1") {
        response.headers.emplaceBack("Content-Type", "application/json");
        response.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        return response;
    }
    const FakeMultipartPart* options = body.part(QStringLiteral("learning_card_options"));
    QString parent = options ? QJsonDocument::fromJson(options->data).object().value(QStringLiteral("parent_value_delivery_id")).toString()
                             : QString();
    if (mismatchedTranslationID)
        parent = QStringLiteral("00000000-0000-4000-8000-000000000000");
    const auto line = [&parent](const QString& type, const QJsonObject& payload) {
        return QJsonDocument(QJsonObject { { QStringLiteral("type"), type }, { QStringLiteral("translation_id"), parent },
                                 { type, payload } })
                   .toJson(QJsonDocument::Compact)
            + '\n';
    };
    response.headers.emplaceBack("Content-Type", "application/x-ndjson");
    response.body = line(QStringLiteral("translation"), answer);
    const QByteArray second = line(QStringLiteral("learning"), learning);
    if (holdsLearningLine)
        response.heldTail = second;
    else
        response.body += second;
    return response;
}

} // namespace venkal::testing
