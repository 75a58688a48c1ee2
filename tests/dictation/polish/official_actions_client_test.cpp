#include "dictation/polish/clients/smart_translate_backend_client.h"

#include "account/backend/exchange/backend_request_address.h"

#include "tests/support/functions/fake_smart_translate_function.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimer>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::VenkalFakeBackend;
using Reply = VenkalFakeBackend::ScriptedReply;
using Case = FirebaseBuiltinAgentServiceError::Case;
using Request = FirebaseSmartTranslateService::OfficialRequest;
using Kind = OfficialActionResult::Kind;

const QString officialTestToken = QStringLiteral("official-id-token");

Request officialRequest(const QString& officialID, std::optional<qint64> version = std::nullopt)
{
    Request request;
    request.officialID = officialID;
    request.text = QStringLiteral("Teh numbers is in.");
    request.idToken = officialTestToken;
    request.flowKind = QStringLiteral("ai_input_flow");
    request.resultVersion = version;
    return request;
}

// What a call ended in, as one comparable line: the result kind or the error case.
std::string outcomeName(const Result<OfficialActionResult, VoiceRouteError>& outcome)
{
    if (outcome) {
        static const char* const kinds[] { "text", "suggestions", "structured", "needsInput", "emailNeedsInput" };
        return kinds[int(outcome->kind)];
    }
    const VoiceRouteError& error = outcome.error();
    if (error.kind() == VoiceRouteError::Kind::backend) {
        static const char* const cases[] { "missingURL", "invalidURL", "missingAuthToken", "invalidResponse", "emptyField",
            "serverError" };
        return cases[int(error.backendError()->errorCase())];
    }
    if (error.kind() == VoiceRouteError::Kind::decoding)
        return "decoding";
    if (error.isCancellation())
        return "cancelled";
    if (error.kind() == VoiceRouteError::Kind::network)
        return "network";
    return "other";
}

class OfficialActionsClientTest : public ::testing::Test {
protected:
    OfficialActionsClientTest() { backend.acceptIDToken(officialTestToken, QStringLiteral("account-1")); }

    BackendFunctionClientOptions options() const
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        return options;
    }

    SmartTranslateBackendClient client(SmartTranslateBackendClient::IDTokenRefresher refresher = {})
    {
        return SmartTranslateBackendClient(&network, nullptr, std::move(refresher), options());
    }

    Result<OfficialActionResult, VoiceRouteError> run(const Request& request)
    {
        SmartTranslateBackendClient translate = client();
        return testing::resultOf(translate.runOfficialAction(request));
    }

    QJsonObject lastBody() const { return QJsonDocument::fromJson(backend.functionCalls().last().request.body).object(); }

    QNetworkAccessManager network;
    VenkalFakeBackend backend;
};

TEST_F(OfficialActionsClientTest, LocalRulesRefuseBeforeAnythingIsSent)
{
    const QString a19999(19999, QLatin1Char('a'));
    struct Row {
        const char* name;
        Request request;
        bool allowed;
    };
    auto with = [](Request request, auto edit) {
        edit(request);
        return request;
    };
    const Row rows[] = {
        { "version 0", officialRequest(QStringLiteral("official.summary"), 0), false },
        { "version 4", officialRequest(QStringLiteral("official.summary"), 4), false },
        { "reply intent on the writing check",
            with(officialRequest(QStringLiteral("official.writing_check"), 2), [](Request& r) { r.replyIntent = QStringLiteral("yes"); }),
            false },
        { "blank reply intent",
            with(officialRequest(QStringLiteral("official.smart_reply"), 2), [](Request& r) { r.replyIntent = QStringLiteral("  \n"); }),
            false },
        { "reply intent without version 2",
            with(officialRequest(QStringLiteral("official.smart_reply"), 1), [](Request& r) { r.replyIntent = QStringLiteral("yes"); }),
            false },
        { "e-mail context with version 2",
            with(officialRequest(QStringLiteral("official.draft_email"), 2), [](Request& r) { r.emailContext = QStringLiteral("thanks"); }),
            false },
        { "e-mail draft without a version", officialRequest(QStringLiteral("official.draft_email")), false },
        // 19,999 letters and one emoji: 20,001 UTF-16 units but 20,000 scalars.
        { "budget counts scalars, not UTF-16 units",
            with(officialRequest(QStringLiteral("official.summary")), [&](Request& r) { r.text = a19999 + QStringLiteral("\U0001F600"); }),
            true },
        // A letter with a combining mark is two scalars.
        { "a combining mark counts",
            with(officialRequest(QStringLiteral("official.summary")), [&](Request& r) { r.text = a19999.left(19998) + QStringLiteral("e\u0301"); }),
            true },
        { "one scalar of reply intent over the budget",
            with(officialRequest(QStringLiteral("official.smart_reply"), 2),
                [&](Request& r) {
                    r.text = a19999 + QStringLiteral("a");
                    r.replyIntent = QStringLiteral("y");
                }),
            false },
        // Parameters count only for the e-mail draft: {"tone":"warm"} is 15 scalars.
        { "parameters do not count for other actions",
            with(officialRequest(QStringLiteral("official.summary")),
                [&](Request& r) {
                    r.text = a19999 + QStringLiteral("a");
                    r.parameters.insert(QStringLiteral("tone"), QStringLiteral("warm"));
                }),
            true },
        { "parameters count for the e-mail draft",
            with(officialRequest(QStringLiteral("official.draft_email"), 3),
                [&](Request& r) {
                    r.text = a19999.left(19986);
                    r.parameters.insert(QStringLiteral("tone"), QStringLiteral("warm"));
                }),
            false },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SmartTranslateBackendClient::officialRequestAllowed(row.request), row.allowed) << row.name;
        if (row.allowed)
            continue;
        backend.clearRecords();
        const auto outcome = run(row.request);
        EXPECT_EQ(outcomeName(outcome), "invalidResponse") << row.name;
        EXPECT_TRUE(backend.functionCalls().isEmpty()) << row.name;
    }
    Request fits = officialRequest(QStringLiteral("official.draft_email"), 3);
    fits.text = a19999.left(19985);
    EXPECT_TRUE(SmartTranslateBackendClient::officialRequestAllowed(fits)) << "15 + 19,985 is the whole budget";
    fits.parameters.insert(QStringLiteral("tone"), QStringLiteral("warm"));
    fits.text.chop(15);
    EXPECT_TRUE(SmartTranslateBackendClient::officialRequestAllowed(fits));
}

TEST_F(OfficialActionsClientTest, SendsTheRequestAsGiven)
{
    backend.enqueueFunction(QStringLiteral("smart_translate"), Reply::json(200, R"({"result_version":2,"kind":"text","content":"ok"})"));
    Request request = officialRequest(QStringLiteral("official.smart_reply"), 2);
    request.replyIntent = QStringLiteral("  say yes  ");
    request.interfaceLanguage = InterfaceLanguage::korean;
    request.parameters.insert(QStringLiteral("tone"), QStringLiteral("warm"));
    request.parameters.insert(QStringLiteral("short"), true);
    ASSERT_EQ(outcomeName(run(request)), "text");
    EXPECT_EQ(lastBody(),
        (QJsonObject { { "official_result_version", 2 }, { "reply_intent", "  say yes  " }, { "official_id", "official.smart_reply" },
            { "parameters", QJsonObject { { "tone", "warm" }, { "short", true } } }, { "text", "Teh numbers is in." },
            { "interface_language", "ko" }, { "flow_kind", "ai_input_flow" } }));
    EXPECT_EQ(backend.functionCalls().last().request.header("Authorization"), QByteArray("Bearer ") + officialTestToken.toUtf8());

    // No version, no intent, no context: those keys are left out; no parameters is {}.
    backend.enqueueFunction(QStringLiteral("smart_translate"), Reply::json(200, R"({"content":"ok"})"));
    ASSERT_EQ(outcomeName(run(officialRequest(QStringLiteral("official.summary")))), "text");
    const QJsonObject plain = lastBody();
    EXPECT_FALSE(plain.contains("official_result_version") || plain.contains("reply_intent") || plain.contains("email_context"));
    EXPECT_EQ(plain.value("parameters"), QJsonValue(QJsonObject()));
    EXPECT_EQ(plain.value("interface_language").toString(), QStringLiteral("en"));
}

TEST_F(OfficialActionsClientTest, AnswersAreReadUnderTheContractOfTheirVersion)
{
    const QByteArray suggestion = R"({"original":"Teh","replacement":"The","category":"spelling","reason":"r","offset":0})";
    const QMap<QString, OfficialParameterValue> fullText { { QStringLiteral("presentation"), QStringLiteral("full_text") } };
    struct Row {
        const char* name;
        QString officialID;
        std::optional<qint64> version;
        QMap<QString, OfficialParameterValue> parameters;
        QByteArray body;
        std::string outcome;
        qint64 dropped = 0;
        QString text = {};
    };
    const Row rows[] = {
        // The plain contract (no version, or version 1).
        { "plain text is trimmed", "official.summary", {}, {}, R"({"content":"  Done  "})", "text", 0, "Done" },
        { "version 1 reads as plain", "official.summary", 1, {}, R"({"content":"Done"})", "text", 0, "Done" },
        { "kind without a version", "official.summary", {}, {}, R"({"kind":"text","content":"Done"})", "invalidResponse" },
        { "null reason is present", "official.summary", {}, {}, R"({"reason":null,"content":"Done"})", "invalidResponse" },
        { "suggestions without dropped_count", "official.writing_check", {}, {}, "{\"suggestions\":[" + suggestion + "]}",
            "suggestions", 0 },
        { "suggestions with dropped_count", "official.summary", {}, {}, "{\"suggestions\":[],\"dropped_count\":4}", "suggestions", 4 },
        { "null suggestions", "official.writing_check", {}, {}, R"({"suggestions":null})", "invalidResponse" },
        { "a suggestion missing a key", "official.writing_check", {}, {},
            R"({"suggestions":[{"original":"a","replacement":"b","category":"spelling","offset":0}]})", "invalidResponse" },
        { "blank content", "official.summary", {}, {}, R"({"content":"   "})", "emptyField" },
        { "content of the wrong type", "official.summary", {}, {}, R"({"content":7})", "emptyField" },
        { "only a message", "official.summary", {}, {}, R"({"message":"hi"})", "emptyField" },
        { "plain full text kept as received", "official.writing_check", {}, fullText, R"({"content":"  The numbers  "})", "text",
            0, "  The numbers  " },
        // The versioned contract.
        { "result_version 2.0", "official.summary", 2, {}, R"({"result_version":2.0,"kind":"text","content":"Done"})", "text", 0,
            "Done" },
        { "result_version as text", "official.summary", 2, {}, R"({"result_version":"2","kind":"text","content":"Done"})",
            "invalidResponse" },
        { "result_version true", "official.summary", 2, {}, R"({"result_version":true,"kind":"text","content":"Done"})",
            "invalidResponse" },
        { "result_version 2.5", "official.summary", 2, {}, R"({"result_version":2.5,"kind":"text","content":"Done"})",
            "invalidResponse" },
        { "no kind", "official.summary", 2, {}, R"({"result_version":2,"content":"Done"})", "invalidResponse" },
        { "blank versioned text", "official.summary", 2, {}, R"({"result_version":2,"kind":"text","content":"  "})",
            "invalidResponse" },
        { "text with a null suggestions key", "official.summary", 2, {},
            R"({"result_version":2,"kind":"text","content":"Done","suggestions":null})", "invalidResponse" },
        { "writing check text without full_text", "official.writing_check", 2, {},
            R"({"result_version":2,"kind":"text","content":"Done"})", "invalidResponse" },
        { "writing check suggestions", "official.writing_check", 2, {},
            "{\"result_version\":2,\"kind\":\"suggestions\",\"dropped_count\":3,\"suggestions\":[" + suggestion + "]}",
            "suggestions", 3 },
        { "writing check full text", "official.writing_check", 2, fullText,
            R"({"result_version":2,"kind":"text","content":"  The numbers  "})", "text", 0, "  The numbers  " },
        { "suggestions under full_text", "official.writing_check", 2, fullText,
            R"({"result_version":2,"kind":"suggestions","dropped_count":0,"suggestions":[]})", "invalidResponse" },
        { "suggestions under a Boolean presentation", "official.writing_check", 2,
            { { QStringLiteral("presentation"), true } },
            R"({"result_version":2,"kind":"suggestions","dropped_count":0,"suggestions":[]})", "invalidResponse" },
        { "dropped_count -1", "official.writing_check", 2, {},
            R"({"result_version":2,"kind":"suggestions","dropped_count":-1,"suggestions":[]})", "invalidResponse" },
        { "dropped_count null", "official.writing_check", 2, {},
            R"({"result_version":2,"kind":"suggestions","dropped_count":null,"suggestions":[]})", "invalidResponse" },
        { "suggestions for another action", "official.summary", 2, {},
            R"({"result_version":2,"kind":"suggestions","dropped_count":0,"suggestions":[]})", "invalidResponse" },
        { "reply intent asked", "official.smart_reply", 2, {},
            R"({"result_version":2,"kind":"needs_input","reason":"reply_intent_required"})", "needsInput" },
        { "reply intent asked with content", "official.smart_reply", 2, {},
            R"({"result_version":2,"kind":"needs_input","reason":"reply_intent_required","content":"x"})", "invalidResponse" },
        { "needs input for another action", "official.summary", 2, {},
            R"({"result_version":2,"kind":"needs_input","reason":"reply_intent_required"})", "invalidResponse" },
        { "unknown kind", "official.summary", 2, {}, R"({"result_version":2,"kind":"table","content":"x"})", "invalidResponse" },
        // The structured contract.
        { "e-mail draft", "official.draft_email", 3, {},
            R"({"kind":"email","subject":null,"body":"Hi","result_version":3,"official_id":"official.draft_email","catalog_version":6})",
            "structured" },
        { "e-mail purpose asked", "official.draft_email", 3, {},
            R"({"kind":"needs_input","reason":"email_purpose_required","result_version":3,"official_id":"official.draft_email","catalog_version":6})",
            "emailNeedsInput" },
        { "structured reading error", "official.draft_email", 3, {}, R"({"kind":"email","body":"Hi"})", "invalidResponse" },
        { "version 3 for another action reads as plain", "official.summary", 3, {}, R"({"content":"Done"})", "text", 0, "Done" },
        // Not an object, under every contract.
        { "a list, plain", "official.summary", {}, {}, R"(["Done"])", "invalidResponse" },
        { "plain text, versioned", "official.summary", 2, {}, "Done", "invalidResponse" },
        { "a list, structured", "official.draft_email", 3, {}, "[]", "invalidResponse" },
    };
    for (const Row& row : rows) {
        backend.enqueueFunction(QStringLiteral("smart_translate"), Reply::json(200, row.body));
        Request request = officialRequest(row.officialID, row.version);
        request.parameters = row.parameters;
        const auto outcome = run(request);
        ASSERT_EQ(outcomeName(outcome), row.outcome) << row.name;
        if (outcome && outcome->kind == Kind::suggestions) {
            EXPECT_EQ(outcome->dropped, row.dropped) << row.name;
        }
        if (outcome && outcome->kind == Kind::text) {
            EXPECT_EQ(outcome->text, row.text) << row.name;
        }
    }
}

TEST_F(OfficialActionsClientTest, PreservedTextOnlyForTheWritingChecksFullText)
{
    using Parameters = QMap<QString, OfficialParameterValue>;
    const QString check = QStringLiteral("official.writing_check");
    EXPECT_TRUE(FirebaseSmartTranslateService::preservesOfficialText(check, Parameters { { "presentation", QStringLiteral("full_text") } }));
    EXPECT_FALSE(FirebaseSmartTranslateService::preservesOfficialText(check, Parameters { { "presentation", QStringLiteral("Full_Text") } }));
    EXPECT_FALSE(FirebaseSmartTranslateService::preservesOfficialText(check, Parameters { { "presentation", true } }));
    EXPECT_FALSE(FirebaseSmartTranslateService::preservesOfficialText(check, {}));
    EXPECT_FALSE(FirebaseSmartTranslateService::preservesOfficialText(
        QStringLiteral("official.summary"), Parameters { { "presentation", QStringLiteral("full_text") } }));
}

TEST_F(OfficialActionsClientTest, ServerFailuresAndCancellation)
{
    backend.enqueueFunction(QStringLiteral("smart_translate"), Reply::error(500, QStringLiteral("boom"), QStringLiteral("It broke.")));
    const auto failed = run(officialRequest(QStringLiteral("official.summary")));
    ASSERT_EQ(outcomeName(failed), "serverError");
    EXPECT_EQ(failed.error().backendError()->server()->message, QStringLiteral("It broke."));

    Request cancelled = officialRequest(QStringLiteral("official.summary"));
    cancelled.cancellation.cancel();
    backend.clearRecords();
    EXPECT_EQ(outcomeName(run(cancelled)), "cancelled");
    EXPECT_TRUE(backend.functionCalls().isEmpty());

    // Cancelled while the answer is on its way: the answer is dropped.
    backend.enqueueFunction(QStringLiteral("smart_translate"), Reply::held());
    Request late = officialRequest(QStringLiteral("official.summary"));
    SmartTranslateBackendClient translate = client();
    auto running = translate.runOfficialAction(late);
    ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount() == 1; }));
    late.cancellation.cancel();
    backend.releaseHeld();
    EXPECT_EQ(outcomeName(testing::resultOf(std::move(running))), "cancelled");
}

// The fake backend's own answers, as a person running the program against it sees them.
TEST_F(OfficialActionsClientTest, TheFakeBackendAnswersEveryContract)
{
    testing::FakeSmartTranslateFunction fake(backend);
    fake.content = QStringLiteral("A summary.");
    Request check = officialRequest(QStringLiteral("official.writing_check"), 2);
    check.text = QStringLiteral("I saw teh cat and teh dog.");
    auto checked = run(check);
    ASSERT_EQ(outcomeName(checked), "suggestions");
    ASSERT_EQ(checked->suggestions.size(), 2);
    EXPECT_EQ(checked->suggestions[1].offset, 18);

    Request reply = officialRequest(QStringLiteral("official.smart_reply"), 2);
    EXPECT_EQ(outcomeName(run(reply)), "needsInput");
    reply.replyIntent = QStringLiteral("accept");
    EXPECT_EQ(run(reply)->text, QStringLiteral("Reply (accept): A summary."));

    Request email = officialRequest(QStringLiteral("official.draft_email"), 3);
    email.parameters.insert(QStringLiteral("include_subject"), false);
    EXPECT_EQ(outcomeName(run(email)), "emailNeedsInput");
    email.emailContext = QStringLiteral("a thank-you");
    const auto drafted = run(email);
    ASSERT_EQ(outcomeName(drafted), "structured");
    EXPECT_FALSE(drafted->structured->subject);

    struct Trap {
        const char* trap;
        Request request;
        std::string outcome;
    };
    Request plain = officialRequest(QStringLiteral("official.summary"));
    Request versioned = officialRequest(QStringLiteral("official.summary"), 2);
    Request plainCheck = officialRequest(QStringLiteral("official.writing_check"));
    Request reachedEmail = email;
    reachedEmail.parameters.clear();
    const Trap traps[] = {
        { "kind_without_version", plain, "invalidResponse" },
        { "version_as_text", versioned, "invalidResponse" },
        { "suggestions_null", plainCheck, "invalidResponse" },
        { "blank_content", plain, "emptyField" },
        { "blank_content", versioned, "invalidResponse" },
        { "needs_input_with_content", officialRequest(QStringLiteral("official.smart_reply"), 2), "invalidResponse" },
        { "negative_dropped_count", check, "invalidResponse" },
        { "list_body", plain, "invalidResponse" },
        { "text_body", plain, "invalidResponse" },
        { "email_without_subject_key", reachedEmail, "invalidResponse" },
        { "email_stale_catalog", reachedEmail, "invalidResponse" },
        { "email_stray_suggestions", reachedEmail, "invalidResponse" },
        { "email_other_action", reachedEmail, "invalidResponse" },
    };
    for (const Trap& trap : traps) {
        ASSERT_TRUE(testing::FakeSmartTranslateFunction::officialTraps().contains(QLatin1String(trap.trap))) << trap.trap;
        fake.officialTrap = QLatin1String(trap.trap);
        EXPECT_EQ(outcomeName(run(trap.request)), trap.outcome) << trap.trap;
    }
    fake.officialTrap.clear();
    EXPECT_EQ(outcomeName(run(reachedEmail)), "structured") << "each trap is the only fault of its answer";
}

TEST_F(OfficialActionsClientTest, LocalApprovalIsStrict)
{
    testing::FakeSmartTranslateFunction fake(backend);
    const QString markdown = QStringLiteral("official.convert_to_markdown");
    auto approve = [this](const QString& officialID, CancellationToken cancellation = {}) {
        SmartTranslateBackendClient translate = client();
        return testing::resultOf(translate.authorizeLocalAction(officialID, officialTestToken, cancellation));
    };
    auto name = [](const std::optional<VoiceRouteError>& error) -> std::string {
        if (!error)
            return "approved";
        return outcomeName(Result<OfficialActionResult, VoiceRouteError>(Unexpected { *error }));
    };

    EXPECT_EQ(name(approve(markdown)), "approved");
    EXPECT_EQ(QJsonDocument::fromJson(backend.functionCalls().last().request.body).object(),
        (QJsonObject { { "version", *venkalBackendRequestVersion() }, { "operation", "authorize_local" },
            { "official_id", markdown }, { "local_authorization_version", 1 } }));

    backend.clearRecords();
    EXPECT_EQ(name(approve(QStringLiteral("official.writing_check"))), "invalidResponse");
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(name(approve(markdown, cancelled)), "cancelled");
    EXPECT_TRUE(backend.functionCalls().isEmpty()) << "local refusals send nothing";

    struct Row {
        const char* trap;
        std::string outcome;
    };
    for (const Row& row : { Row { "stale_catalog", "invalidResponse" }, Row { "other_action", "invalidResponse" },
             Row { "version_2", "invalidResponse" }, Row { "missing_catalog_version", "decoding" },
             Row { "catalog_version_as_text", "decoding" }, Row { "refused", "serverError" } }) {
        fake.approvalTrap = QLatin1String(row.trap);
        backend.clearRecords();
        EXPECT_EQ(name(approve(markdown)), row.outcome) << row.trap;
        EXPECT_EQ(backend.functionCalls().size(), 1) << row.trap << ": a 403 is not resent";
    }
    fake.approvalTrap.clear();

    // A 401 "unauthorized" gets one fresh token and the same body once more.
    backend.acceptIDToken(QStringLiteral("fresh-token"), QStringLiteral("account-1"));
    fake.unauthorizedOnce = true;
    backend.clearRecords();
    QStringList asked;
    SmartTranslateBackendClient refreshing = client([&asked](QString rejected) -> QCoro::Task<Result<QString, IdentityOperationError>> {
        asked << rejected;
        co_return QStringLiteral("fresh-token");
    });
    EXPECT_FALSE(testing::resultOf(refreshing.authorizeLocalAction(markdown, officialTestToken, {})));
    EXPECT_EQ(asked, QStringList { officialTestToken });
    ASSERT_EQ(backend.functionCalls().size(), 2);
    EXPECT_EQ(backend.functionCalls()[0].request.body, backend.functionCalls()[1].request.body);
    EXPECT_EQ(backend.functionCalls()[1].request.header("Authorization"), QByteArray("Bearer fresh-token"));

    // A token cancelled mid-request aborts the reply: the network's failure, not a cancel.
    fake.hang = true;
    const qsizetype before = fake.requests().size();
    CancellationToken midway;
    SmartTranslateBackendClient translate = client();
    auto approving = translate.authorizeLocalAction(markdown, officialTestToken, midway);
    ASSERT_TRUE(testing::waitUntil([&] { return fake.requests().size() == before + 1; }));
    midway.cancel();
    const auto aborted = testing::resultOf(std::move(approving));
    EXPECT_EQ(name(aborted), "network");
}

TEST_F(OfficialActionsClientTest, StructuredResultsAreReadStrictly)
{
    using Parameters = QMap<QString, OfficialParameterValue>;
    const auto envelope = [](const char* extra) {
        return QByteArray(R"({"result_version":3,"official_id":"official.draft_email","catalog_version":6,)") + extra + "}";
    };
    struct Row {
        const char* name;
        QByteArray body;
        Parameters parameters;
        QString officialID;
        std::string outcome; // "email", "needsInput", "reading", "mismatch"
    };
    const QString draft = QStringLiteral("official.draft_email");
    const Row rows[] = {
        { "null subject", envelope(R"("kind":"email","subject":null,"body":"Hi")"), {}, draft, "email" },
        { "catalog 5", R"({"result_version":3,"official_id":"official.draft_email","catalog_version":5,"kind":"email","subject":null,"body":"Hi"})",
            {}, draft, "mismatch" },
        { "no subject key", envelope(R"("kind":"email","body":"Hi")"), {}, draft, "mismatch" },
        { "stray suggestions", envelope(R"("kind":"email","subject":null,"body":"Hi","suggestions":[])"), {}, draft, "mismatch" },
        { "unknown key ignored", envelope(R"("kind":"email","subject":null,"body":"Hi","trace":"x")"), {}, draft, "email" },
        { "blank body", envelope(R"("kind":"email","subject":null,"body":" \n ")"), {}, draft, "mismatch" },
        { "blank subject", envelope(R"("kind":"email","subject":"  ","body":"Hi")"), {}, draft, "mismatch" },
        { "subject switched off", envelope(R"("kind":"email","subject":"S","body":"Hi")"),
            { { QStringLiteral("include_subject"), false } }, draft, "mismatch" },
        { "subject switched off, none given", envelope(R"("kind":"email","subject":null,"body":"Hi")"),
            { { QStringLiteral("include_subject"), false } }, draft, "email" },
        { "subject switched on", envelope(R"("kind":"email","subject":"S","body":"Hi")"),
            { { QStringLiteral("include_subject"), true } }, draft, "email" },
        { "purpose asked", envelope(R"("kind":"needs_input","reason":"email_purpose_required")"), {}, draft, "needsInput" },
        { "purpose asked with a body", envelope(R"("kind":"needs_input","reason":"email_purpose_required","body":"x")"), {}, draft,
            "mismatch" },
        { "another reason", envelope(R"("kind":"needs_input","reason":"other")"), {}, draft, "mismatch" },
        { "another action", R"({"result_version":3,"official_id":"official.summary","catalog_version":6,"kind":"email","subject":null,"body":"Hi"})",
            {}, QStringLiteral("official.summary"), "mismatch" },
        { "catalog version missing", R"({"result_version":3,"official_id":"official.draft_email","kind":"email","subject":null,"body":"Hi"})",
            {}, draft, "reading" },
        { "subject of the wrong type", envelope(R"("kind":"email","subject":3,"body":"Hi")"), {}, draft, "reading" },
        { "not JSON", "nope", {}, draft, "reading" },
    };
    for (const Row& row : rows) {
        const auto decoded = OfficialStructuredResult::decode(row.body, row.officialID, row.parameters);
        std::string outcome;
        if (decoded)
            outcome = decoded->kind == Kind::emailNeedsInput ? "needsInput" : "email";
        else
            outcome = std::holds_alternative<JsonDecodingError>(decoded.error()) ? "reading" : "mismatch";
        EXPECT_EQ(outcome, row.outcome) << row.name;
    }
    const auto kept = OfficialStructuredResult::decode(
        envelope(R"("kind":"email","subject":" S ","body":"\n\nHi ")"), draft, {});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->structured->copyText(), QStringLiteral(" S \n\n\n\nHi ")) << "nothing is trimmed";
    EXPECT_EQ(OfficialStructuredResult::email(std::nullopt, QStringLiteral("Body")).copyText(), QStringLiteral("Body"));
    EXPECT_EQ(OfficialStructuredResult::fromLocal({ QStringLiteral("<b>x</b>"), QStringLiteral("**x**"), {} }).copyText(),
        QStringLiteral("**x**"));
}

} // namespace
} // namespace venkal
