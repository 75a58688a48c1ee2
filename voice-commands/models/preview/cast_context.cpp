#include "voice-commands/models/preview/cast_context.h"

#include "voice-commands/models/voice_command_coding.h"

namespace venkal {

using namespace voice_command_coding;

bool CastContext::isValid() const
{
    if (policy != QLatin1String("content_cast_preview_v1"))
        return false;
    // Revisions count user-perceived characters, the texts Unicode scalars.
    const auto revisionValid = [](const QString& revision) {
        const qsizetype length = characterCount(revision);
        return length > 0 && length <= 128;
    };
    if (!revisionValid(sourceRevision) || !revisionValid(instructionRevision))
        return false;
    if (sourceText.trimmed().isEmpty())
        return false;
    if (unicodeScalarCount(sourceText) > 20000)
        return false;
    return unicodeScalarCount(userInstruction) <= 1500;
}

JsonResult<CastContext> CastContext::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(policy, requiredString(object, QStringLiteral("policy"), path));
    VENKAL_JSON_TRY(sourceRevision, requiredString(object, QStringLiteral("source_revision"), path));
    VENKAL_JSON_TRY(instructionRevision, requiredString(object, QStringLiteral("instruction_revision"), path));
    VENKAL_JSON_TRY(sourceText, requiredString(object, QStringLiteral("source_text"), path));
    VENKAL_JSON_TRY(userInstruction, requiredString(object, QStringLiteral("user_instruction"), path));
    return CastContext { policy, sourceRevision, instructionRevision, sourceText, userInstruction };
}

OrderedJsonObject CastContext::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("policy"), policy);
    object.insert(QStringLiteral("source_revision"), sourceRevision);
    object.insert(QStringLiteral("instruction_revision"), instructionRevision);
    object.insert(QStringLiteral("source_text"), sourceText);
    object.insert(QStringLiteral("user_instruction"), userInstruction);
    return object;
}

} // namespace venkal
