#include "app/assistants/official/official_agent_catalog.h"

#include "app/hub/venkal_resource_locator.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace venkal {
namespace {

// A required key: present, not null, of its kind.
JsonResult<QString> templateText(const QJsonObject& object, const char* key, const QString& path)
{
    return json::readRequiredNonNull(object, QLatin1String(key), path, json::readString);
}

template <class E> JsonResult<E> templateChoice(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(text, json::readString(value, path));
    if (const std::optional<E> found = fromRawValue<E>(text))
        return *found;
    return Unexpected { json::dataCorrupted(path, QStringLiteral("Not one of the values.")) };
}

template <class E> JsonResult<E> requiredTemplateChoice(const QJsonObject& object, const char* key, const QString& path)
{
    return json::readRequiredNonNull(object, QLatin1String(key), path, &templateChoice<E>);
}

template <class E> JsonResult<std::optional<E>> optionalTemplateChoice(const QJsonObject& object, const char* key, const QString& path)
{
    const auto value = json::presentValue(object, QLatin1String(key));
    if (!value)
        return std::optional<E>();
    VENKAL_JSON_TRY(choice, templateChoice<E>(*value, json::joinPath(path, QLatin1String(key))));
    return std::optional<E>(choice);
}

} // namespace

JsonResult<OfficialAgentTemplate> OfficialAgentTemplate::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    OfficialAgentTemplate made;
    VENKAL_JSON_TRY(id, templateText(object, "id", path));
    VENKAL_JSON_TRY(version, templateText(object, "version", path));
    VENKAL_JSON_TRY(category, requiredTemplateChoice<OfficialAgentCategory>(object, "category", path));
    VENKAL_JSON_TRY(mode, requiredTemplateChoice<ExpressionAgentMode>(object, "mode", path));
    VENKAL_JSON_TRY(name, templateText(object, "name", path));
    VENKAL_JSON_TRY(summary, templateText(object, "summary", path));
    VENKAL_JSON_TRY(instructions, templateText(object, "instructions", path));
    VENKAL_JSON_TRY(scenarioHint, templateText(object, "scenarioHint", path));
    VENKAL_JSON_TRY(audienceHint, templateText(object, "audienceHint", path));
    VENKAL_JSON_TRY(guardrails, templateText(object, "guardrails", path));
    VENKAL_JSON_TRY(signaturePhrases, templateText(object, "signaturePhrases", path));
    VENKAL_JSON_TRY(outputLength, requiredTemplateChoice<ExpressionOutputLength>(object, "outputLength", path));
    VENKAL_JSON_TRY(accent, requiredTemplateChoice<ExpressionAgentAccent>(object, "accent", path));
    VENKAL_JSON_TRY(symbol, templateText(object, "symbol", path));
    VENKAL_JSON_TRY(target, optionalTemplateChoice<TranslationTargetLanguage>(object, "translationTargetLanguage", path));
    VENKAL_JSON_TRY(input, optionalTemplateChoice<ExpressionInputLanguage>(object, "inputLanguage", path));
    VENKAL_JSON_TRY(reply, optionalTemplateChoice<SmartReplyStyle>(object, "replyStyle", path));
    VENKAL_JSON_TRY(translate, optionalTemplateChoice<SmartTranslateStyle>(object, "translateStyle", path));
    VENKAL_JSON_TRY(sampleInput, templateText(object, "sampleInput", path));
    VENKAL_JSON_TRY(sampleOutput, templateText(object, "sampleOutput", path));
    VENKAL_JSON_TRY(fields, json::readRequiredNonNull(object, QStringLiteral("customizableFields"), path, json::readStringArray));
    made.id = id;
    made.version = version;
    made.category = category;
    made.mode = mode;
    made.name = name;
    made.summary = summary;
    made.instructions = instructions;
    made.scenarioHint = scenarioHint;
    made.audienceHint = audienceHint;
    made.guardrails = guardrails;
    made.signaturePhrases = signaturePhrases;
    made.outputLength = outputLength;
    made.accent = accent;
    made.symbol = symbol;
    made.translationTargetLanguage = target;
    made.inputLanguage = input;
    made.replyStyle = reply;
    made.translateStyle = translate;
    made.sampleInput = sampleInput;
    made.sampleOutput = sampleOutput;
    made.customizableFields = fields;
    return made;
}

QJsonObject OfficialAgentTemplate::toJson() const
{
    QJsonObject object { { "id", id }, { "version", version }, { "category", rawValue(category) }, { "mode", rawValue(mode) },
        { "name", name }, { "summary", summary }, { "instructions", instructions }, { "scenarioHint", scenarioHint },
        { "audienceHint", audienceHint }, { "guardrails", guardrails }, { "signaturePhrases", signaturePhrases },
        { "outputLength", rawValue(outputLength) }, { "accent", rawValue(accent) }, { "symbol", symbol },
        { "sampleInput", sampleInput }, { "sampleOutput", sampleOutput },
        { "customizableFields", QJsonArray::fromStringList(customizableFields) } };
    if (translationTargetLanguage)
        object.insert("translationTargetLanguage", rawValue(*translationTargetLanguage));
    if (inputLanguage)
        object.insert("inputLanguage", rawValue(*inputLanguage));
    if (replyStyle)
        object.insert("replyStyle", rawValue(*replyStyle));
    if (translateStyle)
        object.insert("translateStyle", rawValue(*translateStyle));
    return object;
}

OfficialAgentCatalog OfficialAgentCatalog::fromDocument(const QByteArray& document)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isArray())
        return {};
    OfficialAgentCatalog catalog;
    const QJsonArray elements = parsed.array();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        auto read = OfficialAgentTemplate::decode(elements.at(i), QStringLiteral("[%1]").arg(i));
        if (!read)
            return {};
        catalog.templates.append(std::move(*read));
    }
    return catalog;
}

const OfficialAgentCatalog& OfficialAgentCatalog::bundled()
{
    // A function-local static: one load, safe when several threads race for it.
    static const OfficialAgentCatalog loaded = [] {
        const std::optional<QUrl> location = VenkalResourceLocator::url(QStringLiteral("OfficialAgentCatalog"), QStringLiteral("json"));
        if (!location)
            return OfficialAgentCatalog {};
        QFile file(location->toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return OfficialAgentCatalog {};
        return fromDocument(file.readAll());
    }();
    return loaded;
}

const OfficialAgentTemplate* OfficialAgentCatalog::templateWithID(const QString& id) const
{
    for (const OfficialAgentTemplate& candidate : templates)
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

const OfficialAgentTemplate* analyticsOfficialAgentTemplate(const ExpressionAgent& agent, const OfficialAgentCatalog& catalog)
{
    const QString source = agent.sourceOfficialAgentID.value_or(QString()).trimmed();
    if (source.isEmpty())
        return nullptr;
    return catalog.templateWithID(source);
}

} // namespace venkal
