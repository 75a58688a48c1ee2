#pragma once

#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace venkal::testing {

// The test backend's "official_catalog" function (GET, and "official_catalog_test"), answered
// by scenario:
//   "ok"               version 6, four Smart Actions items (the writing check, smart reply, the
//                      e-mail draft, the Markdown conversion); result versions [1, 2, 3], local
//                      authorization [1]
//   "no_capabilities"  "ok" without "capabilities": structured and local actions cannot be confirmed
//   "failing"          503 {"error_code": "catalog_unavailable"}
//   "studio"           version 8: the four actions, the learning extension
//                      ("official.voice_translation.learning": "explanation_language", "surface"),
//                      the e-mail writer assistant ("official.agent.email_writer": "tone") and the
//                      beta voice prompt assistant ("official.agent.voice_prompt"), copies in
//                      "en" and "zh", learning-card formats compact_v1 and contrastive_v3
//   "retired"          "studio" as version 9 without the writing check
//   "older"            "studio" as version 7 without smart reply
//   "paused"           "studio" with Discover switched off
//   "unreadable"       "studio" as version 9 whose writing check has a parameter of type "number"
//   "hold"             "studio", answered only when the backend releases its held answers
// A catalog set by a test (or POST /__official_catalog {"catalog": ...}) is served as it is
// until another scenario is chosen. A request without an accepted bearer is refused with 401.
class FakeOfficialCatalogFunction {
public:
    explicit FakeOfficialCatalogFunction(VenkalFakeBackend& backend);

    static const QStringList& scenarios();
    bool setScenario(const QString& name);
    void setCatalog(const QJsonObject& catalog);
    const QString& scenario() const { return m_scenario; }
    int requestCount() const { return m_requests; }

    // The catalog answered in the "ok" scenario.
    static QJsonObject catalog(bool withCapabilities = true);
    // The catalog a scenario answers with (none for "failing").
    static std::optional<QJsonObject> catalogOf(const QString& scenario);

private:
    VenkalFakeBackend& m_backend;
    QString m_scenario = QStringLiteral("ok");
    std::optional<QJsonObject> m_catalog;
    int m_requests = 0;
};

} // namespace venkal::testing
