#include "app/catalog/official_catalog.h"
#include "catalog/official_catalog_service.h"

#include "tests/support/functions/fake_official_catalog_function.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::FakeOfficialCatalogFunction;
using testing::VenkalFakeBackend;
using Parameters = QMap<QString, OfficialParameterValue>;

QJsonObject parsed(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// An entry with every required key; `edit` changes it.
QJsonObject entryJSON(const QString& id, std::function<void(QJsonObject&)> edit = {})
{
    QJsonObject entry = FakeOfficialCatalogFunction::catalog().value("entries").toArray().at(1).toObject();
    entry.insert("id", id);
    if (edit)
        edit(entry);
    return entry;
}

TEST(OfficialCatalog, EntriesThatDoNotReadAreLeftOut)
{
    const QJsonArray entries {
        entryJSON("official.a", [](QJsonObject& e) { e.remove("slot_kind"); }),
        entryJSON("official.b",
            [](QJsonObject& e) {
                QJsonObject copy = e.value("copy").toObject();
                QJsonObject english = copy.value("en").toObject();
                english.remove("example_output");
                copy.insert("en", english);
                e.insert("copy", copy);
            }),
        entryJSON("official.c", [](QJsonObject& e) { e.insert("default_shortcut", QJsonValue()); }),
        entryJSON("official.d", [](QJsonObject& e) { e.remove("beta"); }),
        QJsonValue(3),
    };
    const auto catalog = OfficialCatalog::decode(QJsonObject { { "catalog_version", 6 }, { "entries", entries } });
    ASSERT_TRUE(catalog);
    ASSERT_EQ(catalog->entries.size(), 1);
    EXPECT_EQ(catalog->entries[0].id, QStringLiteral("official.c"));
    EXPECT_TRUE(catalog->discoverEnabled);
    EXPECT_FALSE(catalog->capabilities);

    struct Row {
        const char* name;
        const char* json;
        bool reads;
    };
    for (const Row& row : {
             Row { "no entries", R"({"catalog_version":6})", false },
             Row { "entries not a list", R"({"catalog_version":6,"entries":{}})", false },
             Row { "no version", R"({"entries":[]})", false },
             Row { "empty list", R"({"catalog_version":6,"entries":[],"discover_enabled":false})", true },
             Row { "null capabilities", R"({"catalog_version":6,"entries":[],"capabilities":null})", true },
             Row { "empty capabilities", R"({"catalog_version":6,"entries":[],"capabilities":{}})", true },
             Row { "versions as text", R"({"catalog_version":6,"entries":[],"capabilities":{"official_result_versions":["3"]}})", false },
         })
        EXPECT_EQ(bool(OfficialCatalog::decode(parsed(row.json))), row.reads) << row.name;
    EXPECT_FALSE(OfficialCatalog::decode(parsed(R"({"catalog_version":6,"entries":[],"discover_enabled":false})"))->discoverEnabled);
    const auto empty = OfficialCatalog::decode(parsed(R"({"catalog_version":6,"entries":[],"capabilities":{}})"));
    EXPECT_EQ(empty->capabilities, OfficialCatalogCapabilities {});
}

// The list's length is bounded before any entry is read, and an id read twice keeps its first
// entry (every lookup answers the first; a second card would add the first under its own name).
TEST(OfficialCatalog, LongListsAreRefusedAndRepeatedIDsKeepTheirFirstEntry)
{
    const auto entries = [](qsizetype count) {
        QJsonArray list;
        for (qsizetype i = 0; i < count; ++i)
            list.append(entryJSON(QStringLiteral("official.item_%1").arg(i)));
        return QJsonObject { { "catalog_version", 6 }, { "entries", list } };
    };
    const auto atBound = OfficialCatalog::decode(entries(OfficialCatalog::maximumEntries));
    ASSERT_TRUE(atBound);
    EXPECT_EQ(atBound->entries.size(), OfficialCatalog::maximumEntries);
    const auto over = OfficialCatalog::decode(entries(OfficialCatalog::maximumEntries + 1));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().codingPath, QStringLiteral("entries"));
    EXPECT_EQ(over.error().message, QStringLiteral("More than 1000 entries."));

    const auto named = [](const QString& id, const QString& name) {
        return entryJSON(id, [&](QJsonObject& e) {
            QJsonObject copy = e.value("copy").toObject();
            QJsonObject english = copy.value("en").toObject();
            english.insert("name", name);
            copy.insert("en", english);
            e.insert("copy", copy);
        });
    };
    const auto repeated = OfficialCatalog::decode(QJsonObject { { "catalog_version", 6 },
        { "entries", QJsonArray { named("official.a", "First"), named("official.b", "Other"), named("official.a", "Second") } } });
    ASSERT_TRUE(repeated);
    ASSERT_EQ(repeated->entries.size(), 2);
    EXPECT_EQ(repeated->entries[0].localizedCopy("en")->name, QStringLiteral("First"));
    EXPECT_EQ(repeated->entries[1].id, QStringLiteral("official.b"));
}

TEST(OfficialCatalog, ParametersAreReadStrictly)
{
    struct Row {
        const char* name;
        const char* json;
        bool reads;
    };
    for (const Row& row : {
             Row { "no type is an enumeration", R"({"key":"tone","values":["warm","cool"],"default":"warm"})", true },
             Row { "unknown type", R"({"key":"tone","type":"Boolean","default":true})", false },
             Row { "Boolean default as text", R"({"key":"short","type":"boolean","default":"true"})", false },
             Row { "Boolean", R"({"key":"short","type":"boolean","default":true})", true },
             Row { "Boolean with values", R"({"key":"short","type":"boolean","values":["true","false"],"default":true})", false },
             Row { "an extra key", R"({"key":"tone","values":["warm"],"default":"warm","label":"Tone"})", false },
             Row { "empty values", R"({"key":"tone","values":[],"default":"warm"})", false },
             Row { "repeated value", R"({"key":"tone","values":["warm","warm"],"default":"warm"})", false },
             Row { "empty value", R"({"key":"tone","values":["warm",""],"default":"warm"})", false },
             Row { "default not listed", R"({"key":"tone","values":["warm"],"default":"cool"})", false },
             Row { "empty key", R"({"key":"","values":["warm"],"default":"warm"})", false },
             Row { "a blank key", R"({"key":" ","values":["warm"],"default":"warm"})", true },
         }) {
        const auto parameter = OfficialCatalogParameter::decode(parsed(row.json), QString());
        EXPECT_EQ(bool(parameter), row.reads) << row.name;
        if (parameter) {
            const auto again = OfficialCatalogParameter::decode(parameter->toJson(), QString());
            ASSERT_TRUE(again) << row.name;
            EXPECT_EQ(*again, *parameter) << row.name << " round trip";
        }
    }
    const auto flag = OfficialCatalogParameter::decode(parsed(R"({"key":"short","type":"boolean","default":true})"), QString());
    EXPECT_EQ(flag->values, (QStringList { "true", "false" }));
    EXPECT_EQ(flag->wireValue("false"), OfficialParameterValue { false });
    EXPECT_FALSE(flag->wireValue("yes"));
    // The saved selection loses only the value that does not read.
    const auto saved = OfficialParameterValues::decodeSaved(parsed(R"({"tone":"warm","short":true,"count":3})"), QString());
    EXPECT_EQ(*saved, (Parameters { { "tone", QStringLiteral("warm") }, { "short", true } }));
    EXPECT_FALSE(OfficialParameterValues::decodeSaved(QJsonValue(), QString()));
}

TEST(OfficialCatalog, SelectionsAreCompletedAndChecked)
{
    const auto catalog = OfficialCatalog::decode(FakeOfficialCatalogFunction::catalog());
    const OfficialCatalogEntry* check = catalog->entry("official.writing_check");
    ASSERT_TRUE(check);
    const auto completed = check->typedParameters({});
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->value("presentation"), OfficialParameterValue { QStringLiteral("suggestions") });
    EXPECT_EQ(completed->size(), 4);
    for (const Parameters& refused : {
             Parameters { { "presentation", QStringLiteral("Suggestions") } },
             Parameters { { "undeclared", true } },
             Parameters { { "check_spelling", QStringLiteral("true") } },
             Parameters { { "check_spelling", false }, { "check_grammar", false }, { "check_punctuation", false } },
         })
        EXPECT_EQ(check->typedParameters(refused).error(), OfficialParameterError::invalidSelection);
    EXPECT_TRUE(check->typedParameters({ { "check_spelling", false }, { "check_grammar", false } }));

    const OfficialCatalogEntry* reply = catalog->entry("official.smart_reply");
    EXPECT_EQ(reply->localizedCopy("fr")->name, QStringLiteral("Smart reply")) << "English stands in";
    OfficialCatalogEntry chineseOnly = *reply;
    chineseOnly.copy = { { "zh", reply->copy.value("en") } };
    EXPECT_FALSE(chineseOnly.localizedCopy("ja"));
}

class OfficialCatalogFetchTest : public ::testing::Test {
protected:
    OfficialCatalogFetchTest() { backend.acceptIDToken("catalog-token", "account-1"); }

    Result<OfficialCatalog, OfficialCatalogFetchFailure> fetch(const QString& token, std::chrono::milliseconds idle = std::chrono::seconds(90))
    {
        OfficialCatalogService::Options options;
        options.endpoint = [this] { return backend.functionURL("official_catalog").toString(); };
        options.idleTimeout = idle;
        OfficialCatalogService service(&network, options);
        return testing::resultOf(service.fetch(token));
    }

    static std::optional<FirebaseAuthenticatedServiceError> serviceError(const Result<OfficialCatalog, OfficialCatalogFetchFailure>& r)
    {
        if (r)
            return std::nullopt;
        if (const auto* error = std::get_if<FirebaseAuthenticatedServiceError>(&r.error()))
            return *error;
        return std::nullopt;
    }

    QNetworkAccessManager network;
    VenkalFakeBackend backend;
    FakeOfficialCatalogFunction function { backend };
};

TEST_F(OfficialCatalogFetchTest, AFetchedCatalogIsConfirmedAndAStoredOneIsNot)
{
    const auto fetched = fetch(" \tcatalog-token\n");
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->catalogVersion, 6);
    EXPECT_EQ(fetched->entries.size(), 4);
    EXPECT_TRUE(fetched->supportsOfficialResultV3());
    EXPECT_TRUE(fetched->supportsLocalActionAuthorization());
    const auto stored = OfficialCatalog::decode(fetched->toJson());
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->toJson().contains("capabilitiesConfirmed"));
    EXPECT_FALSE(stored->supportsOfficialResultV3());
    EXPECT_NE(*stored, *fetched) << "they differ only in the confirmation";

    function.setScenario("no_capabilities");
    const auto bare = fetch("catalog-token");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->supportsOfficialResultV3());
    EXPECT_FALSE(bare->supportsLocalActionAuthorization());
}

TEST_F(OfficialCatalogFetchTest, FailuresKeepTheServiceWords)
{
    EXPECT_EQ(serviceError(fetch("   "))->errorCase(), FirebaseAuthenticatedServiceError::Case::missingAuthToken);
    EXPECT_EQ(function.requestCount(), 0) << "a blank token sends nothing";

    function.setScenario("failing");
    const auto failed = serviceError(fetch("catalog-token"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->server()->statusCode, 503);
    EXPECT_EQ(failed->server()->message, QStringLiteral("catalog_unavailable"));

    function.setScenario("ok");
    EXPECT_EQ(serviceError(fetch("refused-token"))->server()->statusCode, 401) << "no status is treated specially";

    backend.server().route("GET", "/official_catalog", [](const testing::LoopbackHttpRequest&) {
        testing::LoopbackHttpResponse empty;
        empty.status = 204;
        return empty;
    });
    EXPECT_EQ(serviceError(fetch("catalog-token"))->errorCase(), FirebaseAuthenticatedServiceError::Case::invalidResponse);

    // An answer that lists nothing readable is no catalog, and neither is one over the bound.
    QJsonArray tooMany;
    for (qsizetype i = 0; i <= OfficialCatalog::maximumEntries; ++i)
        tooMany.append(entryJSON(QStringLiteral("official.item_%1").arg(i)));
    for (const QJsonArray& entries : { QJsonArray {}, QJsonArray { entryJSON("official.a", [](QJsonObject& e) { e.remove("slot_kind"); }) }, tooMany }) {
        const QByteArray body = QJsonDocument(QJsonObject { { "catalog_version", 7 }, { "entries", entries } }).toJson();
        backend.server().route("GET", "/official_catalog", [body](const testing::LoopbackHttpRequest&) {
            testing::LoopbackHttpResponse answer;
            answer.body = body;
            return answer;
        });
        EXPECT_EQ(serviceError(fetch("catalog-token"))->errorCase(), FirebaseAuthenticatedServiceError::Case::invalidResponse)
            << entries.size() << " entries";
    }

    backend.server().route("GET", "/official_catalog", [](const testing::LoopbackHttpRequest&) {
        testing::LoopbackHttpResponse hang;
        hang.hang = true;
        return hang;
    });
    const auto stalled = fetch("catalog-token", std::chrono::milliseconds(200));
    ASSERT_FALSE(stalled);
    ASSERT_TRUE(std::holds_alternative<BackendTransportError>(stalled.error()));
    EXPECT_EQ(std::get<BackendTransportError>(stalled.error()).kind, BackendTransportError::Kind::timedOut)
        << "an idle limit is a time-out, never a cancel";
}

} // namespace
} // namespace venkal
