#pragma once

#include "tests/support/services/venkal_fake_backend.h"

#include <QJsonObject>
#include <QStringList>

namespace venkal::testing {

// The test backend's "official_catalog" function (GET, and "official_catalog_test"): catalog
// version 6 with four Smart Actions items (the writing check, smart reply, the e-mail draft and
// the Markdown conversion), answered by scenario:
//   "ok"               capabilities: result versions [1, 2, 3], local authorization [1]
//   "no_capabilities"  no "capabilities" key: structured and local actions cannot be confirmed
//   "failing"          503 {"error_code": "catalog_unavailable"}
// A request without an accepted bearer is refused with 401 "unauthorized".
class FakeOfficialCatalogFunction {
public:
    explicit FakeOfficialCatalogFunction(VenkalFakeBackend& backend);

    static const QStringList& scenarios();
    bool setScenario(const QString& name);
    const QString& scenario() const { return m_scenario; }
    int requestCount() const { return m_requests; }

    // The catalog answered in the "ok" scenario.
    static QJsonObject catalog(bool withCapabilities = true);

private:
    VenkalFakeBackend& m_backend;
    QString m_scenario = QStringLiteral("ok");
    int m_requests = 0;
};

} // namespace venkal::testing
