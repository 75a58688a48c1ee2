#include "content-actions/content_action_definition.h"

#include "app/actions/content_action_records.h"
#include "app/localization/text_characters.h"

namespace venkal {

namespace {

constexpr std::array<const char*, 8> kindWireValues { "translate", "summarize", "explain", "rewrite", "custom_text",
    "create_in_app", "cast_workflow", "official" };

ContentActionDefinition builtIn(const char* id, ContentActionKind kind, const char* title, const char* symbol,
    ContentActionOutputMode mode)
{
    ContentActionDefinition definition;
    definition.id = QString::fromLatin1(id);
    definition.kind = kind;
    definition.systemImageName = QString::fromLatin1(symbol);
    definition.version = 1;
    definition.origin = ContentActionOrigin::builtIn;
    definition.title = QString::fromLatin1(title);
    definition.outputMode = mode;
    definition.isEnabled = true;
    return definition;
}

} // namespace

QString contentActionKindWireValue(ContentActionKind kind)
{
    return QString::fromLatin1(kindWireValues[std::size_t(kind)]);
}

std::optional<ContentActionKind> contentActionKindFromWireValue(QStringView text)
{
    for (std::size_t i = 0; i < kindWireValues.size(); ++i) {
        if (text == QLatin1String(kindWireValues[i]))
            return ContentActionKind(i);
    }
    return std::nullopt;
}

const QList<ContentActionDefinition>& ContentActionDefinition::builtIns()
{
    static const QList<ContentActionDefinition> table {
        builtIn("builtin.translate", ContentActionKind::translate, "Translate", "globe", ContentActionOutputMode::text),
        builtIn("builtin.summarize", ContentActionKind::summarize, "Summarize", "list.bullet",
            ContentActionOutputMode::text),
        builtIn("builtin.explain", ContentActionKind::explain, "Explain", "questionmark.circle",
            ContentActionOutputMode::text),
        builtIn("builtin.rewrite", ContentActionKind::rewrite, "Rewrite", "pencil", ContentActionOutputMode::text),
        builtIn("builtin.cast", ContentActionKind::castWorkflow, "Zoze", "arrow.up.forward.square",
            ContentActionOutputMode::create),
    };
    return table;
}

bool ContentActionDefinition::isBuiltInID(const QString& id)
{
    for (const ContentActionDefinition& definition : builtIns()) {
        if (definition.id == id)
            return true;
    }
    return false;
}

const QList<VoiceWorkflowConnectorKind>& ContentActionDefinition::exactCaptureConnectorKinds()
{
    static const QList<VoiceWorkflowConnectorKind> kinds { VoiceWorkflowConnectorKind::flomoMCP,
        VoiceWorkflowConnectorKind::appleNotes, VoiceWorkflowConnectorKind::obsidianVault };
    return kinds;
}

const QList<VoiceWorkflowConnectorKind>& ContentActionDefinition::reviewedDocumentConnectorKinds()
{
    static const QList<VoiceWorkflowConnectorKind> kinds { VoiceWorkflowConnectorKind::notionAPI };
    return kinds;
}

const QList<VoiceWorkflowConnectorKind>& ContentActionDefinition::noteConnectorKinds()
{
    static const QList<VoiceWorkflowConnectorKind> kinds = exactCaptureConnectorKinds() + reviewedDocumentConnectorKinds();
    return kinds;
}

const QList<VoiceWorkflowConnectorKind>& ContentActionDefinition::structuredConnectorKinds()
{
    static const QList<VoiceWorkflowConnectorKind> kinds { VoiceWorkflowConnectorKind::appleCalendar };
    return kinds;
}

const QList<VoiceWorkflowConnectorKind>& ContentActionDefinition::allowedConnectorKinds()
{
    // The hub's review check holds the same five; one table, read by both.
    return ContentActionPreparedReview::allowedConnectorKinds();
}

bool ContentActionDefinition::isAllowedConnectorKind(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::flomoMCP:
    case VoiceWorkflowConnectorKind::appleNotes:
    case VoiceWorkflowConnectorKind::obsidianVault:
    case VoiceWorkflowConnectorKind::notionAPI:
    case VoiceWorkflowConnectorKind::appleCalendar:
        return true;
    default:
        return false;
    }
}

ContentActionDefinition ContentActionDefinition::normalized() const
{
    ContentActionDefinition result = *this;
    result.title = TextCharacters::prefix(title.trimmed(), 60);
    result.instruction = TextCharacters::prefix(instruction.trimmed(), 1500);
    result.systemImageName = systemImageName.trimmed();
    if (result.systemImageName.isEmpty())
        result.systemImageName = outputMode == ContentActionOutputMode::create ? QStringLiteral("square.and.arrow.down")
                                                                              : QStringLiteral("sparkles");
    if (origin == ContentActionOrigin::builtIn) {
        for (const ContentActionDefinition& row : builtIns()) {
            if (row.id == id)
                return row;
        }
        return result;
    }
    if (origin == ContentActionOrigin::official || kind == ContentActionKind::official) {
        result.origin = ContentActionOrigin::official;
        result.kind = ContentActionKind::official;
        result.instruction.clear();
        result.outputMode = ContentActionOutputMode::text;
        result.connectorKind.reset();
    } else if (kind == ContentActionKind::createInApp) {
        result.outputMode = ContentActionOutputMode::create;
        if (!connectorKind || !isAllowedConnectorKind(*connectorKind))
            result.isEnabled = false;
    } else if (kind == ContentActionKind::castWorkflow) {
        result.outputMode = ContentActionOutputMode::create;
        result.connectorKind.reset();
        result.isEnabled = false;
    } else {
        result.outputMode = ContentActionOutputMode::text;
        result.connectorKind.reset();
    }
    return result;
}

JsonResult<ContentActionDefinition> ContentActionDefinition::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    ContentActionDefinition definition;
    VENKAL_JSON_TRY(id, json::readRequired(object, QStringLiteral("id"), path, json::readString));
    VENKAL_JSON_TRY(version, json::readRequired(object, QStringLiteral("version"), path, json::readInt64));
    VENKAL_JSON_TRY(origin,
        json::readRequired(object, QStringLiteral("origin"), path, json::readRawValue<ContentActionOrigin>));
    VENKAL_JSON_TRY(kindText, json::readRequired(object, QStringLiteral("kind"), path, json::readString));
    const std::optional<ContentActionKind> kind = contentActionKindFromWireValue(kindText);
    if (!kind)
        return Unexpected { json::dataCorrupted(json::joinPath(path, QStringLiteral("kind")),
            QStringLiteral("Cannot initialize ContentActionKind from invalid String value ") + kindText) };
    VENKAL_JSON_TRY(title, json::readRequired(object, QStringLiteral("title"), path, json::readString));
    VENKAL_JSON_TRY(symbol, json::readRequired(object, QStringLiteral("systemImageName"), path, json::readString));
    VENKAL_JSON_TRY(instruction, json::readRequired(object, QStringLiteral("instruction"), path, json::readString));
    VENKAL_JSON_TRY(mode,
        json::readRequired(object, QStringLiteral("outputMode"), path, json::readRawValue<ContentActionOutputMode>));
    VENKAL_JSON_TRY(connector, json::readOptional(object, QStringLiteral("connectorKind"), path,
                                   json::readRawValue<VoiceWorkflowConnectorKind>));
    VENKAL_JSON_TRY(enabled, json::readRequired(object, QStringLiteral("isEnabled"), path, json::readBool));
    definition.id = id;
    definition.version = int(version);
    definition.origin = origin;
    definition.kind = *kind;
    definition.title = title;
    definition.systemImageName = symbol;
    definition.instruction = instruction;
    definition.outputMode = mode;
    definition.connectorKind = connector;
    definition.isEnabled = enabled;
    return definition;
}

QJsonObject ContentActionDefinition::toJson() const
{
    QJsonObject object {
        { QStringLiteral("id"), id },
        { QStringLiteral("version"), version },
        { QStringLiteral("origin"), rawValue(origin) },
        { QStringLiteral("kind"), contentActionKindWireValue(kind) },
        { QStringLiteral("title"), title },
        { QStringLiteral("systemImageName"), systemImageName },
        { QStringLiteral("instruction"), instruction },
        { QStringLiteral("outputMode"), rawValue(outputMode) },
        { QStringLiteral("isEnabled"), isEnabled },
    };
    if (connectorKind)
        object.insert(QStringLiteral("connectorKind"), rawValue(*connectorKind));
    return object;
}

} // namespace venkal
