#include "voice-commands/models/capability/voice_command_operation_manifest_builder.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <optional>

namespace venkal::VoiceCommandOperationManifestBuilder {
namespace {

constexpr std::array readToolWords { "get", "read", "fetch", "lookup" };
constexpr std::array createToolPrefixes { "create_", "create.", "add_", "new_" };
constexpr std::array forbiddenCreateToolWords { "prompt", "send", "publish", "update", "delete", "remove", "overwrite",
    "upsert", "edit", "patch", "replace", "purchase", "submit", "invite" };
constexpr std::array objectIdentifierKeys { "record_id", "object_id", "id" };
constexpr std::array destinationArgumentNames { "target_token", "collection_id", "database_id", "folder_id",
    "project_id", "list_id" };

// A closed object schema, reduced to what the pairing needs.
struct ObjectSchema {
    VoiceCommandJSONValue::Object properties;
    QSet<QString> required;

    bool has(const QString& name) const { return properties.contains(name); }
};

struct InferenceRow {
    const char* source;
    std::initializer_list<const char*> candidates;
};

// Each kind's rows, in binding order; within a kind no two rows share a candidate name.
const InferenceRow calendarSubject { "canonical.subject", { "subject", "title" } };
const InferenceRow calendarStart { "canonical.start", { "start", "start_at", "start_datetime" } };
const InferenceRow calendarEnd { "canonical.end", { "end", "end_at", "end_datetime" } };
const InferenceRow calendarTimezone { "canonical.timezone", { "timezone", "time_zone" } };
const InferenceRow calendarLocation { "canonical.location", { "location" } };
const InferenceRow calendarNotes { "canonical.notes", { "notes", "description" } };
const InferenceRow noteBody { "canonical.body", { "body", "content", "text", "markdown" } };
const InferenceRow noteTitle { "canonical.title", { "title", "subject" } };
const InferenceRow noteTags { "canonical.tags", { "tags" } };
const InferenceRow taskItem { "canonical.item", { "item", "task", "title" } };
const InferenceRow taskDue { "canonical.due", { "due", "due_at", "due_datetime" } };
const InferenceRow taskNotes { "canonical.notes", { "notes", "description" } };

struct Inference {
    VoiceCommandOutcomeKind kind;
    QList<VoiceCommandFieldBinding> bindings;
};

bool containsAny(const QString& text, auto words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return text.contains(QLatin1String(word)); });
}

bool isReadOperation(const VoiceCommandRemoteToolFact& tool)
{
    const VoiceCommandToolAnnotations& hints = tool.annotations;
    return hints.readOnly && !hints.destructive && !hints.openWorld && containsAny(tool.name.toLower(), readToolWords);
}

bool isCreateOperation(const VoiceCommandRemoteToolFact& tool)
{
    const QString name = tool.name.toLower();
    const bool prefixed = std::any_of(createToolPrefixes.begin(), createToolPrefixes.end(),
        [&](const char* prefix) { return name.startsWith(QLatin1String(prefix)); });
    const VoiceCommandToolAnnotations& hints = tool.annotations;
    return prefixed && !containsAny(name, forbiddenCreateToolWords) && !hints.readOnly && !hints.destructive
        && !hints.openWorld;
}

std::optional<ObjectSchema> strictObject(const VoiceCommandJSONValue& schema)
{
    using Kind = VoiceCommandJSONValue::Kind;
    if (schema.kind() != Kind::object)
        return std::nullopt;
    const VoiceCommandJSONValue::Object& object = schema.objectValue();
    const auto type = object.constFind(QStringLiteral("type"));
    if (type == object.constEnd() || type->kind() != Kind::string || type->stringValue() != QLatin1String("object"))
        return std::nullopt;
    const auto additional = object.constFind(QStringLiteral("additionalProperties"));
    if (additional == object.constEnd() || additional->kind() != Kind::boolean || additional->boolValue())
        return std::nullopt;
    const auto properties = object.constFind(QStringLiteral("properties"));
    if (properties == object.constEnd() || properties->kind() != Kind::object)
        return std::nullopt;
    const auto required = object.constFind(QStringLiteral("required"));
    if (required == object.constEnd() || required->kind() != Kind::array)
        return std::nullopt;
    ObjectSchema reduced { properties->objectValue(), {} };
    for (const VoiceCommandJSONValue& name : required->arrayValue()) {
        if (name.kind() != Kind::string)
            return std::nullopt;
        reduced.required.insert(name.stringValue());
    }
    return reduced;
}

std::optional<QStringList> stringEnum(const VoiceCommandJSONValue& schema)
{
    using Kind = VoiceCommandJSONValue::Kind;
    if (schema.kind() != Kind::object)
        return std::nullopt;
    const VoiceCommandJSONValue::Object& object = schema.objectValue();
    const auto type = object.constFind(QStringLiteral("type"));
    if (type == object.constEnd() || type->kind() != Kind::string || type->stringValue() != QLatin1String("string"))
        return std::nullopt;
    const auto values = object.constFind(QStringLiteral("enum"));
    if (values == object.constEnd() || values->kind() != Kind::array || values->arrayValue().isEmpty())
        return std::nullopt;
    QStringList tokens;
    for (const VoiceCommandJSONValue& value : values->arrayValue()) {
        if (value.kind() != Kind::string || value.stringValue().isEmpty())
            return std::nullopt;
        tokens.append(value.stringValue());
    }
    return tokens;
}

std::optional<QString> firstMatch(const InferenceRow& row, const ObjectSchema& schema)
{
    for (const char* candidate : row.candidates) {
        if (schema.has(QLatin1String(candidate)))
            return QString::fromLatin1(candidate);
    }
    return std::nullopt;
}

// The needed rows must all match; the optional ones join when they do.
std::optional<Inference> inferKind(VoiceCommandOutcomeKind kind, std::initializer_list<const InferenceRow*> needed,
    std::initializer_list<const InferenceRow*> optional, const ObjectSchema& schema)
{
    Inference inference { kind, {} };
    for (const InferenceRow* row : needed) {
        const std::optional<QString> field = firstMatch(*row, schema);
        if (!field)
            return std::nullopt;
        inference.bindings.append({ *field, QString::fromLatin1(row->source) });
    }
    for (const InferenceRow* row : optional) {
        if (const std::optional<QString> field = firstMatch(*row, schema))
            inference.bindings.append({ *field, QString::fromLatin1(row->source) });
    }
    return inference;
}

std::optional<Inference> inferredBindings(const ObjectSchema& createIn)
{
    if (auto calendar = inferKind(VoiceCommandOutcomeKind::calendarEvent,
            { &calendarSubject, &calendarStart, &calendarEnd, &calendarTimezone }, { &calendarLocation, &calendarNotes },
            createIn))
        return calendar;
    if (auto note = inferKind(VoiceCommandOutcomeKind::note, { &noteBody }, { &noteTitle, &noteTags }, createIn))
        return note;
    return inferKind(VoiceCommandOutcomeKind::task, { &taskItem }, { &taskDue, &taskNotes }, createIn);
}

VoiceCommandToolOperation operationOf(const VoiceCommandRemoteToolFact& tool)
{
    return { tool.name, tool.inputSchema, tool.outputSchema, tool.annotations };
}

QList<VoiceCommandOperationManifest> manifests(const QString& connectorInstanceID, const QString& destinationRevision,
    const VoiceCommandRemoteToolFact& create, const VoiceCommandRemoteToolFact& read)
{
    const std::optional<ObjectSchema> createIn = strictObject(create.inputSchema);
    const std::optional<ObjectSchema> createOut = strictObject(create.outputSchema);
    const std::optional<ObjectSchema> readIn = strictObject(read.inputSchema);
    const std::optional<ObjectSchema> readOut = strictObject(read.outputSchema);
    if (!createIn || !createOut || !readIn || !readOut)
        return {};

    std::optional<QString> objectIDPath;
    for (const char* key : objectIdentifierKeys) {
        if (createOut->has(QLatin1String(key)) && readOut->has(QLatin1String(key))) {
            objectIDPath = QString::fromLatin1(key);
            break;
        }
    }
    if (!objectIDPath)
        return {};

    std::optional<QString> readObjectIDArgument;
    for (const QString& name : QStringList { *objectIDPath, "record_id", "object_id", "id" }) {
        if (readIn->required.contains(name) && readIn->has(name)) {
            readObjectIDArgument = name;
            break;
        }
    }
    if (!readObjectIDArgument)
        return {};

    QString destinationArgument;
    QStringList tokens;
    for (const char* name : destinationArgumentNames) {
        const QString argument = QString::fromLatin1(name);
        if (!createIn->required.contains(argument))
            continue;
        if (const std::optional<QStringList> enumerated = stringEnum(createIn->properties.value(argument))) {
            destinationArgument = argument;
            tokens = *enumerated;
            break;
        }
    }
    if (destinationArgument.isEmpty() || !readOut->has(destinationArgument))
        return {};

    const std::optional<Inference> inference = inferredBindings(*createIn);
    if (!inference)
        return {};
    QSet<QString> boundFields;
    for (const VoiceCommandFieldBinding& binding : inference->bindings)
        boundFields.insert(binding.providerField);
    for (const QString& name : createIn->required) {
        if (!boundFields.contains(name) && name != destinationArgument)
            return {};
    }
    for (const QString& field : boundFields) {
        if (!readOut->has(field))
            return {};
    }
    QStringList sortedBound(boundFields.begin(), boundFields.end());
    std::sort(sortedBound.begin(), sortedBound.end());
    const QStringList verifiedFields = QStringList { *objectIDPath, destinationArgument } + sortedBound;

    QList<VoiceCommandFieldBinding> bindings = inference->bindings;
    bindings.append({ destinationArgument, QStringLiteral("target.token") });

    QList<VoiceCommandOperationManifest> made;
    for (const QString& token : tokens) {
        VoiceCommandOperationManifest manifest;
        manifest.contract = QString::fromLatin1(VoiceCommandOperationManifest::contractName);
        manifest.connectorInstanceID = connectorInstanceID;
        manifest.connectorKind = VoiceWorkflowConnectorKind::remoteMCP;
        manifest.destinationRevision = destinationRevision;
        manifest.outcomeKind = inference->kind;
        manifest.effectClass = QStringLiteral("create_only");
        manifest.createOperation = operationOf(create);
        manifest.readOperation = operationOf(read);
        manifest.bindings = bindings;
        manifest.targetContract = { QStringLiteral("fixed_or_closed_catalog"), token,
            revision(destinationRevision, destinationArgument, token), destinationArgument };
        manifest.resultContract = { *objectIDPath, *readObjectIDArgument, verifiedFields };
        manifest.executionLocation = QStringLiteral("macos");
        made.append(std::move(manifest));
    }
    return made;
}

} // namespace

QString revision(const QString& destinationRevision, const QString& destinationArgument, const QString& token)
{
    const QString joined = destinationRevision + QChar(0x1F) + destinationArgument + QChar(0x1F) + token;
    return QStringLiteral("sha256:")
        + QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QList<VoiceCommandOperationManifest> candidates(const QString& connectorInstanceID,
    const QString& destinationRevision, const QList<VoiceCommandRemoteToolFact>& tools)
{
    QList<const VoiceCommandRemoteToolFact*> readTools;
    QList<const VoiceCommandRemoteToolFact*> createTools;
    for (const VoiceCommandRemoteToolFact& tool : tools) {
        if (isReadOperation(tool))
            readTools.append(&tool);
        if (isCreateOperation(tool))
            createTools.append(&tool);
    }
    QList<VoiceCommandOperationManifest> all;
    for (const VoiceCommandRemoteToolFact* create : createTools) {
        for (const VoiceCommandRemoteToolFact* read : readTools)
            all.append(manifests(connectorInstanceID, destinationRevision, *create, *read));
    }
    std::stable_sort(all.begin(), all.end(), [](const VoiceCommandOperationManifest& a, const VoiceCommandOperationManifest& b) {
        const QString kindA = rawValue(a.outcomeKind);
        const QString kindB = rawValue(b.outcomeKind);
        if (kindA != kindB)
            return kindA < kindB;
        if (a.createOperation.toolName != b.createOperation.toolName)
            return a.createOperation.toolName < b.createOperation.toolName;
        return a.targetContract.targetToken < b.targetContract.targetToken;
    });
    return all;
}

} // namespace venkal::VoiceCommandOperationManifestBuilder
