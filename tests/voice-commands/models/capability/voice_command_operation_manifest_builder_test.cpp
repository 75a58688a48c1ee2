#include "voice-commands/models/capability/voice_command_operation_manifest_builder.h"

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::jsonValue;
namespace Builder = VoiceCommandOperationManifestBuilder;

VoiceCommandJSONValue schema(const QByteArray& text)
{
    JsonResult<VoiceCommandJSONValue> value = VoiceCommandJSONValue::decode(jsonValue(text), QString());
    EXPECT_TRUE(value) << text.constData();
    return value ? *value : VoiceCommandJSONValue();
}

constexpr VoiceCommandToolAnnotations createHints { false, false, false, false };
constexpr VoiceCommandToolAnnotations readHints { true, false, true, false };

// A closed object schema with the given properties (each a plain string unless given) and
// required names.
QByteArray closedObject(const QByteArray& properties, const QByteArray& required)
{
    return R"({"type":"object","additionalProperties":false,"properties":{)" + properties + R"(},"required":[)"
        + required + "]}";
}

const QByteArray projectEnum = R"("project_id":{"type":"string","enum":["inbox","work"]})";

VoiceCommandRemoteToolFact createTask(const QString& name = "create_task",
    const QByteArray& input = closedObject(R"("title":{"type":"string"},"due":{"type":"string"},)" + projectEnum,
        R"("title","project_id","due")"))
{
    return { name, "Creates a task", schema(input), schema(closedObject(R"("id":{"type":"string"})", "")), createHints };
}

VoiceCommandRemoteToolFact getTask(const QString& name = "get_task")
{
    return { name, "Reads a task", schema(closedObject(R"("id":{"type":"string"})", R"("id")")),
        schema(closedObject(R"("id":{},"title":{},"due":{},"project_id":{})", "")), readHints };
}

TEST(VoiceCommandOperationManifestBuilder, AClosedTaskToolWithAProjectCatalogueGivesOneVerifiableManifestPerProject)
{
    const VoiceCommandRemoteToolFact create = createTask();
    const VoiceCommandRemoteToolFact read = getTask();
    const QList<VoiceCommandOperationManifest> made = Builder::candidates("a1b2-connector", "rev-1", { create, read });

    ASSERT_EQ(made.size(), 2);
    const QList<VoiceCommandFieldBinding> bindings { { "title", "canonical.item" }, { "due", "canonical.due" },
        { "project_id", "target.token" } };
    const QStringList tokens { "inbox", "work" };
    // sha256 of "rev-1" U+001F "project_id" U+001F token, computed apart.
    const QStringList revisions { "sha256:f54d8d3a6b8f47362ca0c34a75d8131fc1cd9b6821b2d39be639e8f7dfb23f86",
        "sha256:150bd5e0deb87f0a39239c22c3725c692d8a3e743e215af1e173e6a01c20fdca" };
    for (int index = 0; index < 2; ++index) {
        const VoiceCommandOperationManifest& manifest = made[index];
        EXPECT_EQ(manifest.contract, "venkal.voice-command.operation-manifest.v1");
        EXPECT_EQ(manifest.connectorInstanceID, "a1b2-connector");
        EXPECT_EQ(manifest.connectorKind, VoiceWorkflowConnectorKind::remoteMCP);
        EXPECT_EQ(manifest.destinationRevision, "rev-1");
        EXPECT_EQ(manifest.outcomeKind, VoiceCommandOutcomeKind::task);
        EXPECT_EQ(manifest.effectClass, "create_only");
        EXPECT_EQ(manifest.createOperation,
            (VoiceCommandToolOperation { create.name, create.inputSchema, create.outputSchema, create.annotations }));
        EXPECT_EQ(manifest.readOperation,
            (VoiceCommandToolOperation { read.name, read.inputSchema, read.outputSchema, read.annotations }));
        EXPECT_EQ(manifest.bindings, bindings);
        EXPECT_EQ(manifest.targetContract,
            (VoiceCommandTargetContract { "fixed_or_closed_catalog", tokens[index], revisions[index], "project_id" }));
        EXPECT_EQ(manifest.targetContract.targetRevision.size(), 71);
        EXPECT_EQ(manifest.resultContract, (VoiceCommandResultContract { "id", "id", { "id", "project_id", "due", "title" } }));
        EXPECT_EQ(manifest.executionLocation, "macos");
    }
    EXPECT_EQ(Builder::candidates("a1b2-connector", "rev-1", { create, read }), made);
}

TEST(VoiceCommandOperationManifestBuilder, OnlyCreateOnlyAndClosedReadToolsPair)
{
    auto annotated = [](VoiceCommandRemoteToolFact tool, VoiceCommandToolAnnotations hints) {
        tool.annotations = hints;
        return tool;
    };
    struct Case {
        const char* what;
        QList<VoiceCommandRemoteToolFact> tools;
        QStringList expectedPairs; // "create+read" per manifest
    };
    const Case cases[] = {
        { "a delete tool is neither", { createTask(), getTask(), createTask("delete_task") },
            { "create_task+get_task", "create_task+get_task" } },
        { "names are tested lower-cased and kept as given", { createTask("Create_Task"), getTask("Fetch_Task") },
            { "Create_Task+Fetch_Task", "Create_Task+Fetch_Task" } },
        { "a read word anywhere in the name counts", { createTask("new_task"), getTask("widget_list") },
            { "new_task+widget_list", "new_task+widget_list" } },
        { "create tools that also send or edit", { createTask("create_and_send_message"), createTask("add_edit_entry"),
            getTask() }, {} },
        { "a create tool without a create prefix", { createTask("make_task"), getTask() }, {} },
        { "a destructive create tool", { annotated(createTask(), { false, true, false, false }), getTask() }, {} },
        { "an open-world create tool", { annotated(createTask(), { false, false, false, true }), getTask() }, {} },
        { "an open-world read tool", { createTask(), annotated(getTask("fetch_task"), { true, false, true, true }) }, {} },
        { "a read tool that is not read-only", { createTask(), annotated(getTask(), { false, false, true, false }) }, {} },
        { "no tools", {}, {} },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        QStringList pairs;
        for (const VoiceCommandOperationManifest& manifest : Builder::candidates("c", "r", testCase.tools))
            pairs.append(manifest.createOperation.toolName + "+" + manifest.readOperation.toolName);
        EXPECT_EQ(pairs, testCase.expectedPairs);
    }
}

TEST(VoiceCommandOperationManifestBuilder, SchemasMustBeClosedAndEveryRequiredArgumentFilled)
{
    const QByteArray fields = R"("title":{"type":"string"},"due":{"type":"string"},)";
    struct Case {
        const char* what;
        QByteArray createInput;
        QStringList expectedTokens;
    };
    const Case cases[] = {
        { "open: additionalProperties absent",
            R"({"type":"object","properties":{"title":{},"project_id":{"type":"string","enum":["inbox"]}},"required":["title","project_id"]})",
            {} },
        { "open: additionalProperties true",
            R"({"type":"object","additionalProperties":true,"properties":{"title":{},"project_id":{"type":"string","enum":["inbox"]}},"required":["title","project_id"]})",
            {} },
        { "open: additionalProperties a schema",
            R"({"type":"object","additionalProperties":{},"properties":{"title":{},"project_id":{"type":"string","enum":["inbox"]}},"required":["title","project_id"]})",
            {} },
        { "a required name that is not text",
            R"({"type":"object","additionalProperties":false,"properties":{"title":{},"project_id":{"type":"string","enum":["inbox"]}},"required":["title","project_id",3]})",
            {} },
        { "a required argument neither bound nor the destination",
            closedObject(fields + projectEnum + R"(,"priority":{})", R"("title","project_id","priority")"), {} },
        { "no destination catalogue", closedObject(fields + R"("project_id":{"type":"string"})", R"("title","project_id")"),
            {} },
        { "an empty token spoils a catalogue; the next destination name is tried",
            closedObject(fields + R"("project_id":{"type":"string","enum":["inbox",""]},"list_id":{"type":"string","enum":["groceries"]})",
                R"("title","project_id","list_id")"),
            {} },
        { "a catalogue that is not required gives way to the next name",
            closedObject(fields + R"("folder_id":{"type":"string","enum":["unused"]},)" + projectEnum, R"("title","project_id")"),
            { "inbox", "work" } },
        { "an empty required list is allowed", closedObject(fields + projectEnum, ""), {} },
    };
    // The read output names every field these inputs may bind, and list_id and folder_id too.
    VoiceCommandRemoteToolFact read = getTask();
    read.outputSchema = schema(closedObject(R"("id":{},"title":{},"due":{},"project_id":{},"list_id":{},"folder_id":{})", ""));
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        QStringList tokens;
        for (const VoiceCommandOperationManifest& manifest :
            Builder::candidates("c", "r", { createTask("create_task", testCase.createInput), read }))
            tokens.append(manifest.targetContract.targetToken);
        EXPECT_EQ(tokens, testCase.expectedTokens);
    }

    // The catalogue of list_id is used once project_id's is spoilt, provided the output reads it
    // back and nothing else required stays unfilled.
    const QByteArray listOnly = closedObject(
        fields + R"("project_id":{"type":"string","enum":["inbox",""]},"list_id":{"type":"string","enum":["groceries"]})",
        R"("title","list_id")");
    const QList<VoiceCommandOperationManifest> made = Builder::candidates("c", "r", { createTask("create_task", listOnly), read });
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].targetContract.providerArgument, "list_id");
    EXPECT_EQ(made[0].targetContract.targetToken, "groceries");
}

TEST(VoiceCommandOperationManifestBuilder, CalendarFieldsComeFirstThenNotesThenTasks)
{
    const QByteArray withZone = R"("subject":{},"start_at":{},"end":{},"time_zone":{},"body":{},"location":{},)" + projectEnum;
    const QByteArray withoutZone = R"("subject":{},"start_at":{},"end":{},"body":{},"tags":{},)" + projectEnum;
    VoiceCommandRemoteToolFact read = getTask();
    read.outputSchema = schema(closedObject(
        R"("id":{},"subject":{},"start_at":{},"end":{},"time_zone":{},"body":{},"location":{},"tags":{},"project_id":{})", ""));

    const QList<VoiceCommandOperationManifest> calendar
        = Builder::candidates("c", "r", { createTask("create_event", closedObject(withZone, R"("project_id")")), read });
    ASSERT_FALSE(calendar.isEmpty());
    EXPECT_EQ(calendar[0].outcomeKind, VoiceCommandOutcomeKind::calendarEvent);
    EXPECT_EQ(calendar[0].bindings,
        (QList<VoiceCommandFieldBinding> { { "subject", "canonical.subject" }, { "start_at", "canonical.start" },
            { "end", "canonical.end" }, { "time_zone", "canonical.timezone" }, { "location", "canonical.location" },
            { "project_id", "target.token" } }));

    const QList<VoiceCommandOperationManifest> note
        = Builder::candidates("c", "r", { createTask("create_event", closedObject(withoutZone, R"("project_id")")), read });
    ASSERT_FALSE(note.isEmpty());
    EXPECT_EQ(note[0].outcomeKind, VoiceCommandOutcomeKind::note);
    EXPECT_EQ(note[0].bindings,
        (QList<VoiceCommandFieldBinding> { { "body", "canonical.body" }, { "subject", "canonical.title" },
            { "tags", "canonical.tags" }, { "project_id", "target.token" } }));
}

TEST(VoiceCommandOperationManifestBuilder, ManifestsAreOrderedByKindCreateToolAndTokenKeepingTheReadToolOrder)
{
    const QByteArray noteInput = closedObject(R"("body":{},)" + projectEnum, R"("body","project_id")");
    const QByteArray taskInput = closedObject(R"("title":{},)" + projectEnum, R"("title","project_id")");
    VoiceCommandRemoteToolFact readA = getTask("read_b_first");
    VoiceCommandRemoteToolFact readB = getTask("get_a_second");
    for (VoiceCommandRemoteToolFact* read : { &readA, &readB })
        read->outputSchema = schema(closedObject(R"("id":{},"title":{},"body":{},"project_id":{})", ""));
    const QList<VoiceCommandRemoteToolFact> tools { createTask("create_z_task", taskInput), readA,
        createTask("create_note", noteInput), readB, createTask("add_a_task", taskInput) };

    QStringList order;
    for (const VoiceCommandOperationManifest& manifest : Builder::candidates("c", "r", tools))
        order.append(rawValue(manifest.outcomeKind) + " " + manifest.createOperation.toolName + " "
            + manifest.targetContract.targetToken + " " + manifest.readOperation.toolName);
    EXPECT_EQ(order,
        (QStringList { "note create_note inbox read_b_first", "note create_note inbox get_a_second",
            "note create_note work read_b_first", "note create_note work get_a_second",
            "task add_a_task inbox read_b_first", "task add_a_task inbox get_a_second",
            "task add_a_task work read_b_first", "task add_a_task work get_a_second",
            "task create_z_task inbox read_b_first", "task create_z_task inbox get_a_second",
            "task create_z_task work read_b_first", "task create_z_task work get_a_second" }));
}

} // namespace
} // namespace venkal
