#include "app/learning/cards/learning_card.h"
#include "app/learning/cards/learning_card_copy.h"
#include "app/learning/cards/learning_card_history.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "app/learning/cards/learning_card_text.h"
#include "app/learning/translation_learning_cards.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The decoder's fixed text, or "ok", or the library's own error kind for the rest.
template <class T> std::string verdict(const JsonResult<T>& result)
{
    if (result)
        return "ok";
    if (result.error().kind != JsonDecodingError::Kind::dataCorrupted)
        return "library";
    return result.error().message.toStdString();
}

QString repeated(const char* piece, int count)
{
    return QString::fromUtf8(piece).repeated(count);
}

TEST(LearningCardTextTest, CountsScalarsAndTestsBlankness)
{
    EXPECT_EQ(learning_card_text::characters(QString::fromUtf8("👍🏽")), 2); // skin tone modifier
    EXPECT_EQ(learning_card_text::characters(QString::fromUtf8("e\u0301")), 2);
    EXPECT_EQ(learning_card_text::characters(QString::fromUtf8("学")), 1);
    EXPECT_EQ(learning_card_text::characters(QString::fromUtf8("🇩🇪")), 2);
    EXPECT_TRUE(learning_card_text::isBlank(QString::fromUtf8(" \t\n\u2028\u00a0\u0085")));
    EXPECT_FALSE(learning_card_text::isBlank(QStringLiteral(" a ")));
}

TEST(LearningCardTest, CompactAndLegacyDecodeByTheirRules)
{
    const QString half = repeated("a", 150);
    const auto compact = [](const QString& expression, const QString& explanation) {
        return QJsonObject { { "format", "compact_v1" }, { "expression", expression }, { "explanation", explanation },
            { "items", QJsonArray() } };
    };
    EXPECT_EQ(verdict(LearningCard::decode(compact(half, half))), "ok");
    EXPECT_EQ(verdict(LearningCard::decode(compact(half + "b", half))), "Invalid compact learning card");
    EXPECT_EQ(verdict(LearningCard::decode(compact("word", " \n "))), "Invalid compact learning card");
    // Surrounding spaces count toward the budget.
    EXPECT_EQ(verdict(LearningCard::decode(compact(" word ", repeated("x", 294)))), "ok");
    EXPECT_EQ(verdict(LearningCard::decode(compact(" word ", repeated("x", 295)))), "Invalid compact learning card");
    EXPECT_EQ(verdict(LearningCard::decode(object(R"({"format":"compact_v2","expression":"a","explanation":"b"})"))),
        "Cannot initialize from invalid String value");

    // The extra key is ignored and not written back.
    const LearningCard card = *LearningCard::decode(compact("run", "to move fast"));
    EXPECT_FALSE(card.toJson().contains("items"));
    EXPECT_EQ(card.toJson().value("format"), "compact_v1");
    EXPECT_EQ(*LearningCard::decode(card.toJson()), card);
    ASSERT_EQ(card.items().size(), 1);
    EXPECT_EQ(card.items().first(), (LearningCardItem { "phrase", "run", std::nullopt, std::nullopt, "to move fast" }));

    const char* legacy = R"({"why":" ","items":[{"type":"word","expression":" ","note":""}]})";
    const LearningCard blank = *LearningCard::decode(object(legacy));
    EXPECT_EQ(blank.format(), LearningCardFormat::legacyV1);
    EXPECT_FALSE(blank.isDisplayable());
    EXPECT_EQ(*LearningCard::decode(object(R"({"format":null,"why":" ","items":[{"type":"word","expression":" ","note":""}]})")), blank);
    const LearningCard shown = *LearningCard::decode(
        object(R"({"format":"legacy_v1","why":" ","items":[{"type":"x","expression":"go","note":"","lemma":null}]})"));
    EXPECT_TRUE(shown.isDisplayable());
    const QJsonObject item = shown.toJson().value("items").toArray().first().toObject();
    EXPECT_FALSE(item.contains("lemma"));
    EXPECT_FALSE(item.contains("meaning"));
    EXPECT_EQ(verdict(LearningCard::decode(object(R"({"why":"","items":[{"type":"w","expression":"go"}]})"))), "library");
}

TEST(LearningCardTest, DisplayLemma)
{
    const auto lemma = [](std::optional<QString> value) {
        return LearningCardItem { "word", "ran", std::move(value), std::nullopt, "" }.displayLemma();
    };
    EXPECT_EQ(lemma(QStringLiteral(" ran ")), std::nullopt);
    EXPECT_EQ(lemma(QStringLiteral("Ran")), QStringLiteral("Ran"));
    EXPECT_EQ(lemma(QStringLiteral(" run ")), QStringLiteral("run"));
    EXPECT_EQ(lemma(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(lemma(std::nullopt), std::nullopt);
}

QJsonObject selectiveItem(const char* type, const QString& expression, QJsonValue note = QJsonValue::Null,
    QJsonValue partOfSpeech = QJsonValue::Null, const QString& meaning = QStringLiteral("meaning"))
{
    return QJsonObject { { "type", type }, { "expression", expression }, { "meaning", meaning }, { "note", note },
        { "part_of_speech", partOfSpeech } };
}

QJsonObject itemsCard(const QJsonArray& items, QJsonValue format = QJsonValue::Undefined)
{
    QJsonObject card { { "items", items } };
    if (!format.isUndefined())
        card.insert("format", format);
    return card;
}

TEST(SelectiveLearningCardTest, DecoderEdgeCases)
{
    QJsonObject withoutNote = selectiveItem("phrase", "take off");
    withoutNote.remove("note");
    QJsonObject withLemma = selectiveItem("phrase", "take off");
    withLemma.insert("lemma", "x");
    const QJsonObject word = selectiveItem("word", "run", QJsonValue::Null, "verb");
    const QJsonObject word2 = selectiveItem("word", "walk", QJsonValue::Null, "verb");
    const QJsonObject word3 = selectiveItem("word", "jump", QJsonValue::Null, "verb");
    const QJsonObject grammar = selectiveItem("grammar", "had been");
    const QJsonObject grammar2 = selectiveItem("grammar", "would have");
    // 300 characters: expression 100, meaning 100, note 96, part of speech 4.
    const QJsonObject full = selectiveItem("word", repeated("e", 100), repeated("n", 96), "verb", repeated("m", 100));
    const QJsonObject over = selectiveItem("word", repeated("e", 100), repeated("n", 97), "verb", repeated("m", 100));

    const struct {
        const char* name;
        QJsonObject card;
        const char* expected;
    } cases[] = {
        { "one phrase with null note", itemsCard({ selectiveItem("phrase", "take off") }), "ok" },
        { "note key missing", itemsCard({ withoutNote }), "Invalid selective item keys" },
        { "extra item key", itemsCard({ withLemma }), "Invalid selective item keys" },
        { "word without part of speech", itemsCard({ selectiveItem("word", "run") }), "Invalid selective item" },
        { "phrase with part of speech", itemsCard({ selectiveItem("phrase", "go on", QJsonValue::Null, "verb") }),
            "Invalid selective item" },
        { "blank part of speech", itemsCard({ selectiveItem("word", "run", QJsonValue::Null, "  ") }),
            "Invalid selective item" },
        { "capital type", itemsCard({ selectiveItem("Word", "run", QJsonValue::Null, "verb") }), "Invalid selective item" },
        { "newline note", itemsCard({ selectiveItem("phrase", "go on", "\n") }), "Invalid selective item" },
        { "format selective", itemsCard({ word }, "selective_v2"), "ok" },
        { "format compact", itemsCard({ word }, "compact_v1"), "Mismatched selective format" },
        { "format null", itemsCard({ word }, QJsonValue::Null), "library" },
        { "extra card key", QJsonObject { { "items", QJsonArray { word } }, { "why", "x" } }, "Invalid selective card keys" },
        { "three words", itemsCard({ word, word2, word3 }), "Invalid selective card" },
        { "two words and grammar", itemsCard({ word, word2, grammar }), "ok" },
        { "two grammar points", itemsCard({ grammar, grammar2 }), "Invalid selective card" },
        { "four items", itemsCard({ word, word2, grammar, selectiveItem("phrase", "x") }), "Invalid selective card" },
        { "no items", itemsCard({}), "Invalid selective card" },
        { "case differs", itemsCard({ selectiveItem("phrase", "Go"), selectiveItem("phrase", "go") }), "ok" },
        { "same expression", itemsCard({ selectiveItem("phrase", "go"), selectiveItem("phrase", "go") }),
            "Invalid selective card" },
        { "exactly 300", itemsCard({ full }), "ok" },
        { "301", itemsCard({ over }), "Invalid selective card" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(verdict(SelectiveLearningCard::decode(test.card, {})), test.expected) << test.name;

    const SelectiveLearningCard card
        = *SelectiveLearningCard::decode(itemsCard({ selectiveItem("phrase", "go on", " keep going ") }), {});
    EXPECT_EQ(card.items.first().note, QStringLiteral(" keep going "));
    EXPECT_EQ(card.toJson().value("items").toArray().first().toObject().value("part_of_speech"), QJsonValue::Null);
    EXPECT_EQ(*SelectiveLearningCard::decode(card.toJson(), {}), card);
    EXPECT_EQ(LearningCard(card).items().first().note, QStringLiteral(" keep going "));
    const SelectiveLearningCard noNote = *SelectiveLearningCard::decode(itemsCard({ word }), {});
    EXPECT_EQ(LearningCard(noNote).items().first().note, QString());
}

QJsonObject contrastiveItem(const char* type, const QString& target, QJsonValue pattern = QJsonValue::Null,
    QJsonValue partOfSpeech = QJsonValue::Null, QJsonValue registerAlternative = QJsonValue::Null,
    const QString& contrast = QStringLiteral("c"))
{
    return QJsonObject { { "type", type }, { "target", target }, { "source", "spoken" }, { "contrast", contrast },
        { "pattern", pattern }, { "register_alt", registerAlternative }, { "part_of_speech", partOfSpeech } };
}

QJsonArray pattern(std::initializer_list<std::pair<const char*, const char*>> segments)
{
    QJsonArray array;
    for (const auto& [kind, text] : segments)
        array.append(QJsonObject { { "kind", kind }, { "text", text } });
    return array;
}

TEST(ContrastiveLearningCardTest, DecoderEdgeCases)
{
    const QJsonObject expression = contrastiveItem("expression", "look up");
    QJsonObject noPattern = expression;
    noPattern.remove("pattern");
    const QJsonObject word = contrastiveItem("word", "run", QJsonValue::Null, "verb");
    const QJsonObject word2 = contrastiveItem("word", "walk", QJsonValue::Null, "verb");
    const QJsonObject structure = contrastiveItem("structure", "if only");
    // target 100 + contrast 100 + pattern 50 + 50 = 300; "source" is long and never counts.
    QJsonObject full = contrastiveItem("structure", repeated("t", 100),
        pattern({ { "fixed", std::string(50, 'f').c_str() }, { "slot", std::string(50, 's').c_str() } }), QJsonValue::Null,
        QJsonValue::Null, repeated("c", 100));
    full.insert("source", repeated("s", 400));
    QJsonObject over = full;
    over.insert("contrast", repeated("c", 101));
    QJsonObject decomposed = full;
    decomposed.insert("contrast", repeated("c", 99) + QString::fromUtf8("e\u0301"));
    QJsonObject composed = full;
    composed.insert("contrast", repeated("c", 99) + QString::fromUtf8("é"));

    const struct {
        const char* name;
        QJsonObject card;
        const char* expected;
    } cases[] = {
        { "no format", itemsCard({ expression }), "ok" },
        { "format contrastive", itemsCard({ expression }, "contrastive_v3"), "ok" },
        { "format selective", itemsCard({ expression }, "selective_v2"), "Mismatched contrastive format" },
        { "extra card key", QJsonObject { { "items", QJsonArray { expression } }, { "why", "x" } },
            "Invalid contrastive card keys" },
        { "pattern key missing", itemsCard({ noPattern }), "Invalid contrastive item keys" },
        { "empty pattern", itemsCard({ contrastiveItem("expression", "a", QJsonArray()) }), "Invalid contrastive item" },
        { "fixed and slot", itemsCard({ contrastiveItem("expression", "a", pattern({ { "fixed", "if" }, { "slot", "X" } })) }),
            "ok" },
        { "two slots", itemsCard({ contrastiveItem("expression", "a", pattern({ { "slot", "A" }, { "slot", "B" } })) }),
            "Invalid contrastive item" },
        { "capital slot", itemsCard({ contrastiveItem("expression", "a", pattern({ { "fixed", "if" }, { "Slot", "X" } })) }),
            "Invalid pattern segment" },
        { "segment extra key",
            itemsCard({ contrastiveItem("expression", "a",
                QJsonArray { QJsonObject { { "kind", "fixed" }, { "text", "a" }, { "x", 1 } },
                    QJsonObject { { "kind", "slot" }, { "text", "b" } } }) }),
            "Invalid pattern segment keys" },
        { "word with null part of speech", itemsCard({ contrastiveItem("word", "run") }), "Invalid contrastive item" },
        { "expression with part of speech", itemsCard({ contrastiveItem("expression", "a", QJsonValue::Null, "verb") }),
            "Invalid contrastive item" },
        { "blank part of speech", itemsCard({ contrastiveItem("word", "run", QJsonValue::Null, "  ") }),
            "Invalid contrastive item" },
        { "blank target", itemsCard({ contrastiveItem("expression", " \t ") }), "Invalid contrastive item" },
        { "zero items", itemsCard({}), "Invalid contrastive card" },
        { "four items", itemsCard({ expression, word, word2, structure }), "Invalid contrastive card" },
        { "three expressions",
            itemsCard({ expression, contrastiveItem("expression", "b"), contrastiveItem("expression", "c") }),
            "Invalid contrastive card" },
        { "two structures", itemsCard({ structure, contrastiveItem("structure", "b") }), "Invalid contrastive card" },
        { "two words", itemsCard({ word, word2 }), "ok" },
        { "targets differ in case", itemsCard({ contrastiveItem("expression", "Go"), contrastiveItem("expression", "go") }),
            "ok" },
        { "same targets", itemsCard({ contrastiveItem("expression", "go"), contrastiveItem("expression", "go") }),
            "Invalid contrastive card" },
        { "exactly 300", itemsCard({ full }), "ok" },
        { "301", itemsCard({ over }), "Invalid contrastive card" },
        { "decomposed accent counts two", itemsCard({ decomposed }), "Invalid contrastive card" },
        { "composed accent counts one", itemsCard({ composed }), "ok" },
        { "blank register label",
            itemsCard({ contrastiveItem("expression", "a", QJsonValue::Null, QJsonValue::Null,
                QJsonObject { { "label", " " }, { "text", "Hey" } }) }),
            "Invalid register alternative" },
        { "register extra key",
            itemsCard({ contrastiveItem("expression", "a", QJsonValue::Null, QJsonValue::Null,
                QJsonObject { { "label", "casual" }, { "text", "Hey" }, { "x", "y" } }) }),
            "Invalid register keys" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(verdict(ContrastiveLearningCard::decode(test.card, {})), test.expected) << test.name;

    const ContrastiveLearningCard spaced = *ContrastiveLearningCard::decode(itemsCard({ contrastiveItem("expression",
        "  look up  ", pattern({ { "fixed", "look" }, { "slot", "it" } }), QJsonValue::Null,
        QJsonObject { { "label", "formal" }, { "text", "consult" } }) }), {});
    EXPECT_EQ(spaced.items.first().target, QStringLiteral("  look up  "));
    EXPECT_EQ(spaced.items.first().visibleFields(), (QStringList { "  look up  ", "c", "look", "it", "formal", "consult" }));
    const LearningCard card(spaced);
    EXPECT_EQ(*LearningCard::decode(card.toJson()), card);
    EXPECT_EQ(card.items().first(), (LearningCardItem { "expression", "  look up  ", std::nullopt, QStringLiteral("c"), "" }));
}

LearningCardRequest request(std::optional<QString> format = std::nullopt)
{
    LearningCardRequest request;
    request.sourceText = QStringLiteral("Ich habe es nachgeschlagen");
    request.translationText = QStringLiteral("I looked it up in the dictionary");
    request.targetLanguage = QStringLiteral("english");
    request.level = QStringLiteral("beginner");
    request.interfaceLanguage = InterfaceLanguage::japanese;
    request.parentValueDeliveryID = QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001");
    request.companionDeliveryID = QStringLiteral("bbbbbbbb-0000-0000-0000-000000000002");
    request.explanationLanguage = QStringLiteral("follow_speech");
    request.cardFormat = std::move(format);
    return request;
}

QJsonObject compactOutcome(const char* code, const char* selection, qint64 chars = 21)
{
    QJsonObject outcome { { "status", "generated" }, { "card_format", "compact_v1" },
        { "card", QJsonObject { { "expression", "looked it up" }, { "explanation", "nachsehen" } } }, { "chars", chars } };
    if (code)
        outcome.insert("explanation_language_code", code);
    if (selection)
        outcome.insert("explanation_language_selection", selection);
    return outcome;
}

QJsonObject readingOutcome(const char* format, QJsonObject card, qint64 chars, const char* code, const char* selection)
{
    return QJsonObject { { "status", "generated" }, { "card_format", format }, { "card", card }, { "chars", chars },
        { "explanation_language_code", code }, { "explanation_language_selection", selection } };
}

TEST(LearningCardOutcomeTest, DecoderEdgeCases)
{
    const QJsonObject selective = itemsCard({ selectiveItem("phrase", "looked it up") });
    const qint64 selectiveChars = 12 + 7;
    QJsonObject selectiveStored = readingOutcome("selective_v2", selective, selectiveChars, "de", "source");
    selectiveStored.insert("storage_version", 2);
    QJsonObject withFormat = selective;
    withFormat.insert("format", "selective_v2");
    QJsonObject formatInStored = readingOutcome("selective_v2", withFormat, selectiveChars, "de", "source");
    formatInStored.insert("storage_version", 2);

    const struct {
        const char* name;
        QJsonObject outcome;
        const char* expected;
    } cases[] = {
        { "storage version 3", object(R"({"storage_version":3,"status":"empty"})"), "Unsupported learning storage version" },
        { "storage version 2", object(R"({"storage_version":2,"status":"empty"})"), "ok" },
        { "only a status", object(R"({"status":"empty"})"), "ok" },
        { "unknown status", object(R"({"status":"done"})"), "Cannot initialize from invalid String value" },
        { "no status", object(R"({"card_format":"compact_v1"})"), "library" },
        { "empty compact null card", object(R"({"status":"empty","card_format":"compact_v1","card":null})"), "ok" },
        { "empty compact no card key", object(R"({"status":"empty","card_format":"compact_v1"})"), "library" },
        { "empty compact with chars", object(R"({"status":"empty","card_format":"compact_v1","card":null,"chars":5})"),
            "Invalid non-generated compact result" },
        { "failed selective with card",
            object(R"({"status":"failed","card_format":"selective_v2","card":{"items":[]}})"),
            "Invalid non-generated selective result" },
        { "empty contrastive with chars",
            object(R"({"status":"empty","card_format":"contrastive_v3","card":null,"chars":1})"),
            "Invalid non-generated contrastive result" },
        { "unknown format", object(R"({"status":"empty","card_format":"compact_v9"})"),
            "Cannot initialize from invalid String value" },
        { "unknown selection", object(R"({"status":"empty","explanation_language_selection":"both"})"),
            "Cannot initialize from invalid String value" },
        { "chars as text", object(R"({"status":"empty","chars":"5"})"), "library" },
        { "compact it source", compactOutcome("it", "source"), "ok" },
        { "compact it interface", compactOutcome("it", "interface"), "Invalid compact learning result" },
        { "compact de interface", compactOutcome("de", "interface"), "ok" },
        { "compact no selection", compactOutcome("de", nullptr), "Invalid compact learning result" },
        { "compact chars off by one", compactOutcome("de", "source", 22), "Invalid compact learning result" },
        { "selective interface", readingOutcome("selective_v2", selective, selectiveChars, "de", "interface"),
            "Invalid selective result" },
        { "selective ambiguous sv", readingOutcome("selective_v2", selective, selectiveChars, "sv", "ambiguous_source_interface"),
            "Invalid selective result" },
        { "selective ambiguous fr", readingOutcome("selective_v2", selective, selectiveChars, "fr", "ambiguous_source_interface"),
            "ok" },
        { "selective wire with format", readingOutcome("selective_v2", withFormat, selectiveChars, "de", "source"),
            "Invalid selective wire card keys" },
        { "selective stored with format", formatInStored, "ok" },
        { "selective chars differ", readingOutcome("selective_v2", selective, selectiveChars + 1, "de", "source"),
            "Invalid selective result" },
        { "contrastive wire with format",
            readingOutcome("contrastive_v3", itemsCard({ contrastiveItem("expression", "up") }, "contrastive_v3"), 3, "de",
                "source"),
            "Invalid contrastive wire card keys" },
        { "contrastive chars differ",
            readingOutcome("contrastive_v3", itemsCard({ contrastiveItem("expression", "up") }), 4, "de", "source"),
            "Invalid contrastive result" },
        { "legacy carrying compact",
            object(R"({"status":"generated","card_format":"legacy_v1","card":{"format":"compact_v1","expression":"a","explanation":"b"}})"),
            "Mismatched learning format" },
        { "legacy card of any status",
            object(R"({"status":"empty","card":{"why":"x","items":[]},"chars":7})"), "ok" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(verdict(LearningCardOutcome::decode(test.outcome)), test.expected) << test.name;

    const LearningCardOutcome empty = *LearningCardOutcome::decode(object(R"({"status":"empty","card_format":"compact_v1","card":null})"));
    EXPECT_EQ(empty.status, LearningCardStatus::empty);
    EXPECT_EQ(empty.chars, 0);
    EXPECT_EQ(empty.durationMs, 0);
    EXPECT_FALSE(empty.card);
    EXPECT_EQ(LearningCardOutcome::decode(object(R"({"status":"empty"})"))->cardFormat, LearningCardFormat::legacyV1);
    EXPECT_EQ(LearningCardOutcome::decode(object(R"({"status":"failed","failure_reason":"provider_timeout"})"))->failureReason,
        LearningCardFailureReason::providerTimeout);
    EXPECT_EQ(LearningCardOutcome::decode(object(R"({"status":"failed","failure_reason":"timeout"})"))->failureReason, std::nullopt);
    EXPECT_EQ(LearningCardOutcome::decode(object(R"({"status":"failed","failure_reason":7})"))->failureReason, std::nullopt);
    EXPECT_EQ(LearningCardOutcome::decode(object(R"({"status":"empty","failure_reason":"provider_timeout"})"))->failureReason,
        std::nullopt);
}

TEST(LearningCardOutcomeTest, EveryOutcomeRoundTripsInItsStoredForm)
{
    QList<LearningCardOutcome> outcomes;
    // Every status but `generated`, which only a decoded card carries.
    for (const LearningCardStatus status : allCases<LearningCardStatus>()) {
        if (status == LearningCardStatus::generated)
            continue;
        for (const LearningCardFormat format : allCases<LearningCardFormat>()) {
            LearningCardOutcome outcome = LearningCardOutcome::local(status, request(rawValue(format)), 12);
            if (status == LearningCardStatus::failed)
                outcome.failureReason = LearningCardFailureReason::providerRefusal;
            outcomes.append(outcome);
        }
    }
    outcomes.append(*LearningCardOutcome::decode(compactOutcome("de", "interface")));
    outcomes.append(*LearningCardOutcome::decode(readingOutcome("selective_v2",
        itemsCard({ selectiveItem("word", "up", "n", "adverb") }), 2 + 7 + 1 + 6, "fr", "ambiguous_source_interface")));
    outcomes.append(*LearningCardOutcome::decode(readingOutcome("contrastive_v3",
        itemsCard({ contrastiveItem("structure", "if", pattern({ { "fixed", "if" }, { "slot", "X" } })) }), 6, "de",
        "source")));
    outcomes.append(*LearningCardOutcome::decode(object(
        R"({"status":"generated","card":{"why":"w","items":[{"type":"t","expression":"e","lemma":"l","note":""}]},"dropped_verbatim":2,"dropped_budget":1,"duration_ms":640,"companion_delivery_id":"C","parent_value_delivery_id":"P"})")));
    for (const LearningCardOutcome& outcome : outcomes) {
        const QJsonObject stored = outcome.toJson();
        EXPECT_EQ(stored.value("storage_version"), 2);
        EXPECT_TRUE(stored.contains("card"));
        const JsonResult<LearningCardOutcome> read = LearningCardOutcome::decode(stored);
        ASSERT_TRUE(read) << read.error().description().toStdString();
        EXPECT_EQ(*read, outcome) << QJsonDocument(stored).toJson().toStdString();
    }
}

TEST(LearningCardOutcomeTest, IsValidResponseChecksTheFitToItsRequest)
{
    const LearningCardOutcome compact = *LearningCardOutcome::decode(compactOutcome("de", "source"));
    EXPECT_TRUE(compact.isValidResponse(request()));

    LearningCardOutcome upperIDs = compact;
    upperIDs.companionDeliveryID = request().companionDeliveryID.toUpper();
    upperIDs.parentValueDeliveryID = request().parentValueDeliveryID.toUpper();
    EXPECT_TRUE(upperIDs.isValidResponse(request()));
    LearningCardOutcome otherID = compact;
    otherID.companionDeliveryID = QStringLiteral("other");
    EXPECT_FALSE(otherID.isValidResponse(request()));

    const LearningCardOutcome selective = *LearningCardOutcome::decode(
        readingOutcome("selective_v2", itemsCard({ selectiveItem("phrase", "looked it up") }), 19, "de", "source"));
    EXPECT_TRUE(selective.isValidResponse(request(QStringLiteral("compact_v1"))));
    EXPECT_TRUE(selective.isValidResponse(request(QStringLiteral("selective_v2"))));
    EXPECT_FALSE(selective.isValidResponse(request(QStringLiteral("contrastive_v3"))));

    LearningCardRequest otherCase = request();
    otherCase.translationText = QStringLiteral("I Looked It Up");
    EXPECT_FALSE(compact.isValidResponse(otherCase));
    LearningCardRequest decomposed = request();
    decomposed.translationText = QString::fromUtf8("caf\u00e9");
    LearningCardOutcome accented = compact;
    accented.card = LearningCard(CompactLearningCard { QString::fromUtf8("cafe\u0301"), QStringLiteral("x") });
    EXPECT_FALSE(accented.isValidResponse(decomposed));

    LearningCardRequest interfaceRequest = request();
    interfaceRequest.explanationLanguage = QStringLiteral("interface");
    LearningCardOutcome japanese = compact;
    japanese.explanationLanguageSelection = LearningCardExplanationSelection::interface;
    japanese.explanationLanguageCode = QStringLiteral("ja");
    EXPECT_TRUE(japanese.isValidResponse(interfaceRequest));
    japanese.explanationLanguageCode = QStringLiteral("en");
    EXPECT_FALSE(japanese.isValidResponse(interfaceRequest));
    EXPECT_FALSE(compact.isValidResponse(interfaceRequest));

    LearningCardOutcome cancelled = LearningCardOutcome::local(LearningCardStatus::cancelled, request(), 0);
    EXPECT_FALSE(cancelled.isValidResponse(request()));
    EXPECT_TRUE(LearningCardOutcome::local(LearningCardStatus::empty, request(), 0).isValidResponse(request()));

    const LearningCardOutcome local = LearningCardOutcome::local(LearningCardStatus::disabled, request(), -5);
    EXPECT_EQ(local.durationMs, 0);
    EXPECT_EQ(local.cardFormat, LearningCardFormat::legacyV1);
    EXPECT_EQ(local.companionDeliveryID, request().companionDeliveryID);
}

ExpressionHistoryEntry historyEntry(const QString& transcript, const QString& output)
{
    ExpressionHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = QDateTime::currentDateTimeUtc();
    entry.transcript = transcript;
    entry.outputText = output;
    return entry;
}

LearningCardOutcome generatedCompact()
{
    return *LearningCardOutcome::decode(compactOutcome("de", "source"));
}

TEST(LearningCardHistoryTest, AttachesOnlyADisplayableGeneratedCard)
{
    ExpressionHistoryEntry entry = historyEntry("gesagt", "said");
    const QList<ExpressionHistoryEntry> history { entry };
    const QList<ExpressionHistoryEntry> attached = *LearningCardHistory::attaching(generatedCompact(), entry.id, history, std::nullopt);
    EXPECT_EQ(attached.first().learningCard.value(), generatedCompact());
    EXPECT_TRUE(LearningCardHistory::hasLearningCard(attached.first()));

    for (const LearningCardStatus status : allCases<LearningCardStatus>()) {
        if (status != LearningCardStatus::generated) {
            EXPECT_FALSE(LearningCardHistory::attaching(LearningCardOutcome::local(status, request(), 1), entry.id, attached, std::nullopt))
                << rawValue(status).toStdString();
        }
    }
    LearningCardOutcome blankLegacy;
    blankLegacy.status = LearningCardStatus::generated;
    blankLegacy.card = LearningCard(LegacyLearningCard { " ", { LearningCardItem { "word", " ", {}, {}, "" } } });
    EXPECT_FALSE(LearningCardHistory::attaching(blankLegacy, entry.id, history, std::nullopt));
    EXPECT_FALSE(LearningCardHistory::attaching(generatedCompact(), QUuid::createUuid(), history, std::nullopt));
    EXPECT_FALSE(LearningCardHistory::attaching(generatedCompact(), entry.id, {}, std::nullopt));

    // A stored card that is generated but not displayable is no card worth showing.
    ExpressionHistoryEntry stored = entry;
    stored.learningCard = blankLegacy;
    EXPECT_FALSE(LearningCardHistory::hasLearningCard(stored));

    // Twice the same id: only the first changes.
    const QList<ExpressionHistoryEntry> twice { entry, entry };
    const QList<ExpressionHistoryEntry> first = *LearningCardHistory::attaching(generatedCompact(), entry.id, twice, std::nullopt);
    EXPECT_TRUE(LearningCardHistory::hasLearningCard(first.at(0)));
    EXPECT_FALSE(LearningCardHistory::hasLearningCard(first.at(1)));
}

TEST(LearningCardHistoryTest, BasisIsKeptOnlyWhenItDiffers)
{
    ExpressionHistoryEntry entry = historyEntry(QString::fromUtf8("Caf\u00e9"), "said");
    const QList<ExpressionHistoryEntry> history { entry };
    const auto storedBasis = [&](const LearningCardTextBasis& basis) {
        const QList<ExpressionHistoryEntry> attached = *LearningCardHistory::attaching(generatedCompact(), entry.id, history, basis);
        return attached.first().learningCardBasis.value();
    };
    // Canonically equal texts are the entry's own.
    EXPECT_EQ(storedBasis({ QString::fromUtf8("Cafe\u0301"), "said" }), std::nullopt);
    EXPECT_EQ(storedBasis({ QString::fromUtf8("Caf\u00e9"), "said " }), (LearningCardTextBasis { QString::fromUtf8("Caf\u00e9"), "said " }));

    QList<ExpressionHistoryEntry> withBasis
        = *LearningCardHistory::attaching(generatedCompact(), entry.id, history, LearningCardTextBasis { "a", "b" });
    withBasis = *LearningCardHistory::attaching(generatedCompact(), entry.id, withBasis, std::nullopt);
    EXPECT_EQ(withBasis.first().learningCardBasis, KeptStoredValue<LearningCardTextBasis> {});
    EXPECT_FALSE(withBasis.first().toJson().contains("learningCardBasis"));
}

TEST(LearningCardHistoryTest, ContextsReadTheBasisOrTheEntry)
{
    ExpressionHistoryEntry entry = historyEntry("gesagt", " \n ");
    entry.translationTargetLanguage = TranslationTargetLanguage::english;
    EXPECT_EQ(LearningCardHistory::learningCardContext(entry), std::nullopt);
    EXPECT_EQ(LearningCardHistory::deliveredTranslationContext(entry), std::nullopt);

    entry.learningCardBasis = LearningCardTextBasis { "asked", " the card's " };
    entry.learningCard = generatedCompact();
    EXPECT_EQ(LearningCardHistory::learningCardContext(entry),
        (LearningCardContext { "asked", " the card's ", QStringLiteral("de"), TranslationTargetLanguage::english }));
    EXPECT_EQ(LearningCardHistory::deliveredTranslationContext(entry), std::nullopt);

    const ExpressionHistoryEntry plain = historyEntry("gesagt", "said");
    EXPECT_EQ(LearningCardHistory::learningCardContext(plain), (LearningCardContext { "gesagt", "said", std::nullopt, std::nullopt }));

    // A basis without its translation, or a card of another version, does not read: the entry
    // keeps both as stored and reads as having neither.
    QJsonObject brokenJson = plain.toJson();
    brokenJson.insert("learningCardBasis", QJsonObject { { "source", "x" } });
    EXPECT_FALSE(LearningCardTextBasis::decode(brokenJson.value("learningCardBasis")));
    brokenJson.insert("learningCard", QJsonObject { { "storage_version", 3 }, { "status", "empty" } });
    const ExpressionHistoryEntry broken = ExpressionHistoryEntry::decode(brokenJson).value();
    EXPECT_EQ(broken.learningCard.value(), std::nullopt);
    EXPECT_EQ(broken.learningCardBasis.value(), std::nullopt);
    EXPECT_EQ(LearningCardHistory::learningCardContext(broken), LearningCardHistory::learningCardContext(plain));
    EXPECT_EQ(broken.toJson(), brokenJson);
}

TEST(LearningCardCopyTest, LabelsAndStatusMessages)
{
    EXPECT_EQ(LearningCardCopy(InterfaceLanguage::chinese).typeLabel("Word"), "Word");
    EXPECT_EQ(LearningCardCopy(InterfaceLanguage::chinese).typeLabel("word"), QString::fromUtf8("词汇"));
    EXPECT_EQ(LearningCardCopy(InterfaceLanguage::german).typeLabel("idiom"), "idiom");
    EXPECT_EQ(LearningCardCopy(InterfaceLanguage::korean).typeLabel("phrase"), QString::fromUtf8("구문"));
    EXPECT_EQ(LearningCardCopy(InterfaceLanguage::japanese).statusMessage(LearningCardStatus::disabled),
        QString::fromUtf8("学習サービスは無効になっています。"));
    EXPECT_EQ(LearningCardCopy(InterfaceLanguage::chinese).statusMessage(LearningCardStatus::disabled), QString::fromUtf8("学习服务已关闭。"));
    for (const InterfaceLanguage language : allCases<InterfaceLanguage>()) {
        const LearningCardCopy copy(language);
        for (const LearningCardStatus status : allCases<LearningCardStatus>()) {
            const QString english = LearningCardCopy(InterfaceLanguage::english).statusMessage(status);
            EXPECT_FALSE(copy.statusMessage(status).isEmpty());
            if (language != InterfaceLanguage::english) {
                EXPECT_NE(copy.statusMessage(status), english) << rawValue(language).toStdString();
            }
        }
    }
}

} // namespace
} // namespace venkal
