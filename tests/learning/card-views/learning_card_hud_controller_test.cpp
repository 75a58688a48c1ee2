// The learning-card HUD: where the panel sits, when a card shows (after a recording, after
// another HUD, after a desktop switch), the countdown to the pending entry on a settable clock,
// navigation and dismissal, and what it reports.

#include "learning/card-views/learning_card_hud_controller.h"

#include "app/design/hud/hud_panel_window.h"
#include "app/storage/raw_value_enum.h"
#include "app/design/hud/venkal_hud_presentation_arbiter.h"
#include "learning/card-views/learning_card_hud_model.h"
#include "learning/card-views/learning_card_speech.h"
#include "tests/support/fakes/scripted_learning_card_speech.h"
#include "tests/support/runner/test_wait.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace venkal {
namespace {

using namespace std::chrono_literals;

// Another HUD that counts: visible until told to hide.
class OtherTestHUD final : public QObject {
public:
    OtherTestHUD()
    {
        VenkalHUDPresentationArbiter::shared().registerHUD<OtherTestHUD>(
            this, true, [](OtherTestHUD& hud) { hud.visible = false; }, [](OtherTestHUD& hud) { return hud.visible; },
            [](OtherTestHUD&) { });
    }
    void present()
    {
        VenkalHUDPresentationArbiter::shared().willPresent(this);
        visible = true;
    }
    bool visible = false;
};

struct HUDHarness {
    explicit HUDHarness(LearningCardSpeech::Engine engine = {}) : speech(std::move(engine))
    {
        LearningCardHUDController::Environment environment;
        environment.now = [this] { return clock; };
        environment.pointer = [] { return QPoint(-10000, -10000); };
        environment.sleep = [this](double seconds, std::function<void()> wake) { sleeps.push_back({ seconds, std::move(wake) }); };
        environment.speech = &speech;
        hud = std::make_unique<LearningCardHUDController>(std::move(environment));
        hud->onShown = [this](const QUuid& id) { shown.push_back(id); };
        hud->onInteraction = [this](const QString& name, const QVariantMap& parameters) {
            EXPECT_EQ(name, QStringLiteral("translation_learning_card_interaction"));
            events.push_back(parameters);
        };
    }

    QStringList actions() const
    {
        QStringList names;
        for (const QVariantMap& event : events)
            names.append(event.value(QStringLiteral("action")).toString());
        return names;
    }
    // Wakes the newest countdown once the clock has gone on by its time (never a tick short).
    void runOutCountdown()
    {
        ASSERT_FALSE(sleeps.empty());
        const auto [seconds, wake] = sleeps.back();
        clock += std::chrono::ceil<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        wake();
    }

    LearningCardInstant clock = LearningCardInstant(100s);
    std::vector<std::pair<double, std::function<void()>>> sleeps;
    LearningCardSpeech speech;
    std::unique_ptr<LearningCardHUDController> hud;
    std::vector<QUuid> shown;
    std::vector<QVariantMap> events;
};

LearningCardInbox::Entry hudEntry(LearningCard card = LearningCard(CompactLearningCard { "take off", "leave the ground" }),
    std::optional<QString> companion = std::nullopt)
{
    static int second = 0;
    ++second;
    return LearningCardInbox::Entry { QUuid::createUuid(), QDateTime(QDate(2026, 12, 28), QTime(10, 0, second % 60), Qt::UTC),
        std::move(card), 24, InterfaceLanguage::english,
        LearningCardContext { QStringLiteral("despegar"), QStringLiteral("We take off at noon."), QStringLiteral("es"),
            TranslationTargetLanguage::english },
        std::move(companion) };
}

LearningCard selectiveHUDCard()
{
    SelectiveLearningCard card;
    card.items = { { QStringLiteral("phrase"), QStringLiteral("take off"), QStringLiteral("leave the ground"), std::nullopt,
        std::nullopt } };
    return LearningCard(card);
}

TEST(LearningCardHUDPlacement, BottomRightWithAnInsetOfAtMostSixteen)
{
    struct Case {
        QSize panel;
        QRect available;
        QPoint origin;
    };
    const Case cases[] = {
        { QSize(376, 200), QRect(0, 0, 1920, 1080), QPoint(1920 - 16 - 376, 1080 - 16 - 200) },
        { QSize(396, 300), QRect(1920, 24, 1280, 1000), QPoint(1920 + 1280 - 16 - 396, 24 + 1000 - 16 - 300) },
        // Little room: half of what is free, on both axes.
        { QSize(376, 200), QRect(0, 0, 386, 210), QPoint(5, 5) },
        // Narrower than the panel: the left edge at the area's left edge.
        { QSize(376, 200), QRect(100, 0, 300, 600), QPoint(100, 600 - 16 - 200) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(learningCardHUDOrigin(c.panel, c.available), c.origin) << c.available.width() << "x" << c.available.height();
}

TEST(LearningCardHUD, ACardQueuedDuringARecordingComesUpWhenItStops)
{
    HUDHarness h;
    h.hud->setRecording(true);
    const LearningCardInbox::Entry entry = hudEntry();
    h.hud->enqueue(entry);
    EXPECT_FALSE(h.hud->isPanelVisible());
    EXPECT_TRUE(h.shown.empty());
    h.hud->setRecording(false);
    ASSERT_TRUE(h.hud->isPanelVisible()) << "at once, not on the next follow";
    EXPECT_EQ(h.hud->panel()->windowRole(), QString::fromLatin1(LearningCardHUDController::windowRole));
    EXPECT_EQ(h.shown, std::vector<QUuid> { entry.entryID });
    EXPECT_EQ(h.actions(), QStringList { QStringLiteral("toast_shown") });
    EXPECT_TRUE(h.hud->isFollowingOtherHUDs());

    // Bottom right of the screen it came up on, 376 wide for a compact card.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = h.hud->panel()->geometry();
    EXPECT_EQ(frame.width(), std::min(376, available.width() - 32));
    EXPECT_EQ(frame.topLeft(), learningCardHUDOrigin(frame.size(), available));
    EXPECT_GT(frame.height(), 1);
}

TEST(LearningCardHUD, AnotherHUDTakesTheScreenAndTheCardComesBackAfterIt)
{
    HUDHarness h;
    h.hud->enqueue(hudEntry());
    ASSERT_TRUE(h.hud->isPanelVisible());
    OtherTestHUD other;
    other.present();
    EXPECT_FALSE(h.hud->isPanelVisible()) << "gone as the other announces itself";
    EXPECT_TRUE(h.hud->interaction().pauseReasons.contains(LearningCardPauseReason::suspended));
    h.hud->refreshVisibility();
    EXPECT_FALSE(h.hud->isPanelVisible()) << "kept away while the other is visible";
    other.visible = false;
    // The follower brings it back within a quarter second of the other going.
    ASSERT_TRUE(testing::waitUntil([&] { return h.hud->isPanelVisible(); }, "the card back"));
    EXPECT_EQ(h.actions(), (QStringList { QStringLiteral("toast_shown"), QStringLiteral("toast_shown") }));
    EXPECT_EQ(h.shown.size(), 2u);
}

TEST(LearningCardHUD, TheCountdownCollapsesToAPendingEntryThatStaysWithoutOne)
{
    HUDHarness h;
    h.hud->enqueue(hudEntry());
    ASSERT_EQ(h.sleeps.size(), 1u);
    EXPECT_DOUBLE_EQ(h.sleeps.back().first, 12.0);
    // Hover pauses it; leaving resumes from what was left.
    h.clock += 5s;
    h.hud->hoverChanged(true, h.hud->presentationID());
    EXPECT_DOUBLE_EQ(h.hud->interaction().timer.remaining, 7.0);
    h.clock += 10min;
    h.hud->hoverChanged(false, h.hud->presentationID());
    EXPECT_DOUBLE_EQ(h.sleeps.back().first, 7.0);
    // A hover of an older presentation is ignored.
    h.hud->hoverChanged(true, QUuid::createUuid());
    EXPECT_TRUE(h.hud->interaction().pauseReasons.empty());

    h.runOutCountdown();
    EXPECT_TRUE(h.hud->inbox().isPendingEntry);
    EXPECT_TRUE(h.hud->model()->isPendingEntry());
    EXPECT_TRUE(h.hud->isPanelVisible()) << "the pending entry stays on screen";
    EXPECT_EQ(h.actions().last(), QStringLiteral("toast_auto_hidden"));
    EXPECT_FALSE(h.hud->interactiveRequested());

    // Suspended and back: still pending, no countdown, "toast_shown" again.
    const std::size_t sleepsBefore = h.sleeps.size();
    h.hud->spaceChanged();
    EXPECT_TRUE(h.hud->isPanelVisible());
    EXPECT_TRUE(h.hud->inbox().isPendingEntry);
    EXPECT_EQ(h.sleeps.size(), sleepsBefore);
    EXPECT_EQ(h.actions().last(), QStringLiteral("toast_shown"));
    // Hovering or focusing a pending entry arms nothing either.
    h.hud->hoverChanged(true, h.hud->presentationID());
    h.hud->keyboardFocusChanged(true);
    EXPECT_EQ(h.sleeps.size(), sleepsBefore);

    // Opening it gives a fresh 12 s.
    h.hud->hoverChanged(false, h.hud->presentationID());
    h.hud->keyboardFocusChanged(false);
    h.hud->openCurrent();
    EXPECT_FALSE(h.hud->inbox().isPendingEntry);
    EXPECT_DOUBLE_EQ(h.sleeps.back().first, 12.0);
}

// The desktop's timers may wake a little before their time. A countdown woken early waits out
// what is left (else the card stayed up, its countdown spent, and collapsed the moment it came
// back after a recording); a card that makes way for a recording comes back with what it had left.
TEST(LearningCardHUD, ACountdownWokenEarlyWaitsOutTheRest)
{
    HUDHarness h;
    h.hud->enqueue(hudEntry());
    ASSERT_EQ(h.sleeps.size(), 1u);
    h.clock += 11400ms;
    h.sleeps.back().second();
    EXPECT_FALSE(h.hud->inbox().isPendingEntry) << "woken 0.6 s early";
    ASSERT_EQ(h.sleeps.size(), 2u) << "the rest armed";
    EXPECT_NEAR(h.sleeps.back().first, 0.6, 1e-9);
    h.runOutCountdown();
    EXPECT_TRUE(h.hud->inbox().isPendingEntry);
    EXPECT_EQ(h.actions(), (QStringList { "toast_shown", "toast_auto_hidden" }));

    HUDHarness recorded;
    recorded.hud->enqueue(hudEntry());
    recorded.clock += 4s;
    recorded.hud->setRecording(true);
    recorded.clock += 1min;
    recorded.hud->setRecording(false);
    EXPECT_FALSE(recorded.hud->inbox().isPendingEntry);
    EXPECT_DOUBLE_EQ(recorded.sleeps.back().first, 8.0) << "back with what it had left";
}

// A reading asked for on the card holds its countdown until it has been read out. The voice
// list can take longer than the card's time (thousands of voices on a busy machine), and a
// card that collapsed meanwhile took the parked press with it: nothing was ever read, and
// nothing said so. Pressed at any moment of the countdown, the card waits for the list and the
// reading, then has the time it had left.
TEST(LearningCardHUD, AReadingAskedForHoldsTheCountdownUntilItHasBeenRead)
{
    for (const std::chrono::milliseconds pressedAt : { 0ms, 6000ms, 11900ms }) {
        SCOPED_TRACE(pressedAt.count());
        testing::ScriptedSpeechEngine scripted;
        HUDHarness h(scripted.engine());
        h.hud->enqueue(hudEntry(selectiveHUDCard()));
        ASSERT_TRUE(h.hud->isPanelVisible());
        auto* readAloud = h.hud->panel()->findChild<QAbstractButton*>(QStringLiteral("learning-card-read-aloud"));
        ASSERT_NE(readAloud, nullptr);
        h.clock += pressedAt;
        readAloud->click();
        ASSERT_TRUE(h.speech.activeID()) << "parked while the voices load";
        EXPECT_TRUE(h.hud->interaction().pauseReasons.contains(LearningCardPauseReason::reading));

        // The countdown armed before the press wakes, and the list comes long after it.
        h.runOutCountdown();
        h.clock += 1min;
        EXPECT_FALSE(h.hud->inbox().isPendingEntry) << "collapsed under the parked press";
        ASSERT_FALSE(scripted.loads.empty());
        scripted.answer(0, { { QStringLiteral("Daniel"), QStringLiteral("en_GB") } });
        EXPECT_EQ(scripted.log.started.size(), 1) << "the press read after all";
        EXPECT_EQ(h.actions(), (QStringList { "toast_shown", "speech_started" }));

        // Read out: the countdown goes on from what it had left when the press came.
        ASSERT_EQ(scripted.utterances.size(), 1u);
        const std::size_t sleepsBefore = h.sleeps.size();
        h.clock += 3s;
        scripted.utterances.front()->finish();
        QCoreApplication::processEvents();
        EXPECT_FALSE(h.speech.activeID());
        EXPECT_FALSE(h.hud->interaction().pauseReasons.contains(LearningCardPauseReason::reading));
        // The offscreen desktop makes the first window it shows the active one, which holds
        // the countdown too; that focus gone, it runs.
        h.hud->keyboardFocusChanged(false);
        EXPECT_TRUE(h.hud->interaction().pauseReasons.empty());
        ASSERT_GT(h.sleeps.size(), sleepsBefore);
        EXPECT_NEAR(h.sleeps.back().first, 12.0 - std::chrono::duration<double>(pressedAt).count(), 1e-6);
        h.runOutCountdown();
        EXPECT_TRUE(h.hud->inbox().isPendingEntry);
        EXPECT_EQ(h.actions(), (QStringList { "toast_shown", "speech_started", "toast_auto_hidden" }));
    }

    // A reading of another surface (the history's card sheet) holds nothing here.
    testing::ScriptedSpeechEngine scripted;
    HUDHarness h(scripted.engine());
    h.hud->enqueue(hudEntry(selectiveHUDCard()));
    h.speech.toggle(QUuid::createUuid(), QStringLiteral("elsewhere"), TranslationTargetLanguage::english);
    ASSERT_TRUE(h.speech.activeID());
    EXPECT_FALSE(h.hud->interaction().pauseReasons.contains(LearningCardPauseReason::reading));
    h.runOutCountdown();
    EXPECT_TRUE(h.hud->inbox().isPendingEntry);
}

TEST(LearningCardHUD, StaleCountdownsDoNothing)
{
    HUDHarness h;
    h.hud->enqueue(hudEntry());
    h.hud->enqueue(hudEntry());
    ASSERT_FALSE(h.sleeps.empty());
    auto stale = h.sleeps.back().second;
    h.hud->next();
    h.clock += 13s;
    stale();
    EXPECT_FALSE(h.hud->inbox().isPendingEntry) << "armed for the card navigated away from";
    EXPECT_EQ(h.actions().count(QStringLiteral("toast_auto_hidden")), 0);
}

TEST(LearningCardHUD, NavigationDismissalAndRemoval)
{
    HUDHarness h;
    const LearningCardInbox::Entry first = hudEntry();
    const LearningCardInbox::Entry second = hudEntry(selectiveHUDCard());
    h.hud->enqueue(first);
    h.hud->enqueue(second);
    ASSERT_TRUE(h.hud->model()->showsNavigation());
    EXPECT_EQ(h.hud->model()->pendingCount(), 1);
    h.events.clear();
    h.hud->previous();
    EXPECT_TRUE(h.events.empty()) << "nothing before the first";
    h.hud->next();
    EXPECT_EQ(h.hud->inbox().currentEntryID, second.entryID);
    EXPECT_EQ(h.actions(), (QStringList { QStringLiteral("toast_shown"), QStringLiteral("navigated") }));
    EXPECT_EQ(h.events.back().value(QStringLiteral("direction")), QStringLiteral("next"));
    EXPECT_EQ(h.events.back().value(QStringLiteral("card_format")), QStringLiteral("selective_v2"));
    EXPECT_EQ(h.hud->panel()->width(), std::min(396, QGuiApplication::primaryScreen()->availableGeometry().width() - 32));
    h.events.clear();
    h.hud->next();
    EXPECT_TRUE(h.events.empty()) << "nothing after the last";

    h.hud->dismissCurrent();
    EXPECT_EQ(h.actions().first(), QStringLiteral("toast_dismissed"));
    EXPECT_EQ(h.hud->inbox().currentEntryID, first.entryID);
    EXPECT_TRUE(h.hud->isPanelVisible()) << "the next card as a new toast";
    h.hud->dismissCurrent();
    EXPECT_FALSE(h.hud->isPanelVisible());
    EXPECT_EQ(h.hud->model(), nullptr);

    h.hud->enqueue(hudEntry());
    h.hud->enqueue(hudEntry());
    h.hud->remove(std::nullopt);
    EXPECT_TRUE(h.hud->inbox().entries.isEmpty());
    EXPECT_FALSE(h.hud->isPanelVisible());
    EXPECT_FALSE(h.hud->isFollowingOtherHUDs());
}

TEST(LearningCardHUD, ReportsDropAbsentKeysAndAnAnchorOncePerCard)
{
    HUDHarness h;
    const LearningCardInbox::Entry withCompanion = hudEntry(selectiveHUDCard(), QStringLiteral("delivery-7"));
    h.hud->enqueue(withCompanion);
    const LearningCardInbox::Entry plain = hudEntry();
    h.hud->enqueue(plain);
    ASSERT_FALSE(h.events.empty());
    const QVariantMap shown = h.events.front();
    EXPECT_EQ(shown.value(QStringLiteral("surface")), QStringLiteral("hud"));
    EXPECT_EQ(shown.value(QStringLiteral("item_count")).toInt(), 1);
    EXPECT_EQ(shown.value(QStringLiteral("companion_delivery_id")), QStringLiteral("delivery-7"));
    EXPECT_FALSE(shown.contains(QStringLiteral("suppressed_reason")));
    EXPECT_FALSE(shown.contains(QStringLiteral("direction")));
    EXPECT_FALSE(shown.contains(QStringLiteral("anchor_source")));

    h.events.clear();
    using Source = DiscoverAnalytics::LearningCardAnchorSource;
    h.hud->report(DiscoverAnalytics::LearningCardAction::anchorSelected, Source::translation);
    h.hud->report(DiscoverAnalytics::LearningCardAction::anchorSelected, Source::item);
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].value(QStringLiteral("anchor_source")), QStringLiteral("translation"));
    h.hud->next();
    h.hud->previous();
    h.events.clear();
    h.hud->report(DiscoverAnalytics::LearningCardAction::anchorSelected, Source::original);
    EXPECT_TRUE(h.events.empty()) << "also after navigating away and back";
    h.hud->next();
    h.events.clear();
    h.hud->report(DiscoverAnalytics::LearningCardAction::anchorSelected, Source::original);
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_FALSE(h.events[0].contains(QStringLiteral("companion_delivery_id")));
}

TEST(LearningCardHUD, DetailsMakeACompactCardInteractiveOnlyWhileOpen)
{
    HUDHarness h;
    h.hud->enqueue(hudEntry());
    EXPECT_FALSE(h.hud->interactiveRequested()) << "a compact card is shown without the keyboard";
    const int collapsed = h.hud->panel()->height();
    h.hud->toggleDetails();
    EXPECT_TRUE(h.hud->model()->isExpanded());
    EXPECT_TRUE(h.hud->interaction().pauseReasons.contains(LearningCardPauseReason::expanded));
    EXPECT_EQ(h.hud->interaction().state, LearningCardInteractionState::interactive);
    EXPECT_EQ(h.actions().last(), QStringLiteral("details_expanded"));
    EXPECT_GT(h.hud->panel()->height(), collapsed) << "the details and the text pair";
    h.events.clear();
    h.hud->toggleDetails();
    EXPECT_TRUE(h.events.empty()) << "collapsing is not reported";
    h.hud->refreshVisibility();
    EXPECT_FALSE(h.hud->interactiveRequested());

    HUDHarness reading;
    reading.hud->enqueue(hudEntry(selectiveHUDCard()));
    EXPECT_TRUE(reading.hud->interactiveRequested());
}

// The panel is as tall as the card needs, measured in place: a card that fits shows whole with
// nothing to scroll, and one taller than the screen gets the screen's height and scrolls.
TEST(LearningCardHUD, TheCardFitsWithoutScrollingUnlessTheScreenIsTooShort)
{
    // The scroll range once the shown card is laid out at its width (a rebuilt content's
    // predecessor stays hidden until its events are done).
    const auto scrollRange = [](LearningCardHUDController& hud) {
        QScrollArea* shown = nullptr;
        const bool laidOut = testing::waitUntil(
            [&] {
                shown = nullptr;
                for (auto* scroll : hud.panel()->findChildren<QScrollArea*>(QStringLiteral("learning-card-scroll"))) {
                    if (scroll->isVisible())
                        shown = scroll;
                }
                const QWidget* card = shown ? shown->widget() : nullptr;
                return card && card->width() == shown->viewport()->width()
                    && card->height() == card->heightForWidth(card->width());
            },
            "the card laid out at its width");
        return laidOut ? shown->verticalScrollBar()->maximum() : -1;
    };
    const int available = QGuiApplication::primaryScreen()->availableGeometry().height() - 32;

    HUDHarness fits;
    fits.hud->enqueue(hudEntry());
    EXPECT_LT(fits.hud->panel()->height(), available);
    EXPECT_EQ(scrollRange(*fits.hud), 0) << "a card that fits has nothing to scroll";
    fits.hud->toggleDetails();
    EXPECT_EQ(scrollRange(*fits.hud), 0) << "opened, it still fits";

    HUDHarness tall;
    tall.hud->enqueue(hudEntry(LearningCard(CompactLearningCard { QStringLiteral("take off"),
        QStringList(60, QStringLiteral("To leave the ground and begin to fly, said of a plane or a bird.")).join(u' ') })));
    tall.hud->toggleDetails();
    EXPECT_EQ(tall.hud->panel()->height(), available);
    EXPECT_GT(scrollRange(*tall.hud), 0) << "a card taller than the screen scrolls";
}

// A long translation's "Expand translation" makes the card as tall as its whole text asks, up to
// the screen's height less 32; "Less" takes it back. Both reading layouts.
TEST(LearningCardHUD, ALongTranslationExpandedGrowsTheCardToTheScreen)
{
    const int available = QGuiApplication::primaryScreen()->availableGeometry().height() - 32;
    ContrastiveLearningCard contrastive;
    contrastive.items = { { QStringLiteral("expression"), QStringLiteral("take off"), QStringLiteral("despegar"),
        QStringLiteral("Said plainly."), std::nullopt, std::nullopt, std::nullopt } };
    for (const LearningCard& card : { selectiveHUDCard(), LearningCard(contrastive) }) {
        SCOPED_TRACE(rawValue(card.format()).toStdString());
        HUDHarness h;
        LearningCardInbox::Entry entry = hudEntry(card);
        entry.context->translation = QStringList(100, QStringLiteral("We take off at noon and land before the evening rain.")).join(u' ');
        ASSERT_GE(entry.context->translation.size(), 5000);
        h.hud->enqueue(entry);
        const int collapsed = h.hud->panel()->height();
        ASSERT_LT(collapsed, available) << "four lines of the translation";
        const auto expandControl = [&] {
            QAbstractButton* shown = nullptr;
            for (auto* button : h.hud->panel()->findChildren<QAbstractButton*>(QStringLiteral("learning-card-expand-translation"))) {
                if (button->isVisibleTo(h.hud->panel()))
                    shown = button;
            }
            return shown;
        };
        // Clicked as a person clicks: on a card the window has laid out and drawn.
        const auto settled = [&] {
            for (auto* scroll : h.hud->panel()->findChildren<QScrollArea*>(QStringLiteral("learning-card-scroll"))) {
                const QWidget* shown = scroll->isVisible() ? scroll->widget() : nullptr;
                if (shown && shown->width() == scroll->viewport()->width() && shown->height() == shown->heightForWidth(shown->width()))
                    return true;
            }
            return false;
        };
        QAbstractButton* expand = nullptr;
        ASSERT_TRUE(testing::waitUntil([&] { return settled() && (expand = expandControl()) != nullptr; }, "the expand control"));
        expand->click();
        EXPECT_EQ(h.hud->panel()->height(), available);
        ASSERT_TRUE(testing::waitUntil([&] { return settled() && (expand = expandControl()) != nullptr; }, "the control, now \"Less\""));
        expand->click();
        EXPECT_EQ(h.hud->panel()->height(), collapsed);
    }
}

TEST(LearningCardHUD, APointerRestingWhereTheCardAppearsIsNoHover)
{
    HUDHarness h;
    h.hud->enqueue(hudEntry());
    ASSERT_TRUE(h.hud->isPanelVisible());
    // Presented again under the pointer: the enter it hears is ignored until a leave.
    const QPoint inside = h.hud->panel()->geometry().center();
    LearningCardHUDController::Environment environment;
    HUDHarness under;
    under.hud.reset();
    environment.now = [&] { return under.clock; };
    environment.pointer = [inside] { return inside; };
    environment.sleep = [&](double seconds, std::function<void()> wake) { under.sleeps.push_back({ seconds, std::move(wake) }); };
    environment.speech = &under.speech;
    under.hud = std::make_unique<LearningCardHUDController>(std::move(environment));
    h.hud.reset();
    under.hud->enqueue(hudEntry());
    ASSERT_TRUE(under.hud->isPanelVisible());
    QWidget* content = under.hud->panel()->content();
    ASSERT_NE(content, nullptr);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(content, &enter);
    EXPECT_FALSE(under.hud->interaction().pauseReasons.contains(LearningCardPauseReason::hover));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(content, &leave);
    QCoreApplication::sendEvent(content, &enter);
    EXPECT_TRUE(under.hud->interaction().pauseReasons.contains(LearningCardPauseReason::hover));
}

} // namespace
} // namespace venkal
