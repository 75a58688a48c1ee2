#include "platform/linux/system_tray_item.h"

#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(SystemTrayItem, AccessibleLabelStandsInForAMissingToolTip)
{
    SystemTrayItem item;
    item.setAccessibleLabel(QStringLiteral("Venkal recording"));
    EXPECT_EQ(item.systemTrayIcon().toolTip(), QStringLiteral("Venkal recording"));

    item.setToolTip(QStringLiteral("Venkal – ready"));
    item.setAccessibleLabel(QStringLiteral("Venkal"));
    EXPECT_EQ(item.systemTrayIcon().toolTip(), QStringLiteral("Venkal – ready"));

    item.setToolTip(QString());
    EXPECT_EQ(item.systemTrayIcon().toolTip(), QStringLiteral("Venkal"));
}

TEST(SystemTrayItem, OnlyAPrimaryClickActivates)
{
    SystemTrayItem item;
    QMenu menu;
    item.setMenu(&menu);
    EXPECT_EQ(item.systemTrayIcon().contextMenu(), &menu);

    QSignalSpy activations(&item, &TrayItem::activated);
    const struct {
        QSystemTrayIcon::ActivationReason reason;
        int activations;
    } cases[] = {
        { QSystemTrayIcon::Context, 0 },
        { QSystemTrayIcon::MiddleClick, 0 },
        { QSystemTrayIcon::Trigger, 1 },
        { QSystemTrayIcon::DoubleClick, 1 },
    };
    for (const auto& entry : cases) {
        activations.clear();
        emit item.systemTrayIcon().activated(entry.reason);
        EXPECT_EQ(activations.size(), entry.activations) << int(entry.reason);
    }
}

} // namespace
} // namespace venkal
