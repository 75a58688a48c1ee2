#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include "tests/voice-commands/models/voice_command_plan_fixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace venkal {
namespace {

using namespace voice_command_test;

QJsonObject outcomeAt(const QJsonObject& plan, int index)
{
    return plan.value("outcomes").toArray().at(index).toObject();
}

void setOutcome(QJsonObject& plan, int index, const QJsonObject& outcome)
{
    QJsonArray outcomes = plan.value("outcomes").toArray();
    outcomes.replace(index, outcome);
    plan.insert("outcomes", outcomes);
}

void editFirstOutcome(QJsonObject& plan, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject outcome = outcomeAt(plan, 0);
    edit(outcome);
    setOutcome(plan, 0, outcome);
}

QJsonArray sourceInputs(int count, const std::function<QJsonObject(int)>& make)
{
    QJsonArray inputs;
    for (int i = 0; i < count; ++i)
        inputs.append(make(i));
    return inputs;
}

QJsonObject input(const QString& id, const QString& text)
{
    return QJsonObject { { "input_id", id }, { "origin", "original" }, { "text", text } };
}

// `count` distinct outcomes, counted by the summary.
void setOutcomes(QJsonObject& plan, int count)
{
    QJsonArray outcomes;
    for (int i = 0; i < count; ++i)
        outcomes.append(outcomeJson("o" + QString::number(i)));
    plan.insert("outcomes", outcomes);
    QJsonObject summary = plan.value("summary").toObject();
    summary.insert("active_count", count);
    plan.insert("summary", summary);
}

JsonResult<VoiceCommandPreviewPlan> decodePlan(const QJsonObject& plan)
{
    return VoiceCommandPreviewPlan::decode(QJsonDocument(plan).toJson());
}

TEST(VoiceCommandPreviewPlan, EveryBrokenRuleRefusesThePlanWithItsMessageAndKey)
{
    const QString budget = "source_inputs: Invalid source input budget.";
    const QString baselines = "outcomes[0].field_edit_baselines: Invalid field edit baselines.";
    const QString authority = "outcomes[0].effect_authorization: Preview cannot carry effect authority.";
    const QString cast = "cast_context: Invalid Zoze source context.";
    const auto baselineMap = [](int count, const QString& prefix = "f") {
        QJsonObject map;
        for (int i = 0; i < count; ++i)
            map.insert(prefix + QString::number(i), QJsonObject { { "source_value", QJsonValue::Null } });
        return map;
    };
    const struct {
        const char* name;
        std::function<void(QJsonObject&)> change;
        QString failure;
    } cases[] = {
        { "valid as made", [](QJsonObject&) {}, "ok" },
        { "contract in other letter case", [](QJsonObject& p) { p.insert("contract", "Venkal.voice-command.preview.v1"); }, "contract: Wrong preview contract." },
        { "version 0", [](QJsonObject& p) { p.insert("version", 0); }, "version: Version must be positive." },
        { "version 1", [](QJsonObject& p) { p.insert("version", 1); }, "ok" },
        { "version with a fraction", [](QJsonObject& p) { p.insert("version", 1.5); }, "version: Number does not fit in Int64" },
        { "duplicate outcome id", [](QJsonObject& p) { setOutcome(p, 1, outcomeJson("o1")); }, "outcomes: Duplicate Outcome ID." },
        { "duplicate attention id", [](QJsonObject& p) {
              QJsonArray items = p.value("attention_items").toArray();
              items.append(items.at(0));
              p.insert("attention_items", items);
          }, "ok" },
        { "active count one too high", [](QJsonObject& p) { p.insert("summary", jsonObject(R"({"active_count":3,"ready_count":0,"attention_count":9})")); }, "summary: Summary mismatch." },
        { "other counts unchecked", [](QJsonObject& p) { p.insert("summary", jsonObject(R"({"active_count":2,"ready_count":-4,"attention_count":99})")); }, "ok" },
        { "missing confirmation flag", [](QJsonObject& p) { p.remove("confirmation_allowed"); }, "confirmation_allowed: No value associated with this key" },
        { "invalid cast context", [](QJsonObject& p) {
              QJsonObject context = p.value("cast_context").toObject();
              context.insert("source_revision", "");
              p.insert("cast_context", context);
          }, cast },
        { "cast outcome without intent basis", [](QJsonObject& p) { editFirstOutcome(p, [](QJsonObject& o) { o.remove("intent_basis"); }); }, cast },
        { "no cast, no intent basis", [](QJsonObject& p) {
              p.remove("cast_context");
              editFirstOutcome(p, [](QJsonObject& o) { o.remove("intent_basis"); });
          }, "ok" },
        { "512 source inputs", [](QJsonObject& p) { p.insert("source_inputs", sourceInputs(512, [](int i) { return input("i" + QString::number(i), "t"); })); }, "ok" },
        { "513 source inputs", [](QJsonObject& p) { p.insert("source_inputs", sourceInputs(513, [](int i) { return input("i" + QString::number(i), "t"); })); }, budget },
        { "input id of 128 characters", [](QJsonObject& p) { p.insert("source_inputs", QJsonArray { input(QString(128, 'i'), "t") }); }, "ok" },
        { "input id of 128 emoji", [](QJsonObject& p) { p.insert("source_inputs", QJsonArray { input(QString::fromUtf8("\xF0\x9F\x91\x8D").repeated(128), "t") }); }, "ok" },
        { "input id of 129 characters", [](QJsonObject& p) { p.insert("source_inputs", QJsonArray { input(QString(129, 'i'), "t") }); }, budget },
        { "empty input id", [](QJsonObject& p) { p.insert("source_inputs", QJsonArray { input("", "t") }); }, budget },
        { "empty text", [](QJsonObject& p) { p.insert("source_inputs", QJsonArray { input("i", "") }); }, budget },
        { "repeated input id", [](QJsonObject& p) { p.insert("source_inputs", QJsonArray { input("i", "a"), input("i", "b") }); }, budget },
        { "100000 scalars of text", [](QJsonObject& p) { p.insert("source_inputs", QJsonArray { input("a", QString(50000, 'x')), input("b", QString(50000, 'y')) }); }, "ok" },
        { "100001 scalars of text", [](QJsonObject& p) { p.insert("source_inputs", QJsonArray { input("a", QString(50000, 'x')), input("b", QString(50001, 'y')) }); }, budget },
        { "unknown origin", [](QJsonObject& p) { p.insert("source_inputs", QJsonArray { QJsonObject { { "input_id", "i" }, { "origin", "spoken" }, { "text", "t" } } }); },
            "source_inputs[0].origin: Cannot initialize from invalid String value" },
        { "effect authorization false", [](QJsonObject& p) { editFirstOutcome(p, [](QJsonObject& o) { o.insert("effect_authorization", false); }); }, authority },
        { "effect authorization object", [](QJsonObject& p) { editFirstOutcome(p, [](QJsonObject& o) { o.insert("effect_authorization", QJsonObject {}); }); }, authority },
        { "effect authorization text", [](QJsonObject& p) { editFirstOutcome(p, [](QJsonObject& o) { o.insert("effect_authorization", "yes"); }); }, authority },
        { "effect authorization absent", [](QJsonObject& p) { editFirstOutcome(p, [](QJsonObject& o) { o.remove("effect_authorization"); }); }, "ok" },
        { "baselines null", [](QJsonObject& p) { editFirstOutcome(p, [](QJsonObject& o) { o.insert("field_edit_baselines", QJsonValue::Null); }); },
            "outcomes[0].field_edit_baselines: Expected to decode Dictionary but found another type" },
        { "32 baselines", [&](QJsonObject& p) { editFirstOutcome(p, [&](QJsonObject& o) { o.insert("field_edit_baselines", baselineMap(32)); }); }, "ok" },
        { "33 baselines", [&](QJsonObject& p) { editFirstOutcome(p, [&](QJsonObject& o) { o.insert("field_edit_baselines", baselineMap(33)); }); }, baselines },
        { "empty baseline name", [&](QJsonObject& p) { editFirstOutcome(p, [&](QJsonObject& o) { o.insert("field_edit_baselines", QJsonObject { { "", QJsonObject { { "source_value", QJsonValue::Null } } } }); }); }, baselines },
        { "baseline name of 129 scalars", [&](QJsonObject& p) { editFirstOutcome(p, [&](QJsonObject& o) { o.insert("field_edit_baselines", baselineMap(1, QString(128, 'n'))); }); }, baselines },
        { "a broken field value deep inside", [](QJsonObject& p) {
              editFirstOutcome(p, [](QJsonObject& o) { o.insert("projected_fields", jsonObject(R"({"d":{"type":"duration_seconds","seconds":0}})")); });
          }, "outcomes[0].projected_fields.d.seconds: Duration must be positive." },
        { "an unknown kind", [](QJsonObject& p) { editFirstOutcome(p, [](QJsonObject& o) { o.insert("kind", "Reminder"); }); }, "outcomes[0].kind: Cannot initialize from invalid String value" },
        { "an unknown availability", [](QJsonObject& p) { editFirstOutcome(p, [](QJsonObject& o) { o.insert("availability", jsonObject(R"({"state":"offline"})")); }); },
            "outcomes[0].availability.state: Cannot initialize from invalid String value" },
        { "missing outcomes", [](QJsonObject& p) { p.remove("outcomes"); }, "outcomes: No value associated with this key" },
        { "512 outcomes", [](QJsonObject& p) { setOutcomes(p, 512); }, "ok" },
        { "513 outcomes", [](QJsonObject& p) { setOutcomes(p, 513); }, "outcomes: More than 512 entries." },
        { "513 attention items", [](QJsonObject& p) {
              QJsonArray items;
              for (int i = 0; i < 513; ++i)
                  items.append(QJsonObject { { "attention_id", "a" + QString::number(i) }, { "code", "c" } });
              p.insert("attention_items", items);
          }, "attention_items: More than 512 entries." },
        { "run id of 2048 emoji", [](QJsonObject& p) { p.insert("run_id", QString::fromUtf8("\xF0\x9F\x91\x8D").repeated(2048)); }, "ok" },
        { "run id of 2049 scalars", [](QJsonObject& p) { p.insert("run_id", QString(2049, 'r')); }, "run_id: Longer than 2048 Unicode scalars." },
        { "plan id of 2049 scalars", [](QJsonObject& p) { p.insert("plan_id", QString(2049, 'p')); }, "plan_id: Longer than 2048 Unicode scalars." },
        { "outcome id of 2049 scalars", [](QJsonObject& p) { editFirstOutcome(p, [](QJsonObject& o) { o.insert("outcome_id", QString(2049, 'o')); }); },
            "outcomes[0].outcome_id: Longer than 2048 Unicode scalars." },
    };
    for (const auto& c : cases) {
        QJsonObject plan = planJson();
        c.change(plan);
        EXPECT_EQ(failure(decodePlan(plan)), c.failure) << c.name;
    }
}

TEST(VoiceCommandPreviewPlan, ADecodedPlanEncodesToJsonThatDecodesEqual)
{
    QJsonObject lean = planJson();
    lean.remove("attention_items");
    lean.insert("source_inputs", QJsonValue::Null);
    lean.remove("cast_context");
    editFirstOutcome(lean, [](QJsonObject& o) {
        for (const char* key : { "selected_app", "temporal_clarification", "requested_app_id", "requested_selection",
                 "field_edit_baselines", "intent_basis", "effect_authorization" })
            o.remove(QLatin1String(key));
    });
    for (const QJsonObject& json : { planJson(), lean }) {
        const auto plan = decodePlan(json);
        ASSERT_TRUE(plan) << failure(plan).toStdString();
        const QByteArray encoded = plan->encode().toJson();
        const auto again = VoiceCommandPreviewPlan::decode(encoded);
        ASSERT_TRUE(again) << failure(again).toStdString();
        EXPECT_EQ(*again, *plan);
        EXPECT_EQ(again->encode().toJson(), encoded);
    }
    const auto leanPlan = decodePlan(lean);
    ASSERT_TRUE(leanPlan);
    EXPECT_TRUE(leanPlan->attentionItems.isEmpty());
    EXPECT_TRUE(leanPlan->sourceInputs.isEmpty());
    const QJsonObject written = QJsonDocument::fromJson(leanPlan->encode().toJson()).object();
    EXPECT_EQ(written.value("attention_items"), QJsonArray {});
    EXPECT_EQ(written.value("source_inputs"), QJsonArray {});
    EXPECT_FALSE(written.contains("cast_context"));
    const QJsonObject first = written.value("outcomes").toArray().at(0).toObject();
    EXPECT_TRUE(first.contains("effect_authorization"));
    EXPECT_TRUE(first.value("effect_authorization").isNull());
    for (const char* key : { "selected_app", "temporal_clarification", "requested_app_id", "requested_selection", "field_edit_baselines", "intent_basis" })
        EXPECT_FALSE(first.contains(QLatin1String(key))) << key;
    // The keys are written in declaration order.
    EXPECT_TRUE(leanPlan->encode().toJson().startsWith(R"({"contract":"venkal.voice-command.preview.v1","run_id":"run-1","plan_id":"plan-1","version":3,)"));
}

VoiceCommandPreviewOutcome outcome(const char* id)
{
    VoiceCommandPreviewOutcome made;
    made.outcomeID = QString::fromLatin1(id);
    return made;
}

VoiceCommandPreviewAttentionItem request(const char* id, std::optional<qint64> order)
{
    VoiceCommandPreviewAttentionItem made;
    made.attentionID = QString::fromLatin1(id);
    made.sourceOrder = order;
    return made;
}

QString idsOf(const QList<VoiceCommandPreviewContentItem>& items)
{
    QStringList ids;
    for (const auto& item : items)
        ids.append(item.id());
    return ids.join(QLatin1Char(' '));
}

TEST(VoiceCommandPreviewContentItem, AttentionItemsTakeTheirPlaceAmongTheOutcomes)
{
    const QList<VoiceCommandPreviewOutcome> three { outcome("O1"), outcome("O2"), outcome("O3") };
    const struct {
        const char* name;
        QList<VoiceCommandPreviewOutcome> outcomes;
        QList<VoiceCommandPreviewAttentionItem> items;
        const char* expected;
    } cases[] = {
        { "no attention items", three, {}, "outcome:O1 outcome:O2 outcome:O3" },
        { "position 1", three, { request("a", 1) }, "outcome:O1 request:a outcome:O2 outcome:O3" },
        { "position 0", three, { request("a", 0) }, "request:a outcome:O1 outcome:O2 outcome:O3" },
        { "negative position goes first", three, { request("a", 2), request("n", -3) }, "request:n outcome:O1 request:a outcome:O2 outcome:O3" },
        { "past the outcomes", three, { request("a", 40) }, "outcome:O1 outcome:O2 outcome:O3 request:a" },
        { "no position goes last", three, { request("z", std::nullopt), request("a", 1) }, "outcome:O1 request:a outcome:O2 outcome:O3 request:z" },
        { "ties keep plan order", three, { request("b", 1), request("a", 1) }, "outcome:O1 request:b request:a outcome:O2 outcome:O3" },
        { "no outcomes", {}, { request("b", 5), request("c", std::nullopt), request("a", 0) }, "request:a request:b request:c" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(VoiceCommandPreviewContentItem::ordered(c.outcomes, c.items)).toStdString(), c.expected) << c.name;
}

TEST(VoiceCommandPreviewAttentionItem, SourceTextJoinsTheDistinctQuotes)
{
    VoiceCommandPreviewAttentionItem item;
    EXPECT_EQ(item.sourceText(), QString());
    item.sourceRefs = QList<VoiceCommandSourceReference> { { {}, "first", "r" }, { {}, "second", "r" }, { {}, "first", "r" } };
    EXPECT_EQ(item.sourceText(), "first\nsecond");
}

TEST(VoiceCommandPreviewOutcomeRecovery, TheAvailabilityAndTheSelectedAppDecideTheRecoveryAndTheHeaderAction)
{
    using State = VoiceCommandCapabilityAvailability;
    using Action = VoiceCommandRecoveryAction;
    const VoiceCommandConnectionRecoveryOption option { QStringLiteral("notion"), std::nullopt, QStringLiteral("connect_app") };
    const struct {
        const char* name;
        State state;
        std::optional<QString> action;
        std::optional<QString> reason;
        bool hasOptions;
        bool hasSelectedApp;
        std::optional<Action> recovery;
        std::optional<Action> header;
    } cases[] = {
        { "ready offers nothing", State::ready, QStringLiteral("connect_app"), std::nullopt, true, true, std::nullopt, std::nullopt },
        { "an app choice is not a connection", State::connectRequired, QStringLiteral("connect_app"), QStringLiteral("app_choice_required"),
            true, true, std::nullopt, std::nullopt },
        { "nor a target choice", State::chooseTarget, QStringLiteral("choose_target"), QStringLiteral("target_choice_required"), true,
            true, std::nullopt, std::nullopt },
        { "no action", State::connectRequired, std::nullopt, std::nullopt, true, true, std::nullopt, std::nullopt },
        { "an unknown action", State::connectRequired, QStringLiteral("wave_hands"), std::nullopt, true, true, std::nullopt, std::nullopt },
        { "a retry needs nothing to recover", State::temporarilyUnavailable, QStringLiteral("retry_check"), std::nullopt, false, false,
            Action::retryCheck, std::nullopt },
        { "a refresh neither", State::stale, QStringLiteral("refresh"), std::nullopt, false, false, Action::refresh, std::nullopt },
        { "options make a connection", State::connectRequired, QStringLiteral("connect_app"), std::nullopt, true, false, Action::connectApp,
            Action::connectApp },
        { "so does a selected app", State::permissionRequired, QStringLiteral("allow_access"), QStringLiteral("denied"), false, true,
            Action::allowAccess, Action::allowAccess },
        { "nothing to connect is no action", State::setupRequired, QStringLiteral("complete_setup"), std::nullopt, false, false,
            std::nullopt, std::nullopt },
        { "remove never reaches the header", State::notSupported, QStringLiteral("remove"), std::nullopt, false, true, Action::remove,
            std::nullopt },
        { "reconnect does", State::reconnectRequired, QStringLiteral("reconnect"), std::nullopt, true, false, Action::reconnect,
            Action::reconnect },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceCommandPreviewOutcome outcome;
        outcome.availability.state = c.state;
        outcome.availability.action = c.action;
        outcome.availability.reason = c.reason;
        if (c.hasOptions)
            outcome.availability.recoveryOptions = { option };
        if (c.hasSelectedApp)
            outcome.selectedApp = VoiceCommandAppCandidate {};
        EXPECT_EQ(outcome.availabilityRecoveryAction(), c.recovery);
        EXPECT_EQ(outcome.headerConnectionAction(), c.header);
    }
}

TEST(VoiceCommandPreviewOutcomeRecovery, ARecoveryOptionNeedsItsConnectorAndActionAndWritesAnAbsentInstanceAsNull)
{
    const auto decode = [](const char* text) {
        return VoiceCommandConnectionRecoveryOption::decode(QJsonDocument::fromJson(text).object(), QString());
    };
    const auto bare = decode(R"({"connector_id":"notion","action":"connect_app"})");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->connectorInstanceID);
    EXPECT_EQ(bare->encode().toJson(),
        QByteArray(R"({"connector_id":"notion","connector_instance_id":null,"action":"connect_app"})"));
    EXPECT_TRUE(decode(R"({"connector_id":"notion","connector_instance_id":null,"action":"x"})"));
    for (const char* broken : { R"({"action":"connect_app"})", R"({"connector_id":"notion"})",
             R"({"connector_id":1,"action":"connect_app"})", R"({"connector_id":"notion","connector_instance_id":3,"action":"a"})" }) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(decode(broken));
    }
}

} // namespace
} // namespace venkal
