#pragma once

#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace venkal::testing {

// The answer of the test backend's "smart_translate" function (and "smart_translate_test"), in
// its wire format: {"content": ..., "timing_ms": {...}, "model": {...}}. What it answers is
// settable: the content, an error status with its code, a blank content, or no answer at all.
// Every request body is kept for a test to read.
class FakeSmartTranslateFunction {
public:
    // Installs the answer on the backend, which must outlive this.
    explicit FakeSmartTranslateFunction(VenkalFakeBackend& backend);

    QString content = QStringLiteral("Translated by the test backend.");
    // An error answer instead: {"error": message, "error_code": code} with this status.
    std::optional<int> errorStatus;
    QString errorCode = QStringLiteral("model_overloaded");
    QString errorMessage = QStringLiteral("The model is busy.");
    // Only white space as the content.
    bool blankContent = false;
    // Never answers; the connection stays open.
    bool hang = false;

    // The request bodies, oldest first.
    const QList<QJsonObject>& requests() const { return m_requests; }

private:
    LoopbackHttpResponse answer(const VenkalFakeBackend::FunctionCall& call);

    QList<QJsonObject> m_requests;
};

} // namespace venkal::testing
