// The correction-learning card: what each state says in the interface language, which states
// hide by themselves and that a stale wait never hides a newer card, the shared HUD
// arbitration, where the card is placed, and that its buttons run exactly their own action.

#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "app/design/hud/venkal_hud_screen_context.h"
#include "app/localization/interface_language.h"
#include "insertion/hud/manual_hud_scheduler.h"
#include "learning/hud/boot_clock_hud_scheduler.h"
#include "learning/hud/correction_learning_hud_controller.h"
#include "learning/hud/correction_learning_hud_panel_host.h"
#include "learning/views/correction_learning_hud_view_widget.h"
#include "platform/fake/scripted_screen_environment.h"
#include "tests/support/runner/test_wait.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <time.h>

namespace venkal {
namespace {

CorrectionCandidate cardCandidate(const QString& observed = QStringLiteral("kubernetis"),
    const QString& preferred = QStringLiteral("Kubernetes"))
{
    return CorrectionCandidate { observed, preferred, CorrectionCandidateKind::contextualCorrection };
}

correction_learning_card::Candidate cardCandidateState(int stage = 1, std::optional<QString> destination = std::nullopt,
    int additional = 0)
{
    correction_learning_card::Candidate state;
    state.candidate = cardCandidate();
    state.stage = stage;
    state.destinationAppDisplayName = std::move(destination);
    state.additionalPendingCount = additional;
    return state;
}

// Records what the controller asks of its window.
class RecordingCardHost final : public CorrectionLearningHUDPanelHost {
public:
    std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext* context) override
    {
        if (!screen)
            return std::nullopt;
        lastContext = context;
        return screen;
    }
    void show(const CorrectionLearningHUDViewModel& model, std::optional<QPoint> origin) override
    {
        shown.push_back(model.state());
        size = model.panelSize();
        lastOrigin = origin;
        visible = true;
        created = true;
    }
    void setOrigin(const QPoint& origin) override { lastOrigin = origin; }
    void hide() override
    {
        visible = false;
        ++hides;
    }
    bool isPanelVisible() const override { return visible; }
    bool hasPanel() const override { return created; }
    QSize panelSize() const override { return size; }

    std::optional<ScreenDescription> screen;
    VenkalHUDScreenContext* lastContext = nullptr;
    std::vector<CorrectionLearningHUDViewModel::State> shown;
    std::optional<QPoint> lastOrigin;
    QSize size;
    bool visible = false;
    bool created = false;
    int hides = 0;
};

class CorrectionLearningCard : public ::testing::Test {
protected:
    CorrectionLearningCard()
    {
        screens.setScreens({ ScreenDescription { QStringLiteral("DP-1"), QRect(0, 0, 1920, 1080), QRect(0, 28, 1920, 1052) } });
        controller = std::make_unique<CorrectionLearningHUDController>(&screens, &scheduler);
        auto recording = std::make_unique<RecordingCardHost>();
        host = recording.get();
        host->screen = screens.screens().first();
        controller->setPanelHost(std::move(recording));
    }

    ScriptedScreenEnvironment screens;
    ManualHUDScheduler scheduler;
    std::unique_ptr<CorrectionLearningHUDController> controller;
    RecordingCardHost* host = nullptr;
};

TEST(CorrectionLearningCardTexts, CandidateStageDestinationAndPendingLinesFollowTheirInputs)
{
    struct Row {
        const char* name;
        int stage;
        std::optional<QString> destination;
        int additional;
        QString stageText;
        std::optional<QString> destinationText;
        std::optional<QString> pendingText;
    };
    const Row rows[] = {
        { "stage 0, no destination", 0, std::nullopt, 0, QStringLiteral("First confirmation"), std::nullopt, std::nullopt },
        { "stage 1, empty destination", 1, QString(), -2, QStringLiteral("First confirmation"), std::nullopt, std::nullopt },
        { "stage 2, blank destination", 2, QStringLiteral(" \n\t"), 0, QStringLiteral("Second confirmation"), std::nullopt,
            std::nullopt },
        { "stage 3, named destination kept as passed", 3, QStringLiteral("  Gedit"), 2,
            QStringLiteral("Second confirmation"), QStringLiteral("In   Gedit"),
            QStringLiteral("2 more to review in Personal Dictionary") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CorrectionLearningHUDViewModel model(
            cardCandidateState(row.stage, row.destination, row.additional), InterfaceLanguage::english);
        EXPECT_EQ(model.stageText(), row.stageText);
        EXPECT_EQ(model.destinationText(), row.destinationText);
        EXPECT_EQ(model.additionalPendingText(), row.pendingText);
        EXPECT_EQ(model.panelSize(), QSize(392, 338));
    }
}

TEST(CorrectionLearningCardTexts, EachStateHasItsSizeTitleAndButtonsInTheLanguage)
{
    const CorrectionLearningHUDViewModel consent(correction_learning_card::Consent {}, InterfaceLanguage::german);
    EXPECT_EQ(consent.panelSize(), QSize(392, 260));
    EXPECT_EQ(consent.turnOnTitle(), QStringLiteral("Aktivieren"));
    EXPECT_EQ(consent.notNowTitle(), QStringLiteral("Nicht jetzt"));

    const CorrectionLearningHUDViewModel updated(
        correction_learning_card::Updated { cardCandidate(), {} }, InterfaceLanguage::japanese);
    EXPECT_EQ(updated.panelSize(), QSize(392, 112));
    EXPECT_EQ(updated.undoTitle(), QStringLiteral("元に戻す"));
    EXPECT_EQ(updated.updatedLine(), QStringLiteral("kubernetis \u2192 Kubernetes"));

    const CorrectionLearningHUDViewModel promoted(
        correction_learning_card::Promoted { cardCandidate(), {} }, InterfaceLanguage::chinese);
    EXPECT_EQ(promoted.panelSize(), QSize(392, 132));
    EXPECT_EQ(promoted.title(), QStringLiteral("以后会自动把「kubernetis」改成「Kubernetes」"));

    const CorrectionLearningHUDViewModel candidate(cardCandidateState(), InterfaceLanguage::korean);
    EXPECT_EQ(candidate.rememberTitle(), QStringLiteral("기억하기"));
    EXPECT_EQ(candidate.phraseAccessibilityLabel(), QStringLiteral("kubernetis, Kubernetes"));
}

TEST_F(CorrectionLearningCard, OnlyTheNoticesHideAfterTenSeconds)
{
    controller->show(correction_learning_card::Consent {}, InterfaceLanguage::english);
    scheduler.advanceSeconds(60);
    EXPECT_TRUE(controller->isVisible());

    controller->show(cardCandidateState(), InterfaceLanguage::english);
    scheduler.advanceSeconds(60);
    EXPECT_TRUE(controller->isVisible());

    for (const CorrectionLearningHUDPresentation& notice : { CorrectionLearningHUDPresentation(
             correction_learning_card::Updated { cardCandidate(), {} }),
             CorrectionLearningHUDPresentation(correction_learning_card::Promoted { cardCandidate(), {} }) }) {
        controller->show(notice, InterfaceLanguage::english);
        scheduler.advanceSeconds(9.9);
        EXPECT_TRUE(controller->isVisible());
        scheduler.advanceSeconds(0.2);
        EXPECT_FALSE(controller->isVisible());
        EXPECT_FALSE(controller->current().has_value());
    }
}

TEST_F(CorrectionLearningCard, AStaleWaitNeverHidesANewerCard)
{
    // A candidate shown during the notice's wait stays.
    controller->show(correction_learning_card::Updated { cardCandidate(), {} }, InterfaceLanguage::english);
    scheduler.advanceSeconds(4);
    controller->show(cardCandidateState(), InterfaceLanguage::english);
    scheduler.advanceSeconds(30);
    EXPECT_TRUE(controller->isVisible());
    ASSERT_TRUE(controller->current());
    EXPECT_EQ(controller->current()->state(), CorrectionLearningHUDViewModel::State::candidate);

    // Two notices 6 s apart: the card goes 10 s after the second.
    controller->show(correction_learning_card::Updated { cardCandidate(), {} }, InterfaceLanguage::english);
    scheduler.advanceSeconds(6);
    controller->show(correction_learning_card::Promoted { cardCandidate(), {} }, InterfaceLanguage::english);
    scheduler.advanceSeconds(9);
    EXPECT_TRUE(controller->isVisible());
    scheduler.advanceSeconds(1.1);
    EXPECT_FALSE(controller->isVisible());

    // A notice hidden and shown again within its wait lives its own full 10 s.
    controller->show(correction_learning_card::Updated { cardCandidate(), {} }, InterfaceLanguage::english);
    scheduler.advanceSeconds(5);
    controller->hide();
    controller->show(correction_learning_card::Updated { cardCandidate(), {} }, InterfaceLanguage::english);
    scheduler.advanceSeconds(7);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(scheduler.pendingCount(), 1);
}

TEST_F(CorrectionLearningCard, ShowingHidesTheOtherHUDsAndAnotherHUDHidesTheCard)
{
    struct OtherHUD : QObject {
        bool visible = true;
        int hides = 0;
    } other;
    VenkalHUDPresentationArbiter::shared().registerHUD<OtherHUD>(&other, true,
        [](OtherHUD& hud) {
            hud.visible = false;
            ++hud.hides;
        },
        [](OtherHUD& hud) { return hud.visible; }, [](OtherHUD&) { });
    controller->show(cardCandidateState(), InterfaceLanguage::english);
    EXPECT_EQ(other.hides, 1);
    EXPECT_TRUE(VenkalHUDPresentationArbiter::shared().hasVisiblePresentation());

    other.visible = true;
    VenkalHUDPresentationArbiter::shared().willPresent(&other);
    EXPECT_FALSE(controller->isVisible());
    // Hiding what is already hidden changes nothing.
    const int hides = host->hides;
    controller->hide();
    controller->hide();
    EXPECT_EQ(host->hides, hides + 2);
    EXPECT_FALSE(controller->current().has_value());
}

TEST_F(CorrectionLearningCard, PlacedCentredEightyAboveTheBottomOnTheContextsScreen)
{
    controller->show(cardCandidateState(), InterfaceLanguage::english);
    ASSERT_TRUE(host->lastOrigin);
    // Centred on the full frame; the bottom edge 80 above the visible frame's bottom.
    EXPECT_EQ(*host->lastOrigin, QPoint(960 - 196, 1080 - 80 - 338));
    EXPECT_EQ(host->lastContext, controller->placementContext().get());

    auto statusContext = VenkalHUDScreenContext::pinned(&screens);
    controller->setPlacementContext(statusContext);
    controller->show(correction_learning_card::Consent {}, InterfaceLanguage::english);
    EXPECT_EQ(host->lastContext, statusContext.get());
    // Null asks for a fresh context.
    controller->setPlacementContext(nullptr);
    EXPECT_NE(controller->placementContext(), nullptr);
    EXPECT_NE(controller->placementContext(), statusContext);

    // No screen: the panel stays where it was.
    host->screen.reset();
    controller->show(correction_learning_card::Updated { cardCandidate(), {} }, InterfaceLanguage::english);
    EXPECT_FALSE(host->lastOrigin.has_value());
}

TEST(CorrectionLearningCardWidget, TextsArePlainAndEachButtonRunsOnlyItsOwnAction)
{
    QStringList ran;
    correction_learning_card::Candidate state = cardCandidateState(2, QStringLiteral("Gedit"), 1);
    state.candidate = cardCandidate(QStringLiteral("<b>x</b>"), QStringLiteral("&amp;y"));
    state.onRemember = [&] { ran << QStringLiteral("remember"); };
    state.onReject = [&] { ran << QStringLiteral("reject"); };
    state.onDisable = [&] { ran << QStringLiteral("disable"); };
    CorrectionLearningHUDViewWidget widget(CorrectionLearningHUDViewModel(state, InterfaceLanguage::english));
    widget.show();

    auto* observed = widget.findChild<QWidget*>(QStringLiteral("observed"))->findChild<TrackedTextLabel*>();
    ASSERT_NE(observed, nullptr);
    EXPECT_EQ(observed->currentLayout().shownText, QStringLiteral("<b>x</b>"));
    EXPECT_EQ(widget.findChild<TrackedTextLabel*>(QStringLiteral("destination"))->text(), QStringLiteral("In Gedit"));
    EXPECT_NE(widget.findChild<TrackedTextLabel*>(QStringLiteral("additional-pending")), nullptr);

    for (const char* name : { "turn-off", "dont-suggest", "remember" }) {
        auto* button = widget.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Each runs after its click has returned.
    EXPECT_TRUE(ran.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList({ QStringLiteral("disable"), QStringLiteral("reject"), QStringLiteral("remember") }));
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

TEST(BootClockScheduler, RunsAfterItsDelayOnTheBootClockAndNeverWhenCancelled)
{
    BootClockHUDScheduler& scheduler = BootClockHUDScheduler::shared();
    const std::chrono::nanoseconds start = scheduler.now();
    timespec boot {};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    // The clock is the boot clock: within a second of the kernel's.
    EXPECT_LT(std::chrono::abs(start - (std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec))),
        std::chrono::seconds(1));

    std::optional<std::chrono::nanoseconds> ranAt;
    bool cancelledRan = false;
    const auto kept = scheduler.schedule(std::chrono::milliseconds(40), [&] { ranAt = scheduler.now(); });
    const auto cancelled = scheduler.schedule(std::chrono::milliseconds(20), [&] { cancelledRan = true; });
    cancelled->cancel();
    EXPECT_FALSE(ranAt);
    ASSERT_TRUE(testing::waitUntil([&] { return ranAt.has_value(); }, "the delayed work"));
    EXPECT_GE(*ranAt - start, std::chrono::milliseconds(40));
    EXPECT_FALSE(cancelledRan);
    EXPECT_TRUE(kept->isCancelled()) << "a task that ran cannot run again";
}

} // namespace
} // namespace venkal
