#include "tests/support/functions/fake_smart_translate_function.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <utility>

namespace venkal::testing {

FakeSmartTranslateFunction::FakeSmartTranslateFunction(VenkalFakeBackend& backend)
{
    backend.setFunctionAnswer(QStringLiteral("smart_translate"),
        [this](const VenkalFakeBackend::FunctionCall& call, const VenkalFakeBackend::Admission&) { return answer(call); });
}

LoopbackHttpResponse FakeSmartTranslateFunction::answer(const VenkalFakeBackend::FunctionCall& call)
{
    const QJsonObject request = QJsonDocument::fromJson(call.request.body).object();
    m_requests.append(request);
    LoopbackHttpResponse response;
    if (hang) {
        response.hang = true;
        return response;
    }
    if (unauthorizedOnce) {
        unauthorizedOnce = false;
        return LoopbackHttpResponse::json(401, R"({"error":"The ID token was refused.","error_code":"unauthorized"})");
    }
    response.headers.emplaceBack("Content-Type", "application/json");
    if (request.value(QStringLiteral("operation")) == QJsonValue(QStringLiteral("authorize_local")))
        return approvalAnswer(request);
    if (request.contains(QStringLiteral("official_id")) && !errorStatus) {
        if (officialTrap == QStringLiteral("list_body"))
            response.body = R"(["not","an","object"])";
        else if (officialTrap == QStringLiteral("text_body"))
            response.body = "Plain text, not JSON.";
        else
            response.body = QJsonDocument(officialAnswer(request)).toJson(QJsonDocument::Compact);
        return response;
    }
    if (errorStatus) {
        response.status = *errorStatus;
        response.body = QJsonDocument(QJsonObject { { QStringLiteral("error"), errorMessage },
                                          { QStringLiteral("error_code"), errorCode } })
                            .toJson(QJsonDocument::Compact);
        return response;
    }
    const QJsonObject body {
        { QStringLiteral("content"),
            blankContent                                                          ? QStringLiteral("   \n ")
                : request.value(QStringLiteral("action")) == QJsonValue(QStringLiteral("command")) ? commandContent(request)
                                                                                  : content },
        { QStringLiteral("timing_ms"), QJsonObject { { QStringLiteral("total"), 120 }, { QStringLiteral("llm"), 100 } } },
        { QStringLiteral("model"), QJsonObject { { QStringLiteral("llm_deployment"), QStringLiteral("fake-smart-actions") } } },
    };
    response.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return response;
}

QString FakeSmartTranslateFunction::commandContent(const QJsonObject& request) const
{
    if (commandAnswer)
        return *commandAnswer;
    return QStringLiteral("Done as asked (%1): %2 characters of content read.")
        .arg(request.value(QStringLiteral("instruction")).toString())
        .arg(request.value(QStringLiteral("source_text")).toString().size());
}

const QStringList& FakeSmartTranslateFunction::officialTraps()
{
    static const QStringList traps { QStringLiteral("kind_without_version"), QStringLiteral("version_as_text"),
        QStringLiteral("suggestions_null"), QStringLiteral("blank_content"), QStringLiteral("needs_input_with_content"),
        QStringLiteral("negative_dropped_count"), QStringLiteral("list_body"), QStringLiteral("text_body"),
        QStringLiteral("email_without_subject_key"), QStringLiteral("email_stale_catalog"),
        QStringLiteral("email_stray_suggestions"), QStringLiteral("email_other_action") };
    return traps;
}

const QStringList& FakeSmartTranslateFunction::approvalTraps()
{
    static const QStringList traps { QStringLiteral("stale_catalog"), QStringLiteral("other_action"),
        QStringLiteral("version_2"), QStringLiteral("missing_catalog_version"), QStringLiteral("catalog_version_as_text"),
        QStringLiteral("refused") };
    return traps;
}

QJsonObject FakeSmartTranslateFunction::officialAnswer(const QJsonObject& request) const
{
    const QString officialID = request.value(QStringLiteral("official_id")).toString();
    const QString text = request.value(QStringLiteral("text")).toString();
    const QJsonObject parameters = request.value(QStringLiteral("parameters")).toObject();
    const QJsonValue version = request.value(QStringLiteral("official_result_version"));
    const bool versioned = version.toInt() == 2;
    const auto withVersion = [versioned](QJsonObject body, const QString& kind) {
        if (versioned) {
            body.insert(QStringLiteral("result_version"), 2);
            body.insert(QStringLiteral("kind"), kind);
        }
        return body;
    };

    if (officialID == QStringLiteral("official.draft_email") && version.toInt() == 3) {
        const QString context = request.value(QStringLiteral("email_context")).toString();
        QJsonObject envelope { { QStringLiteral("result_version"), 3 }, { QStringLiteral("official_id"), officialID },
            { QStringLiteral("catalog_version"), officialTrap == QStringLiteral("email_stale_catalog") ? 5 : catalogVersion } };
        if (officialTrap == QStringLiteral("email_other_action"))
            envelope.insert(QStringLiteral("official_id"), QStringLiteral("official.smart_reply"));
        if (context.trimmed().isEmpty()) {
            envelope.insert(QStringLiteral("kind"), QStringLiteral("needs_input"));
            envelope.insert(QStringLiteral("reason"), QStringLiteral("email_purpose_required"));
            return envelope;
        }
        envelope.insert(QStringLiteral("kind"), QStringLiteral("email"));
        const bool subject = parameters.value(QStringLiteral("include_subject")) != QJsonValue(false);
        if (officialTrap != QStringLiteral("email_without_subject_key"))
            envelope.insert(QStringLiteral("subject"), subject ? QJsonValue(QStringLiteral("About: ") + context) : QJsonValue());
        envelope.insert(QStringLiteral("body"), QStringLiteral("Hello,\n\n") + text + QStringLiteral("\n\nBest regards"));
        if (officialTrap == QStringLiteral("email_stray_suggestions"))
            envelope.insert(QStringLiteral("suggestions"), QJsonArray());
        return envelope;
    }
    if (officialID == QStringLiteral("official.smart_reply") && versioned
        && !request.contains(QStringLiteral("reply_intent"))) {
        QJsonObject body { { QStringLiteral("result_version"), 2 }, { QStringLiteral("kind"), QStringLiteral("needs_input") },
            { QStringLiteral("reason"), QStringLiteral("reply_intent_required") } };
        if (officialTrap == QStringLiteral("needs_input_with_content"))
            body.insert(QStringLiteral("content"), content);
        return body;
    }
    if (officialID == QStringLiteral("official.writing_check")) {
        const QJsonValue presentation = parameters.value(QStringLiteral("presentation"));
        const bool suggestions = presentation.isUndefined() || presentation == QJsonValue(QStringLiteral("suggestions"));
        if (suggestions) {
            // Every "teh" (UTF-16 offsets, as the client reads them) becomes "the".
            QJsonArray list;
            for (qsizetype at = text.indexOf(QStringLiteral("teh")); at >= 0; at = text.indexOf(QStringLiteral("teh"), at + 3))
                list.append(QJsonObject { { QStringLiteral("original"), QStringLiteral("teh") },
                    { QStringLiteral("replacement"), QStringLiteral("the") }, { QStringLiteral("category"), QStringLiteral("spelling") },
                    { QStringLiteral("reason"), QStringLiteral("A common misspelling.") }, { QStringLiteral("offset"), at } });
            if (nextSuggestions)
                list = *std::exchange(nextSuggestions, std::nullopt);
            QJsonObject body { { QStringLiteral("suggestions"),
                officialTrap == QStringLiteral("suggestions_null") ? QJsonValue() : QJsonValue(list) } };
            if (versioned)
                body.insert(QStringLiteral("dropped_count"), officialTrap == QStringLiteral("negative_dropped_count") ? -1 : 0);
            return withVersion(body, QStringLiteral("suggestions"));
        }
        QString corrected = text;
        corrected.replace(QStringLiteral("teh"), QStringLiteral("the"));
        return withVersion(QJsonObject { { QStringLiteral("content"), corrected } }, QStringLiteral("text"));
    }
    QString answered = content;
    if (request.contains(QStringLiteral("reply_intent")))
        answered = QStringLiteral("Reply (") + request.value(QStringLiteral("reply_intent")).toString() + QStringLiteral("): ") + content;
    QJsonObject body { { QStringLiteral("content"), officialTrap == QStringLiteral("blank_content") ? QStringLiteral("   ") : answered } };
    if (!versioned && officialTrap == QStringLiteral("kind_without_version"))
        body.insert(QStringLiteral("kind"), QStringLiteral("text"));
    body = withVersion(body, QStringLiteral("text"));
    if (versioned && officialTrap == QStringLiteral("version_as_text"))
        body.insert(QStringLiteral("result_version"), QStringLiteral("2"));
    return body;
}

LoopbackHttpResponse FakeSmartTranslateFunction::approvalAnswer(const QJsonObject& request) const
{
    const QString officialID = request.value(QStringLiteral("official_id")).toString();
    if (approvalTrap == QStringLiteral("refused") || officialID != QStringLiteral("official.convert_to_markdown")
        || request.value(QStringLiteral("local_authorization_version")) != QJsonValue(1))
        return LoopbackHttpResponse::json(403,
            R"({"error":"This action cannot run on this device.","error_code":"local_action_not_allowed"})");
    QJsonObject body { { QStringLiteral("kind"), QStringLiteral("local_authorized") },
        { QStringLiteral("local_authorization_version"), approvalTrap == QStringLiteral("version_2") ? 2 : 1 },
        { QStringLiteral("official_id"),
            approvalTrap == QStringLiteral("other_action") ? QStringLiteral("official.writing_check") : officialID },
        { QStringLiteral("catalog_version"), approvalTrap == QStringLiteral("stale_catalog") ? 5 : catalogVersion } };
    if (approvalTrap == QStringLiteral("missing_catalog_version"))
        body.remove(QStringLiteral("catalog_version"));
    if (approvalTrap == QStringLiteral("catalog_version_as_text"))
        body.insert(QStringLiteral("catalog_version"), QStringLiteral("6"));
    return LoopbackHttpResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace venkal::testing
