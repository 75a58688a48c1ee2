#include "dictation/writeback/interaction_anchor_handler.h"
#include "dictation/writeback/interaction_anchor_location.h"
#include "dictation/writeback/interaction_anchor_monitors.h"
#include "dictation/writeback/interaction_anchor_search_service.h"

#include "app/hub/hub_recording_state.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(InteractionAnchorLocationTest, ScalesAboutTheReferenceScreenWithoutFlipping)
{
    const AccessibilityScreen left { QRectF(0, 0, 1440, 900), 1 };
    const AccessibilityScreen rightHiDpi { QRectF(1440, 0, 1280, 720), 2 };
    const QList<AccessibilityScreen> both { left, rightHiDpi };
    struct Case {
        const char* name;
        std::optional<QPointF> eventLocation;
        QPointF pointer;
        QList<AccessibilityScreen> screens;
        std::optional<qsizetype> main;
        QPointF expected;
    };
    const std::vector<Case> cases {
        { "the event's own device position", QPointF(5, 6), QPointF(100, 200), both, 0, QPointF(5, 6) },
        // Top-left origin already: a screen 900 high leaves y as it is.
        { "one screen at scale 1", std::nullopt, QPointF(100, 200), { left }, 0, QPointF(100, 200) },
        { "the second screen scales about its corner", std::nullopt, QPointF(1540, 100), both, 0,
            QPointF(1440 + 200, 200) },
        { "the shared edge belongs to the right screen", std::nullopt, QPointF(1440, 10), both, 0, QPointF(1440, 20) },
        { "outside every screen: the main one", std::nullopt, QPointF(-100, 50), both, 1, QPointF(1440 - 3080, 100) },
        { "outside every screen, no main: the first", std::nullopt, QPointF(-100, 50), both, std::nullopt,
            QPointF(-100, 50) },
        { "no screen at all", std::nullopt, QPointF(7, 8), {}, std::nullopt, QPointF(7, 8) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mouseLocationForAccessibility(c.eventLocation, c.pointer, c.screens, c.main), c.expected) << c.name;
}

// Records where each press asks the accessibility bus to look.
class LocationRecordingSearch final : public InteractionAnchorSearchService {
public:
    std::optional<FrontmostApplication> frontmostApplication() const override
    {
        return FrontmostApplication { 77, QStringLiteral("org.example.editor") };
    }
    std::optional<InteractionAnchorSearchIdentity> captureInteractionAnchorSearchIdentity(
        const std::optional<QPointF>& location, bool) override
    {
        locations.append(location);
        return std::nullopt;
    }
    InteractionAnchorDiscovery discoverInteractionAnchor(
        const InteractionAnchorSearchIdentity&, InteractionAnchorKind, const QDateTime&, const std::optional<QUuid>&) override
    {
        return {};
    }
    void submit(bool, std::function<bool()>, std::function<InteractionAnchorDiscovery()>,
        std::function<void(const InteractionAnchorDiscovery&)>) override
    { }
    void invalidate() override { }

    QList<std::optional<QPointF>> locations;
};

class CountingWindow final : public QWindow {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

class InteractionAnchorPressLocationTest : public ::testing::Test {
protected:
    InteractionAnchorPressLocationTest()
    {
        InteractionAnchorHandler::Dependencies dependencies;
        dependencies.recording = &recording;
        dependencies.search = &search;
        dependencies.now = [] { return QDateTime::currentDateTime(); };
        dependencies.ownProcessIdentifier = 4242;
        handler = std::make_unique<InteractionAnchorHandler>(std::move(dependencies));
    }

    InteractionAnchorMonitors::Dependencies monitorDependencies(InteractionAnchorHandler* target)
    {
        InteractionAnchorMonitors::Dependencies dependencies;
        dependencies.handler = target;
        dependencies.recording = &recording;
        dependencies.pointerPosition = [this] { return pointer; };
        dependencies.screens = [](std::optional<qsizetype>* main) {
            *main = 0;
            return QList<AccessibilityScreen> { { QRectF(0, 0, 1280, 720), 2 } };
        };
        return dependencies;
    }

    HubRecordingState recording;
    LocationRecordingSearch search;
    std::unique_ptr<InteractionAnchorHandler> handler;
    std::optional<QPointF> pointer = QPointF(100, 200);
};

TEST_F(InteractionAnchorPressLocationTest, AGlobalPressIsLocatedWhereThePointerIsInDevicePixels)
{
    InteractionAnchorMonitors monitors(monitorDependencies(handler.get()));
    monitors.handleGlobalMousePress(QDateTime::currentDateTime(), 1);
    pointer.reset();
    monitors.handleGlobalMousePress(QDateTime::currentDateTime(), 2);
    ASSERT_EQ(search.locations.size(), 2);
    EXPECT_EQ(search.locations[0], QPointF(200, 400));
    EXPECT_EQ(search.locations[1], std::nullopt) << "no pointer, no guessed position";
    EXPECT_EQ(recording.handledExpressionWritebackInteractionRevision(), 2u);
}

TEST_F(InteractionAnchorPressLocationTest, ALocalPressReachesItsWindowWithOrWithoutAHandler)
{
    CountingWindow window;
    window.resize(200, 100);
    for (InteractionAnchorHandler* target : { handler.get(), static_cast<InteractionAnchorHandler*>(nullptr) }) {
        InteractionAnchorMonitors monitors(monitorDependencies(target));
        monitors.install();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(30, 40), Qt::RightButton,
            Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
    }
    EXPECT_EQ(window.presses, 2) << "the anchor is recorded, the click still delivered";
    ASSERT_EQ(search.locations.size(), 1);
    EXPECT_EQ(search.locations[0], QPointF(60, 80));
}

} // namespace
} // namespace venkal
