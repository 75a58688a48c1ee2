#include "insertion/writer/venkal_key_focus_release.h"

#include "tests/support/runner/test_wait.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace venkal;

namespace {

struct KeyFocusPanel {
    QWidget window;
    QLabel* label = new QLabel(QStringLiteral("Copied"));
    QLineEdit* field = new QLineEdit;

    explicit KeyFocusPanel(Qt::WindowType type, bool nonActivating)
        : window(nullptr, type)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(label);
        layout->addWidget(field);
        label->setFocusPolicy(Qt::StrongFocus);
        window.setAttribute(Qt::WA_ShowWithoutActivating, nonActivating);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

TEST(VenkalKeyFocusRelease, OnlyANonActivatingPanelWithoutAnEditedFieldGivesUpTheFocus)
{
    {
        KeyFocusPanel panel(Qt::Tool, true);
        panel.label->setFocus();
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return QApplication::activeWindow() == &panel.window; }));
        EXPECT_TRUE(releaseVenkalKeyFocusIfPossible());
        // Shown again, as it was.
        EXPECT_TRUE(panel.window.isVisible());
    }
    {
        KeyFocusPanel panel(Qt::Tool, true);
        panel.field->setFocus();
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return QApplication::activeWindow() == &panel.window; }));
        EXPECT_FALSE(releaseVenkalKeyFocusIfPossible());
        panel.field->setReadOnly(true);
        EXPECT_TRUE(releaseVenkalKeyFocusIfPossible());
    }
    {
        KeyFocusPanel ordinary(Qt::Window, false);
        ASSERT_TRUE(venkal::testing::waitUntil([&] { return QApplication::activeWindow() == &ordinary.window; }));
        EXPECT_FALSE(releaseVenkalKeyFocusIfPossible());
    }
}

} // namespace
