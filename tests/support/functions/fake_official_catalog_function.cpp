#include "tests/support/functions/fake_official_catalog_function.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace venkal::testing {
namespace {

QJsonObject copyOf(const QString& name, const QString& summary, const QString& chinese = QString())
{
    const auto one = [](const QString& name, const QString& summary) {
        return QJsonObject { { QStringLiteral("name"), name }, { QStringLiteral("summary"), summary },
            { QStringLiteral("example_input"), QStringLiteral("Teh numbers is in.") },
            { QStringLiteral("example_output"), QStringLiteral("The numbers are in.") } };
    };
    QJsonObject copies { { QStringLiteral("en"), one(name, summary) } };
    if (!chinese.isEmpty())
        copies.insert(QStringLiteral("zh"), one(chinese, summary));
    return copies;
}

QJsonObject entry(const QString& id, const QString& name, const QString& summary, const QJsonArray& parameters)
{
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("text_action") },
        { QStringLiteral("host"), QStringLiteral("smart_actions") }, { QStringLiteral("version"), 1 },
        { QStringLiteral("beta"), false }, { QStringLiteral("slot_kind"), QStringLiteral("official_action") },
        { QStringLiteral("parameters"), parameters }, { QStringLiteral("copy"), copyOf(name, summary) } };
}

QJsonObject choice(const QString& key, const QStringList& values)
{
    return QJsonObject { { QStringLiteral("key"), key }, { QStringLiteral("values"), QJsonArray::fromStringList(values) },
        { QStringLiteral("default"), values.first() } };
}

// The Studio's catalog: the four actions with Chinese names, the learning extension and two
// official assistants.
QJsonObject studioCatalog(qint64 version)
{
    QJsonObject catalog = FakeOfficialCatalogFunction::catalog();
    QJsonArray entries = catalog.value(QStringLiteral("entries")).toArray();
    const QStringList chinese { QStringLiteral("写作检查"), QStringLiteral("智能回复"), QStringLiteral("起草邮件"),
        QStringLiteral("转为 Markdown") };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject item = entries.at(i).toObject();
        const QJsonObject english = item.value(QStringLiteral("copy")).toObject().value(QStringLiteral("en")).toObject();
        item.insert(QStringLiteral("copy"),
            copyOf(english.value(QStringLiteral("name")).toString(), english.value(QStringLiteral("summary")).toString(),
                chinese.value(i)));
        entries.replace(i, item);
    }
    QJsonObject learning = entry(QStringLiteral("official.voice_translation.learning"), QStringLiteral("Learning cards"),
        QStringLiteral("A language tip with each voice translation."),
        QJsonArray { choice(QStringLiteral("explanation_language"), { QStringLiteral("follow_speech"), QStringLiteral("interface") }),
            choice(QStringLiteral("surface"), { QStringLiteral("toast"), QStringLiteral("history_only") }) });
    learning.insert(QStringLiteral("host"), QStringLiteral("voice_translation"));
    learning.insert(QStringLiteral("slot_kind"), QStringLiteral("official_extension"));
    learning.insert(QStringLiteral("copy"),
        copyOf(QStringLiteral("Learning cards"), QStringLiteral("A language tip with each voice translation."), QStringLiteral("学习卡片")));
    entries.append(learning);
    QJsonObject writer = entry(QStringLiteral("official.agent.email_writer"), QStringLiteral("Email writer"),
        QStringLiteral("Speak the gist, get the e-mail."),
        QJsonArray { choice(QStringLiteral("tone"), { QStringLiteral("friendly"), QStringLiteral("professional") }) });
    writer.insert(QStringLiteral("host"), QStringLiteral("standalone"));
    writer.insert(QStringLiteral("slot_kind"), QStringLiteral("official_agent"));
    writer.insert(QStringLiteral("copy"),
        copyOf(QStringLiteral("Email writer"), QStringLiteral("Speak the gist, get the e-mail."), QStringLiteral("邮件助手")));
    entries.append(writer);
    QJsonObject prompt = entry(QStringLiteral("official.agent.voice_prompt"), QStringLiteral("Voice prompt"),
        QStringLiteral("Turns a spoken idea into a prompt."), QJsonArray {});
    prompt.insert(QStringLiteral("host"), QStringLiteral("standalone"));
    prompt.insert(QStringLiteral("slot_kind"), QStringLiteral("official_agent"));
    prompt.insert(QStringLiteral("beta"), true);
    prompt.insert(QStringLiteral("copy"),
        copyOf(QStringLiteral("Voice prompt"), QStringLiteral("Turns a spoken idea into a prompt."), QStringLiteral("语音提示词")));
    entries.append(prompt);
    catalog.insert(QStringLiteral("catalog_version"), version);
    catalog.insert(QStringLiteral("entries"), entries);
    QJsonObject capabilities = catalog.value(QStringLiteral("capabilities")).toObject();
    capabilities.insert(QStringLiteral("learning_card_formats"),
        QJsonArray { QStringLiteral("compact_v1"), QStringLiteral("contrastive_v3") });
    catalog.insert(QStringLiteral("capabilities"), capabilities);
    return catalog;
}

QJsonObject withoutEntry(QJsonObject catalog, const QString& id)
{
    QJsonArray kept;
    for (const QJsonValue& item : catalog.value(QStringLiteral("entries")).toArray())
        if (item.toObject().value(QStringLiteral("id")).toString() != id)
            kept.append(item);
    catalog.insert(QStringLiteral("entries"), kept);
    return catalog;
}

QJsonObject flag(const QString& key, bool value)
{
    return QJsonObject { { QStringLiteral("key"), key }, { QStringLiteral("type"), QStringLiteral("boolean") },
        { QStringLiteral("default"), value } };
}

} // namespace

FakeOfficialCatalogFunction::FakeOfficialCatalogFunction(VenkalFakeBackend& backend) : m_backend(backend)
{
    for (const QByteArray& path : { QByteArray("/official_catalog"), QByteArray("/official_catalog_test") }) {
        backend.server().route("GET", path, [this](const LoopbackHttpRequest& request) {
            ++m_requests;
            if (!m_backend.accountForRequest(request))
                return LoopbackHttpResponse::json(401, R"({"error":"The ID token was refused.","error_code":"unauthorized"})");
            const std::optional<QJsonObject> served = m_catalog ? m_catalog : catalogOf(m_scenario);
            if (!served)
                return LoopbackHttpResponse::json(
                    503, R"({"error":"The catalog is unavailable.","error_code":"catalog_unavailable"})");
            const QByteArray body = QJsonDocument(*served).toJson(QJsonDocument::Compact);
            if (!m_catalog && m_scenario == QLatin1String("hold"))
                return m_backend.holdFunctionAnswer([body] { return LoopbackHttpResponse::json(200, body); });
            return LoopbackHttpResponse::json(200, body);
        });
    }
}

const QStringList& FakeOfficialCatalogFunction::scenarios()
{
    static const QStringList names { QStringLiteral("ok"), QStringLiteral("no_capabilities"), QStringLiteral("failing"),
        QStringLiteral("studio"), QStringLiteral("retired"), QStringLiteral("older"), QStringLiteral("paused"),
        QStringLiteral("unreadable"), QStringLiteral("hold") };
    return names;
}

bool FakeOfficialCatalogFunction::setScenario(const QString& name)
{
    if (!scenarios().contains(name))
        return false;
    m_scenario = name;
    m_catalog.reset();
    return true;
}

void FakeOfficialCatalogFunction::setCatalog(const QJsonObject& catalog)
{
    m_catalog = catalog;
}

std::optional<QJsonObject> FakeOfficialCatalogFunction::catalogOf(const QString& scenario)
{
    if (scenario == QLatin1String("failing"))
        return std::nullopt;
    if (scenario == QLatin1String("no_capabilities"))
        return catalog(false);
    if (scenario == QLatin1String("studio") || scenario == QLatin1String("hold"))
        return studioCatalog(8);
    if (scenario == QLatin1String("retired"))
        return withoutEntry(studioCatalog(9), QStringLiteral("official.writing_check"));
    if (scenario == QLatin1String("older"))
        return withoutEntry(studioCatalog(7), QStringLiteral("official.smart_reply"));
    if (scenario == QLatin1String("paused")) {
        QJsonObject paused = studioCatalog(8);
        paused.insert(QStringLiteral("discover_enabled"), false);
        return paused;
    }
    if (scenario == QLatin1String("unreadable")) {
        QJsonObject unreadable = studioCatalog(9);
        QJsonArray entries = unreadable.value(QStringLiteral("entries")).toArray();
        QJsonObject check = entries.at(0).toObject();
        QJsonArray parameters = check.value(QStringLiteral("parameters")).toArray();
        parameters.append(QJsonObject { { QStringLiteral("key"), QStringLiteral("max_suggestions") },
            { QStringLiteral("type"), QStringLiteral("number") }, { QStringLiteral("default"), 5 } });
        check.insert(QStringLiteral("parameters"), parameters);
        entries.replace(0, check);
        unreadable.insert(QStringLiteral("entries"), entries);
        return unreadable;
    }
    return catalog(true);
}

QJsonObject FakeOfficialCatalogFunction::catalog(bool withCapabilities)
{
    const QJsonObject presentation { { QStringLiteral("key"), QStringLiteral("presentation") },
        { QStringLiteral("values"), QJsonArray { QStringLiteral("suggestions"), QStringLiteral("full_text") } },
        { QStringLiteral("default"), QStringLiteral("suggestions") } };
    const QJsonArray entries {
        entry(QStringLiteral("official.writing_check"), QStringLiteral("Writing check"),
            QStringLiteral("Finds spelling, grammar and punctuation mistakes."),
            QJsonArray { presentation, flag(QStringLiteral("check_spelling"), true), flag(QStringLiteral("check_grammar"), true),
                flag(QStringLiteral("check_punctuation"), true) }),
        entry(QStringLiteral("official.smart_reply"), QStringLiteral("Smart reply"),
            QStringLiteral("Writes a reply in the direction you choose."), QJsonArray {}),
        entry(QStringLiteral("official.draft_email"), QStringLiteral("Draft e-mail"),
            QStringLiteral("Turns notes into an e-mail draft."), QJsonArray { flag(QStringLiteral("include_subject"), true) }),
        entry(QStringLiteral("official.convert_to_markdown"), QStringLiteral("Convert to Markdown"),
            QStringLiteral("Converts rich text to Markdown on this computer."), QJsonArray {}),
    };
    QJsonObject answer { { QStringLiteral("catalog_version"), 6 }, { QStringLiteral("discover_enabled"), true },
        { QStringLiteral("entries"), entries } };
    if (withCapabilities)
        answer.insert(QStringLiteral("capabilities"),
            QJsonObject { { QStringLiteral("learning_card_formats"), QJsonArray { QStringLiteral("compact_v1") } },
                { QStringLiteral("official_result_versions"), QJsonArray { 1, 2, 3 } },
                { QStringLiteral("local_action_authorization_versions"), QJsonArray { 1 } } });
    return answer;
}

} // namespace venkal::testing
