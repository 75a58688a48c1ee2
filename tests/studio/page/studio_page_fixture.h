#pragma once

#include "tests/discover/discover_host_fixture.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/parts_misread_in_view.h"
#include "ui-kit/access/accessible_role.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

namespace venkal::testing {

// The program's Discover host on a real hub once its start-up sync ended (so nothing of it is
// left running at the end), with the catalog it cached taken away again.
class StudioPageFixture : public DiscoverHostFixture {
protected:
    void SetUp() override
    {
        DiscoverHostFixture::SetUp();
        ASSERT_TRUE(waitUntil([&] { return host->cachedCatalogConfirmed(); }, "the start-up sync"));
        ExpressionWorkspace changed = workspace();
        changed.discover.cachedCatalog.reset();
        hub->userData().setWorkspace(changed);
        analytics->events.clear();
    }
    void load(const QString& scenario)
    {
        function.setScenario(scenario);
        resultOf(host->refreshDiscoverCatalog(), "the refresh");
    }
    // A catalog of `count` entries made from the "studio" one's smart action, voice-translation
    // extension and agent in turn: every group holds cards.
    static QJsonObject bulkCatalog(int count)
    {
        QJsonObject catalog = *testing::FakeOfficialCatalogFunction::catalogOf(QStringLiteral("studio"));
        QList<QJsonObject> kinds;
        for (const QJsonValue& value : catalog.value(QStringLiteral("entries")).toArray()) {
            const QString id = value.toObject().value(QStringLiteral("id")).toString();
            if (id == QLatin1String("official.writing_check") || id == QLatin1String("official.voice_translation.learning")
                || id == QLatin1String("official.agent.email_writer"))
                kinds.append(value.toObject());
        }
        EXPECT_EQ(kinds.size(), 3);
        QJsonArray entries;
        for (int i = 0; i < count && !kinds.isEmpty(); ++i) {
            QJsonObject made = kinds.at(i % kinds.size());
            made.insert(QStringLiteral("id"), QStringLiteral("official.bulk_%1").arg(i));
            entries.append(made);
        }
        catalog.insert(QStringLiteral("entries"), entries);
        return catalog;
    }
    void loadBulk(int count)
    {
        function.setCatalog(bulkCatalog(count));
        ASSERT_TRUE(resultOf(host->refreshDiscoverCatalog(), "the long catalog"));
        ASSERT_EQ(workspace().discover.cachedCatalog->entries.size(), count);
    }

    template <class T> static T* find(QWidget& view, const QString& name) { return view.findChild<T*>(name); }
};

}  // namespace venkal::testing
