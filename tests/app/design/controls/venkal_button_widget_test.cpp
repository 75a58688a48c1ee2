#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/buttons/venkal_keycap_widget.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace venkal {
namespace {

void sendPointerEnter(QWidget* widget) {
    QEnterEvent event(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(widget, &event);
}

void sendPointerLeave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(VenkalButtonWidget, HoverTintOnlyWhenEnabledAndNotPressed) {
    VenkalButtonWidget button(VenkalButtonModel{QStringLiteral("Save"), QString(), VenkalButtonKind::gray,
                                                VenkalButtonSize::medium});
    button.show();
    VenkalButtonChrome* chrome = button.chrome();
    EXPECT_FALSE(chrome->showsHoverTint());
    sendPointerEnter(&button);
    EXPECT_TRUE(chrome->showsHoverTint());
    EXPECT_EQ(chrome->opacity(), 1.0);

    // Pressed: dimmed to 0.72, no tint.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_TRUE(button.isDown());
    EXPECT_FALSE(chrome->showsHoverTint());
    EXPECT_EQ(chrome->opacity(), 0.72);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_TRUE(chrome->showsHoverTint());

    // Disabled while the pointer rests on it: no tint, 0.4, and none after re-enabling
    // until the pointer comes in again.
    button.setEnabled(false);
    EXPECT_FALSE(chrome->showsHoverTint());
    EXPECT_EQ(chrome->opacity(), 0.4);
    sendPointerEnter(&button);
    EXPECT_FALSE(chrome->showsHoverTint());
    button.setEnabled(true);
    EXPECT_FALSE(chrome->showsHoverTint());
    sendPointerLeave(&button);
    sendPointerEnter(&button);
    EXPECT_TRUE(chrome->showsHoverTint());
}

TEST(VenkalButtonWidget, KeyboardFocusShowsARingInTheChrome) {
    QWidget window;
    auto* button = new VenkalButtonWidget(
        VenkalButtonModel{QStringLiteral("Copy"), QString(), VenkalButtonKind::gray, VenkalButtonSize::medium}, &window);
    button->resize(button->sizeHint());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_EQ(QApplication::activeWindow(), &window);
    const auto leadingEdge = [button] {
        const QImage image = button->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        return image.pixelColor(QPoint(int(1 * ratio), int(button->height() / 2 * ratio)));
    };
    // The window gave its one control the focus as it came to the front: no ring for that.
    EXPECT_NE(leadingEdge(), VenkalControlLook::focusRing());
    button->clearFocus();
    button->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(leadingEdge(), VenkalControlLook::focusRing());
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
}

// A ring in the brand colour vanished into the filled kind's own brand fill (the onboarding's
// Enable and Continue buttons showed none): in light and dark, the ring drawn inside an opaque
// fill stands out 3:1 from it.
TEST(VenkalButtonWidget, TheFocusRingShowsOnAFilledButtonInLightAndDark) {
    for (const TarvoAppearanceMode mode : {TarvoAppearanceMode::light, TarvoAppearanceMode::dark}) {
        TarvoPalette::shared().apply(mode);
        for (const VenkalButtonKind kind : {VenkalButtonKind::filled}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", kind " << int(kind));
            QWidget window;
            auto* button = new VenkalButtonWidget(VenkalButtonModel{QStringLiteral("Enable"), QString(), kind,
                                                                    VenkalButtonSize::small}, &window);
            button->resize(button->sizeHint());
            window.show();
            QApplication::setActiveWindow(&window);
            ASSERT_EQ(QApplication::activeWindow(), &window);
            const QPoint edge(1, button->height() / 2);
            const QPoint inside(4, button->height() / 2);
            const auto pixel = [button](QPoint at) {
                const QImage image = button->grab().toImage();
                const qreal ratio = image.devicePixelRatio();
                return image.pixelColor(QPoint(int(at.x() * ratio), int(at.y() * ratio)));
            };
            button->clearFocus();
            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(button->hasFocus());
            const QColor ring = pixel(edge);
            const QColor beside = pixel(inside);
            const double a = VenkalButtonStyleModel::relativeLuminance(ring);
            const double b = VenkalButtonStyleModel::relativeLuminance(beside);
            EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0)
                << ring.name().toStdString() << " on " << beside.name().toStdString();
        }
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
}

// The ring runs along the inside of the button's edge, between its fill and the window: on the
// filled kind (the onboarding's Continue), in light and dark, it is 2 px wide and stands out
// 3:1 from both; drawn in the label's colour it vanished into the light window.
TEST(VenkalButtonWidget, TheFilledButtonsRingStandsOutFromItsFillAndFromTheWindow) {
    const auto contrast = [](const QColor& x, const QColor& y) {
        const double a = VenkalButtonStyleModel::relativeLuminance(x);
        const double b = VenkalButtonStyleModel::relativeLuminance(y);
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    };
    for (const TarvoAppearanceMode mode : {TarvoAppearanceMode::light, TarvoAppearanceMode::dark}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode));
        TarvoPalette::shared().apply(mode);
        QWidget window;
        auto* button = new VenkalButtonWidget(VenkalButtonModel{QStringLiteral("Continue"), QString(),
                                                                VenkalButtonKind::filled, VenkalButtonSize::large}, &window);
        button->resize(button->sizeHint());
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_EQ(QApplication::activeWindow(), &window);
        const QColor fill = TarvoPalette::shared().primaryActionBackground();
        const QColor background = VenkalControlLook::content();
        button->clearFocus();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        const QImage image = button->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const int middle = int(button->height() / 2 * ratio);
        const auto at = [&](qreal x) { return image.pixelColor(QPoint(int(x * ratio), middle)); };
        const auto near = [](const QColor& a, const QColor& b) {
            return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())}) <= 12;
        };
        // Two device-independent pixels of ring along the edge, then the fill.
        const QColor ring = at(0.5);
        EXPECT_TRUE(near(at(1.5), ring)) << at(1.5).name().toStdString() << " after " << ring.name().toStdString();
        EXPECT_TRUE(near(at(3.5), fill)) << at(3.5).name().toStdString() << " for " << fill.name().toStdString();
        EXPECT_GE(contrast(ring, fill), 3.0) << ring.name().toStdString() << " in " << fill.name().toStdString();
        EXPECT_GE(contrast(ring, background), 3.0) << ring.name().toStdString() << " on " << background.name().toStdString();
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::light);
}

// WCAG contrast of two colours laid on `base`.
double buttonContrastOver(const QColor& a, const QColor& b, const QColor& base) {
    const double la = VenkalButtonStyleModel::relativeLuminance(composited(a, base));
    const double lb = VenkalButtonStyleModel::relativeLuminance(composited(b, base));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(VenkalButtonWidget, PrimaryStandsApartFromSecondaryInLightAndDark) {
    for (const TarvoAppearanceMode mode : {TarvoAppearanceMode::light, TarvoAppearanceMode::dark}) {
        SCOPED_TRACE(int(mode));
        TarvoPalette::shared().apply(mode);
        const QColor canvas = VenkalControlLook::content();
        const VenkalButtonColours primary = VenkalButtonStyleModel{VenkalButtonKind::filled}.colours(VenkalControlLook::buttonColours());
        const VenkalButtonColours secondary = VenkalButtonStyleModel{VenkalButtonKind::gray}.colours(VenkalControlLook::buttonColours());
        EXPECT_GE(buttonContrastOver(primary.fill, secondary.fill, canvas), 3.0) << "the two fills";
        EXPECT_GE(buttonContrastOver(primary.label, primary.fill, canvas), 4.5) << "the primary label";
        EXPECT_GE(buttonContrastOver(secondary.label, secondary.fill, canvas), 4.5) << "the secondary label";
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
}

TEST(VenkalButtonWidget, AButtonLeftOpenTakesTheNewAppearancesColours) {
    struct Change {
        TarvoAppearanceMode from;
        TarvoAppearanceMode to;
    };
    const Change changes[] = {{TarvoAppearanceMode::light, TarvoAppearanceMode::dark},
                              {TarvoAppearanceMode::dark, TarvoAppearanceMode::creative},
                              {TarvoAppearanceMode::creative, TarvoAppearanceMode::light}};
    for (const Change& change : changes) {
        for (const VenkalButtonKind kind : {VenkalButtonKind::filled, VenkalButtonKind::outline, VenkalButtonKind::gray}) {
            SCOPED_TRACE(testing::Message() << int(change.from) << " to " << int(change.to) << ", kind " << int(kind));
            TarvoPalette::shared().apply(change.from);
            VenkalButtonModel model;
            model.kind = kind;
            model.title = QStringLiteral("Record");
            VenkalButtonWidget button(model);
            QPushButton foreign(QStringLiteral("Delete"));
            VenkalButtonChrome* foreignChrome = VenkalButtonChrome::apply(&foreign, model.style());
            TarvoPalette::shared().apply(change.to);
            const VenkalButtonColours expected = model.style().colours(VenkalControlLook::buttonColours());
            EXPECT_EQ(button.chrome()->colours().label, expected.label);
            EXPECT_EQ(button.chrome()->colours().fill, expected.fill);
            EXPECT_EQ(foreignChrome->colours().label, expected.label);
        }
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
}

TEST(VenkalControlLook, TheAccentsWordsReadOnItsFillInEveryAppearance) {
    for (const TarvoAppearanceMode mode : {TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative}) {
        SCOPED_TRACE(int(mode));
        TarvoPalette::shared().apply(mode);
        const QColor fill = VenkalControlLook::accentFill();
        EXPECT_GE(colour_contrast::ratio(VenkalControlLook::accentWords(), fill), colour_contrast::textFloor)
            << qPrintable(VenkalControlLook::accentWords().name()) << " on " << qPrintable(fill.name());
        // Still the brand's hue, not a grey that happens to read.
        EXPECT_NEAR(fill.hslHueF(), TarvoPalette::shared().current().brand.hslHueF(), 0.05);
    }
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
}

TEST(VenkalButtonWidget, ChromeAppliedToAnyButtonKeepsTheSameRule) {
    QPushButton button(QStringLiteral("Delete"));
    VenkalButtonStyleModel style;
    style.tint = QColor(0xDC, 0x35, 0x45);
    VenkalButtonChrome* chrome = VenkalButtonChrome::apply(&button, style);
    EXPECT_EQ(VenkalButtonChrome::apply(&button, style), chrome);
    EXPECT_EQ(chrome->colours().label, QColor(Qt::white));
    button.show();
    sendPointerEnter(&button);
    EXPECT_TRUE(chrome->showsHoverTint());
    button.setDisabled(true);
    button.setDisabled(false);
    EXPECT_FALSE(chrome->showsHoverTint());
    EXPECT_GE(button.minimumHeight(), 40);
}

TEST(VenkalButtonWidget, MeasuresPerSizeAndTitleNeverTruncates) {
    for (auto [size, height] : {std::pair{VenkalButtonSize::large, 48}, std::pair{VenkalButtonSize::medium, 40},
                                std::pair{VenkalButtonSize::small, 32}}) {
        VenkalButtonWidget button(VenkalButtonModel{QStringLiteral("Go"), QString(), VenkalButtonKind::filled, size});
        EXPECT_EQ(button.sizeHint().height(), height);
    }
    VenkalButtonWidget shortTitle(VenkalButtonModel{QStringLiteral("Go"), QString(), VenkalButtonKind::filled,
                                                    VenkalButtonSize::medium});
    VenkalButtonWidget longTitle(VenkalButtonModel{QStringLiteral("Go to the download page now"), QString(),
                                                   VenkalButtonKind::filled, VenkalButtonSize::medium});
    EXPECT_GT(longTitle.sizeHint().width(), shortTitle.sizeHint().width() + 100);
    EXPECT_EQ(longTitle.minimumSizeHint().width(), longTitle.sizeHint().width());
    VenkalButtonModel fixed{QStringLiteral("Go to the download page now"), QString(), VenkalButtonKind::outline,
                            VenkalButtonSize::small};
    fixed.width = 120;
    VenkalButtonWidget fixedButton(fixed);
    EXPECT_EQ(fixedButton.sizeHint().width(), 120);
    EXPECT_EQ(fixedButton.width(), 120);
}

TEST(VenkalButtonWidget, ClickRunsTheActionWhenEnabledAndTheCornersDoNotCount) {
    VenkalButtonModel model{QStringLiteral("Save"), QString(), VenkalButtonKind::filled, VenkalButtonSize::medium};
    VenkalButtonWidget button(model);
    button.resize(button.sizeHint());
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() / 2, 20));
    EXPECT_EQ(clicks, 1);
    // (QTest reads a null point as the centre: the corner is taken one pixel in.)
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(0, 1));
    EXPECT_FALSE(button.isDown());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(0, 1));
    EXPECT_EQ(clicks, 1);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(button.width() / 2, 20));
    EXPECT_EQ(clicks, 1);
}

TEST(VenkalMenuChromeAndKeycap, Measures) {
    VenkalMenuChromeWidget small(VenkalButtonSize::small);
    small.setText(QStringLiteral("Automatic"));
    EXPECT_EQ(small.sizeHint().height(), 32);
    VenkalMenuChromeWidget large(VenkalButtonSize::large);
    EXPECT_EQ(large.sizeHint().height(), 48);
    VenkalKeycapWidget cap(VenkalKeycapModel{QStringLiteral("V"), 28, 24});
    EXPECT_EQ(cap.size(), QSize(28, 24));
    EXPECT_EQ(cap.sizeHint().isValid() ? cap.minimumSize() : cap.size(), QSize(28, 24));
}

}  // namespace
}  // namespace venkal
