#pragma once

#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace venkal::testing {

// The answer of the test backend's "pro_assistant_query_service" (and its "_test" name): a
// typed question comes as JSON, a spoken one as multipart with the recording; both answer
// {"result": ..., "transcript": ...}, echoing the "agent_id" a custom assistant's query sent.
// Settable: the answer text, an error status, no answer at all. The requests' fields are kept
// (a multipart body's text parts as strings).
class FakeProAssistantFunction {
public:
    explicit FakeProAssistantFunction(VenkalFakeBackend& backend);

    QString answer = QStringLiteral("The professional assistant's answer.");
    std::optional<int> errorStatus;
    QString errorMessage = QStringLiteral("The assistant is busy.");
    bool hang = false;

    const QList<QJsonObject>& requests() const { return m_requests; }

private:
    LoopbackHttpResponse respond(const VenkalFakeBackend::FunctionCall& call);

    QList<QJsonObject> m_requests;
};

} // namespace venkal::testing
