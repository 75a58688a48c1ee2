#pragma once

#include "tests/discover/discover_host_fixture.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/parts_misread_in_view.h"
#include "ui-kit/access/accessible_role.h"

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
    template <class T> static T* find(QWidget& view, const QString& name) { return view.findChild<T*>(name); }
};

}  // namespace venkal::testing
