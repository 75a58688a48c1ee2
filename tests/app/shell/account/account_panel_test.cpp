#include "app/shell/account/account_action_layout.h"
#include "app/shell/account/venkal_contained_account_panel_model.h"
#include "app/shell/account/venkal_contained_account_panel_widget.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace venkal {
namespace {

using Subview = AccountActionLayout::Subview;

// A button-like subview: ideal size w × h; proposed a narrower width it takes that width.
Subview actionSubview(qreal width, qreal height)
{
    return { QSizeF(width, height), [width, height](qreal proposed) { return QSizeF(std::min(width, proposed), height); } };
}

TEST(AccountActionLayout, ArrangementTable)
{
    const qreal inf = std::numeric_limits<qreal>::infinity();
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    struct Row {
        const char* name;
        qreal width;
        qreal spacing;
        std::vector<Subview> subviews;
        QSizeF size;
        QList<QRectF> frames;
    };
    const Row rows[] = {
        { "empty, finite", 300, 8, {}, QSizeF(300, 0), {} },
        { "empty, open", inf, 8, {}, QSizeF(0, 0), {} },
        { "open: one row", inf, 8, { actionSubview(100, 30), actionSubview(60, 20) }, QSizeF(168, 30),
            { QRectF(0, 0, 100, 30), QRectF(108, 0, 60, 20) } },
        { "three in 250", 250, 8, { actionSubview(100, 30), actionSubview(100, 30), actionSubview(100, 30) },
            QSizeF(250, 68), { QRectF(0, 0, 100, 30), QRectF(108, 0, 100, 30), QRectF(0, 38, 100, 30) } },
        { "width 0 stacks", 0, 8, { actionSubview(50, 10), actionSubview(50, 10) }, QSizeF(0, 28),
            { QRectF(0, 0, 0, 10), QRectF(0, 18, 0, 10) } },
        { "negative counts as 0", -20, 4, { actionSubview(50, 10) }, QSizeF(0, 10), { QRectF(0, 0, 0, 10) } },
        { "not a number counts as 0", nan, 4, { actionSubview(50, 10) }, QSizeF(0, 10), { QRectF(0, 0, 0, 10) } },
        { "too wide stays first, proposed L", 80, 8, { actionSubview(120, 30) }, QSizeF(80, 30), { QRectF(0, 0, 80, 30) } },
    };
    for (const Row& row : rows) {
        const auto arrangement = AccountActionLayout::arrangement(row.width, row.spacing, row.subviews);
        EXPECT_EQ(arrangement.size, row.size) << row.name;
        EXPECT_EQ(arrangement.frames, row.frames) << row.name;
    }
}

TEST(AccountActionLayout, PlacesWidgetsInWrappedRows)
{
    QWidget host;
    auto* layout = new AccountActionLayout(8, &host);
    QList<QWidget*> buttons;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QWidget;
        button->setFixedSize(100, 30);
        layout->addWidget(button);
        buttons << button;
    }
    EXPECT_EQ(layout->sizeHint(), QSize(316, 30));
    EXPECT_EQ(layout->heightForWidth(250), 68);
    layout->setGeometry(QRect(10, 20, 250, 68));
    EXPECT_EQ(buttons[1]->geometry(), QRect(118, 20, 100, 30));
    EXPECT_EQ(buttons[2]->geometry(), QRect(10, 58, 100, 30));
}

TEST(ContainedAccountPanel, CardWidthAndScrollHeight)
{
    EXPECT_EQ(VenkalContainedAccountPanelModel::cardWidth(400), 352);
    EXPECT_EQ(VenkalContainedAccountPanelModel::cardWidth(1000), 440);
    EXPECT_EQ(VenkalContainedAccountPanelModel::cardWidth(30), 0);
    EXPECT_EQ(VenkalContainedAccountPanelModel::cardWidth(std::numeric_limits<qreal>::quiet_NaN()), 0);

    VenkalContainedAccountPanelModel model;
    EXPECT_EQ(model.scrollAreaHeight(600), 0);  // nothing measured yet
    ASSERT_TRUE(model.acceptContentHeight(300));
    EXPECT_EQ(model.scrollAreaHeight(600), 300);
    EXPECT_EQ(model.scrollAreaHeight(350), 246);
    EXPECT_EQ(model.scrollAreaHeight(50), 0);
}

TEST(ContainedAccountPanel, SmallOrNonFiniteHeightChangesAreIgnored)
{
    struct Row {
        qreal reported;
        bool taken;
        qreal stored;
    };
    const Row rows[] = {
        { 200.0, true, 200.0 },
        { 200.5, false, 200.0 },
        { 199.5, false, 200.0 },
        { std::numeric_limits<qreal>::infinity(), false, 200.0 },
        { std::numeric_limits<qreal>::quiet_NaN(), false, 200.0 },
        { 200.6, true, 200.6 },
    };
    VenkalContainedAccountPanelModel model;
    for (const Row& row : rows) {
        EXPECT_EQ(model.acceptContentHeight(row.reported), row.taken) << row.reported;
        EXPECT_DOUBLE_EQ(model.contentHeight(), row.stored) << row.reported;
    }
}

class AccountPanelWidgetFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(800, 600);
        auto* content = new QLabel(QStringLiteral("Signed in"));
        content->setFixedHeight(120);
        m_panel = new VenkalContainedAccountPanelWidget(QStringLiteral("Account"), QStringLiteral("Close"), [this] { ++m_closeCount; }, content, &m_window);
        m_panel->setGeometry(m_window.rect());
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        m_window.activateWindow();
    }

    QWidget m_window;
    VenkalContainedAccountPanelWidget* m_panel = nullptr;
    int m_closeCount = 0;
};

TEST_F(AccountPanelWidgetFixture, CardSitsTopTrailingAndShrinksToItsContent)
{
    EXPECT_EQ(m_panel->card()->objectName(), QStringLiteral("settings-account-panel"));
    // Assistive tools hear the card's name, not its identifier.
    EXPECT_EQ(m_panel->card()->accessibleName(), QStringLiteral("Account"));
    EXPECT_EQ(m_panel->card()->geometry().width(), 440);
    EXPECT_EQ(m_panel->card()->geometry().right() + 1, 800 - 24);
    EXPECT_EQ(m_panel->card()->geometry().top(), 24);
    EXPECT_EQ(m_panel->scrollArea()->height(), 120);

    m_panel->resize(800, 200);  // room for 96: the content scrolls
    EXPECT_EQ(m_panel->scrollArea()->height(), 96);
}

TEST_F(AccountPanelWidgetFixture, BackdropCloseButtonAndEscapeEachCloseOnce)
{
    QTest::mouseClick(m_panel, Qt::LeftButton, {}, QPoint(20, 300));
    EXPECT_EQ(m_closeCount, 1);
    // A click on the card is not a backdrop click.
    QTest::mouseClick(m_panel, Qt::LeftButton, {}, m_panel->card()->geometry().center());
    EXPECT_EQ(m_closeCount, 1);

    auto* close = m_panel->findChild<QAbstractButton*>(QStringLiteral("settings-account-close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    close->click();
    EXPECT_EQ(m_closeCount, 2);

    QTest::keyClick(&m_window, Qt::Key_Escape);
    EXPECT_EQ(m_closeCount, 3);
}

// Opened from the keyboard, the panel gives the card's first control the focus with its ring;
// Tab, either way, goes round the card's own controls and never reaches the page under the
// backdrop; hidden by its owner, the panel gives the focus back to the control that opened it,
// its ring with it. Before, the focus stayed on the page, and Tab walked it under the backdrop.
// The card covers the page under it in every appearance: its body is drawn the same over a
// bright page of one colour and over one of another.
TEST_F(AccountPanelWidgetFixture, TheCardCoversThePageUnderItInEveryAppearance)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    const auto restore = qScopeGuard([before] { TarvoPalette::shared().apply(before); });
    m_window.setAutoFillBackground(true);
    const auto drawnOver = [this](const QColor& page) {
        QPalette palette = m_window.palette();
        palette.setColor(QPalette::Window, page);
        m_window.setPalette(palette);
        return m_window.grab().toImage();
    };
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        TarvoPalette::shared().apply(mode);
        SCOPED_TRACE(static_cast<int>(mode));
        const QImage overMagenta = drawnOver(QColor(255, 0, 255));
        const QImage overGreen = drawnOver(QColor(0, 255, 0));
        const QRect card = m_panel->card()->geometry();
        ASSERT_FALSE(card.isEmpty());
        // Inside the rounded corners, along the card's middle.
        for (const QPoint point : { QPoint(card.left() + 16, card.center().y()), QPoint(card.center().x(), card.bottom() - 6),
                 QPoint(card.right() - 16, card.top() + 6) }) {
            EXPECT_EQ(overMagenta.pixelColor(point).name(), overGreen.pixelColor(point).name())
                << "the page shows through at " << point.x() << "," << point.y();
        }
    }
}

TEST(ContainedAccountPanelKeyboard, TabGoesRoundTheCardAloneAndTheFocusGoesBackToTheOpener)
{
    QWidget window;
    window.resize(800, 600);
    auto* opener = new QPushButton(QStringLiteral("Account"), &window);
    auto* page = new QPushButton(QStringLiteral("A control of the page"), &window);
    page->move(0, 100);
    for (QPushButton* control : { opener, page })
        KeyboardFocus::enable(*control);
    window.show();
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    ASSERT_TRUE(testing::waitUntil([&] { return window.isActiveWindow(); }, "the window to hold the keyboard"));
    KeyboardFocus::giveFocus(*opener, true);
    ASSERT_EQ(QApplication::focusWidget(), opener);

    auto* content = new QWidget;
    auto* action = new QPushButton(QStringLiteral("Sign out"), content);
    new QVBoxLayout(content);
    content->layout()->addWidget(action);
    content->setFixedSize(300, 80);
    auto* panel = new VenkalContainedAccountPanelWidget(QStringLiteral("Account"), QStringLiteral("Close"), [] {}, content, &window);
    panel->setGeometry(window.rect());
    panel->show();
    panel->raise();
    QCoreApplication::processEvents();
    auto* close = panel->findChild<QAbstractButton*>(QStringLiteral("settings-account-close"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), close) << "the card's first control takes the focus";
    EXPECT_TRUE(KeyboardFocus::showsRing(*close));

    for (const Qt::Key key : { Qt::Key_Tab, Qt::Key_Backtab }) {
        QList<QWidget*> met;
        for (int step = 0; step < 4; ++step) {
            QTest::keyClick(QApplication::focusWidget(), key);
            met << QApplication::focusWidget();
        }
        EXPECT_EQ(met, (QList<QWidget*> { action, close, action, close })) << (key == Qt::Key_Tab ? "Tab" : "Backtab");
    }

    panel->hide();
    EXPECT_EQ(QApplication::focusWidget(), opener);
    EXPECT_TRUE(KeyboardFocus::showsRing(*opener));
}

}  // namespace
}  // namespace venkal
