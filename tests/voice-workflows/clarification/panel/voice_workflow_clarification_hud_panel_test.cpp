#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_panel.h"

#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/hud/hud_input_field_widget.h"
#include "app/design/hud/hud_panel_window.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/shell/tarvo_appearance_mode.h"
#include "app/shell/tarvo_palette.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_form_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_widget.h"
#include "ui-kit/access/shown_window_check.h"
#include "ui-kit/layout/menu_rows.h"
#include "ui-kit/text/text_fit_witness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace clarification_hud_panel_test {

using Controller = VoiceWorkflowClarificationHUDController;
using Presentation = Controller::Presentation;

// The real window and view, offscreen: what the user's keys and clicks reach.
class VoiceWorkflowClarificationHUDPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens.setScreens({ { QStringLiteral("DP-1"), { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } } });
        controller = std::make_unique<Controller>(&screens, &arbiter);
        auto real = std::make_unique<VoiceWorkflowClarificationHUDPanel>();
        panel = real.get();
        controller->setPanelHost(std::move(real));
    }

    Presentation question(int optionCount, bool custom)
    {
        Presentation presentation;
        presentation.question = QStringLiteral("Which list?");
        for (int index = 0; index < optionCount; ++index)
            presentation.options.append({ QStringLiteral("o%1").arg(index), QStringLiteral("List %1").arg(index),
                index == 0 ? QStringLiteral("Personal") : QString() });
        presentation.allowsCustomInput = custom;
        presentation.lifecycleID = QStringLiteral("L");
        presentation.cancelTitle = QStringLiteral("Cancel ⎋");
        presentation.continueTitle = QStringLiteral("Continue");
        presentation.onOptionSelect = [this](int index) { calls.append(QStringLiteral("select:%1").arg(index)); };
        presentation.onSelectionChange = [this](int index) { calls.append(QStringLiteral("change:%1").arg(index)); };
        presentation.onTextChange = [this](const QString& text) { calls.append(QStringLiteral("text:") + text); };
        presentation.onSubmit = [this] { calls.append(QStringLiteral("submit")); };
        presentation.onCancel = [this] { calls.append(QStringLiteral("cancel")); };
        return presentation;
    }

    // A bundle of two cards: a choice of two lists, and a detail to type.
    struct BundleWords {
        QString question, listQuestion, first, firstDetail, second, placeQuestion, placeholder;
    };
    Presentation bundleOfTwo(const BundleWords& words)
    {
        Presentation presentation = question(0, false);
        presentation.question = words.question;
        Presentation::BundleItem list;
        list.id = QStringLiteral("list");
        list.question = words.listQuestion;
        list.options = { { QStringLiteral("a"), words.first, words.firstDetail }, { QStringLiteral("b"), words.second, QString() } };
        Presentation::BundleItem place;
        place.id = QStringLiteral("place");
        place.question = words.placeQuestion;
        place.inputPlaceholder = words.placeholder;
        place.allowsCustomInput = true;
        presentation.bundleItems = { list, place };
        presentation.onBundleSubmit = [](const QList<Presentation::BundleAnswer>&) {};
        return presentation;
    }

    VoiceWorkflowClarificationHUDViewWidget* view() const { return panel->view(); }
    template <typename T = QWidget> T* child(const QString& name) const { return view()->findChild<T*>(name); }

    void press(QWidget* target, int key, const QString& text = QString(), bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(target, &event);
    }

    ScriptedScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter { nullptr };
    std::unique_ptr<Controller> controller;
    VoiceWorkflowClarificationHUDPanel* panel = nullptr;
    QStringList calls;
};

TEST_F(VoiceWorkflowClarificationHUDPanelTest, ShowsTheCardOnTheRoleWindow)
{
    controller->show(question(3, true));
    ASSERT_TRUE(panel->panel());
    EXPECT_EQ(panel->panel()->objectName(), QString::fromLatin1(Controller::windowRole));
    EXPECT_TRUE(panel->panel()->isVisible());
    EXPECT_EQ(panel->panel()->size(), QSize(552, 3 * 52 + 176 + 54 + 32));
    EXPECT_EQ(panel->panel()->pos(), QPoint(444, 25 + 875 - 80 - panel->panel()->height()));
    ASSERT_TRUE(view());
    EXPECT_EQ(view()->cardRect(), QRectF(16, 16, 520, 3 * 52 + 176 + 54));
    for (int index = 0; index < 3; ++index)
        EXPECT_TRUE(child(QStringLiteral("clarification-option-%1").arg(index))) << index;
    EXPECT_FALSE(child(QStringLiteral("clarification-option-3")));
    EXPECT_EQ(child(QStringLiteral("clarification-option-0"))->accessibleName(), QStringLiteral("List 0, Personal"));
    EXPECT_EQ(child(QStringLiteral("clarification-option-0"))->accessibleDescription(), QStringLiteral("Selected"));
    EXPECT_TRUE(child(QStringLiteral("clarification-free-text")));
    EXPECT_TRUE(child(QStringLiteral("clarification-continue")));
    EXPECT_FALSE(child(QStringLiteral("clarification-skip")));
    EXPECT_FALSE(child(QStringLiteral("clarification-validation"))->isVisible());
    EXPECT_EQ(child(QStringLiteral("clarification-close"))->accessibleName(), QStringLiteral("Cancel ⎋"));
}

TEST_F(VoiceWorkflowClarificationHUDPanelTest, CardKeysDriveTheList)
{
    controller->show(question(3, true));
    press(view(), Qt::Key_Down, QString(), false);
    press(view(), Qt::Key_Down, QString(), true);
    EXPECT_EQ(controller->form()->selectedIndex(), 2) << "a held arrow repeats";
    press(view(), Qt::Key_3, QString::fromUtf8("３"));
    press(view(), Qt::Key_Return);
    EXPECT_EQ(calls, (QStringList { "text:", "change:1", "text:", "change:2", "text:", "change:2", "select:2" }));
    EXPECT_EQ(child(QStringLiteral("clarification-option-2"))->accessibleDescription(), QStringLiteral("Selected"));
    EXPECT_EQ(child(QStringLiteral("clarification-option-0"))->accessibleDescription(), QString());
}

TEST_F(VoiceWorkflowClarificationHUDPanelTest, EscapeThatNothingHandledCancelsOnce)
{
    controller->show(question(3, true));
    QTest::keyClick(view(), Qt::Key_Escape);
    EXPECT_EQ(calls, (QStringList { "cancel" }));
    controller->hide();
    EXPECT_FALSE(panel->panel()->isVisible());
    EXPECT_FALSE(view()) << "hiding drops the view";
    calls.clear();
    QTest::keyClick(panel->panel(), Qt::Key_Escape);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(VoiceWorkflowClarificationHUDPanelTest, FieldTypesDigitsAndSubmitsOnce)
{
    controller->show(question(3, true));
    auto* field = child<HUDInputFieldWidget>(QStringLiteral("clarification-input"));
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("3"));
    EXPECT_EQ(controller->form()->inputText(), QStringLiteral("3")) << "digits in the field are text";
    EXPECT_FALSE(controller->form()->choiceListKeyboardMode());
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return);
    child<QAbstractButton>(QStringLiteral("clarification-continue"))->click();
    EXPECT_EQ(calls, (QStringList { "text:3", "submit" }));
}

TEST_F(VoiceWorkflowClarificationHUDPanelTest, DownInTheFieldReturnsToTheList)
{
    Presentation presentation = question(3, true);
    presentation.inputText = QStringLiteral("Errands");
    controller->show(presentation);
    auto* field = child<HUDInputFieldWidget>(QStringLiteral("clarification-input"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Errands"));
    controller->form()->setSelectedIndex(-1);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->text(), QString()) << "moving discards the typed text";
    EXPECT_EQ(controller->form()->selectedIndex(), 2);
    EXPECT_TRUE(controller->form()->choiceListKeyboardMode());
    EXPECT_EQ(calls, (QStringList { "text:", "change:2" }));
}

TEST_F(VoiceWorkflowClarificationHUDPanelTest, RowClickThenContinueSubmitsOnce)
{
    controller->show(question(3, false));
    child<QAbstractButton>(QStringLiteral("clarification-option-1"))->click();
    child<QAbstractButton>(QStringLiteral("clarification-continue"))->click();
    child<QAbstractButton>(QStringLiteral("clarification-cancel"))->click();
    EXPECT_EQ(calls, (QStringList { "text:", "change:1", "select:1", "cancel" }));
}

TEST_F(VoiceWorkflowClarificationHUDPanelTest, BundleFormOffersEveryOptionAndShowsItsRefusal)
{
    Presentation presentation = question(0, false);
    Presentation::BundleItem list;
    list.id = QStringLiteral("list");
    list.question = QStringLiteral("Which list?");
    for (int index = 0; index < 7; ++index)
        list.options.append({ QStringLiteral("l%1").arg(index), QStringLiteral("List %1").arg(index), QString() });
    Presentation::BundleItem city;
    city.id = QStringLiteral("city");
    city.question = QStringLiteral("Which city?");
    city.allowsCustomInput = true;
    presentation.bundleItems = { list, city };
    QList<QList<Presentation::BundleAnswer>> sent;
    presentation.onBundleSubmit = [&sent](const QList<Presentation::BundleAnswer>& answers) { sent.append(answers); };
    controller->show(presentation);

    auto* menu = child<VenkalMenuChromeWidget>(QStringLiteral("clarification-bundle-menu-list"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->rows().size(), 7);
    EXPECT_EQ(menu->text(), QStringLiteral("List 0"));
    EXPECT_FALSE(child(QStringLiteral("clarification-bundle-menu-city")));
    auto* cityField = child<HUDInputFieldWidget>(QStringLiteral("clarification-bundle-input-city"));
    ASSERT_TRUE(cityField);
    EXPECT_FALSE(cityField->configuration().onMoveActionSelection);

    QTest::keyClick(cityField, Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(child(QStringLiteral("clarification-validation"))->isVisibleTo(view()));
    EXPECT_TRUE(cityField->configuration().isWarning);
    menu->openRows();
    ASSERT_TRUE(menu->openMenu());
    ASSERT_EQ(menu->openMenu()->rows().size(), 7);
    menu->openMenu()->rows().at(4)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !child(QStringLiteral("clarification-validation"))->isVisibleTo(view()); },
        "the choice to take the refusal away"));
    EXPECT_EQ(menu->text(), QStringLiteral("List 4"));
    EXPECT_TRUE(menu->rows().at(4).isSelected);
    EXPECT_FALSE(cityField->configuration().isWarning);
    QTest::keyClicks(cityField, QStringLiteral("Paris"));
    QTest::keyClick(cityField, Qt::Key_Return);
    child<QAbstractButton>(QStringLiteral("clarification-continue"))->click();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first(), (QList<Presentation::BundleAnswer> { { QStringLiteral("list"), QStringLiteral("l4"), std::nullopt },
                                { QStringLiteral("city"), std::nullopt, QStringLiteral("Paris") } }));
}

// A German bundle on the dark palette: the scroll indicators take the panel's colours, not
// the desktop style's light ones, and both cards are whole in the panel, the
// second one's field included, without scrolling.
TEST_F(VoiceWorkflowClarificationHUDPanelTest, ABundleOnTheDarkPaletteShowsBothCardsWholeInThePanelsColours)
{
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    TarvoPalette::shared().apply(TarvoAppearanceMode::dark);
    Presentation presentation = bundleOfTwo({ QStringLiteral("2 erforderliche Angaben einmal ergänzen"), QStringLiteral("Ziel auswählen · Aufgabe"),
        QStringLiteral("Einkäufe"), QStringLiteral("Persönlich"), QStringLiteral("Besorgungen"), QStringLiteral("Fehlende Angabe ergänzen · Termin"),
        QStringLiteral("Fehlende Angabe eingeben") });
    presentation.interfaceLanguage = InterfaceLanguage::german;
    presentation.cancelTitle = QStringLiteral("Abbrechen");
    presentation.continueTitle = QStringLiteral("Vervollständigen und fortfahren");
    controller->show(presentation);
    view()->window()->show();
    QApplication::processEvents();
    {

        ASSERT_TRUE(child<VenkalMenuChromeWidget>(QStringLiteral("clarification-bundle-menu-list")));
        auto* scroll = child<QScrollArea>(QStringLiteral("clarification-bundle-scroll"));
        ASSERT_TRUE(scroll);
        EXPECT_NE(scroll->verticalScrollBar()->style(), QApplication::style()) << "the form's stock scroll bar";

        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the form scrolls";
        const QRect viewport = scroll->viewport()->rect();
        for (const char* name : { "clarification-bundle-item-list", "clarification-bundle-item-place",
                 "clarification-bundle-input-place", "clarification-bundle-menu-list" }) {
            QWidget* part = child(QString::fromLatin1(name));
            ASSERT_TRUE(part) << name;
            const QRect shown(part->mapTo(scroll->viewport(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(viewport.contains(shown)) << name << " at " << shown.y() << "+" << shown.height() << " in "
                                                  << viewport.height();
            EXPECT_GE(part->height(), part->minimumSizeHint().height()) << name;
        }
        // The card around the field is as tall as its contents ask.
        QWidget* block = child(QStringLiteral("clarification-bundle-item-place"));
        QWidget* field = child(QStringLiteral("clarification-bundle-input-place"));
        EXPECT_LE(field->geometry().bottom(), block->rect().bottom());
    }

    // Refused for the empty place: the panel grows by the refusal line once, so that the form
    // still shows both cards whole (the first one's heading is never scrolled away), and the
    // card still to fill in takes the typing.
    const int heightBefore = panel->panelSize().height();
    QTest::keyClick(child<HUDInputFieldWidget>(QStringLiteral("clarification-bundle-input-place")), Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return panel->panelSize().height() == heightBefore + 28; }, "the panel grown by the line"))
        << panel->panelSize().height();
    QApplication::processEvents();
    ASSERT_TRUE(child(QStringLiteral("clarification-validation"))->isVisibleTo(view()));
    auto* scroll = child<QScrollArea>(QStringLiteral("clarification-bundle-scroll"));
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    for (const char* name : { "clarification-bundle-item-list", "clarification-bundle-item-place" }) {
        QWidget* block = child(QString::fromLatin1(name));
        ASSERT_TRUE(block) << name;
        const QRect shown(block->mapTo(scroll->viewport(), QPoint(0, 0)), block->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
            << name << " at " << shown.y() << "+" << shown.height() << " in " << scroll->viewport()->height();
    }
    auto* field = child<HUDInputFieldWidget>(QStringLiteral("clarification-bundle-input-place"));
    EXPECT_EQ(field->window()->focusWidget(), field);
    // Typing takes the refusal away; the panel keeps its size and the field its focus.
    QTest::keyClicks(field, QStringLiteral("Berlin"));
    QApplication::processEvents();
    EXPECT_FALSE(child(QStringLiteral("clarification-validation"))->isVisibleTo(view()));
    EXPECT_EQ(panel->panelSize().height(), heightBefore + 28);
    EXPECT_EQ(field->window()->focusWidget(), field);
    EXPECT_EQ(field->text(), QStringLiteral("Berlin"));
    TarvoPalette::shared().apply(before);
}

// The one question's typed answer, under a list of options or alone, reads in light and in
// dark: the placeholder it offers while empty, and the red words a refusal leaves in it.
TEST_F(VoiceWorkflowClarificationHUDPanelTest, TheTypedAnswerOfOneQuestionReadsInEveryAppearance)
{
    text_fit_witness::installWithoutReport();
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    const struct {
        const char* what;
        int options;
        bool refused;
    } cases[] = {
        { "under options, empty", 3, false },
        { "under options, refused", 3, true },
        { "alone, empty", 0, false },
        { "alone, refused", 0, true },
    };
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark }) {
        TarvoPalette::shared().apply(mode);
        for (const auto& each : cases) {
            SCOPED_TRACE(std::string(mode == TarvoAppearanceMode::light ? "light, " : "dark, ") + each.what);
            Presentation presentation = question(each.options, true);
            presentation.inputPlaceholder = QStringLiteral("Something else\u2026");
            if (each.refused) {
                presentation.inputText = QStringLiteral("next blursday");
                presentation.validationMessage = QStringLiteral("Enter a valid date, such as today or tomorrow.");
            }
            controller->show(presentation);
            view()->window()->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view()->window()));
            auto* field = child<HUDInputFieldWidget>(QStringLiteral("clarification-input"));
            ASSERT_TRUE(field);
            ASSERT_EQ(field->configuration().isWarning, each.refused);
            for (QWidget* widget : view()->findChildren<QWidget*>())
                widget->repaint();
            QStringList found;
            for (const shown_window_check::Finding& finding : text_fit_witness::checkWindow(*view()->window())) {
                if (finding.kind == QLatin1String("low contrast") && finding.object.contains(QLatin1String("clarification-")))
                    found << finding.object.section(u'/', -1) + QStringLiteral(": ") + finding.measured + QStringLiteral(": ") + finding.text;
            }
            EXPECT_EQ(found, QStringList()) << found.join(u'\n').toStdString();
            controller->hide();
        }
    }
    TarvoPalette::shared().apply(before);
}

// A bundle refused for its empty field, in every appearance: its menu is the kit's, and every
// word on it reads, the red placeholder, the refusal's line and the white numbers and main
// button on the brand's fill included.
TEST_F(VoiceWorkflowClarificationHUDPanelTest, ARefusedBundleReadsInEveryAppearanceWithTheKitsMenu)
{
    text_fit_witness::installWithoutReport();
    const TarvoAppearanceMode before = TarvoPalette::shared().mode();
    for (const TarvoAppearanceMode mode : { TarvoAppearanceMode::light, TarvoAppearanceMode::dark, TarvoAppearanceMode::creative }) {
        SCOPED_TRACE(int(mode));
        TarvoPalette::shared().apply(mode);
        controller->show(bundleOfTwo({ QStringLiteral("2 details are missing"), QStringLiteral("Choose a list · Task"), QStringLiteral("Groceries"),
            QStringLiteral("Personal"), QStringLiteral("Errands"), QStringLiteral("Add the missing detail · Event"),
            QStringLiteral("Type the missing detail") }));
        view()->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view()->window()));
        QTest::keyClick(child<HUDInputFieldWidget>(QStringLiteral("clarification-bundle-input-place")), Qt::Key_Return);
        ASSERT_TRUE(testing::waitUntil([&] { return child(QStringLiteral("clarification-validation"))->isVisibleTo(view()); }, "the refusal"));
        for (QWidget* each : view()->findChildren<QWidget*>())
            each->repaint();
        QStringList found;
        for (const shown_window_check::Finding& finding : text_fit_witness::checkWindow(*view()->window())) {
            if (finding.kind == QLatin1String("low contrast") || finding.kind == QLatin1String("stock look"))
                found << finding.kind + u' ' + finding.object.section(u'/', -1) + QStringLiteral(": ") + finding.measured + QStringLiteral(": ")
                        + finding.text;
        }
        EXPECT_EQ(found, QStringList()) << found.join(u'\n').toStdString();
        controller->hide();
    }
    TarvoPalette::shared().apply(before);
}

} // namespace clarification_hud_panel_test
} // namespace venkal
