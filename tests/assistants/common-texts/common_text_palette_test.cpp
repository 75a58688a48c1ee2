#include "app/actions/common_text_palette_controller.h"
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "assistants/common-texts/common_text_palette_model.h"
#include "assistants/common-texts/common_text_palette_widget.h"
#include "assistants/common-texts/common_text_palette_window.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/widgets/colour_contrast.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QScrollBar>

#include <QAbstractButton>
#include <QImage>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using Entry = CommonTextPaletteController::Entry;
using Presentation = CommonTextPaletteController::Presentation;

Entry paletteEntry(int number, const QString& preview = QStringLiteral("A short preview"))
{
    return { QUuid::createUuid(), QStringLiteral("Snippet %1").arg(number), preview, QStringLiteral("Body %1").arg(number) };
}

Presentation palettePresentation(int entries)
{
    Presentation presentation;
    presentation.title = QStringLiteral("Snippets");
    presentation.shortcutLabel = QStringLiteral("Alt+C");
    presentation.copyLabel = QStringLiteral("Copy");
    presentation.emptyTitle = QStringLiteral("No snippets yet");
    presentation.emptyBody = QStringLiteral("Add one first.");
    for (int i = 0; i < entries; ++i)
        presentation.entries.append(paletteEntry(i));
    return presentation;
}

// Another HUD of the same arbiter, which counts how often it was hidden.
class OtherHUD final : public QObject {
public:
    explicit OtherHUD(VenkalHUDPresentationArbiter& arbiter)
    {
        arbiter.registerHUD<OtherHUD>(
            this, true, [](OtherHUD& hud) { ++hud.hides; }, [](OtherHUD&) { return false; }, [](OtherHUD&) { });
    }
    int hides = 0;
};

const ScreenDescription primaryScreen { QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048) };
const ScreenDescription secondaryScreen { QStringLiteral("DP-2"), QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 990) };

class CommonTextPalette : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens.setScreens({ primaryScreen, secondaryScreen });
        screens.setMainScreen(primaryScreen);
        screens.setPointerPosition(QPoint(400, 400));
    }

    HUDPanelWindow* panel() const { return window->panel(); }
    CommonTextPaletteWidget* view() const
    {
        return panel() ? dynamic_cast<CommonTextPaletteWidget*>(panel()->content()) : nullptr;
    }

    ScriptedScreenEnvironment screens;
    VenkalHUDPresentationArbiter& arbiter = VenkalHUDPresentationArbiter::shared();
    CommonTextPaletteController controller;
    std::unique_ptr<CommonTextPaletteWindow> window = std::make_unique<CommonTextPaletteWindow>(controller, &screens);
};

TEST(CommonTextPaletteModel, HeightGrowsWithTheRowsWithinItsBounds)
{
    const std::vector<std::pair<int, int>> heights { { 0, 180 }, { 1, 180 }, { 2, 240 }, { 3, 312 }, { 4, 384 },
        { 5, 420 }, { 6, 420 }, { 50, 420 } };
    for (const auto& [entries, height] : heights)
        EXPECT_EQ(CommonTextPaletteModel::panelHeight(entries), height) << entries << " entries";
}

TEST(CommonTextPaletteModel, CreativeAppearanceDividesRowsInsteadOfSpacingThem)
{
    struct Case {
        int entries;
        bool creative;
        int spacing;
        int dividers;
    };
    for (const Case& c : { Case { 3, true, 0, 2 }, Case { 1, true, 0, 0 }, Case { 3, false, 10, 0 } }) {
        const CommonTextPaletteModel model(palettePresentation(c.entries), c.creative);
        EXPECT_EQ(model.rowSpacing(), c.spacing) << c.entries << (c.creative ? " creative" : " plain");
        EXPECT_EQ(model.dividerCount(), c.dividers) << c.entries << (c.creative ? " creative" : " plain");
        EXPECT_EQ(model.fillsRowStack(), c.creative);
    }
}

TEST(CommonTextPaletteModel, ActionsReachOnlyTheirCallbackAndMissingOnesDoNothing)
{
    Presentation presentation = palettePresentation(2);
    QList<QString> calls;
    presentation.onSelect = [&](const Entry& entry) { calls.append(QStringLiteral("select ") + entry.title); };
    presentation.onCopy = [&](const Entry& entry) { calls.append(QStringLiteral("copy ") + entry.title); };
    const CommonTextPaletteModel model(presentation, false);
    model.copy(1);
    model.select(0);
    model.select(7);
    model.close();
    EXPECT_EQ(calls, (QList<QString> { QStringLiteral("copy Snippet 1"), QStringLiteral("select Snippet 0") }));
    EXPECT_FALSE(model.showsCloseButton());
}

TEST_F(CommonTextPalette, HidingBeforeAnyShowMakesNoPanel)
{
    controller.hide();
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(CommonTextPalette, ShowsOneFloatingPanelOnTheScreenUnderThePointer)
{
    screens.setPointerPosition(QPoint(2200, 500));
    controller.setPlacementContext(VenkalHUDScreenContext::pinned(&screens));
    controller.show(palettePresentation(2));
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(panel()->windowRole(), QStringLiteral("venkal-common-text-palette"));
    EXPECT_TRUE(panel()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel()->size(), QSize(520, 240));
    // Centred on the second screen's frame, 80 above its visible bottom.
    EXPECT_EQ(panel()->pos(), QPoint(1920 + (1280 - 520) / 2, 990 - 80 - 240));
}

TEST_F(CommonTextPalette, PlacementKeepsInsideTheVisibleAreaWithLeftAndBottomWinning)
{
    struct Case {
        QRect visible;
        QPoint origin;
    };
    const std::vector<Case> cases {
        // Narrower than the panel plus its margins: the left edge sits 16 inside.
        { QRect(100, 0, 500, 1000), QPoint(116, 1000 - 80 - 312) },
        // Lower than the panel: its bottom edge sits 16 inside, whatever the top.
        { QRect(0, 0, 1920, 300), QPoint(700, 300 - 16 - 312) },
    };
    for (const Case& c : cases) {
        const ScreenDescription screen { QStringLiteral("X"), QRect(0, 0, 1920, 1080), c.visible };
        EXPECT_EQ(CommonTextPaletteModel::origin(screen.frame, screen.visibleFrame, QSize(520, 312)), c.origin);
    }
}

TEST_F(CommonTextPalette, ASecondShowReplacesTheContentInPlaceAndHidesOtherHUDsEachTime)
{
    OtherHUD other(arbiter);
    int visibilityChanges = 0;
    QObject::connect(&controller, &CommonTextPaletteController::visibilityChanged, [&] { ++visibilityChanges; });
    controller.show(palettePresentation(1));
    HUDPanelWindow* first = panel();
    const QWidget* firstContent = view();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(other.hides, 1);
    controller.show(palettePresentation(4));
    EXPECT_EQ(panel(), first);
    EXPECT_NE(view(), firstContent);
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(panel()->height(), 384);
    EXPECT_EQ(visibilityChanges, 1);
    EXPECT_EQ(other.hides, 2);
}

TEST_F(CommonTextPalette, AnotherHUDPresentingOrdersThePaletteOut)
{
    OtherHUD other(arbiter);
    bool opened = false;
    Presentation presentation = palettePresentation(2);
    presentation.onClose = [&] { opened = false; };
    controller.show(presentation);
    opened = true;
    arbiter.willPresent(&other);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(arbiter.hasVisiblePresentation());
    EXPECT_FALSE(panel()->isVisible());
    // The opener is not told.
    EXPECT_TRUE(opened);
    // Hidden, the panel is kept for the next show.
    HUDPanelWindow* kept = panel();
    controller.show(presentation);
    EXPECT_EQ(panel(), kept);
    EXPECT_TRUE(arbiter.hasVisiblePresentation());
}

TEST_F(CommonTextPalette, FollowsTheScreensWhileOpen)
{
    controller.setPlacementContext(VenkalHUDScreenContext::pinned(&screens));
    controller.show(palettePresentation(0));
    EXPECT_EQ(panel()->pos(), QPoint((1920 - 520) / 2, 32 + 1048 - 80 - 180));
    // The pinned screen goes; the arbiter, told of the desktop's change, places the palette on
    // what remains.
    screens.setScreens({ secondaryScreen });
    emit ScreenEnvironment::system()->screenParametersChanged();
    ASSERT_TRUE(testing::waitUntil([&] { return panel()->pos() == QPoint(1920 + 380, 990 - 80 - 180); }));
}

TEST_F(CommonTextPalette, RowsAreChosenWithTheMouseOneCallbackEach)
{
    Presentation presentation = palettePresentation(2);
    QList<QString> calls;
    presentation.onSelect = [&](const Entry& entry) {
        calls.append(QStringLiteral("select ") + entry.fullText);
        controller.hide();
    };
    presentation.onCopy = [&](const Entry& entry) { calls.append(QStringLiteral("copy ") + entry.fullText); };
    controller.show(presentation);
    ASSERT_NE(view(), nullptr);
    view()->copyButton(1)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return calls.size() == 1; }));
    EXPECT_EQ(calls.front(), QStringLiteral("copy Body 1"));
    // The choice closes the panel holding the row that was clicked.
    view()->selectButton(0)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.back(), QStringLiteral("select Body 0"));
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(panel()->content(), nullptr);
}

TEST_F(CommonTextPalette, HeaderShowsCloseOnlyWithItsCallbackAndRowsWrapTitlesNotPreviews)
{
    Presentation presentation = palettePresentation(0);
    const QString longText = QStringLiteral("word ").repeated(80);
    presentation.entries = { paletteEntry(0), paletteEntry(1, longText), paletteEntry(2, QStringLiteral("word ").repeated(40)) };
    presentation.entries[0].title = longText;
    controller.show(presentation);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->closeButton(), nullptr);
    const auto rowHeight = [&](int index) {
        return view()->findChild<QWidget*>(QStringLiteral("row-%1").arg(index))->height();
    };
    // A long title wraps onto more lines; a long preview stops at two, as a two-line one.
    EXPECT_GT(rowHeight(0), rowHeight(1));
    EXPECT_EQ(rowHeight(1), rowHeight(2));
    // The rows beyond the panel scroll.
    EXPECT_GT(view()->entries()->widget()->height(), view()->entries()->height());

    presentation.onClose = [] { };
    controller.show(presentation);
    ASSERT_NE(view()->closeButton(), nullptr);
}

TEST_F(CommonTextPalette, EmptyPresentationShowsTheEmptyCard)
{
    controller.show(palettePresentation(0));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->entries(), nullptr);
    const QWidget* empty = view()->findChild<QWidget*>(QStringLiteral("empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->accessibleName(), QStringLiteral("No snippets yet"));
    EXPECT_EQ(panel()->height(), 180);
}

TEST_F(CommonTextPalette, CreativeRowsSitOneDividerApart)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const bool creative : { false, true }) {
        TarvoPalette::shared().apply(creative ? TarvoAppearanceMode::creative : TarvoAppearanceMode::light);
        controller.show(palettePresentation(2));
        ASSERT_NE(view(), nullptr);
        const QWidget* first = view()->findChild<QWidget*>(QStringLiteral("row-0"));
        const QWidget* second = view()->findChild<QWidget*>(QStringLiteral("row-1"));
        EXPECT_EQ(second->y() - (first->y() + first->height()), creative ? 1 : 10);
    }
    TarvoPalette::shared().apply(before);
}

// The strongest contrast of any pixel of `area` against the ground the card shows at `groundAt`.
qreal strongestContrast(const QImage& picture, const QRect& area, const QPoint& groundAt)
{
    const QColor ground = picture.pixelColor(groundAt);
    qreal strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, colour_contrast::ratio(picture.pixelColor(x, y), ground));
    }
    return strongest;
}

// A row's title and preview, and the empty card's words, read on their card in every
// appearance, as the picture shows them: the creative look's white words were drawn on its
// near-white result cards.
TEST_F(CommonTextPalette, RowsAndTheEmptyCardReadOnTheirCardInEveryAppearance)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        SCOPED_TRACE(int(mode));
        TarvoPalette::shared().apply(mode);
        const QColor card = CommonTextPaletteWidget::cardSurface();
        EXPECT_GE(colour_contrast::ratio(CommonTextPaletteWidget::cardTitleColour(), card), colour_contrast::textFloor);
        EXPECT_GE(colour_contrast::ratio(CommonTextPaletteWidget::cardDetailColour(), card), colour_contrast::textFloor);

        controller.show(palettePresentation(2));
        ASSERT_NE(view(), nullptr);
        const QAbstractButton* title = view()->selectButton(0);
        ASSERT_NE(title, nullptr);
        QImage picture = view()->grab().toImage();
        const QPoint origin = title->mapTo(view(), QPoint(0, 0));
        // The title's first line, and the left edge of the row beside it for the card's ground.
        const QRect words(origin, QSize(title->width(), title->height() / 2));
        EXPECT_GE(strongestContrast(picture, words, origin - QPoint(CommonTextPaletteModel::rowHorizontalPadding / 2, 0)), 4.0);

        controller.show(palettePresentation(0));
        ASSERT_NE(view(), nullptr);
        const QWidget* empty = view()->findChild<QWidget*>(QStringLiteral("empty"));
        ASSERT_NE(empty, nullptr);
        picture = view()->grab().toImage();
        const QRect emptyCard = empty->geometry();
        const QRect emptyWords = emptyCard.adjusted(CommonTextPaletteModel::emptyCardPadding, CommonTextPaletteModel::emptyCardPadding,
            -CommonTextPaletteModel::emptyCardPadding, -CommonTextPaletteModel::emptyCardPadding);
        EXPECT_GE(strongestContrast(picture, emptyWords, emptyCard.topLeft() + QPoint(4, emptyCard.height() / 2)), 4.0);
    }
    TarvoPalette::shared().apply(before);
}

// The words on the palette's brand-tinted chips (the shortcut's pill over the rows, each row's
// Copy) meet the floor of small text on the chip in the light and the dark appearance: the dark
// one's blue is too like its light blue fill.
TEST_F(CommonTextPalette, TheChipsWordsMeetTheContrastFloorOnTheirFill)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark }) {
        TarvoPalette::shared().apply(mode);
        controller.show(palettePresentation(2));
        ASSERT_NE(view(), nullptr);
        const TarvoPaletteValues& values = TarvoPalette::shared().current();
        const QColor ground = TarvoPalette::shared().hudBackground();
        // A row's Copy: inside its rounded corners, where the ground shows.
        const QImage copy = testing::finePicture(*view()->copyButton(0), ground);
        const int inset = int(CommonTextPaletteModel::controlRadius * copy.devicePixelRatio());
        EXPECT_GE(testing::pictureContrast(copy, copy.rect().adjusted(inset, inset, -inset, -inset)),
            colour_contrast::textFloor)
            << int(mode);

        // The pill: the one stretch of the chips' fill above the rows, and what is drawn on it.
        const QImage picture = testing::finePicture(*view(), ground);
        const int rowsTop = view()->entries()->mapTo(view(), QPoint()).y() * int(picture.devicePixelRatio());
        QRect pill;
        for (int y = 0; y < rowsTop; ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixelColor(x, y) == values.brandSoft)
                    pill |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(pill.isEmpty()) << int(mode);
        EXPECT_GE(testing::pictureContrast(picture, pill.adjusted(inset, inset, -inset, -inset)),
            colour_contrast::textFloor)
            << int(mode);
        controller.hide();
    }
    TarvoPalette::shared().apply(before);
}

// Hundreds of snippets: only the rows in the panel read as showing to a screen reader, wherever
// the list is scrolled, and each row's Copy is told apart by the name the presentation gives it.
// Qt read every row below the panel's edge as on screen, with both its buttons; and a row is made
// as it comes near the view, not all five hundred at the opening.
TEST_F(CommonTextPalette, OnlyTheRowsInThePanelReadAsShowingAndEachCopyIsNamedByItsRow)
{
    Presentation presentation = palettePresentation(500);
    presentation.copyName = [](const Entry& entry) { return QStringLiteral("Copy ") + entry.title; };
    controller.show(presentation);
    ASSERT_NE(view(), nullptr);
    QScrollArea* entries = view()->entries();
    ASSERT_TRUE(entries && entries->widget());
    EXPECT_EQ(view()->copyButton(0)->accessibleName(), QStringLiteral("Copy Snippet 0"));
    const QRegularExpression rowName(QStringLiteral("^row-[0-9]+$"));
    EXPECT_LT(entries->widget()->findChildren<QWidget*>(rowName, Qt::FindDirectChildrenOnly).size(), 50);
    // What a screen reader meets walking the tree down from the panel, as showing.
    const auto readAsShowing = [&] {
        QList<const QWidget*> shown;
        QList<QAccessibleInterface*> queue { QAccessible::queryAccessibleInterface(view()) };
        while (!queue.isEmpty()) {
            QAccessibleInterface* read = queue.takeFirst();
            if (!read || read->state().invisible)
                continue;
            if (const auto* widget = qobject_cast<const QWidget*>(read->object()))
                shown << widget;
            for (int index = 0; index < read->childCount(); ++index)
                queue.append(read->child(index));
        }
        return shown;
    };
    const auto shownOutOfView = [&] {
        QStringList outside;
        const QRect seen(entries->viewport()->mapToGlobal(QPoint(0, 0)), entries->viewport()->size());
        for (const QWidget* widget : readAsShowing()) {
            if (entries->widget()->isAncestorOf(widget) && !seen.intersects(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size())))
                outside << widget->objectName();
        }
        return outside;
    };
    const auto readsShowing = [&](const QWidget* part) { return readAsShowing().contains(part); };
    QStringList outside;
    EXPECT_TRUE(testing::waitUntil([&] { return (outside = shownOutOfView()).isEmpty(); }, "only the rows in the panel"))
        << outside.size() << " out of view: " << outside.mid(0, 8).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(readsShowing(view()->copyButton(0)));

    entries->verticalScrollBar()->setValue(entries->verticalScrollBar()->maximum());
    EXPECT_TRUE(testing::waitUntil([&] { return view()->copyButton(499) && readsShowing(view()->copyButton(499)); },
        "the last row, scrolled to"));
    EXPECT_EQ(view()->copyButton(499)->accessibleName(), QStringLiteral("Copy Snippet 499"));
    EXPECT_TRUE((outside = shownOutOfView()).isEmpty())
        << outside.size() << " out of view: " << outside.mid(0, 8).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(readsShowing(view()->selectButton(0)));
}

} // namespace
} // namespace venkal
