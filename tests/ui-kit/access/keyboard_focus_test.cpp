#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/tracked_text.h"

#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace venkal {
namespace {

// The smallest button of our own: it paints nothing and counts its clicks. Its own class
// (Q_OBJECT) is what our accessibility factory answers for.
class CountingKitButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit CountingKitButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(80, 30);
        connect(this, &QAbstractButton::clicked, this, [this] { ++clicks; });
    }
    int clicks = 0;

protected:
    void paintEvent(QPaintEvent*) override { }
};

class KeyboardFocusFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        first = new CountingKitButton(&window);
        second = new CountingKitButton(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        KeyboardFocus::enable(*first);
        KeyboardFocus::enable(*second);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_EQ(QApplication::activeWindow(), &window);
    }

    QWidget window;
    CountingKitButton* first = nullptr;
    CountingKitButton* second = nullptr;
};

TEST_F(KeyboardFocusFixture, RingFollowsTheKeyboardNotThePointer)
{
    // The window gave the focus to its first control when it came to the front: no ring yet.
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(KeyboardFocus::showsRing(*first));
    first->clearFocus();
    first->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(KeyboardFocus::showsRing(*first));
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_TRUE(KeyboardFocus::showsRing(*second));
    EXPECT_FALSE(KeyboardFocus::showsRing(*first));

    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(KeyboardFocus::showsRing(*first)) << "a click shows no ring";

    // Another window takes the front and gives it back: the ring comes back with the focus.
    second->setFocus(Qt::TabFocusReason);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_FALSE(KeyboardFocus::showsRing(*second));
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_TRUE(KeyboardFocus::showsRing(*second));
}

TEST_F(KeyboardFocusFixture, ReturnAndEnterPressAFocusedButtonOnce)
{
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Return);
    QTest::keyClick(first, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_EQ(first->clicks, 3);
    QTest::keyClick(first, Qt::Key_Return, Qt::ControlModifier);
    first->setEnabled(false);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(first->clicks, 3);
    EXPECT_EQ(second->clicks, 0);
}

// A window with a control of its own beside a part whose two controls are made again, as a
// view rebuilds its content. The control outside bears the name of one inside, so a focus
// wrongly taken from outside the part would show.
class HeldFocusWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout = new QVBoxLayout(&window);
        outside = new CountingKitButton(&window);
        outside->setObjectName(QStringLiteral("second"));
        KeyboardFocus::enable(*outside);
        layout->addWidget(outside);
        remakePart();
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_EQ(QApplication::activeWindow(), &window);
    }

    // The old part goes (hidden first, which moves the focus, then deleted) and a new one with
    // controls of the same names takes its place, inside a box so that they are not its direct
    // children. Unless `showNow` asks, the new part is left to the window's layout, which shows
    // it on the program's next turn, as a view that rebuilds leaves it.
    void remakePart(bool showNow = true)
    {
        delete part;
        part = new QWidget(&window);
        auto* box = new QWidget(part);
        box->setObjectName(QStringLiteral("box"));
        auto* row = new QVBoxLayout(box);
        for (const char* name : { "first", "second" }) {
            auto* control = new CountingKitButton(box);
            control->setObjectName(QLatin1String(name));
            KeyboardFocus::enable(*control);
            row->addWidget(control);
        }
        (new QVBoxLayout(part))->addWidget(box);
        layout->addWidget(part);
        if (showNow)
            part->show();
    }

    QWidget* partControl(const QString& name) const { return part->findChild<QWidget*>(name); }

    static QString byObjectName(const QWidget&, const QWidget& control) { return control.objectName(); }

    QWidget window;
    QVBoxLayout* layout = nullptr;
    CountingKitButton* outside = nullptr;
    QWidget* part = nullptr;
};

TEST_F(HeldFocusWindow, TheControlOfTheSameKeyTakesTheFocusBackTheWayItCame)
{
    for (const bool byKeyboard : { true, false }) {
        KeyboardFocus::giveFocus(*partControl(QStringLiteral("second")), byKeyboard);
        const QPointer<QWidget> old = partControl(QStringLiteral("second"));
        const KeyboardFocus::HeldFocus held(part, byObjectName);
        remakePart();
        held.giveBack(part);
        EXPECT_TRUE(old.isNull()) << "the part was not made again: the case shows nothing";
        ASSERT_EQ(window.focusWidget(), partControl(QStringLiteral("second"))) << byKeyboard;
        EXPECT_TRUE(window.focusWidget()->hasFocus());
        EXPECT_EQ(KeyboardFocus::cameByKeyboard(*window.focusWidget()), byKeyboard);
    }
}

// The part made again is not shown yet when the focus is given back: in the window in the front
// the new control has it at once, and a window in the background (a sheet over it, which
// closed) that comes to the front before the layout's turn gives it there, not to its first
// control; either way as it came, also once the layout's turn is over.
TEST_F(HeldFocusWindow, TheNewControlHoldsTheFocusBeforeItsLayoutShowsIt)
{
    for (const bool inFront : { true, false }) {
        for (const bool byKeyboard : { true, false }) {
            SCOPED_TRACE(::testing::Message() << "in front " << inFront << ", by keyboard " << byKeyboard);
            KeyboardFocus::giveFocus(*partControl(QStringLiteral("second")), byKeyboard);
            QWidget sheet;
            if (!inFront) {
                sheet.show();
                QApplication::setActiveWindow(&sheet);
                ASSERT_EQ(QApplication::activeWindow(), &sheet);
            }
            const KeyboardFocus::HeldFocus held(part, byObjectName);
            remakePart(false);
            held.giveBack(part);
            if (!inFront)
                QApplication::setActiveWindow(&window);
            ASSERT_EQ(QApplication::activeWindow(), &window);
            QWidget* const successor = partControl(QStringLiteral("second"));
            EXPECT_EQ(QApplication::focusWidget(), successor);
            EXPECT_EQ(KeyboardFocus::cameByKeyboard(*successor), byKeyboard);
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(QApplication::focusWidget(), successor) << "the layout's turn moved the focus";
            EXPECT_TRUE(successor->isVisible());
            EXPECT_EQ(KeyboardFocus::cameByKeyboard(*successor), byKeyboard);
        }
    }
}

TEST_F(HeldFocusWindow, TheKeyIsTheCallersAndKeepsNothingOutsideThePartOrWithoutAKey)
{
    // A key of the caller's own: the control's place in the part, whatever its name.
    const auto byPlace = [](const QWidget& in, const QWidget& control) {
        const QList<CountingKitButton*> controls = in.findChildren<CountingKitButton*>();
        const auto place = std::find(controls.cbegin(), controls.cend(), &control);
        return place == controls.cend() ? QString() : QString::number(place - controls.cbegin());
    };
    KeyboardFocus::giveFocus(*partControl(QStringLiteral("first")), true);
    const KeyboardFocus::HeldFocus byItsPlace(part, byPlace);
    remakePart();
    partControl(QStringLiteral("first"))->setObjectName(QStringLiteral("renamed"));
    byItsPlace.giveBack(part);
    EXPECT_EQ(window.focusWidget(), partControl(QStringLiteral("renamed")));

    // The focus outside the part stays where it is, though a control inside bears its name.
    KeyboardFocus::giveFocus(*outside, true);
    const KeyboardFocus::HeldFocus fromOutside(part, byObjectName);
    remakePart();
    fromOutside.giveBack(part);
    EXPECT_EQ(window.focusWidget(), outside);

    // A control of the key that takes no focus is not given it.
    KeyboardFocus::giveFocus(*partControl(QStringLiteral("first")), true);
    const KeyboardFocus::HeldFocus toNoFocus(part, byObjectName);
    remakePart();
    partControl(QStringLiteral("first"))->setFocusPolicy(Qt::NoFocus);
    QWidget* movedTo = window.focusWidget();
    toNoFocus.giveBack(part);
    EXPECT_EQ(window.focusWidget(), movedTo);
    EXPECT_NE(window.focusWidget(), partControl(QStringLiteral("first")));

    // A control without a key keeps nothing, though the new part has one without a key too:
    // the focus stays where the hiding moved it.
    remakePart();
    partControl(QStringLiteral("first"))->setObjectName(QString());
    KeyboardFocus::giveFocus(*part->findChildren<CountingKitButton*>().first(), true);
    const KeyboardFocus::HeldFocus unnamed(part, byObjectName);
    remakePart();
    partControl(QStringLiteral("first"))->setObjectName(QString());
    movedTo = window.focusWidget();
    unnamed.giveBack(part);
    EXPECT_EQ(window.focusWidget(), movedTo);
    EXPECT_NE(window.focusWidget(), part->findChildren<CountingKitButton*>().first());
}

// A header button, a scroll area of tall rows each with a kit button, a footer button: however
// the focus arrives at a row's button (Tab from the header, Shift+Tab from the footer, code), it
// is scrolled into view, and no scroll area moves for a click.
class FocusInViewWindow : public ::testing::Test {
protected:
    static constexpr int rowCount = 12;

    void SetUp() override
    {
        window.resize(300, 400);
        auto* layout = new QVBoxLayout(&window);
        header = new CountingKitButton(&window);
        layout->addWidget(header);
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        // As the program's areas: the area itself is no stop of the Tab chain.
        area->setFocusPolicy(Qt::NoFocus);
        auto* column = new QWidget;
        auto* rows = new QVBoxLayout(column);
        for (int index = 0; index < rowCount; ++index) {
            auto* row = new QWidget(column);
            row->setFixedHeight(160);
            auto* button = new CountingKitButton(row);
            button->move(10, 60);
            KeyboardFocus::enable(*button);
            buttons.append(button);
            rows->addWidget(row);
        }
        area->setWidget(column);
        layout->addWidget(area, 1);
        footer = new CountingKitButton(&window);
        layout->addWidget(footer);
        KeyboardFocus::enable(*header);
        KeyboardFocus::enable(*footer);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_EQ(QApplication::activeWindow(), &window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.layout()->activate();
        QCoreApplication::processEvents();
    }

    // The part of `control` the area's viewport shows.
    QRect shownPart(const QWidget* control) const
    {
        const QRect inViewport(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        return inViewport.intersected(area->viewport()->rect());
    }

    bool fullyShown(const QWidget* control) const { return shownPart(control).size() == control->size(); }

    QWidget window;
    CountingKitButton* header = nullptr;
    CountingKitButton* footer = nullptr;
    QScrollArea* area = nullptr;
    QList<CountingKitButton*> buttons;
};

TEST_F(FocusInViewWindow, AControlThatTakesTheFocusFromOutsideTheAreaIsScrolledIntoView)
{
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 1000);
    struct Case {
        const char* name;
        int startScroll; // -1: the bottom
        std::function<void()> move;
        int expectedButton;
    };
    const Case cases[] = {
        { "Tab from the header while the list shows its last rows", -1,
            [this] {
                KeyboardFocus::giveFocus(*header, true);
                QTest::keyClick(header, Qt::Key_Tab);
            },
            0 },
        { "Shift+Tab from the footer while the list shows its first rows", 0,
            [this] {
                KeyboardFocus::giveFocus(*footer, true);
                QTest::keyClick(footer, Qt::Key_Backtab, Qt::ShiftModifier);
            },
            rowCount - 1 },
        { "focus given by code to a row out of sight", 0,
            [this] { buttons.at(7)->setFocus(Qt::OtherFocusReason); },
            7 },
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        bar->setValue(step.startScroll < 0 ? bar->maximum() : step.startScroll);
        CountingKitButton* expected = buttons.at(step.expectedButton);
        ASSERT_TRUE(shownPart(expected).isEmpty()) << "out of sight before the move";
        step.move();
        ASSERT_EQ(QApplication::focusWidget(), expected);
        ASSERT_TRUE(testing::waitUntil([&] { return fullyShown(expected); }, "the focused control in view"));
        // Space presses the control that is seen.
        const int clicks = expected->clicks;
        QTest::keyClick(expected, Qt::Key_Space);
        EXPECT_EQ(expected->clicks, clicks + 1);
    }
}

TEST_F(FocusInViewWindow, AClickLeavesTheAreaWhereItIs)
{
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(0);
    // The fourth row's button, 10 px of it shown above the viewport's lower edge, is clicked there.
    CountingKitButton* cut = buttons.at(3);
    bar->setValue(cut->mapTo(area->widget(), QPoint(0, 0)).y() + 10 - area->viewport()->height());
    ASSERT_FALSE(fullyShown(cut));
    ASSERT_FALSE(shownPart(cut).isEmpty());
    const int before = bar->value();
    const QPoint inside(cut->width() / 2, 5);
    QTest::mousePress(cut, Qt::LeftButton, Qt::NoModifier, inside);
    ASSERT_EQ(QApplication::focusWidget(), cut);
    QCoreApplication::processEvents();
    QTest::mouseRelease(cut, Qt::LeftButton, Qt::NoModifier, inside);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), before);
}

// A part made again into a shown window is reached by Tab where it is drawn: after its
// parent's controls made before it and before everything below, in its own order; a part
// whose parent holds nothing else follows the parent.
TEST(KeyboardFocusChain, APartMadeLaterTakesItsReadingPlace)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    const auto button = [](const char* name, QWidget* parent) {
        auto* made = new CountingKitButton(parent);
        made->setObjectName(QLatin1String(name));
        KeyboardFocus::enable(*made);
        return made;
    };
    column->addWidget(button("top", &window));
    auto* card = new QWidget(&window);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->addWidget(button("lead", card));
    auto* slot = new QWidget(card);
    cardRow->addWidget(slot);
    auto* slotRow = new QHBoxLayout(slot);
    column->addWidget(card);
    auto* emptySlot = new QWidget(&window);
    auto* emptyRow = new QHBoxLayout(emptySlot);
    column->addWidget(emptySlot);
    column->addWidget(button("below", &window));
    window.show();

    const auto madeAgain = [&](QWidget* into, QHBoxLayout* row, const char* first, const char* second) {
        auto* part = new QWidget(into);
        auto* partRow = new QHBoxLayout(part);
        partRow->addWidget(button(first, part));
        partRow->addWidget(button(second, part));
        row->addWidget(part);
        KeyboardFocus::takeReadingPlaceInChain(*part);
    };
    madeAgain(slot, slotRow, "edit", "add");
    madeAgain(emptySlot, emptyRow, "retry", "more");

    QStringList order;
    for (QWidget* at = window.nextInFocusChain(); at != &window; at = at->nextInFocusChain()) {
        if ((at->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            order << at->objectName();
    }
    EXPECT_EQ(order.join(QStringLiteral(", ")), QStringLiteral("top, lead, edit, add, retry, more, below"));
    EXPECT_EQ(slot->focusPolicy(), Qt::NoFocus) << "the place holder kept the focus it lent";
    EXPECT_EQ(emptySlot->focusPolicy(), Qt::NoFocus);
}

// A part that must follow one made after it, in a window holding nothing else (a page made
// before it joins the main window): its first control comes after the other part's last, across
// the chain's seam at the window, where Qt's own reordering leaves the chain as it was.
TEST(KeyboardFocusChain, APartFollowsOneMadeAfterItAcrossTheSeamOfTheChain)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    const auto part = [&](const char* first, const char* second) {
        auto* made = new QWidget(&window);
        auto* row = new QHBoxLayout(made);
        for (const char* name : { first, second }) {
            auto* control = new CountingKitButton(made);
            control->setObjectName(QLatin1String(name));
            KeyboardFocus::enable(*control);
            row->addWidget(control);
        }
        return made;
    };
    QWidget* below = part("all", "view");
    QWidget* above = part("period", "manage");
    column->addWidget(above);
    column->addWidget(below);
    KeyboardFocus::takeChainPlaceAfter(*below, *above);

    QStringList order;
    for (QWidget* at = window.nextInFocusChain(); at != &window; at = at->nextInFocusChain()) {
        if ((at->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            order << at->objectName();
    }
    EXPECT_EQ(order.join(QStringLiteral(", ")), QStringLiteral("period, manage, all, view"));
    EXPECT_EQ(window.findChildren<QWidget*>().size(), 6) << "nothing of the ordering stays in the window";
}

TEST(KeyboardFocusRing, LiesInsideTheShape)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPainterPath shape;
    shape.addRect(QRectF(10, 10, 20, 20));
    KeyboardFocus::paintRing(painter, shape, Qt::blue);
    painter.end();
    EXPECT_EQ(image.pixelColor(11, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(9, 20), QColor(Qt::white)) << "nothing outside the shape";
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::white)) << "the inside stays clear";
}

TEST(KeyboardFocusRing, IsTheBandAlongTheInsideOfTheShapesOutline)
{
    // What the ring covers, against the band it means: the shape less the shape moved in by the
    // ring's width (for a rounded rectangle, the rectangle moved in with its corners' radius
    // less the width), all of a shape no wider than the ring. The kit's shapes: square and
    // rounded corners from a pixel to a pill, a circle, at whole and half pixels. Only the
    // edges' antialiasing may differ.
    struct Case {
        const char* name;
        QRectF rect;
        qreal radius;
    };
    const Case cases[] = {
        { "square", QRectF(6, 6, 60, 28), 0 },
        { "small corners", QRectF(6, 6, 60, 28), 4 },
        { "button", QRectF(6.5, 6.5, 80, 32), 8 },
        { "card", QRectF(6, 6, 90, 60), 12 },
        { "pill", QRectF(6, 6, 70, 24), 12 },
        { "circle", QRectF(6.5, 6.5, 30, 30), 15 },
        { "thinner than the ring", QRectF(6, 6, 40, 3), 1 },
    };
    const auto roundedRect = [](const QRectF& rect, qreal radius) {
        QPainterPath path;
        if (radius > 0)
            path.addRoundedRect(rect, radius, radius);
        else
            path.addRect(rect);
        return path;
    };
    const auto picture = [](const std::function<void(QPainter&)>& paint) {
        QImage image(110, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        paint(painter);
        painter.end();
        return image;
    };
    const qreal width = KeyboardFocus::ringWidth;
    for (const Case& c : cases) {
        const QPainterPath shape = roundedRect(c.rect, c.radius);
        const QRectF inner = c.rect.adjusted(width, width, -width, -width);
        const QPainterPath band
            = inner.isValid() ? shape.subtracted(roundedRect(inner, std::max<qreal>(c.radius - width, 0))) : shape;
        const QImage expected = picture([&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(band, Qt::blue);
        });
        const QImage ring = picture([&](QPainter& painter) { KeyboardFocus::paintRing(painter, shape, Qt::blue); });
        int worst = 0;
        int covered = 0;
        for (int y = 0; y < ring.height(); ++y) {
            for (int x = 0; x < ring.width(); ++x) {
                // White to blue: the red channel falls as the ring covers the pixel.
                const int shown = qRed(ring.pixel(x, y));
                worst = std::max(worst, std::abs(shown - qRed(expected.pixel(x, y))));
                covered += shown == 0;
            }
        }
        // Qt's stroke of the outline, twice the width and cut to the shape, is off by up to 47
        // levels at the rounded corners (the curves it shifts are approximations).
        EXPECT_LE(worst, 32) << c.name;
        EXPECT_GT(covered, 0) << c.name;
    }
}

TEST(AccessibleRole, PlainWidgetsSayWhatTheyAreAndButtonsKeepTheirPress)
{
    TrackedTextLabel title;
    title.setAccessibleName(QStringLiteral("Settings"));
    AccessibleRole::set(title, QAccessible::Heading);
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(&title);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("Settings"));
    EXPECT_FALSE(heading->state().selectable);

    QWidget parent;
    auto* tab = new CountingKitButton(&parent);
    tab->setText(QStringLiteral("About"));
    AccessibleRole::set(*tab, QAccessible::PageTab);
    AccessibleRole::setSelected(*tab, false);
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(tab);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->role(), QAccessible::PageTab);
    EXPECT_EQ(page->text(QAccessible::Name), QStringLiteral("About"));
    EXPECT_TRUE(page->state().selectable);
    EXPECT_FALSE(page->state().selected);
    AccessibleRole::setSelected(*tab, true);
    EXPECT_TRUE(page->state().selected);
    ASSERT_NE(page->actionInterface(), nullptr);
    EXPECT_TRUE(page->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    page->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(tab->clicks, 1);
}

}  // namespace
}  // namespace venkal

#include "keyboard_focus_test.moc"
