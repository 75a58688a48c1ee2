#include "app/shell/runtime_status_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(RuntimeStatusModel, StartsEmptyAndNotifiesOnlyOnChange)
{
    RuntimeStatusModel model;
    QSignalSpy spy(&model, &RuntimeStatusModel::statusMessageChanged);
    EXPECT_EQ(model.statusMessage(), QString());

    model.setStatusMessage(QString()); // already empty
    EXPECT_EQ(spy.count(), 0);

    const QString ready = QStringLiteral("Press Ctrl Ctrl to start voice input.");
    model.setStatusMessage(ready);
    model.setStatusMessage(ready);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), ready);
    EXPECT_EQ(model.statusMessage(), ready);

    model.setStatusMessage(QStringLiteral("Recording…"));
    model.setStatusMessage(QString());
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(model.statusMessage(), QString());
}

// Views bind through the meta-object system, so the property must carry the same rule.
TEST(RuntimeStatusModel, PropertyWritesFollowTheSameRule)
{
    RuntimeStatusModel model;
    QSignalSpy spy(&model, &RuntimeStatusModel::statusMessageChanged);
    EXPECT_TRUE(model.setProperty("statusMessage", QStringLiteral("Syncing")));
    EXPECT_TRUE(model.setProperty("statusMessage", QStringLiteral("Syncing")));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model.property("statusMessage").toString(), QStringLiteral("Syncing"));
}

} // namespace
} // namespace venkal
