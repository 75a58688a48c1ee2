// Walks the HUD arbiter and screen contexts through a scripted two-screen session and prints,
// after each step, which HUD is shown on which screen and where. The screens are scripted
// (the program runs offscreen); the panels are real floating HUD panels.
//
//     venkal_hud_screen_walkthrough

#include "app/design/hud/venkal_hud_panel.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "platform/fake/scripted_screen_environment.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using venkal::ScreenDescription;
using venkal::ScriptedScreenEnvironment;
using venkal::VenkalHUDPresentationArbiter;
using venkal::VenkalHUDScreenContext;

// A HUD controller reduced to what the arbiter and the context ask of one: a floating panel
// centred at the top of its screen's visible frame, 12 pixels down.
class DemoHUD final : public QObject {
public:
    DemoHUD(const char* name, bool counts, VenkalHUDPresentationArbiter& arbiter, ScriptedScreenEnvironment& screens)
        : placementContext(VenkalHUDScreenContext::pinned(&screens))
        , m_name(name)
        , m_arbiter(arbiter)
        , m_screens(screens)
    {
        venkal::makeHUDPanel(m_panel);
        m_panel.resize(360, 64);
        arbiter.registerHUD<DemoHUD>(
            this, counts, [](DemoHUD& hud) { hud.m_panel.hide(); },
            [](DemoHUD& hud) { return hud.m_panel.isVisible(); }, [](DemoHUD& hud) { hud.place(); });
    }

    void present()
    {
        m_arbiter.willPresent(this);
        place();
        m_panel.show();
    }

    void describe() const
    {
        if (m_panel.isVisible()) {
            std::printf("    %-12s shown on %-7s at (%d, %d)\n", m_name, qPrintable(m_screenName), m_panel.x(), m_panel.y());
        } else {
            std::printf("    %-12s hidden\n", m_name);
        }
    }

    std::shared_ptr<VenkalHUDScreenContext> placementContext;

private:
    void place()
    {
        const auto screen = placementContext->currentScreen(m_screens.screens());
        if (!screen)
            return;
        m_screenName = screen->name;
        const QRect area = screen->visibleFrame;
        m_panel.move(area.x() + (area.width() - m_panel.width()) / 2, area.y() + 12);
    }

    const char* m_name;
    VenkalHUDPresentationArbiter& m_arbiter;
    ScriptedScreenEnvironment& m_screens;
    QWidget m_panel;
    QString m_screenName;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const ScreenDescription left{QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)};
    const ScreenDescription right{QStringLiteral("HDMI-1"), QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1440)};
    ScriptedScreenEnvironment screens;
    screens.setScreens({left, right});
    screens.setMainScreen(left);
    screens.setPointerPosition(QPoint(300, 300));
    VenkalHUDPresentationArbiter arbiter(&screens);

    DemoHUD status("status", true, arbiter, screens);
    DemoHUD reply("smart reply", true, arbiter, screens);
    DemoHUD card("learning", false, arbiter, screens);
    const std::vector<const DemoHUD*> all{&status, &reply, &card};

    int step = 0;
    const auto report = [&](const char* what) {
        // Repositioning after a screen or window change runs in a later turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        std::printf("%d. %s\n", ++step, what);
        for (const DemoHUD* hud : all)
            hud->describe();
        std::printf("    a counting HUD is visible: %s\n", arbiter.hasVisiblePresentation() ? "yes" : "no");
    };
    const auto beginRecording = [&] {
        const auto context = VenkalHUDScreenContext::pinned(&screens);
        status.placementContext = context;
        reply.placementContext = context;
    };

    card.present();
    report("The learning card shows; the pointer is on DP-1");

    screens.setPointerPosition(QPoint(2600, 700));
    beginRecording();
    status.present();
    report("A recording begins with the pointer on HDMI-1");

    screens.setPointerPosition(QPoint(300, 300));
    reply.present();
    report("The pointer moves to DP-1; the recording's smart-reply panel presents");

    screens.setScreens({left});
    report("HDMI-1 is disconnected");

    screens.setScreens({left, right});
    report("HDMI-1 is connected again");

    screens.setPointerPosition(QPoint(2600, 700));
    beginRecording();
    status.present();
    report("A new recording begins with the pointer on HDMI-1");

    const ScreenDescription panelled{right.name, right.frame, QRect(1920, 60, 2560, 1380)};
    screens.setScreens({left, panelled});
    report("A 60-pixel panel appears at the top of HDMI-1");
    return 0;
}
