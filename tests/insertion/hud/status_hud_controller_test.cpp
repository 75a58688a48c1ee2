#include "audio/live-preview/status_hud_live_preview.h"
#include "insertion/hud/manual_hud_scheduler.h"
#include "insertion/hud/status_hud_controller.h"
#include "insertion/hud/status_hud_lifecycle_gate.h"
#include "insertion/hud/status_hud_panel_host.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>
#include <vector>

using namespace venkal;

namespace {

using Kind = StatusHUDController::Kind;
using Reason = StatusHUDController::DismissReason;
using Presentation = StatusHUDController::Presentation;

// Records what the controller asks of its panel; titles measure 6 px a character.
class RecordingStatusHUDHost final : public StatusHUDPanelHost {
public:
    struct Render {
        Kind kind;
        QString title;
        std::optional<double> progressOverride;
        std::optional<QString> toast;
        StatusHUDRenderRequest request;
        bool hasLivePreview;
    };

    std::optional<ScreenDescription> screen = ScreenDescription { QStringLiteral("S"), QRect(0, 0, 1440, 900),
        QRect(0, 25, 1440, 875) };
    std::vector<Render> renders;
    std::vector<QPoint> origins;
    int hides = 0;
    bool panelVisible = false;
    bool panelExists = false;

    std::optional<ScreenDescription> currentScreen(VenkalHUDScreenContext*) override { return screen; }
    double compactTitleWidth(const QString& title) override { return 6.0 * title.size(); }
    // A toast of 14 points a line plus 16 of padding, 6 points a character, at most 236 wide.
    std::optional<double> toastHeight(const QString& message, int panelWidth) override
    {
        if (!measuresToasts)
            return std::nullopt;
        const int perLine = std::max(1, (std::min(236, panelWidth) - 24) / 6);
        return 16.0 + 14.0 * ((message.size() + perLine - 1) / perLine);
    }
    bool measuresToasts = false;
    void render(const Presentation& presentation, const StatusHUDRenderRequest& request, StatusHUDRecordingLevel&,
        StatusHUDLivePreview* livePreview) override
    {
        renders.push_back({ presentation.kind, presentation.title, presentation.progressOverride,
            presentation.toast ? std::optional(presentation.toast->message) : std::nullopt, request,
            livePreview != nullptr });
        panelExists = true;
        panelVisible = true;
    }
    void setOrigin(const QPoint& origin) override { origins.push_back(origin); }
    void hide() override
    {
        ++hides;
        panelVisible = false;
    }
    bool isPanelVisible() const override { return panelVisible; }
    bool hasPanel() const override { return panelExists; }
};

struct StatusHUDFixture {
    ManualHUDScheduler clock;
    StatusHUDController hud;
    RecordingStatusHUDHost* host = nullptr;
    std::vector<std::pair<QString, Reason>> dismissals;

    StatusHUDFixture()
    {
        auto owned = std::make_unique<RecordingStatusHUDHost>();
        host = owned.get();
        hud.setPanelHost(std::move(owned));
        hud.setScheduler(&clock);
    }

    Presentation make(Kind kind, const QString& title, std::optional<QString> lifecycle = std::nullopt)
    {
        Presentation presentation;
        presentation.kind = kind;
        presentation.title = title;
        presentation.lifecycleID = std::move(lifecycle);
        presentation.onDismiss = [this, title](Reason reason) { dismissals.emplace_back(title, reason); };
        return presentation;
    }
};

} // namespace

TEST(StatusHUDControllerTest, SizesFollowContentPreviewToastAndInput)
{
    StatusHUDFixture f;
    struct Row {
        const char* name;
        std::function<void(Presentation&)> change;
        QSize size;
    };
    const std::vector<Row> rows {
        { "short compact title", [](Presentation& p) { p.title = QStringLiteral("Hi"); }, QSize(206, 44) },
        { "long compact title", [](Presentation& p) { p.title = QString(80, QLatin1Char('x')); }, QSize(276, 44) },
        // 30 characters: 180 + 60 = 240, and a cancel button adds 36.
        { "cancel widens", [](Presentation& p) {
             p.title = QString(30, QLatin1Char('x'));
             p.onCancel = [] { };
         }, QSize(276, 44) },
        { "no cancel", [](Presentation& p) { p.title = QString(30, QLatin1Char('x')); }, QSize(240, 44) },
        { "text input and toast", [](Presentation& p) {
             p.textInput = StatusHUDController::TextInput {};
             p.toast = StatusHUDController::Toast { QStringLiteral("t") };
         }, QSize(348, 258) },
        { "candidate rows", [](Presentation& p) { p.candidateRows.append({ QStringLiteral("a") }); }, QSize(348, 240) },
        { "detail", [](Presentation& p) { p.showsDetail = true; }, QSize(348, 164) },
    };
    for (const Row& row : rows) {
        Presentation presentation = f.make(Kind::recording, QStringLiteral("Recording"));
        row.change(presentation);
        f.hud.show(presentation);
        EXPECT_EQ(f.hud.renderedPanelSize(), row.size) << row.name;
        EXPECT_EQ(f.host->renders.back().request.panelSize, row.size) << row.name;
    }
}

TEST(StatusHUDControllerTest, AWrappedToastGetsRoomAboveTheCard)
{
    StatusHUDFixture f;
    Presentation polishing = f.make(Kind::polishing, QStringLiteral("Polishing"));
    polishing.toast = StatusHUDController::Toast { QString(60, QLatin1Char('x')) };
    f.hud.show(polishing);
    EXPECT_EQ(f.hud.renderedPanelSize(), QSize(206, 44 + 48)) << "a host that cannot measure: the allowance";

    f.host->measuresToasts = true;
    // 206 wide: 30 characters a line, two lines: 16 + 28, and 8 to the card.
    f.hud.show(polishing);
    EXPECT_EQ(f.hud.renderedPanelSize(), QSize(206, 44 + 52));
    // A one-line toast keeps the allowance.
    polishing.toast = StatusHUDController::Toast { QStringLiteral("Sent") };
    f.hud.show(polishing);
    EXPECT_EQ(f.hud.renderedPanelSize(), QSize(206, 44 + 48));
}

TEST(StatusHUDControllerTest, LivePreviewWidensAndGrowsUntilCleared)
{
    StatusHUDFixture f;
    f.hud.show(f.make(Kind::recording, QStringLiteral("Hi")));
    f.hud.livePreview().update(QStringLiteral("hello"), QString(), false, {});
    f.hud.relayoutForLivePreview();
    EXPECT_EQ(f.hud.renderedPanelSize(), QSize(280, 135));
    EXPECT_TRUE(f.host->renders.back().hasLivePreview);
    const std::size_t renders = f.host->renders.size();
    f.hud.relayoutForLivePreview();
    EXPECT_EQ(f.host->renders.size(), renders) << "an unchanged height renders nothing";
    f.hud.livePreview().clear();
    f.hud.relayoutForLivePreview();
    EXPECT_EQ(f.hud.renderedPanelSize(), QSize(206, 44));
    EXPECT_FALSE(f.host->renders.back().hasLivePreview);
}

TEST(StatusHUDControllerTest, PlacementCentresAboveTheBottomAndClampsInside)
{
    StatusHUDFixture f;
    f.hud.show(f.make(Kind::success, QStringLiteral("Hi")));
    // Centre of 1440 minus half of 206; bottom of the visible frame (900) - 80 - 44.
    EXPECT_EQ(f.host->renders.back().request.origin, QPoint(617, 776));

    // A visible area lower than the panel plus margins: the panel keeps to the bottom edge.
    f.host->screen = ScreenDescription { QStringLiteral("S"), QRect(0, 0, 300, 200), QRect(0, 20, 300, 180) };
    Presentation tall = f.make(Kind::error, QStringLiteral("E"));
    tall.candidateRows.append({ QStringLiteral("a") });
    f.hud.show(tall);
    EXPECT_EQ(f.host->renders.back().request.origin, QPoint(16, 200 - 16 - 240));

    f.host->screen.reset();
    f.hud.show(f.make(Kind::success, QStringLiteral("Hi")));
    EXPECT_EQ(f.host->renders.back().request.origin, std::nullopt) << "no screen leaves the panel where it was";
}

TEST(StatusHUDControllerTest, DismissReasonsAndSameLifecycle)
{
    StatusHUDFixture f;
    f.hud.show(f.make(Kind::recording, QStringLiteral("a"), QStringLiteral("L1")), 3.0);
    f.clock.advanceSeconds(2);
    f.hud.show(f.make(Kind::recording, QStringLiteral("b"), QStringLiteral("L1")), 3.0);
    EXPECT_TRUE(f.dismissals.empty()) << "a presentation of the same lifecycle is not dismissed";
    f.clock.advanceSeconds(0.999);
    EXPECT_TRUE(f.hud.isVisible()) << "still within the first deadline";
    f.clock.advanceSeconds(0.002);
    EXPECT_FALSE(f.hud.isVisible()) << "the first show's deadline holds";
    ASSERT_EQ(f.dismissals.size(), 1U);
    EXPECT_EQ(f.dismissals[0], std::make_pair(QStringLiteral("b"), Reason::autoHide));

    f.dismissals.clear();
    f.hud.show(f.make(Kind::recording, QStringLiteral("c"), QStringLiteral("L2")));
    f.hud.show(f.make(Kind::success, QStringLiteral("d"), QStringLiteral("L3")));
    f.hud.hide(Reason::manual);
    f.hud.hide(Reason::manual);
    const std::vector<std::pair<QString, Reason>> expected { { QStringLiteral("c"), Reason::replaced },
        { QStringLiteral("d"), Reason::manual } };
    EXPECT_EQ(f.dismissals, expected);
}

TEST(StatusHUDControllerTest, LateTasksOfAReplacedPresentationDoNothing)
{
    StatusHUDFixture f;
    // Auto-hide of a replaced presentation.
    f.hud.show(f.make(Kind::success, QStringLiteral("a")), 1.0);
    f.hud.show(f.make(Kind::recording, QStringLiteral("b")));
    f.clock.advanceSeconds(5);
    EXPECT_TRUE(f.hud.isVisible());

    // A toast shown for 1.5 s on a presentation replaced after 1 s stays on the new one.
    f.hud.showToast(QStringLiteral("toast"), 1.5);
    f.clock.advanceSeconds(1);
    Presentation withToast = f.make(Kind::recording, QStringLiteral("c"));
    withToast.toast = StatusHUDController::Toast { QStringLiteral("own") };
    f.hud.show(withToast);
    f.clock.advanceSeconds(1);
    ASSERT_TRUE(f.hud.currentPresentation());
    EXPECT_EQ(f.hud.currentPresentation()->toast, StatusHUDController::Toast { QStringLiteral("own") });

    // A toast on the same presentation goes after its time and leaves the deadline alone; a
    // time too short to read is stretched to the least a person can read it in.
    EXPECT_TRUE(f.hud.showToast(QStringLiteral("short"), 1.2));
    f.clock.advanceSeconds(1.3);
    EXPECT_TRUE(f.hud.currentPresentation()->toast) << "read for at least two seconds";
    f.clock.advanceSeconds(0.8);
    EXPECT_FALSE(f.hud.currentPresentation()->toast);
    EXPECT_EQ(f.host->renders.back().toast, std::nullopt);

    f.hud.hide(Reason::manual);
    EXPECT_FALSE(f.hud.showToast(QStringLiteral("late"), 1)) << "a hidden HUD refuses a toast";
}

// A toast shown just before the panel moves on (the microphone stopped, then processing) is
// carried by the next presentations until it has been up for its time: a state that follows
// quickly no longer takes it away unread. A hide ends it; a presentation's own toast wins.
TEST(StatusHUDControllerTest, AToastOutlivesTheStatesThatFollowItQuickly)
{
    StatusHUDFixture f;
    const StatusHUDController::Toast stopped { QStringLiteral("The microphone stopped.") };
    f.hud.show(f.make(Kind::recording, QStringLiteral("Listening"), QStringLiteral("L")));
    ASSERT_TRUE(f.hud.showToast(stopped.message, 2.0));
    f.clock.advanceSeconds(0.1);
    f.hud.show(f.make(Kind::polishing, QStringLiteral("Polishing"), QStringLiteral("L")));
    EXPECT_EQ(f.hud.currentPresentation()->toast, stopped);
    EXPECT_EQ(f.host->renders.back().toast, std::optional(stopped.message)) << "painted, and so named to assistive technology";
    f.clock.advanceSeconds(0.1);
    // The result after a processing phase, through its full-bar bridge.
    f.hud.show(f.make(Kind::success, QStringLiteral("Done"), QStringLiteral("L")), 3.0, true);
    EXPECT_EQ(f.hud.currentPresentation()->toast, stopped);
    f.clock.advanceSeconds(0.5);
    ASSERT_EQ(f.hud.currentPresentation()->title, QStringLiteral("Done"));
    EXPECT_EQ(f.hud.currentPresentation()->toast, stopped);
    f.clock.advanceSeconds(1.35);
    EXPECT_FALSE(f.hud.currentPresentation()->toast) << "gone once up for its two seconds";
    EXPECT_EQ(f.host->renders.back().toast, std::nullopt);

    f.hud.show(f.make(Kind::recording, QStringLiteral("Listening")));
    ASSERT_TRUE(f.hud.showToast(stopped.message, 2.0));
    f.hud.hide(Reason::manual);
    f.hud.show(f.make(Kind::polishing, QStringLiteral("Polishing")));
    EXPECT_FALSE(f.hud.currentPresentation()->toast) << "a hide ends it";

    // Work that ends its own panel early (the text written 0.1 s after the message) leaves it
    // up until the message has been read; without a message it goes at once.
    ASSERT_TRUE(f.hud.showToast(stopped.message, 2.0));
    f.clock.advanceSeconds(0.1);
    f.hud.hideOnceToastIsRead(Reason::manual);
    EXPECT_TRUE(f.hud.isVisible());
    f.clock.advanceSeconds(1.8);
    EXPECT_TRUE(f.hud.isVisible());
    f.clock.advanceSeconds(0.15);
    EXPECT_FALSE(f.hud.isVisible());
    f.hud.show(f.make(Kind::polishing, QStringLiteral("Polishing")));
    f.hud.hideOnceToastIsRead(Reason::manual);
    EXPECT_FALSE(f.hud.isVisible());
}

TEST(StatusHUDControllerTest, CompletionTransitionBridgesWithAFullBar)
{
    StatusHUDFixture f;
    f.hud.show(f.make(Kind::polishing, QStringLiteral("Polishing"), QStringLiteral("L")));
    f.hud.show(f.make(Kind::success, QStringLiteral("Done"), QStringLiteral("L")), 2.6, true);
    ASSERT_TRUE(f.hud.currentPresentation());
    EXPECT_EQ(f.hud.currentPresentation()->kind, Kind::polishing);
    EXPECT_EQ(f.host->renders.back().progressOverride, 1.0);
    EXPECT_TRUE(f.dismissals.empty());
    EXPECT_TRUE(f.hud.resultIsOnItsWay()) << "the screen is the result's behind the full bar";
    f.clock.advanceSeconds(0.17);
    EXPECT_EQ(f.hud.currentPresentation()->kind, Kind::polishing);
    EXPECT_TRUE(f.hud.resultIsOnItsWay());
    f.clock.advanceSeconds(0.02);
    EXPECT_EQ(f.hud.currentPresentation()->kind, Kind::success);
    EXPECT_FALSE(f.hud.resultIsOnItsWay()) << "the result is shown";
    // The auto-hide counts from the show, not from the end of the bridge.
    f.clock.advanceSeconds(2.6 - 0.19 - 0.01);
    EXPECT_TRUE(f.hud.isVisible());
    f.clock.advanceSeconds(0.02);
    EXPECT_FALSE(f.hud.isVisible());

    // A hide or a new show within the bridge keeps the result from appearing.
    for (const bool hides : { true, false }) {
        f.hud.show(f.make(Kind::transcribing, QStringLiteral("T")));
        f.hud.show(f.make(Kind::error, QStringLiteral("Failed")), std::nullopt, true);
        f.clock.advanceSeconds(0.1);
        if (hides)
            f.hud.hide(Reason::manual);
        else
            f.hud.show(f.make(Kind::recording, QStringLiteral("Again")));
        EXPECT_FALSE(f.hud.resultIsOnItsWay()) << (hides ? "hidden" : "replaced") << " within the bridge";
        f.clock.advanceSeconds(1);
        if (hides)
            EXPECT_FALSE(f.hud.isVisible());
        else
            EXPECT_EQ(f.hud.currentPresentation()->kind, Kind::recording);
        for (const auto& render : f.host->renders)
            EXPECT_NE(render.title, QStringLiteral("Failed"));
    }

    // A bar its owner filled (the typing's progress at its end) has no result behind it.
    Presentation typed = f.make(Kind::polishing, QStringLiteral("Typing"));
    typed.progressOverride = 1.0;
    f.hud.show(typed);
    EXPECT_FALSE(f.hud.resultIsOnItsWay());
}

TEST(StatusHUDControllerTest, UnusableDurationsHideAtOnce)
{
    for (const double seconds : { -1.0, std::numeric_limits<double>::infinity(), std::nan("") }) {
        StatusHUDFixture f;
        f.hud.show(f.make(Kind::success, QStringLiteral("a")), seconds);
        f.clock.advance(std::chrono::nanoseconds(0));
        EXPECT_FALSE(f.hud.isVisible()) << seconds;
    }
}

TEST(StatusHUDControllerTest, MouseKeyAndOrdering)
{
    StatusHUDFixture f;
    Presentation rows = f.make(Kind::candidateSelection, QStringLiteral("Pick"));
    rows.candidateRows.append({ QStringLiteral("a") });
    f.hud.show(rows);
    EXPECT_TRUE(f.host->renders.back().request.ignoresMouseEvents) << "rows alone are driven by the keyboard";
    EXPECT_EQ(f.host->renders.back().request.ordering, StatusHUDRenderRequest::Ordering::orderFront);

    Presentation typing = f.make(Kind::error, QStringLiteral("Type"));
    typing.textInput = StatusHUDController::TextInput {};
    typing.requestsKeyWindow = true;
    f.hud.show(typing);
    EXPECT_FALSE(f.host->renders.back().request.ignoresMouseEvents);
    EXPECT_EQ(f.host->renders.back().request.ordering, StatusHUDRenderRequest::Ordering::makeKeyAndOrderFront);

    f.hud.show(f.make(Kind::recording, QStringLiteral("Rec")));
    EXPECT_EQ(f.host->renders.back().request.ordering, StatusHUDRenderRequest::Ordering::keepOrder);
    Presentation front = f.make(Kind::recording, QStringLiteral("Rec"));
    front.reassertsZOrder = true;
    f.hud.show(front);
    EXPECT_EQ(f.host->renders.back().request.ordering, StatusHUDRenderRequest::Ordering::orderFront);

    int deactivations = 0;
    Presentation deactivating = f.make(Kind::error, QStringLiteral("D"));
    deactivating.onDeactivate = [&] { ++deactivations; };
    f.hud.show(deactivating);
    EXPECT_TRUE(f.host->renders.back().request.hidesOnDeactivate);
    f.hud.applicationDeactivated();
    EXPECT_EQ(deactivations, 0) << "runs in a later turn";
    f.clock.advance(std::chrono::nanoseconds(0));
    EXPECT_EQ(deactivations, 1);
}

TEST(StatusHUDControllerTest, RecordingLevelClampsAndAnnouncesChangesOnly)
{
    StatusHUDRecordingLevel level;
    int changes = 0;
    QObject::connect(&level, &StatusHUDRecordingLevel::valueChanged, [&] { ++changes; });
    level.update(1.7);
    EXPECT_EQ(level.value(), 1.0);
    level.update(1.0);
    EXPECT_EQ(changes, 1);
    level.update(-0.2);
    EXPECT_EQ(level.value(), 0.0);
    level.update(std::nan(""));
    EXPECT_EQ(level.value(), 0.0);
    EXPECT_EQ(changes, 2);
}

TEST(StatusHUDControllerTest, LifecycleGateForgetsTheOldestBeyondCapacity)
{
    StatusHUDLifecycleGate gate(64);
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(gate.shouldPresent(QString::number(i)));
    EXPECT_FALSE(gate.shouldPresent(QStringLiteral("0")));
    EXPECT_FALSE(gate.shouldPresent(QStringLiteral("63")));
    EXPECT_TRUE(gate.shouldPresent(QStringLiteral("64")));
    EXPECT_TRUE(gate.shouldPresent(QStringLiteral("0")));
    EXPECT_FALSE(gate.shouldPresent(QStringLiteral("2")));
}

TEST(StatusHUDControllerTest, PresentationDerivedNotions)
{
    Presentation rowsOnly;
    rowsOnly.candidateRows.append({ QStringLiteral("a") });
    EXPECT_TRUE(rowsOnly.isExpanded());
    EXPECT_FALSE(rowsOnly.acceptsMouse());
    Presentation error;
    error.kind = Kind::error;
    EXPECT_FALSE(error.usesCompactStatusChrome());
    error.kind = Kind::success;
    EXPECT_TRUE(error.usesCompactStatusChrome());
}
