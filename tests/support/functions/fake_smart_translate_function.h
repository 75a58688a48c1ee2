#pragma once

#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonArray>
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
    // The text answer of a spoken instruction (action "command", its "instruction" and
    // "source_text" beside the prompt text): this when set, else one line naming the
    // instruction and the length of the source it was asked about.
    std::optional<QString> commandAnswer;
    // Only white space as the content.
    bool blankContent = false;
    // Never answers; the connection stays open.
    bool hang = false;

    // Official actions (bodies with "official_id") answer under the contract their
    // "official_result_version" asks for: the writing check with suggestions ("teh" -> "the")
    // or its full text, smart reply asking for the reply intent before answering, the e-mail
    // draft asking for its purpose and then answering with an envelope, any other action with
    // a text. `officialTrap` breaks that answer in one named way (officialTraps()).
    QString officialTrap;
    static const QStringList& officialTraps();
    // The suggestions the next writing check answers instead of its "teh" ones, as they stand
    // (offsets and all, unchecked); used once.
    mutable std::optional<QJsonArray> nextSuggestions;
    // The local-action approval ("operation" "authorize_local") approves the actions that run
    // on the computer; `approvalTrap` breaks it in one named way (approvalTraps()).
    QString approvalTrap;
    static const QStringList& approvalTraps();
    qint64 catalogVersion = 6;
    // The next request (any kind) is refused once with 401 "unauthorized", as a rejected ID
    // token is.
    bool unauthorizedOnce = false;

    // The request bodies, oldest first.
    const QList<QJsonObject>& requests() const { return m_requests; }

private:
    LoopbackHttpResponse answer(const VenkalFakeBackend::FunctionCall& call);
    QJsonObject officialAnswer(const QJsonObject& request) const;
    QString commandContent(const QJsonObject& request) const;
    LoopbackHttpResponse approvalAnswer(const QJsonObject& request) const;

    QList<QJsonObject> m_requests;
};

} // namespace venkal::testing
