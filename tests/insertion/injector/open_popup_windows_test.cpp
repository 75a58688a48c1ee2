#include "platform/linux/x11/windows/x_open_popup_windows.h"
#include "platform/linux/x11/events/xcb_basics.h"

#include "tests/support/desktop/test_desktop.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace venkal {
namespace {

// Windows made on a test desktop as toolkits make them, to see which count as an open popup of
// a process. The process is a number no real client on the desktop has.
constexpr qint64 kPopupFixtureProcess = 987654;

class PopupWindowFixture {
public:
    explicit PopupWindowFixture(const QByteArray& display) : m_connection(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection) == 0)
            m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~PopupWindowFixture() { xcb_disconnect(m_connection); }
    PopupWindowFixture(const PopupWindowFixture&) = delete;
    PopupWindowFixture& operator=(const PopupWindowFixture&) = delete;

    bool connected() const { return m_screen != nullptr; }

    struct Window {
        bool overrideRedirect = true;
        bool mapped = true;
        bool inputOnly = false;
        std::optional<qint64> process = kPopupFixtureProcess;
        const char* type = nullptr; // "_NET_WM_WINDOW_TYPE_..." or none
    };

    uint32_t make(const Window& window)
    {
        const uint32_t id = xcb_generate_id(m_connection);
        const uint32_t values[] = { window.overrideRedirect ? 1U : 0U };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, m_screen->root, 10, 10, 120, 80, 0,
            window.inputOnly ? XCB_WINDOW_CLASS_INPUT_ONLY : XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            XCB_CW_OVERRIDE_REDIRECT, values);
        if (window.process) {
            const uint32_t pid = uint32_t(*window.process);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, xcbAtom(m_connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        }
        if (window.type) {
            const uint32_t type = xcbAtom(m_connection, window.type);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, xcbAtom(m_connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
        }
        if (window.mapped)
            xcb_map_window(m_connection, id);
        settle();
        return id;
    }

    void destroy(uint32_t window)
    {
        xcb_destroy_window(m_connection, window);
        settle();
    }

private:
    // One round trip: everything sent before it has reached the server.
    void settle() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen = nullptr;
};

TEST(OpenPopupWindowsOnDesktop, OnlyAShowingUnmanagedWindowOfTheProcessThatIsNotPassiveIsAPopup)
{
    testing::TestDesktop desktop;
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    PopupWindowFixture fixture(desktop.displayName());
    ASSERT_TRUE(fixture.connected());
    XOpenPopupWindows popups(desktop.displayName());
    ASSERT_FALSE(popups.openPopupOf(kPopupFixtureProcess));

    struct PopupCase {
        const char* name;
        PopupWindowFixture::Window window;
        bool isPopup;
    };
    const PopupCase cases[] = {
        { "a popup menu", { .type = "_NET_WM_WINDOW_TYPE_POPUP_MENU" }, true },
        { "a menu bar's drop-down menu", { .type = "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" }, true },
        { "a combo box's list", { .type = "_NET_WM_WINDOW_TYPE_COMBO" }, true },
        // A toolkit's context menu may carry the normal type, or none.
        { "a context menu typed normal", { .type = "_NET_WM_WINDOW_TYPE_NORMAL" }, true },
        { "an untyped popup", {}, true },
        { "a tooltip", { .type = "_NET_WM_WINDOW_TYPE_TOOLTIP" }, false },
        { "a notification", { .type = "_NET_WM_WINDOW_TYPE_NOTIFICATION" }, false },
        { "a drag icon", { .type = "_NET_WM_WINDOW_TYPE_DND" }, false },
        { "a managed window", { .overrideRedirect = false, .type = "_NET_WM_WINDOW_TYPE_POPUP_MENU" }, false },
        { "an unmapped popup", { .mapped = false, .type = "_NET_WM_WINDOW_TYPE_POPUP_MENU" }, false },
        { "an input-only helper", { .inputOnly = true }, false },
        { "another process's popup", { .process = kPopupFixtureProcess + 1, .type = "_NET_WM_WINDOW_TYPE_POPUP_MENU" }, false },
        { "a popup naming no process", { .process = std::nullopt, .type = "_NET_WM_WINDOW_TYPE_POPUP_MENU" }, false },
    };
    for (const PopupCase& popupCase : cases) {
        SCOPED_TRACE(popupCase.name);
        const uint32_t window = fixture.make(popupCase.window);
        const std::optional<XOpenPopupWindow> found = popups.openPopupOf(kPopupFixtureProcess);
        if (popupCase.isPopup)
            EXPECT_EQ(found, XOpenPopupWindow { window });
        else
            EXPECT_FALSE(found);
        fixture.destroy(window);
        EXPECT_FALSE(popups.openPopupOf(kPopupFixtureProcess)) << "still found once the window is gone";
    }

    // Of two open popups (a submenu over its menu) the upper one answers; under a tooltip too.
    const uint32_t menu = fixture.make({ .type = "_NET_WM_WINDOW_TYPE_POPUP_MENU" });
    const uint32_t submenu = fixture.make({ .type = "_NET_WM_WINDOW_TYPE_POPUP_MENU" });
    const uint32_t tooltip = fixture.make({ .type = "_NET_WM_WINDOW_TYPE_TOOLTIP" });
    EXPECT_EQ(popups.openPopupOf(kPopupFixtureProcess), XOpenPopupWindow { submenu });
    fixture.destroy(submenu);
    EXPECT_EQ(popups.openPopupOf(kPopupFixtureProcess), XOpenPopupWindow { menu });
    fixture.destroy(tooltip);
    fixture.destroy(menu);
    EXPECT_FALSE(popups.openPopupOf(0)) << "no process";
}

} // namespace
} // namespace venkal
