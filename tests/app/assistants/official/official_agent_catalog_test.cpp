#include "app/assistants/official/official_agent_catalog.h"
#include "tests/support/runner/build_tree.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace venkal {
namespace {

QJsonObject validTemplate(const QString& id)
{
    return QJsonObject { { "id", id }, { "version", "1" }, { "category", "reply" }, { "mode", "smart_processing" },
        { "name", "N" }, { "summary", "S" }, { "instructions", "I" }, { "scenarioHint", "" }, { "audienceHint", "" },
        { "guardrails", "" }, { "signaturePhrases", "" }, { "outputLength", "concise" }, { "accent", "cyan" },
        { "symbol", "globe" }, { "sampleInput", "" }, { "sampleOutput", "" }, { "customizableFields", QJsonArray() } };
}

QByteArray documentOf(const QJsonArray& elements)
{
    return QJsonDocument(elements).toJson();
}

TEST(OfficialAgentTemplates, AnyFaultLeavesNoTemplates)
{
    const auto changed = [](const char* key, const QJsonValue& value) {
        QJsonObject element = validTemplate("b");
        if (value.isUndefined())
            element.remove(QLatin1String(key));
        else
            element.insert(QLatin1String(key), value);
        return documentOf({ validTemplate("a"), element });
    };
    const struct {
        const char* name;
        QByteArray document;
        int count;
    } cases[] = {
        { "two good elements", documentOf({ validTemplate("a"), validTemplate("b") }), 2 },
        { "an object at the top", QJsonDocument(validTemplate("a")).toJson(), 0 },
        { "an empty array", "[]", 0 },
        { "not JSON", "[{", 0 },
        { "a mode outside the six", changed("mode", "smartProcessing"), 0 },
        { "a category in another case", changed("category", "Reply"), 0 },
        { "no customizable fields", changed("customizableFields", QJsonValue::Undefined), 0 },
        { "a required text null", changed("summary", QJsonValue::Null), 0 },
        { "empty customizable fields", changed("customizableFields", QJsonArray()), 2 },
        { "no target language", changed("translationTargetLanguage", QJsonValue::Undefined), 2 },
        { "a null target language", changed("translationTargetLanguage", QJsonValue::Null), 2 },
        { "an unknown target language", changed("translationTargetLanguage", "klingon"), 0 },
        { "a key the format does not list", changed("colour", "red"), 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OfficialAgentCatalog::fromDocument(c.document).templates.size(), c.count) << c.name;
}

TEST(OfficialAgentTemplates, LookupIsExactAndTheAssistantsSideIsTrimmed)
{
    QJsonObject spaced = validTemplate(" template.spaced ");
    QJsonObject second = validTemplate("template.a");
    second.insert("category", "fun");
    QJsonObject withLanguages = validTemplate("template.b");
    withLanguages.insert("translationTargetLanguage", "swissGerman");
    withLanguages.insert("replyStyle", "business");
    const OfficialAgentCatalog catalog
        = OfficialAgentCatalog::fromDocument(documentOf({ validTemplate("template.a"), second, spaced, withLanguages }));
    ASSERT_EQ(catalog.templates.size(), 4);
    EXPECT_EQ(catalog.templateWithID("template.a")->category, OfficialAgentCategory::reply) << "the first of two";
    EXPECT_FALSE(catalog.templateWithID("Template.A"));

    ExpressionAgent agent;
    agent.sourceOfficialAgentID = QStringLiteral("  template.a\n");
    EXPECT_EQ(analyticsOfficialAgentTemplate(agent, catalog), catalog.templateWithID("template.a"));
    agent.sourceOfficialAgentID = QStringLiteral("   ");
    EXPECT_FALSE(analyticsOfficialAgentTemplate(agent, catalog));
    agent.sourceOfficialAgentID = QStringLiteral("template.spaced");
    EXPECT_FALSE(analyticsOfficialAgentTemplate(agent, catalog)) << "the resource's own id is never trimmed";

    // Written back with the same keys, an optional one only when it has a value.
    const OfficialAgentTemplate* languages = catalog.templateWithID("template.b");
    EXPECT_EQ(languages->toJson(), withLanguages);
    EXPECT_EQ(OfficialAgentTemplate::decode(languages->toJson(), QString()).value(), *languages);
    EXPECT_FALSE(catalog.templateWithID("template.a")->toJson().contains("inputLanguage"));
}

TEST(OfficialAgentTemplates, TheShippedResourceReads)
{
    QFile file(venkal::testing::checkoutPath(QStringLiteral("resources/OfficialAgentCatalog.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const OfficialAgentCatalog shipped = OfficialAgentCatalog::fromDocument(file.readAll());
    EXPECT_FALSE(shipped.templates.isEmpty());
}

} // namespace
} // namespace venkal
