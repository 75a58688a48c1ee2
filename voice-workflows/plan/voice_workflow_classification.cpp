#include "voice-workflows/plan/voice_workflow_classification.h"

#include "voice-workflows/plan/voice_workflow_plan_response.h"
#include "voice-workflows/plan/voice_workflow_text_measure.h"

namespace venkal {

using namespace plan_coding;
using json::readOptional;
using json::readRequiredNonNull;

namespace {

constexpr qsizetype kContentPreviewLength = 120;


template <class T> std::optional<T> firstPresent(std::initializer_list<const std::optional<T>*> values)
{
    for (const std::optional<T>* value : values) {
        if (*value)
            return *value;
    }
    return std::nullopt;
}

} // namespace

JsonResult<VoiceWorkflowIntent> VoiceWorkflowIntent::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(category, readRequiredNonNull(object, QStringLiteral("category"), path,
                                  json::readRawValue<VoiceWorkflowIntentCategory>));
    VENKAL_JSON_TRY(summary, readRequiredNonNull(object, QStringLiteral("summary"), path, json::readString));
    VENKAL_JSON_TRY(confidence, readRequiredNonNull(object, QStringLiteral("confidence"), path, json::readDouble));
    VENKAL_JSON_TRY(safety, readRequiredNonNull(object, QStringLiteral("safety_policy"), path,
                                json::readRawValue<VoiceWorkflowActionSafetyPolicy>));
    return VoiceWorkflowIntent { category, summary, confidence, safety };
}

OrderedJsonObject VoiceWorkflowIntent::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("category"), rawJson(category));
    out.insert(QStringLiteral("summary"), QJsonValue(summary));
    out.insert(QStringLiteral("confidence"), QJsonValue(confidence));
    out.insert(QStringLiteral("safety_policy"), rawJson(safetyPolicy));
    return out;
}

JsonResult<VoiceWorkflowPlan> VoiceWorkflowPlan::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(target, readOptional(object, QStringLiteral("target_product"), path, json::readString));
    VENKAL_JSON_TRY(mode, readRequiredNonNull(object, QStringLiteral("action_mode"), path, json::readRawValue<VoiceWorkflowActionMode>));
    VENKAL_JSON_TRY(profile, readRequiredNonNull(object, QStringLiteral("format_profile"), path,
                                 json::readRawValue<VoiceWorkflowFormatProfile>));
    VENKAL_JSON_TRY(language, readOptional(object, QStringLiteral("content_language"), path, json::readString));
    VENKAL_JSON_TRY(rationale, readRequiredNonNull(object, QStringLiteral("rationale"), path, json::readString));
    return VoiceWorkflowPlan { target, mode, profile, language, rationale };
}

OrderedJsonObject VoiceWorkflowPlan::encode() const
{
    OrderedJsonObject out;
    insertPresent(out, QStringLiteral("target_product"), targetProduct);
    out.insert(QStringLiteral("action_mode"), rawJson(actionMode));
    out.insert(QStringLiteral("format_profile"), rawJson(formatProfile));
    insertPresent(out, QStringLiteral("content_language"), contentLanguage);
    out.insert(QStringLiteral("rationale"), QJsonValue(rationale));
    return out;
}

JsonResult<VoiceWorkflowClassificationResponse> VoiceWorkflowClassificationResponse::decode(
    const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowClassificationResponse r;
    const auto text = [&](const char* key) { return readOptional(object, QLatin1String(key), path, json::readString); };
    VENKAL_JSON_TRY(transcript, readRequiredNonNull(object, QStringLiteral("transcript"), path, json::readString));
    VENKAL_JSON_TRY(inputMode, text("input_mode"));
    VENKAL_JSON_TRY(inputLanguage, text("input_language"));
    VENKAL_JSON_TRY(confidence, readOptional(object, QStringLiteral("input_language_confidence"), path, json::readDouble));
    VENKAL_JSON_TRY(intent, readRequiredNonNull(object, QStringLiteral("intent"), path, VoiceWorkflowIntent::decode));
    VENKAL_JSON_TRY(plan, readOptional(object, QStringLiteral("plan"), path, VoiceWorkflowPlan::decode));
    const auto candidates = [](const QJsonValue& v, const QString& p) {
        return readList<VoiceWorkflowCandidate>(v, p, VoiceWorkflowCandidate::decode);
    };
    VENKAL_JSON_TRY(list, readRequiredNonNull(object, QStringLiteral("candidates"), path, candidates));
    VENKAL_JSON_TRY(timing, readOptional(object, QStringLiteral("timing_ms"), path,
                                accountRecordReader<FirebaseBackendTiming>(FirebaseBackendTiming::decode)));
    VENKAL_JSON_TRY(model, readOptional(object, QStringLiteral("model"), path,
                               accountRecordReader<FirebaseBackendModel>(FirebaseBackendModel::decode)));
    VENKAL_JSON_TRY(cloudSTT, readOptional(object, QStringLiteral("cloud_stt"), path,
                                  accountRecordReader<FirebaseExpressionPolishCloudSTT>(FirebaseCloudSTTPayload::decode)));
    VENKAL_JSON_TRY(source, text("classification_source"));
    VENKAL_JSON_TRY(actionKind, text("action_kind"));
    r.transcript = transcript;
    r.inputMode = inputMode;
    r.inputLanguage = inputLanguage;
    r.inputLanguageConfidence = confidence;
    r.intent = intent;
    r.plan = plan;
    r.candidates = list;
    r.timingMilliseconds = timing;
    r.model = model;
    r.cloudSTT = cloudSTT;
    r.classificationSource = source;
    r.actionKind = actionKind;
    return r;
}

QString VoiceWorkflowPlanStep::sanitizedContentPreview() const
{
    QString preview = trimmed(contentPreview);
    if (preview.isEmpty()) {
        for (const char* key : { "content", "body", "notes", "description", "title", "subject" }) {
            const QString value = arguments.value(QLatin1String(key)).trimmed();
            if (!value.isEmpty()) {
                preview = value;
                break;
            }
        }
    }
    preview.replace(QLatin1Char('\n'), QLatin1Char(' '));
    preview.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return leadingGraphemes(preview.trimmed(), kContentPreviewLength);
}

std::optional<VoiceWorkflowCandidate> VoiceWorkflowPlanStep::legacyCandidate() const
{
    const QString server = target.serverID.trimmed();
    const QString tool = target.toolName.trimmed();
    if (server.isEmpty() || tool.isEmpty())
        return std::nullopt;
    VoiceWorkflowCandidate c;
    c.serverID = server;
    c.serverName = target.serverName;
    c.toolName = tool;
    c.displayName = target.displayName.trimmed();
    if (c.displayName.isEmpty()) {
        QStringList parts;
        for (const QString& part : { target.serverName.trimmed(), tool }) {
            if (!part.isEmpty())
                parts.append(part);
        }
        c.displayName = parts.join(QString::fromUtf8(" · "));
    }
    c.score = score;
    c.reason = reason.value_or(QString());
    c.safetyPolicy = safetyPolicy;
    c.requiresConfirmation = requiresConfirmation;
    c.confirmationReasons = confirmationReasons;
    c.actionMode = actionMode.value_or(defaultActionMode());
    c.formatProfile = formatProfile.value_or(defaultFormatProfile());
    c.contentPreview = sanitizedContentPreview();
    c.arguments = arguments;
    c.fieldSources = fieldSources;
    c.canonicalTextPayload = canonicalTextPayload;
    return c;
}

VoiceWorkflowClassificationResponse VoiceWorkflowPlanResponse::classificationResponse(const VoiceWorkflowPlanStep& step) const
{
    VoiceWorkflowClassificationResponse view;
    view.transcript = transcript;
    view.inputMode = inputMode;
    view.inputLanguage = inputLanguage;
    view.inputLanguageConfidence = inputLanguageConfidence;
    view.intent.category = step.intentCategory();
    view.intent.summary = firstPresent({ &step.summary, &step.reason }).value_or(workflow.summary);
    view.intent.confidence = step.actionConfidence.value_or(step.score);
    view.intent.safetyPolicy = step.safetyPolicy;
    VoiceWorkflowPlan plan;
    if (!step.target.serverName.trimmed().isEmpty())
        plan.targetProduct = step.target.serverName;
    plan.actionMode = step.actionMode.value_or(step.defaultActionMode());
    plan.formatProfile = step.formatProfile.value_or(step.defaultFormatProfile());
    plan.contentLanguage = step.contentLanguage;
    plan.rationale = firstPresent({ &step.reason, &workflow.reason }).value_or(workflow.summary);
    view.plan = plan;
    if (!step.routeCandidates.isEmpty())
        view.candidates = step.routeCandidates;
    else if (auto legacy = step.legacyCandidate())
        view.candidates = { *legacy };
    view.timingMilliseconds = timingMilliseconds;
    view.model = model;
    view.cloudSTT = cloudSTT;
    view.classificationSource = classificationSource;
    view.actionKind = step.kind;
    return view;
}

size_t qHash(const VoiceWorkflowIntent& intent, size_t seed)
{
    return qHashMulti(seed, intent.category, intent.summary, intent.confidence, intent.safetyPolicy);
}

size_t qHash(const VoiceWorkflowPlan& plan, size_t seed)
{
    seed = hashOptional(plan.targetProduct, seed);
    seed = hashOptional(plan.contentLanguage, seed);
    return qHashMulti(seed, plan.actionMode, plan.formatProfile, plan.rationale);
}

} // namespace venkal
