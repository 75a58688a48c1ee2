// The panel's drag handle: origins from the press and the pointer's travel (y down), nothing
// without a press or after the release, the newest handler used, the open hand shown; and the
// panel's header hands its drags on.

#include "voice-command-panel/hud/vozudi_ridi_hud_drag_region.h"

#include "tests/support/runner/test_wait.h"
#include "tests/voice-command-panel/voice_command_preview_panel_rig.h"
#include "voice-command-panel/hud/voice_command_preview_panel_controller.h"
#include "voice-command-panel/voice_command_preview_panel_widget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace venkal {
namespace {

void sendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

TEST(VozudiRidiHUDDragRegion, ADragReportsTheStartingOriginMovedByThePointersTravel)
{
    QWidget window;
    window.setGeometry(200, 150, 300, 80);
    auto* region = new VozudiRidiHUDDragRegion(&window);
    region->setGeometry(0, 0, 300, 40);
    window.show();
    EXPECT_EQ(region->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(region->objectName(), QStringLiteral("vozudi-ridi-hud-drag"));
    QList<QPoint> moves;
    region->setOnMove([&](QPoint origin) { moves.append(origin); });
    const QPoint origin = window.frameGeometry().topLeft();
    const QPoint start = region->mapToGlobal(QPoint(10, 10));

    // No press: nothing.
    sendMouse(region, QEvent::MouseMove, start + QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(moves.isEmpty());

    sendMouse(region, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(region->isDragging());
    sendMouse(region, QEvent::MouseMove, start + QPoint(40, 10), Qt::NoButton, Qt::LeftButton);
    // Each step from the press, not from the step before; y grows downwards.
    sendMouse(region, QEvent::MouseMove, start + QPoint(-3, 25), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves[0], origin + QPoint(40, 10));
    EXPECT_EQ(moves[1], origin + QPoint(-3, 25));

    // A handler replaced mid-drag takes the next step.
    QList<QPoint> later;
    region->setOnMove([&](QPoint moved) { later.append(moved); });
    sendMouse(region, QEvent::MouseMove, start + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(later, QList<QPoint>({ origin + QPoint(1, 1) }));

    sendMouse(region, QEvent::MouseButtonRelease, start + QPoint(1, 1), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(region->isDragging());
    sendMouse(region, QEvent::MouseMove, start + QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(later.size(), 1) << "nothing after the release";
    EXPECT_EQ(moves.size(), 2);

    // The right button drags nothing.
    sendMouse(region, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(region->isDragging());
}

TEST(VozudiRidiHUDDragRegion, ThePanelsHeaderHandsItsDragsOn)
{
    voice_command_panel_test::PanelRig rig;
    rig.load(voice_command_test::planOf({ voice_command_test::readyOutcome("o1") }));
    VoiceCommandPreviewPanelModel model(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    VoiceCommandPreviewPanelWidget panel(&model);
    panel.setGeometry(100, 100, VoiceCommandPreviewPanelWidget::panelWidth, panel.contentHeight());
    panel.show();
    auto* region = panel.findChild<VozudiRidiHUDDragRegion*>(QStringLiteral("vozudi-ridi-hud-drag"));
    ASSERT_TRUE(region);
    EXPECT_GT(region->width(), 0) << "the room between the title and the close button";
    QSignalSpy moved(&panel, &VoiceCommandPreviewPanelWidget::windowMoveRequested);
    const QPoint start = region->mapToGlobal(QPoint(region->width() / 2, region->height() / 2));
    sendMouse(region, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouse(region, QEvent::MouseMove, start + QPoint(12, -7), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.first().first().toPoint(), panel.frameGeometry().topLeft() + QPoint(12, -7));
}

// The controller puts the window where the header was dragged, and keeps it there as the content
// grows.
TEST(VozudiRidiHUDDragRegion, TheControllerKeepsTheWindowWhereItWasDragged)
{
    voice_command_panel_test::PanelRig rig;
    rig.load(voice_command_test::planOf({ voice_command_test::readyOutcome("o1") }));
    VoiceCommandPreviewPanelController panel(true);
    panel.show(rig.store, InterfaceLanguage::english, {}, rig.callbacks());
    ASSERT_TRUE(panel.window() && panel.view());
    const QPoint dragged(123, 98);
    emit panel.view()->windowMoveRequested(dragged);
    ASSERT_TRUE(testing::waitUntil([&] { return panel.window()->frameGeometry().topLeft() == dragged; }, "the window at the dragged origin"));

    auto* content = new QWidget;
    content->setMinimumHeight(120);
    panel.showConnectionContent(content);
    ASSERT_TRUE(testing::waitUntil([&] { return panel.window()->height() == panel.view()->contentHeight(); }, "the window grown"));
    EXPECT_EQ(panel.window()->frameGeometry().topLeft(), dragged) << "not placed back";
    panel.dismiss();
}

} // namespace
} // namespace venkal
