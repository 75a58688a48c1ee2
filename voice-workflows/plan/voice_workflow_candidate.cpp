#include "voice-workflows/plan/voice_workflow_candidate.h"

#include <initializer_list>

namespace venkal {

using namespace plan_coding;

namespace {

std::optional<QString> firstArgumentValue(const QMap<QString, QString>& arguments, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const auto found = arguments.constFind(QLatin1String(key));
        if (found != arguments.constEnd() && !found->trimmed().isEmpty())
            return found->trimmed();
    }
    return std::nullopt;
}

} // namespace

QString VoiceWorkflowCandidate::id() const
{
    return serverID + QStringLiteral("::") + toolName;
}

bool VoiceWorkflowCandidate::hasAuthoritativeAIText(const QString& field) const
{
    if (!fieldSources)
        return false;
    const auto found = fieldSources->constFind(field);
    return found != fieldSources->constEnd() && *found == QLatin1String(kVoiceWorkflowAuthoritativeTextSource);
}

std::optional<QString> VoiceWorkflowCandidate::homeWorkflowTopicPreview() const
{
    if (auto title = firstArgumentValue(arguments, { "title", "subject", "name", "summary" }))
        return title;
    if (!isBlank(contentPreview))
        return contentPreview->trimmed();
    return firstArgumentValue(arguments, { "content", "body", "notes", "description", "text", "message" });
}

JsonResult<VoiceWorkflowCandidate> VoiceWorkflowCandidate::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceWorkflowCandidate c;
    using json::readRequiredNonNull;
    VENKAL_JSON_TRY(serverID, readRequiredNonNull(object, QStringLiteral("server_id"), path, json::readString));
    VENKAL_JSON_TRY(serverName, readRequiredNonNull(object, QStringLiteral("server_name"), path, json::readString));
    VENKAL_JSON_TRY(toolName, readRequiredNonNull(object, QStringLiteral("tool_name"), path, json::readString));
    VENKAL_JSON_TRY(displayName, readRequiredNonNull(object, QStringLiteral("display_name"), path, json::readString));
    VENKAL_JSON_TRY(score, readRequiredNonNull(object, QStringLiteral("score"), path, json::readDouble));
    VENKAL_JSON_TRY(reason, readRequiredNonNull(object, QStringLiteral("reason"), path, json::readString));
    VENKAL_JSON_TRY(safetyPolicy, readRequiredNonNull(object, QStringLiteral("safety_policy"), path,
                                      json::readRawValue<VoiceWorkflowActionSafetyPolicy>));
    VENKAL_JSON_TRY(requiresConfirmation,
        readRequiredNonNull(object, QStringLiteral("requires_confirmation"), path, json::readBool));
    VENKAL_JSON_TRY(confirmationReasons,
        json::readOptional(object, QStringLiteral("confirmation_reasons"), path, json::readStringArray));
    VENKAL_JSON_TRY(actionMode,
        json::readOptional(object, QStringLiteral("action_mode"), path, json::readRawValue<VoiceWorkflowActionMode>));
    VENKAL_JSON_TRY(formatProfile, json::readOptional(object, QStringLiteral("format_profile"), path,
                                       json::readRawValue<VoiceWorkflowFormatProfile>));
    VENKAL_JSON_TRY(contentPreview, json::readOptional(object, QStringLiteral("content_preview"), path, json::readString));
    VENKAL_JSON_TRY(arguments, readRequiredNonNull(object, QStringLiteral("arguments"), path, readStringMap));
    VENKAL_JSON_TRY(fieldSources, json::readOptional(object, QStringLiteral("field_sources"), path, readStringMap));
    VENKAL_JSON_TRY(canonical, json::readOptional(object, QStringLiteral("canonical_text_payload"), path, readStringMap));
    c.serverID = serverID;
    c.serverName = serverName;
    c.toolName = toolName;
    c.displayName = displayName;
    c.score = score;
    c.reason = reason;
    c.safetyPolicy = safetyPolicy;
    c.requiresConfirmation = requiresConfirmation;
    c.confirmationReasons = confirmationReasons;
    c.actionMode = actionMode;
    c.formatProfile = formatProfile;
    c.contentPreview = contentPreview;
    c.arguments = arguments;
    c.fieldSources = fieldSources;
    c.canonicalTextPayload = canonical;
    return c;
}

OrderedJsonObject VoiceWorkflowCandidate::encode() const
{
    OrderedJsonObject out;
    out.insert(QStringLiteral("server_id"), QJsonValue(serverID));
    out.insert(QStringLiteral("server_name"), QJsonValue(serverName));
    out.insert(QStringLiteral("tool_name"), QJsonValue(toolName));
    out.insert(QStringLiteral("display_name"), QJsonValue(displayName));
    out.insert(QStringLiteral("score"), QJsonValue(score));
    out.insert(QStringLiteral("reason"), QJsonValue(reason));
    out.insert(QStringLiteral("safety_policy"), rawJson(safetyPolicy));
    out.insert(QStringLiteral("requires_confirmation"), QJsonValue(requiresConfirmation));
    insertPresent(out, QStringLiteral("confirmation_reasons"), confirmationReasons);
    if (actionMode)
        out.insert(QStringLiteral("action_mode"), rawJson(*actionMode));
    if (formatProfile)
        out.insert(QStringLiteral("format_profile"), rawJson(*formatProfile));
    insertPresent(out, QStringLiteral("content_preview"), contentPreview);
    out.insert(QStringLiteral("arguments"), QJsonValue(stringMapObject(arguments)));
    insertPresent(out, QStringLiteral("field_sources"), fieldSources);
    insertPresent(out, QStringLiteral("canonical_text_payload"), canonicalTextPayload);
    return out;
}

size_t qHash(const VoiceWorkflowCandidate& c, size_t seed)
{
    seed = qHashMulti(seed, c.serverID, c.serverName, c.toolName, c.displayName, c.score, c.reason, c.safetyPolicy,
        c.requiresConfirmation);
    seed = hashOptional(c.confirmationReasons, seed);
    seed = hashOptional(c.actionMode, seed);
    seed = hashOptional(c.formatProfile, seed);
    seed = hashOptional(c.contentPreview, seed);
    seed = hashMap(c.arguments, seed);
    seed = c.fieldSources ? hashMap(*c.fieldSources, seed + 1) : seed;
    return c.canonicalTextPayload ? hashMap(*c.canonicalTextPayload, seed + 2) : seed;
}

} // namespace venkal
