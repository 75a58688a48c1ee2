#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_controller.h"

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "platform/fake/scripted_screen_environment.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_form_model.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_panel_host.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_view_model.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace clarification_hud_controller_test {

using Controller = VoiceWorkflowClarificationHUDController;
using Presentation = Controller::Presentation;

// What the controller asked of the window: every show with its size and origin, and the view
// model it handed over (kept, as the real panel keeps it).
class RecordingHost final : public VoiceWorkflowClarificationHUDPanelHost {
public:
    struct Shown {
        QSize size;
        std::optional<QPoint> origin;
    };

    void show(Controller&, VoiceWorkflowClarificationHUDViewModel* model, const QSize& size, std::optional<QPoint> origin) override
    {
        shows.push_back({ size, origin });
        models.emplace_back(model);
        m_exists = true;
        m_visible = true;
        m_size = size;
        if (origin)
            m_origin = *origin;
    }
    void setOrigin(const QPoint& origin) override
    {
        m_origin = origin;
        moves.push_back(origin);
    }
    void hide() override
    {
        m_visible = false;
        ++hides;
    }
    bool hasPanel() const override { return m_exists; }
    bool isPanelVisible() const override { return m_visible; }
    QSize panelSize() const override { return m_size; }

    VoiceWorkflowClarificationHUDViewModel& lastModel() const { return *models.back(); }

    std::vector<Shown> shows;
    std::vector<QPoint> moves;
    std::vector<std::unique_ptr<VoiceWorkflowClarificationHUDViewModel>> models;
    int hides = 0;
    QPoint m_origin;

private:
    bool m_exists = false;
    bool m_visible = false;
    QSize m_size;
};

// Another HUD of the application, to watch the one-at-a-time rule.
class OtherHUD final : public QObject {
public:
    int hides = 0;
};

class VoiceWorkflowClarificationHUDControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The desktop's y-down coordinates: a 25 px top bar above the visible frame.
        screens.setScreens({ { QStringLiteral("DP-1"), { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } } });
        controller = std::make_unique<Controller>(&screens, &arbiter);
        auto recording = std::make_unique<RecordingHost>();
        host = recording.get();
        controller->setPanelHost(std::move(recording));
    }

    Presentation question(QString lifecycle, int optionCount = 3)
    {
        Presentation presentation;
        presentation.question = QStringLiteral("Which list?");
        for (int index = 0; index < optionCount; ++index)
            presentation.options.append({ QStringLiteral("o%1").arg(index), QStringLiteral("List %1").arg(index), QString() });
        presentation.allowsCustomInput = true;
        presentation.lifecycleID = std::move(lifecycle);
        presentation.onSubmit = [this] { ++submits; };
        presentation.onCancel = [this] { ++cancels; };
        return presentation;
    }

    Presentation bundleOfThree()
    {
        Presentation presentation = question(QStringLiteral("bundle"), 0);
        for (int index = 0; index < 3; ++index) {
            Presentation::BundleItem item;
            item.id = QString::number(index);
            item.allowsCustomInput = index < 2;
            presentation.bundleItems.append(item);
        }
        return presentation;
    }

    ScriptedScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter { nullptr };
    std::unique_ptr<Controller> controller;
    RecordingHost* host = nullptr;
    int submits = 0;
    int cancels = 0;
};

TEST_F(VoiceWorkflowClarificationHUDControllerTest, SizesAndPlacesThePanel)
{
    controller->show(bundleOfThree());
    ASSERT_EQ(host->shows.size(), 1u);
    EXPECT_EQ(host->shows[0].size, QSize(552, 482));
    // Centred on the full screen, its bottom edge 80 above the visible frame's.
    EXPECT_EQ(host->shows[0].origin, QPoint(444, 25 + 875 - 80 - 482));

    // A dock takes the bottom 70: the panel rises with the visible frame.
    screens.setScreens({ { QStringLiteral("DP-1"), { 0, 0, 1440, 900 }, { 0, 25, 1440, 805 } } });
    controller->reposition();
    ASSERT_EQ(host->moves.size(), 1u);
    EXPECT_EQ(host->moves[0], QPoint(444, 268));

    // Taller than the inset frame: its bottom edge keeps 16 above the frame's bottom.
    screens.setScreens({ { QStringLiteral("DP-1"), { 0, 0, 500, 400 }, { 0, 25, 500, 375 } } });
    controller->show(bundleOfThree());
    EXPECT_EQ(host->shows.back().origin, QPoint(16, 25 + 375 - 16 - 482));
}

// The controller is made at the program's start; its question comes much later, with the
// pointer elsewhere by then. The panel goes where the pointer is when it is first shown, and
// stays on that screen while it is connected.
TEST_F(VoiceWorkflowClarificationHUDControllerTest, FirstShownOnTheScreenUnderThePointerThenAndKeptThere)
{
    const ScreenDescription left { QStringLiteral("DP-1"), { 0, 0, 1440, 900 }, { 0, 25, 1440, 875 } };
    const ScreenDescription right { QStringLiteral("HDMI-1"), { 1440, 0, 1920, 1080 }, { 1440, 0, 1920, 1080 } };
    screens.setScreens({ left, right });
    screens.setPointerPosition({ 100, 100 });
    Controller madeAtTheStart(&screens, &arbiter);
    auto recording = std::make_unique<RecordingHost>();
    RecordingHost* shown = recording.get();
    madeAtTheStart.setPanelHost(std::move(recording));

    screens.setPointerPosition({ 2000, 500 });
    madeAtTheStart.show(bundleOfThree());
    ASSERT_EQ(shown->shows.size(), 1u);
    ASSERT_TRUE(shown->shows[0].origin);
    EXPECT_EQ(*shown->shows[0].origin, QPoint(1440 + (1920 - 552) / 2, 1080 - 80 - 482));

    screens.setPointerPosition({ 100, 100 });
    madeAtTheStart.show(bundleOfThree());
    ASSERT_EQ(shown->shows.size(), 2u);
    EXPECT_EQ(shown->shows[1].origin, shown->shows[0].origin);
}

TEST_F(VoiceWorkflowClarificationHUDControllerTest, NoScreenLeavesThePanelWhereItIs)
{
    screens.setScreens({});
    controller->show(question(QStringLiteral("L")));
    ASSERT_EQ(host->shows.size(), 1u);
    EXPECT_FALSE(host->shows[0].origin);
    controller->reposition();
    EXPECT_TRUE(host->moves.empty());
}

TEST_F(VoiceWorkflowClarificationHUDControllerTest, KeepsTheFormPerLifecycle)
{
    controller->show(question(QStringLiteral("L")));
    VoiceWorkflowClarificationFormModel* form = controller->form();
    ASSERT_TRUE(form);
    host->lastModel().moveSelection(1);
    host->lastModel().editFreeText(QStringLiteral("Errands"));

    Presentation changed = question(QStringLiteral("L"), 4);
    changed.question = QStringLiteral("Which list, really?");
    changed.selectedIndex = 3;
    controller->hide();
    controller->show(changed);
    EXPECT_EQ(controller->form(), form);
    EXPECT_EQ(controller->form()->inputText(), QStringLiteral("Errands"));

    Presentation next = question(QStringLiteral("M"));
    next.selectedIndex = 2;
    controller->show(next);
    ASSERT_TRUE(controller->form());
    EXPECT_EQ(controller->formLifecycleID(), QStringLiteral("M"));
    EXPECT_EQ(controller->form()->inputText(), QString());
    EXPECT_EQ(controller->form()->selectedIndex(), 2);
    // The replaced form lives until the event loop turns: the old view may still be calling out.
    EXPECT_TRUE(QPointer<VoiceWorkflowClarificationFormModel>(form));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(VoiceWorkflowClarificationHUDControllerTest, SubmitsOnceAcrossShowsUntilARefusal)
{
    controller->show(question(QStringLiteral("L")));
    host->lastModel().submit();
    controller->hide();
    controller->show(question(QStringLiteral("L")));
    host->lastModel().submit();
    EXPECT_EQ(submits, 1);

    // The owner refuses the answer and shows it again with its message: the corrected answer
    // passes once more.
    Presentation refused = question(QStringLiteral("L"));
    refused.validationMessage = QStringLiteral("Enter a valid date.");
    controller->show(refused);
    host->lastModel().submit();
    host->lastModel().submit();
    EXPECT_EQ(submits, 2);

    // A blank message is no refusal.
    Presentation blank = question(QStringLiteral("L"));
    blank.validationMessage = QStringLiteral("  ");
    controller->show(blank);
    host->lastModel().submit();
    EXPECT_EQ(submits, 2);
}

TEST_F(VoiceWorkflowClarificationHUDControllerTest, EscapeCancelsTheShownQuestionOnly)
{
    EXPECT_FALSE(controller->handleEscape());
    controller->show(question(QStringLiteral("L")));
    EXPECT_TRUE(controller->handleEscape());
    EXPECT_EQ(cancels, 1);
    controller->hide();
    EXPECT_FALSE(controller->handleEscape());
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(controller->isVisible());
    controller->hide();
    EXPECT_EQ(host->hides, 2) << "hiding twice is harmless";
}

TEST_F(VoiceWorkflowClarificationHUDControllerTest, OneHUDAtATime)
{
    OtherHUD other;
    arbiter.registerHUD<OtherHUD>(
        &other, true, [](OtherHUD& hud) { ++hud.hides; }, [](OtherHUD&) { return false; }, [](OtherHUD&) {});
    controller->show(question(QStringLiteral("L")));
    EXPECT_EQ(other.hides, 1);
    EXPECT_TRUE(arbiter.hasVisiblePresentation());
    arbiter.willPresent(&other);
    EXPECT_EQ(host->hides, 1) << "another HUD's showing hides the panel";
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(VoiceWorkflowClarificationHUDControllerTest, KeepsAPlacementContextGiven)
{
    auto context = VenkalHUDScreenContext::pinned(&screens);
    controller->setPlacementContext(context);
    EXPECT_EQ(controller->placementContext(), context);
    controller->setPlacementContext(nullptr);
    EXPECT_EQ(controller->placementContext(), context);
}

} // namespace clarification_hud_controller_test
} // namespace venkal
