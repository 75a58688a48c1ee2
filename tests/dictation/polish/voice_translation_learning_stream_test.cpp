// The voice translation with a learning card: the two-line answer's decoder, and the stream
// that carries the request, hands the translation over while the learning line is still on
// the wire, and owns the upload body until it completes.
#include "dictation/polish/clients/cross_language_backend_client.h"
#include "dictation/routes/translation_learning_network_stream.h"
#include "dictation/routes/translation_learning_stream_decoder.h"
#include "learning/cards/translation_learning_outcome.h"

#include "tests/support/functions/fake_cross_language_function.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FakeCrossLanguageFunction;
using testing::VenkalFakeBackend;
using Event = TranslationLearningStreamDecoder::Event;
using StreamError = TranslationLearningStreamError;

const QString learningID = QStringLiteral("8d6f3c52-8c8e-4a3c-9a0f-6f3c2b1a0e11");

QByteArray learningRecord(const QString& type, const QString& id, const QByteArray& payload)
{
    return QByteArrayLiteral("{\"type\":\"") + type.toUtf8() + "\",\"translation_id\":\"" + id.toUtf8() + "\",\""
        + type.toUtf8() + "\":" + payload + "}\n";
}

TEST(TranslationLearningStreamDecoderTest, TwoRecordsArriveInAnyPiecesAndEachIsHandedOutWhenItsLineEnds)
{
    const QByteArray stream = learningRecord(QStringLiteral("translation"), learningID.toUpper(), R"({"content":"Hallo"})")
        + learningRecord(QStringLiteral("learning"), learningID, R"({"status":"ready"})");
    TranslationLearningStreamDecoder decoder(learningID);
    QList<Event> events;
    for (char byte : stream) {
        auto got = decoder.append(QByteArray(1, byte));
        ASSERT_TRUE(got);
        events << *got;
        // The translation is out before a byte of the learning line has been read.
        if (events.size() == 1 && decoder.records() == 1) {
            EXPECT_EQ(events.first().kind, Event::Kind::translation);
        }
    }
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.at(0), (Event { Event::Kind::translation, R"({"content":"Hallo"})" }));
    EXPECT_EQ(events.at(1), (Event { Event::Kind::learning, R"({"status":"ready"})" }));
    EXPECT_TRUE(decoder.finish());
}

TEST(TranslationLearningStreamDecoderTest, BadLinesFailAndAnIncompleteStreamIsTruncated)
{
    const QByteArray translation = learningRecord(QStringLiteral("translation"), learningID, R"({"content":"Hallo"})");
    const QByteArray learning = learningRecord(QStringLiteral("learning"), learningID, R"({"status":"ready"})");
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<StreamError> appendError;
        bool finishes;
    };
    const Case cases[] = {
        { "not JSON", "hello\n", StreamError::invalidFrame, false },
        { "an empty line", "\n", StreamError::invalidFrame, false },
        { "not an object", "[1]\n", StreamError::invalidFrame, false },
        { "another translation", learningRecord(QStringLiteral("translation"), QStringLiteral("other"), "{}"),
            StreamError::invalidFrame, false },
        { "learning first", learning, StreamError::invalidFrame, false },
        { "two translations", translation + translation, StreamError::invalidFrame, false },
        { "a third record", translation + learning + learning, StreamError::invalidFrame, false },
        { "a payload that is no object", learningRecord(QStringLiteral("translation"), learningID, R"("Hallo")"),
            StreamError::invalidFrame, false },
        { "a line over 1 MiB", QByteArray(TranslationLearningStreamDecoder::maximumLineBytes + 1, 'x'),
            StreamError::oversized, false },
        { "the last line without its line feed", translation + learning.chopped(1), std::nullopt, false },
        { "bytes after the second line", translation + learning + "x", std::nullopt, false },
        { "only the translation", translation, std::nullopt, false },
        { "both records", translation + learning, std::nullopt, true },
    };
    for (const Case& c : cases) {
        TranslationLearningStreamDecoder decoder(learningID);
        const auto appended = decoder.append(c.bytes);
        if (c.appendError) {
            ASSERT_FALSE(appended) << c.name;
            EXPECT_EQ(appended.error(), *c.appendError) << c.name;
            continue;
        }
        ASSERT_TRUE(appended) << c.name;
        const auto finished = decoder.finish();
        EXPECT_EQ(bool(finished), c.finishes) << c.name;
        if (!finished) {
            EXPECT_EQ(finished.error(), StreamError::truncated) << c.name;
        }
    }
}

class VoiceTranslationLearningStreamTest : public ::testing::Test {
protected:
    VoiceTranslationLearningStreamTest()
    {
        backend.acceptIDToken(QStringLiteral("stream-token"), QStringLiteral("account-1"));
        recording = bodies.filePath(QStringLiteral("speech.wav"));
        QFile file(recording);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("RIFF") + QByteArray(2000, '\x11'));
    }

    BackendFunctionClientOptions options() const
    {
        BackendFunctionClientOptions options;
        options.origins = BackendOrigins { backend.origin().toString(), QString() };
        options.internalTestMode = [] { return false; };
        options.installationIdentifier = [] { return QStringLiteral("install-1"); };
        options.temporaryDirectory = bodies.path();
        return options;
    }
    TranslationLearningOptions learningOptions() const
    {
        return TranslationLearningOptions { learningID, QStringLiteral("1b2c3d4e-0000-4000-8000-000000000001"),
            QStringLiteral("german"), QStringLiteral("intermediate"), InterfaceLanguage::japanese,
            QStringLiteral("compact_v1"), QStringLiteral("follow_speech") };
    }
    FirebaseCrossLanguageAudioService::Request request(std::shared_ptr<TranslationLearningStream> stream) const
    {
        FirebaseCrossLanguageAudioService::Request request;
        request.filePath = recording;
        request.targetLanguage = TranslationTargetLanguage::german;
        request.idToken = QStringLiteral("stream-token");
        request.requestID = learningID;
        request.learningStream = std::move(stream);
        return request;
    }
    QStringList leftoverBodies() const
    {
        return QDir(bodies.path()).entryList({ QStringLiteral("*.multipart") }, QDir::Files);
    }

    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    FakeCrossLanguageFunction function { backend };
    QTemporaryDir bodies;
    QString recording;
};

TEST_F(VoiceTranslationLearningStreamTest, TheFieldsAskForTheStreamedAnswer)
{
    const std::optional<QMap<QString, QString>> fields = learningOptions().fields();
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->keys(), (QStringList { QStringLiteral("learning_card_options"), QStringLiteral("response_transport") }));
    EXPECT_EQ(fields->value(QStringLiteral("response_transport")), QStringLiteral("translation_learning_v1"));
    const QJsonObject sent = QJsonDocument::fromJson(fields->value(QStringLiteral("learning_card_options")).toUtf8()).object();
    EXPECT_EQ(sent.value("parent_value_delivery_id").toString(), learningID);
    EXPECT_EQ(sent.value("companion_delivery_id").toString(), QStringLiteral("1b2c3d4e-0000-4000-8000-000000000001"));
    EXPECT_EQ(sent.value("learning_level").toString(), QStringLiteral("intermediate"));
    EXPECT_EQ(sent.value("interface_language").toString(), QStringLiteral("ja"));
    EXPECT_EQ(sent.value("explanation_language").toString(), QStringLiteral("follow_speech"));
    EXPECT_EQ(sent.value("card_format").toString(), QStringLiteral("compact_v1"));
    TranslationLearningOptions noFormat = learningOptions();
    noFormat.cardFormat.reset();
    EXPECT_FALSE(QJsonDocument::fromJson(noFormat.fields()->value(QStringLiteral("learning_card_options")).toUtf8())
                     .object()
                     .contains(QStringLiteral("card_format")));
}

TEST_F(VoiceTranslationLearningStreamTest, TheTranslationArrivesWhileTheLearningLineIsStillOnTheWire)
{
    CrossLanguageBackendClient client(&network, nullptr, options());
    const auto stream = TranslationLearningNetworkStream::make(learningOptions());
    const auto result = testing::resultOf(client.translate(request(stream)));
    ASSERT_TRUE(result) << result.error().message(InterfaceLanguage::english).toStdString();
    EXPECT_EQ(result->content, function.translation);
    EXPECT_EQ(result->transcript, function.transcript);
    ASSERT_EQ(function.requests().size(), 1);
    EXPECT_EQ(function.requests().first().part(QStringLiteral("response_transport"))->data, QByteArray("translation_learning_v1"));
    EXPECT_EQ(function.heldLearningLines(), 1) << "the learning line is still held at the backend";
    EXPECT_FALSE(stream->isCompleted());
    EXPECT_EQ(leftoverBodies().size(), 1) << "the stream keeps the body until its answer is complete";

    function.releaseLearningLines();
    ASSERT_TRUE(testing::waitUntil([&] { return stream->isCompleted(); }, "the learning line"));
    ASSERT_TRUE(stream->tail());
    EXPECT_FALSE(stream->tail()->error);
    EXPECT_EQ(stream->tail()->payload, QByteArray(R"({"status":"ready"})"));
    EXPECT_TRUE(leftoverBodies().isEmpty());
    EXPECT_TRUE(backend.violations().isEmpty()) << backend.violations().join('\n').toStdString();
}

TEST_F(VoiceTranslationLearningStreamTest, AnAnswerThatIsNoStreamPassesThroughWithNoCard)
{
    backend.enqueueFunction(QStringLiteral("cross_language_audio_v2"),
        VenkalFakeBackend::ScriptedReply::json(200, R"({"translation":" Gut "})"));
    backend.enqueueFunction(QStringLiteral("cross_language_audio_v2"),
        VenkalFakeBackend::ScriptedReply::json(503, R"({"error":"Busy"})"));
    CrossLanguageBackendClient client(&network, nullptr, options());
    const auto plain = TranslationLearningNetworkStream::make(learningOptions());
    const auto result = testing::resultOf(client.translate(request(plain)));
    ASSERT_TRUE(result) << result.error().message(InterfaceLanguage::english).toStdString();
    EXPECT_EQ(result->content, QStringLiteral("Gut"));
    ASSERT_TRUE(testing::waitUntil([&] { return plain->isCompleted(); }, "the plain answer's end"));
    EXPECT_EQ(plain->tail()->payload, std::nullopt);
    EXPECT_FALSE(plain->tail()->error);

    // A failed status is the client's to judge; the stream is finished and the body gone.
    const auto failing = TranslationLearningNetworkStream::make(learningOptions());
    const auto failed = testing::resultOf(client.translate(request(failing)));
    ASSERT_FALSE(failed);
    const std::optional<FirebaseBuiltinAgentServiceError> backendError = failed.error().backendError();
    ASSERT_TRUE(backendError);
    const auto server = backendError->server();
    ASSERT_TRUE(server);
    EXPECT_EQ(server->statusCode, 503);
    EXPECT_TRUE(failing->isCompleted());
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

TEST_F(VoiceTranslationLearningStreamTest, AStreamThatCannotCarryTheRequestLeavesNoBodyAndSendsNothing)
{
    CrossLanguageBackendClient client(&network, nullptr, options());
    // Already completed: nothing is uploaded.
    const auto completed = TranslationLearningNetworkStream::make(learningOptions());
    completed->finishWithCancellation();
    EXPECT_FALSE(testing::resultOf(client.translate(request(completed))));
    EXPECT_TRUE(function.requests().isEmpty());
    EXPECT_TRUE(leftoverBodies().isEmpty());

    // Records of another translation: the call fails and the stream ends with the error.
    function.mismatchedTranslationID = true;
    const auto mismatched = TranslationLearningNetworkStream::make(learningOptions());
    EXPECT_FALSE(testing::resultOf(client.translate(request(mismatched))));
    EXPECT_TRUE(mismatched->isCompleted());
    EXPECT_EQ(mismatched->tail()->error, StreamError::invalidFrame);
    EXPECT_TRUE(leftoverBodies().isEmpty());

    // A missing token fails before any request, and finishes the stream.
    const auto untokened = TranslationLearningNetworkStream::make(learningOptions());
    auto blank = request(untokened);
    blank.idToken = QStringLiteral("   ");
    EXPECT_FALSE(testing::resultOf(client.translate(blank)));
    EXPECT_TRUE(untokened->isCompleted());
    EXPECT_EQ(function.requests().size(), 1);
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

TEST_F(VoiceTranslationLearningStreamTest, ASecondSendIsRefusedAndAStreamLetGoMidAnswerDeletesItsBody)
{
    CrossLanguageBackendClient client(&network, nullptr, options());
    auto stream = TranslationLearningNetworkStream::make(learningOptions());
    ASSERT_TRUE(testing::resultOf(client.translate(request(stream))));
    EXPECT_FALSE(testing::resultOf(stream->send(RuntimeAdmissionExchange {}, &network, std::chrono::seconds(1), CancellationToken())));
    ASSERT_EQ(leftoverBodies().size(), 1);
    stream.reset();
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

TEST_F(VoiceTranslationLearningStreamTest, TheLearningSideBecomesTheCardsOutcome)
{
    using Scenario = FakeCrossLanguageFunction::LearningScenario;
    function.holdsLearningLine = false;
    const struct {
        const char* name;
        Scenario scenario;
        const char* format; // asked for; none: legacy
        LearningCardStatus status;
        bool hasCard;
    } cases[] = {
        { "compact card", Scenario::compact, "compact_v1", LearningCardStatus::generated, true },
        { "selective card", Scenario::selective, "selective_v2", LearningCardStatus::generated, true },
        { "contrastive card", Scenario::contrastive, "contrastive_v3", LearningCardStatus::generated, true },
        { "legacy card", Scenario::legacy, nullptr, LearningCardStatus::generated, true },
        { "nothing to learn", Scenario::empty, "contrastive_v3", LearningCardStatus::empty, false },
        { "failed", Scenario::failed, "contrastive_v3", LearningCardStatus::failed, false },
        { "service off", Scenario::disabled, "compact_v1", LearningCardStatus::disabled, false },
        { "line over 1 MiB", Scenario::oversized, "contrastive_v3", LearningCardStatus::outcomeUnknown, false },
        { "another companion", Scenario::otherCompanion, "contrastive_v3", LearningCardStatus::outcomeUnknown, false },
        { "blank target", Scenario::blankTarget, "contrastive_v3", LearningCardStatus::outcomeUnknown, false },
        { "unknown with a card", Scenario::outcomeUnknownWithCard, "contrastive_v3", LearningCardStatus::outcomeUnknown, false },
        { "format not asked for", Scenario::selective, "contrastive_v3", LearningCardStatus::outcomeUnknown, false },
    };
    CrossLanguageBackendClient client(&network, nullptr, options());
    for (const auto& test : cases) {
        function.learningScenario = test.scenario;
        TranslationLearningOptions asked = learningOptions();
        asked.cardFormat = test.format ? std::optional<QString>(QString::fromLatin1(test.format)) : std::nullopt;
        const auto stream = TranslationLearningNetworkStream::make(asked);
        const auto translated = testing::resultOf(client.translate(request(stream)));
        ASSERT_TRUE(translated) << test.name;
        const LearningCardRequest cardRequest { function.transcript, translated->content, asked.targetLanguage, asked.level,
            asked.interfaceLanguage, asked.parentID, asked.companionID, asked.explanationLanguage, asked.cardFormat };
        const auto outcome = testing::resultOf(stream->outcome(cardRequest));
        EXPECT_EQ(outcome.status, test.status) << test.name;
        EXPECT_EQ(outcome.card.has_value(), test.hasCard) << test.name;
        // Both ids are the request's, whatever the record said.
        EXPECT_EQ(outcome.companionDeliveryID, asked.companionID) << test.name;
        EXPECT_EQ(outcome.parentValueDeliveryID, asked.parentID) << test.name;
        EXPECT_EQ(outcome.failureReason.has_value(), test.status == LearningCardStatus::failed) << test.name;
        if (test.status == LearningCardStatus::outcomeUnknown) {
            EXPECT_EQ(outcome.durationMs, 0) << test.name;
        }
    }
    EXPECT_TRUE(leftoverBodies().isEmpty());
}

TEST(TranslationLearningOutcomeTest, MapsHowTheLearningSideEnded)
{
    LearningCardRequest request;
    request.translationText = QStringLiteral("Good morning");
    request.parentValueDeliveryID = QStringLiteral("p");
    request.companionDeliveryID = QStringLiteral("c");
    EXPECT_EQ(translationLearningOutcome({ std::nullopt, false }, true, request).status, LearningCardStatus::disabled);
    EXPECT_EQ(translationLearningOutcome({ std::nullopt, true }, true, request).status, LearningCardStatus::outcomeUnknown);
    EXPECT_EQ(translationLearningOutcome({ std::nullopt, true }, false, request).status, LearningCardStatus::cancelled);
    EXPECT_EQ(translationLearningOutcome({ QByteArray("not json"), false }, true, request).status, LearningCardStatus::outcomeUnknown);
    // A bare unconfirmed outcome for this request keeps the server's duration.
    const auto unknown = translationLearningOutcome(
        { QByteArray(R"({"status":"outcome_unknown","duration_ms":90,"parent_value_delivery_id":"P","companion_delivery_id":"C"})"), false },
        true, request);
    EXPECT_EQ(unknown.status, LearningCardStatus::outcomeUnknown);
    EXPECT_EQ(unknown.durationMs, 90);
    EXPECT_EQ(translationLearningOutcome(
                  { QByteArray(R"({"status":"outcome_unknown","duration_ms":90,"parent_value_delivery_id":"P"})"), false }, true, request)
                  .durationMs,
        0);
    // A reason survives only with a failure.
    const auto empty = translationLearningOutcome(
        { QByteArray(R"({"status":"empty","failure_reason":"internal_error","duration_ms":5})"), false }, true, request);
    EXPECT_EQ(empty.status, LearningCardStatus::empty);
    EXPECT_EQ(empty.failureReason, std::nullopt);
    EXPECT_EQ(empty.durationMs, 5);
}

} // namespace
} // namespace venkal
