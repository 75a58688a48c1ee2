#include "tests/support/fake_official_catalog_function.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace venkal::testing {
namespace {

QJsonObject copyOf(const QString& name, const QString& summary)
{
    return QJsonObject { { QStringLiteral("en"),
        QJsonObject { { QStringLiteral("name"), name }, { QStringLiteral("summary"), summary },
            { QStringLiteral("example_input"), QStringLiteral("Teh numbers is in.") },
            { QStringLiteral("example_output"), QStringLiteral("The numbers are in.") } } } };
}

QJsonObject entry(const QString& id, const QString& name, const QString& summary, const QJsonArray& parameters)
{
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("kind"), QStringLiteral("text_action") },
        { QStringLiteral("host"), QStringLiteral("smart_actions") }, { QStringLiteral("version"), 1 },
        { QStringLiteral("beta"), false }, { QStringLiteral("slot_kind"), QStringLiteral("official_action") },
        { QStringLiteral("parameters"), parameters }, { QStringLiteral("copy"), copyOf(name, summary) } };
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
            if (m_scenario == QLatin1String("failing"))
                return LoopbackHttpResponse::json(
                    503, R"({"error":"The catalog is unavailable.","error_code":"catalog_unavailable"})");
            return LoopbackHttpResponse::json(200,
                QJsonDocument(catalog(m_scenario != QLatin1String("no_capabilities"))).toJson(QJsonDocument::Compact));
        });
    }
}

const QStringList& FakeOfficialCatalogFunction::scenarios()
{
    static const QStringList names { QStringLiteral("ok"), QStringLiteral("no_capabilities"), QStringLiteral("failing") };
    return names;
}

bool FakeOfficialCatalogFunction::setScenario(const QString& name)
{
    if (!scenarios().contains(name))
        return false;
    m_scenario = name;
    return true;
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
