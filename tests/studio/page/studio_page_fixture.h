#pragma once

#include "tests/discover/discover_host_fixture.h"
#include "tests/support/runner/test_wait.h"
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

// The cards whose reading to a screen reader is not where `area` shows them: hidden from it though
// some of the card is in the area's view, or read as showing though wholly out of it.
inline QStringList cardsMisreadInView(const QScrollArea& area, const QList<QWidget*>& cards)
{
    QStringList wrong;
    for (QWidget* card : cards) {
        const QRect placed(card->mapTo(area.viewport(), QPoint(0, 0)), card->size());
        if (AccessibleRole::isHidden(*card) == area.viewport()->rect().intersects(placed))
            wrong << (card->objectName().isEmpty() ? card->accessibleName() : card->objectName());
    }
    return wrong;
}

}  // namespace venkal::testing
