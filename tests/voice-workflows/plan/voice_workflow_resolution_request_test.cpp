#include "voice-workflows/plan/voice_workflow_field_clarification.h"
#include "voice-workflows/plan/voice_workflow_resolution_request.h"

#include "tests/voice-workflows/plan/plan_test_json.h"

namespace venkal {
namespace {

using plan_test::json;

VoiceWorkflowResolutionRequest versionedFixture()
{
    return *VoiceWorkflowResolutionRequest::decode(QJsonDocument::fromJson(plan_test::fixture("versioned_request.json")).object());
}

VoiceWorkflowResolutionOption option(const char* text)
{
    return *VoiceWorkflowResolutionOption::decode(json(text));
}

TEST(VoiceWorkflowResolutionRequest, AnEmptyObjectTakesTheDefaultsAndIsNotPresentable)
{
    const auto request = VoiceWorkflowResolutionRequest::decode(QJsonObject {});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, "workflow_revision");
    EXPECT_EQ(request->field, "instruction");
    EXPECT_EQ(request->scope, "step");
    EXPECT_EQ(request->control, "single_select_with_custom");
    EXPECT_EQ(request->skipAction, "none");
    EXPECT_EQ(request->resolutionMode, "plan_revision");
    EXPECT_TRUE(request->required && request->allowCustom);
    EXPECT_FALSE(request->hasVersionedResolutionContext());
    EXPECT_FALSE(request->hasValidVoiceCommandV2HUDMetadata());
    EXPECT_TRUE(VoiceWorkflowResolutionRequest::decode(json("{'required':null}"))->required);
    EXPECT_EQ(VoiceWorkflowResolutionRequest::decode(json("{'required':'no'}")).error().kind, JsonDecodingError::Kind::typeMismatch);
    const VoiceWorkflowResolutionRequest fixture = versionedFixture();
    EXPECT_EQ(*VoiceWorkflowResolutionRequest::decode(plan_test::reread(fixture.encode())), fixture);
}

TEST(VoiceWorkflowResolutionRequest, VersionedOptionsAreGroundedByTheirWriteSignature)
{
    VoiceWorkflowResolutionRequest request = versionedFixture();
    ASSERT_TRUE(request.hasVersionedResolutionContext());
    // The second option lacks its binding token.
    EXPECT_TRUE(request.hasMalformedVersionedOptions());
    ASSERT_EQ(request.groundedOptions().size(), 1);
    EXPECT_EQ(request.groundedOptions().first().optionID, "notion");
    EXPECT_FALSE(request.hasValidVoiceCommandV2HUDMetadata());

    request.options[1].bindingToken = "bt";
    request.options[1].writeSignature = " ws-notion ";
    EXPECT_FALSE(request.hasMalformedVersionedOptions());
    EXPECT_EQ(request.groundedOptions().size(), 1);
    request.options[1].writeSignature = "ws-obsidian";
    EXPECT_EQ(request.groundedOptions().size(), 2);
    EXPECT_TRUE(request.hasValidVoiceCommandV2HUDMetadata());

    for (const char* broken : { "plan_version", "run_id" }) {
        VoiceWorkflowResolutionRequest loose = versionedFixture();
        if (QLatin1String(broken) == QLatin1String("plan_version"))
            loose.planVersion = 0;
        else
            loose.runID = "  ";
        EXPECT_FALSE(loose.hasVersionedResolutionContext()) << broken;
        EXPECT_FALSE(loose.hasMalformedVersionedOptions()) << broken;
        // Keyed by their destinations now, both options count.
        EXPECT_EQ(loose.groundedOptions().size(), 2) << broken;
    }
}

TEST(VoiceWorkflowResolutionRequest, UnversionedOptionsAreKeyedByDestinationActionFieldOrId)
{
    VoiceWorkflowResolutionRequest request;
    request.options = {
        option("{'id':'a','label':'One','server_id':'notion','tool_name':'t'}"),
        option("{'id':'b','label':'Two','server_id':' notion ','tool_name':'t '}"),
        option("{'id':'c','server_id':'notion','action_kind':'create'}"),
        option("{'id':'d','action_kind':'create'}"),
        option("{'id':'e','field_value':'x'}"),
        option("{'id':'f'}"),
        option("{'id':' f '}"),
        option("{'id':'  '}"),
    };
    QStringList kept;
    for (const VoiceWorkflowResolutionOption& o : request.groundedOptions())
        kept.append(o.id);
    EXPECT_EQ(kept, (QStringList { "a", "c", "e", "f" }));
}

TEST(VoiceWorkflowResolutionRequest, OutcomeScope)
{
    struct Case {
        const char* scope;
        const char* step;
        QStringList affected;
        bool valid;
    };
    const Case cases[] = {
        { "shared", "s1", { "s1", "s2" }, true },
        { "shared", "s1", { "s1" }, false },
        { "shared", "s1", { "s1", "s1", "s2" }, false },
        { "shared", "s1", { "s1", " s2" }, false },
        { "shared", "s1", { "s2", "s3" }, false },
        { "step", "s1", {}, true },
        { "workflow", "s1", {}, true },
        { "step", "s1", { "s1" }, false },
        { "Step", "s1", {}, false },
        { "step", " s1", {}, false },
        { "step", "", {}, false },
    };
    for (const Case& c : cases) {
        VoiceWorkflowResolutionRequest request;
        request.scope = c.scope;
        request.stepID = c.step;
        request.affectedOutcomeIDs = c.affected;
        EXPECT_EQ(request.hasValidOutcomeScope(), c.valid) << c.scope << " " << c.step << " " << c.affected.join(',').toStdString();
    }
    VoiceWorkflowResolutionRequest removable = versionedFixture();
    EXPECT_FALSE(removable.allowsOutcomeRemoval(1));
    EXPECT_TRUE(removable.allowsOutcomeRemoval(2));
    removable.scope = "shared";
    EXPECT_FALSE(removable.allowsOutcomeRemoval(2));
}

TEST(VoiceWorkflowResolutionRequest, PanelMetadataFitsTheControl)
{
    const auto withOptions = [](const char* control, bool allowCustom, int count) {
        VoiceWorkflowResolutionRequest r;
        r.kind = "destination_choice";
        r.field = "destination";
        r.prompt = "Where?";
        r.control = control;
        r.allowCustom = allowCustom;
        for (int i = 0; i < count; ++i)
            r.options.append(option(QByteArray("{'id':'o" + QByteArray::number(i) + "','label':'L'}").constData()));
        return r;
    };
    struct Case {
        VoiceWorkflowResolutionRequest request;
        bool valid;
        const char* name;
    };
    VoiceWorkflowResolutionRequest skipRequired = withOptions("text_input", true, 0);
    skipRequired.skipAction = "skip_optional_field";
    VoiceWorkflowResolutionRequest skipOptional = skipRequired;
    skipOptional.required = false;
    VoiceWorkflowResolutionRequest blankLabel = withOptions("single_select", false, 2);
    blankLabel.options[0].label = " ";
    VoiceWorkflowResolutionRequest unknownKind = withOptions("text_input", true, 0);
    unknownKind.kind = "Destination_choice";
    const Case cases[] = {
        { withOptions("single_select", false, 2), true, "select of two" },
        { withOptions("single_select", true, 2), false, "select with custom" },
        { withOptions("single_select", false, 1), false, "select of one" },
        { withOptions("single_select_with_custom", true, 5), true, "custom of five" },
        { withOptions("single_select_with_custom", true, 6), false, "custom of six" },
        { withOptions("text_input", true, 0), true, "text" },
        { withOptions("text_input", true, 1), false, "text with an option" },
        { withOptions("dropdown", true, 1), false, "unknown control" },
        { skipRequired, false, "skip while required" },
        { skipOptional, true, "skip optional" },
        { blankLabel, false, "blank label" },
        { unknownKind, false, "unknown kind" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.request.hasValidVoiceCommandV2HUDMetadata(), c.valid) << c.name;
}

TEST(VoiceWorkflowFieldClarification, MinimalObjectEncodesWithItsEmptyCollections)
{
    const auto clarification = VoiceWorkflowFieldClarification::decode(json("{'kind':'field_input','field':'title','prompt':'Title?'}"));
    ASSERT_TRUE(clarification);
    EXPECT_FALSE(clarification->valueFormat || clarification->resolvedDurationMinutes);
    const QJsonObject encoded = plan_test::reread(clarification->encode()).toObject();
    EXPECT_EQ(encoded.value("mirror_argument_keys"), QJsonArray {});
    EXPECT_EQ(encoded.value("candidate_bindings"), QJsonObject {});
    EXPECT_EQ(encoded.size(), 5);
    EXPECT_EQ(*VoiceWorkflowFieldClarification::decode(encoded), *clarification);

    EXPECT_EQ(VoiceWorkflowFieldClarification::decode(json("{'kind':'k','field':'f'}")).error().kind, JsonDecodingError::Kind::keyNotFound);
    EXPECT_EQ(VoiceWorkflowFieldClarification::decode(json("{'kind':'k','field':'f','prompt':null}")).error().kind,
        JsonDecodingError::Kind::valueNotFound);
    EXPECT_EQ(VoiceWorkflowFieldClarification::decode(json("{'kind':'k','field':'f','prompt':'p','resolved_duration_minutes':'30'}"))
                  .error()
                  .codingPath,
        "resolved_duration_minutes");

    const auto bound = VoiceWorkflowFieldClarification::decode(
        json("{'kind':'k','field':'f','prompt':'p','mirror_argument_keys':['m'],'candidate_bindings':{'notion::notion.create_page':{}}}"));
    ASSERT_TRUE(bound);
    ASSERT_EQ(bound->candidateBindings.size(), 1);
    EXPECT_EQ(bound->candidateBindings.first(), VoiceWorkflowFieldBinding {});
    EXPECT_EQ(*VoiceWorkflowFieldClarification::decode(plan_test::reread(bound->encode())), *bound);
}

TEST(VoiceWorkflowClarificationApplicationPolicy, TheFirstRuleThatAppliesDecides)
{
    using A = VoiceWorkflowClarificationApplication;
    const auto request = [](const char* kind, const char* mode) {
        VoiceWorkflowResolutionRequest r;
        r.kind = kind;
        r.resolutionMode = mode;
        return r;
    };
    const VoiceWorkflowResolutionOption destination = option("{'server_id':'notion','tool_name':'t','resolution_mode':'resolution_event'}");
    const VoiceWorkflowResolutionOption revising = option("{'resolution_mode':'plan_revision'}");
    struct Case {
        VoiceWorkflowResolutionRequest request;
        const VoiceWorkflowResolutionOption* option;
        bool custom;
        bool focused;
        bool contentAction;
        A expected;
        const char* name;
    };
    const Case cases[] = {
        { request("field_input", "plan_revision"), nullptr, false, true, true, A::focusedField, "content field" },
        { request("field_input", "plan_revision"), nullptr, false, true, false, A::planRevision, "workflow field" },
        { request("destination_choice", "plan_revision"), &destination, false, false, true, A::selectedDestination, "content destination" },
        { request("destination_choice", "resolution_event"), nullptr, false, false, false, A::selectedDestination, "destination" },
        { request("destination_choice", "resolution_event"), &destination, false, false, false, A::selectedDestination, "destination chosen" },
        { request("destination_choice", "resolution_event"), &destination, true, false, false, A::planRevision, "destination typed" },
        { request("action_choice", "resolution_event"), nullptr, false, false, false, A::planRevision, "action" },
        { request("field_input", "resolution_event"), nullptr, true, true, false, A::focusedField, "field typed" },
        { request("field_input", "resolution_event"), &revising, false, true, false, A::planRevision, "revising option" },
        { request("field_input", "resolution_event"), nullptr, false, false, true, A::planRevision, "content without focus" },
        { request("transcript_choice", "resolution_event"), nullptr, false, false, false, A::focusedField, "transcript" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoiceWorkflowClarificationApplicationPolicy::application(c.request, c.option, c.custom, c.focused, c.contentAction),
            c.expected)
            << c.name;
}

} // namespace
} // namespace venkal
