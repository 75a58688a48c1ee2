#include "ui-kit/access/accessible_subtree.h"

#include "tests/support/widgets/shown_and_hidden_told.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using testing::ShownAndHiddenTold;

// A window holding two parts of two levels each, and a widget beside them.
struct Parts {
    Parts()
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget*& part : parts) {
            part = new QWidget(&window);
            auto* inner = new QWidget(part);
            new QWidget(inner);
            new QWidget(part);
            layout->addWidget(part);
        }
        beside = new QWidget(&window);
        layout->addWidget(beside);
        window.show();
    }
    QWidget window;
    QWidget* parts[2] {};
    QWidget* beside = nullptr;
};

// While one lives, each of its parts shown or hidden is told by itself and nothing inside it is;
// a widget beside them is told as ever, and once the last of nested ones goes, everything is.
TEST(AccessibleSubtreeShownWhole, APartShownOrHiddenIsToldByItselfAlone)
{
    Parts window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.window));
    ShownAndHiddenTold told;
    {
        const AccessibleSubtreeShownWhole outer({ window.parts[0] });
        {
            const AccessibleSubtreeShownWhole inner({ window.parts[1] });
            for (QWidget* part : window.parts)
                part->hide();
            window.beside->hide();
        }
        EXPECT_EQ(told.toldInside(*window.parts[1]), 0);
        // The inner one gone, what the second part holds is told again; the first's is not.
        window.parts[1]->show();
        window.parts[0]->show();
    }
    EXPECT_EQ(told.toldInside(*window.parts[0]), 0);
    EXPECT_EQ(told.toldInside(*window.parts[1]), 3) << "shown after the inner one went";
    for (QWidget* part : window.parts) {
        EXPECT_TRUE(told.told(*part, QEvent::Hide));
        EXPECT_TRUE(told.told(*part, QEvent::Show));
    }
    EXPECT_TRUE(told.told(*window.beside, QEvent::Hide));

    told.seen.clear();
    window.parts[0]->hide();
    EXPECT_EQ(told.toldInside(*window.parts[0]), 3) << "with none left, everything is told again";
}

}  // namespace
}  // namespace venkal
