#include "ui-kit/access/parts_in_view.h"

#include "ui-kit/access/keyboard_focus.h"

#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/xcb_child_test.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/bus_told.h"

#include <QAccessible>
#include <QApplication>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace venkal {
namespace {

// Qt hands its events to the bus (and to a handler in its place) only while its bridge is on:
// offscreen, as the test program runs, it never is. Each test runs again in a child on a test
// desktop of its own with the accessibility bus, the bridge forced on; true in the parent, which
// has then run it there.
bool ranOnADesktopWithTheBus()
{
    if (testing::isXcbTestChild())
        return false;
    const testing::TestDesktop desktop(testing::TestDesktop::Options { .windowManager = false, .accessibility = true });
    EXPECT_TRUE(desktop.isRunning()) << desktop.errorText().toStdString();
    if (desktop.isRunning()) {
        QProcessEnvironment environment = desktop.environment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        testing::runCurrentTestInXcbChild(environment);
    }
    return true;
}

// The bridge comes on a moment after the application starts.
#define RUN_WITH_THE_BRIDGE()                                                                        \
    if (ranOnADesktopWithTheBus())                                                                   \
        return;                                                                                      \
    ASSERT_TRUE(testing::waitUntil([] { return QAccessible::isActive(); }, "Qt's accessibility bridge on"))

// A page of two parts a view high each, each with a button, in a scroll area its view high.
struct TwoParts {
    TwoParts()
    {
        area.setWidgetResizable(true);
        area.resize(400, 300);
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        for (int index = 0; index < 2; ++index) {
            parts[index] = new QWidget(page);
            parts[index]->setFixedHeight(600);
            auto* inside = new QVBoxLayout(parts[index]);
            buttons[index] = new QPushButton(QStringLiteral("Open"), parts[index]);
            buttons[index]->setFocusPolicy(Qt::StrongFocus);
            inside->addWidget(buttons[index]);
            column->addWidget(parts[index]);
        }
        new PartsInView(*page, [this] { return QList<QWidget*> { parts[0], parts[1] }; });
        area.setWidget(page);
        area.show();
    }
    static bool hidden(QWidget* part) { return QAccessible::queryAccessibleInterface(part)->state().invisible; }

    QScrollArea area;
    QWidget* parts[2] {};
    QPushButton* buttons[2] {};
};

// A part scrolled into view reaches the bus as Qt tells a widget shown: "showing" for the part,
// and its children listed again for a client that keeps the tree; one scrolled out, as hidden.
TEST(PartsInView, APartScrolledInOrOutIsToldToTheBusAsShownOrHidden)
{
    RUN_WITH_THE_BRIDGE();
    TwoParts two;
    QScrollArea& area = two.area;
    QWidget* const (&parts)[2] = two.parts;
    const auto hidden = &TwoParts::hidden;
    ASSERT_TRUE(testing::waitUntil([&] { return !hidden(parts[0]) && hidden(parts[1]); }, "the lower part hidden"));

    testing::BusTold bus;
    const auto told = [&](QWidget* part, QAccessible::Event type) {
        return std::any_of(bus.reached.cbegin(), bus.reached.cend(),
            [&](const auto& reached) { return reached.first == part && reached.second == type; });
    };
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    ASSERT_TRUE(testing::waitUntil([&] { return hidden(parts[0]) && !hidden(parts[1]); }, "scrolled: the upper part hidden"));
    EXPECT_TRUE(told(parts[1], QAccessible::ObjectShow));
    EXPECT_TRUE(told(parts[1], QAccessible::ObjectReorder));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(parts[1])->childCount(), 1);
    EXPECT_TRUE(told(parts[0], QAccessible::ObjectHide));
    EXPECT_FALSE(told(parts[0], QAccessible::ObjectShow));

    bus.reached.clear();
    area.verticalScrollBar()->setValue(0);
    ASSERT_TRUE(testing::waitUntil([&] { return !hidden(parts[0]) && hidden(parts[1]); }, "back at the top"));
    EXPECT_TRUE(told(parts[0], QAccessible::ObjectShow));
    EXPECT_TRUE(told(parts[0], QAccessible::ObjectReorder));
    EXPECT_TRUE(told(parts[1], QAccessible::ObjectHide));
}

// Tab into a part below the view: the control is scrolled in and its part shown before any focus
// is told, so a screen reader never hears a hidden control get the focus; the focus told last
// comes after the part's children are listed, so a client that keeps the tree finds the focused
// control among them.
TEST(PartsInView, TabIntoAPartOutOfViewTellsTheFocusOnlyOnceThePartShows)
{
    RUN_WITH_THE_BRIDGE();
    KeyboardFocus::keepFocusInView();
    TwoParts two;
    QScrollArea& area = two.area;
    QWidget* const (&parts)[2] = two.parts;
    QPushButton* const (&buttons)[2] = two.buttons;
    QApplication::setActiveWindow(&area);
    const auto hidden = &TwoParts::hidden;
    ASSERT_TRUE(testing::waitUntil([&] { return hidden(parts[1]); }, "the lower part hidden"));
    buttons[0]->setFocus();
    ASSERT_TRUE(testing::waitUntil([&] { return buttons[0]->hasFocus(); }, "the first button focused"));

    testing::BusTold bus;
    int toldHidden = 0;
    bus.onReached = [&](QAccessibleEvent& event) {
        if (event.type() == QAccessible::Focus && event.object() == buttons[1] && (hidden(parts[1]) || hidden(buttons[1])))
            ++toldHidden;
    };
    QTest::keyClick(buttons[0], Qt::Key_Tab);
    ASSERT_TRUE(testing::waitUntil([&] { return buttons[1]->hasFocus() && !hidden(parts[1]); }, "Tab in the lower part, shown"));
    const auto at = [&](QObject* object, QAccessible::Event type) {
        for (qsizetype index = bus.reached.size() - 1; index >= 0; --index) {
            if (bus.reached[index].first == object && bus.reached[index].second == type)
                return index;
        }
        return qsizetype(-1);
    };
    const qsizetype shown = at(parts[1], QAccessible::ObjectReorder);
    ASSERT_GE(shown, 0) << "the lower part's children told";
    EXPECT_GT(at(buttons[1], QAccessible::Focus), shown) << "the focus told after the part's children";
    EXPECT_EQ(toldHidden, 0) << "the focus told while the control read as hidden";
}

}  // namespace
}  // namespace venkal
