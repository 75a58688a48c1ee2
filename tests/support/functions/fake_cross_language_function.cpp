#include "tests/support/functions/fake_cross_language_function.h"

#include <QJsonArray>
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
    const FakeMultipartPart* optionsPart = body.part(QStringLiteral("learning_card_options"));
    const QJsonObject options = optionsPart ? QJsonDocument::fromJson(optionsPart->data).object() : QJsonObject();
    QString parent = options.value(QStringLiteral("parent_value_delivery_id")).toString();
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
    QByteArray second = line(QStringLiteral("learning"), learningRecord(options));
    if (learningScenario == LearningScenario::oversized) {
        // Padded inside the record to one byte over the line limit (the line feed not counted).
        QJsonObject padded = learningRecord(options);
        padded.insert(QStringLiteral("padding"), QString());
        const qsizetype base = line(QStringLiteral("learning"), padded).size() - 1;
        padded.insert(QStringLiteral("padding"), QString(1'048'577 - base, QLatin1Char('x')));
        second = line(QStringLiteral("learning"), padded);
    }
    if (holdsLearningLine)
        response.heldTail = second;
    else
        response.body += second;
    return response;
}

std::optional<FakeCrossLanguageFunction::LearningScenario> FakeCrossLanguageFunction::learningScenarioNamed(const QString& name)
{
    static const QStringList names { "custom", "requested", "compact", "selective", "contrastive", "legacy", "empty",
        "failed", "disabled", "oversized", "other_companion", "blank_target", "outcome_unknown_with_card" };
    const qsizetype index = names.indexOf(name);
    if (index < 0)
        return std::nullopt;
    return LearningScenario(index);
}

QJsonObject FakeCrossLanguageFunction::learningRecord(const QJsonObject& options) const
{
    if (learningScenario == LearningScenario::custom)
        return learning;
    if (learningScenario == LearningScenario::requested) {
        const QString format = options.value(QStringLiteral("card_format")).toString();
        FakeCrossLanguageFunction asked(*this);
        asked.learningScenario = format == QLatin1String("contrastive_v3") ? LearningScenario::contrastive
            : format == QLatin1String("selective_v2")                      ? LearningScenario::selective
            : format == QLatin1String("compact_v1")                        ? LearningScenario::compact
                                                                           : LearningScenario::legacy;
        return asked.learningRecord(options);
    }
    const auto text = [&](const char* key) { return options.value(QLatin1String(key)).toString(); };
    const auto item = [](const char* type, const QString& target, const QString& source, const QString& contrast) {
        return QJsonObject { { QStringLiteral("type"), type }, { QStringLiteral("target"), target },
            { QStringLiteral("source"), source }, { QStringLiteral("contrast"), contrast },
            { QStringLiteral("pattern"), QJsonValue::Null }, { QStringLiteral("register_alt"), QJsonValue::Null },
            { QStringLiteral("part_of_speech"), QJsonValue::Null } };
    };
    // A quote of the translation the cards explain, whatever its text.
    const QString quoted = translation.section(QLatin1Char(' '), 0, 1);
    const QString contrast = QStringLiteral("Said plainly in the translation.");
    QJsonObject record { { QStringLiteral("status"), QStringLiteral("generated") },
        { QStringLiteral("card_format"), text("card_format").isEmpty() ? QStringLiteral("legacy_v1") : text("card_format") },
        { QStringLiteral("chars"), 0 }, { QStringLiteral("dropped_verbatim"), 0 }, { QStringLiteral("dropped_budget"), 0 },
        { QStringLiteral("duration_ms"), 640 }, { QStringLiteral("companion_delivery_id"), text("companion_delivery_id") },
        { QStringLiteral("parent_value_delivery_id"), text("parent_value_delivery_id") },
        { QStringLiteral("explanation_language_code"), QStringLiteral("en") },
        { QStringLiteral("explanation_language_selection"), QStringLiteral("source") },
        { QStringLiteral("timing_ms"),
            QJsonObject { { QStringLiteral("model_ms"), 812 }, { QStringLiteral("total_ms"), 1200 },
                { QStringLiteral("http_ms"), 40 } } },
        { QStringLiteral("card"), QJsonValue::Null } };
    const auto nonGenerated = [&](const char* status) {
        record.insert(QStringLiteral("status"), status);
        return record;
    };
    switch (learningScenario) {
    case LearningScenario::empty:
        return nonGenerated("empty");
    case LearningScenario::failed:
        record.insert(QStringLiteral("failure_reason"), QStringLiteral("provider_timeout"));
        return nonGenerated("failed");
    case LearningScenario::disabled:
        return nonGenerated("disabled");
    case LearningScenario::compact: {
        const QString explanation = QStringLiteral("How the sentence opens.");
        record.insert(QStringLiteral("card_format"), QStringLiteral("compact_v1"));
        record.insert(QStringLiteral("card"),
            QJsonObject { { QStringLiteral("expression"), quoted }, { QStringLiteral("explanation"), explanation } });
        record.insert(QStringLiteral("chars"), quoted.toUcs4().size() + explanation.toUcs4().size());
        return record;
    }
    case LearningScenario::selective: {
        const QString meaning = QStringLiteral("the opening words");
        record.insert(QStringLiteral("card_format"), QStringLiteral("selective_v2"));
        record.insert(QStringLiteral("card"),
            QJsonObject { { QStringLiteral("items"),
                QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("phrase") },
                    { QStringLiteral("expression"), quoted }, { QStringLiteral("meaning"), meaning },
                    { QStringLiteral("note"), QJsonValue::Null }, { QStringLiteral("part_of_speech"), QJsonValue::Null } } } } });
        record.insert(QStringLiteral("chars"), quoted.toUcs4().size() + meaning.toUcs4().size());
        return record;
    }
    case LearningScenario::legacy:
        record.insert(QStringLiteral("card_format"), QStringLiteral("legacy_v1"));
        record.insert(QStringLiteral("card"),
            QJsonObject { { QStringLiteral("why"), contrast },
                { QStringLiteral("items"),
                    QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("phrase") },
                        { QStringLiteral("expression"), quoted }, { QStringLiteral("note"), QString() } } } } });
        return record;
    case LearningScenario::outcomeUnknownWithCard:
        record.insert(QStringLiteral("status"), QStringLiteral("outcome_unknown"));
        record.insert(QStringLiteral("card_format"), QStringLiteral("legacy_v1"));
        record.insert(QStringLiteral("card"), QJsonObject { { QStringLiteral("why"), contrast }, { QStringLiteral("items"), QJsonArray() } });
        return record;
    case LearningScenario::contrastive:
    case LearningScenario::otherCompanion:
    case LearningScenario::blankTarget:
    case LearningScenario::oversized:
    case LearningScenario::custom:
    case LearningScenario::requested:
        break;
    }
    const QString target = learningScenario == LearningScenario::blankTarget ? QStringLiteral("  ") : quoted;
    record.insert(QStringLiteral("card_format"), QStringLiteral("contrastive_v3"));
    record.insert(QStringLiteral("card"),
        QJsonObject { { QStringLiteral("items"), QJsonArray { item("expression", target, transcript, contrast) } } });
    record.insert(QStringLiteral("chars"), target.toUcs4().size() + contrast.toUcs4().size());
    if (learningScenario == LearningScenario::otherCompanion)
        record.insert(QStringLiteral("companion_delivery_id"), QStringLiteral("00000000-0000-4000-8000-0000000000cc"));
    return record;
}

} // namespace venkal::testing
