#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/xkb_keymap.h"

#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/thread_names.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace venkal {
namespace {

using testing::TestDesktop;

// One desktop for the suite: the stream's counters only grow, so each test compares before and
// after.
class XRawInputStreamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rawStreamDesktop = new TestDesktop(); }
    static void TearDownTestSuite()
    {
        delete rawStreamDesktop;
        rawStreamDesktop = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(rawStreamDesktop->isRunning()) << rawStreamDesktop->errorText().toStdString();
        const QString missing = TestDesktop::missingProgram({ QStringLiteral("xdotool") });
        ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
        stream = XRawInputStream::shared(rawStreamDesktop->displayName());
        ASSERT_EQ(stream->status(), XRawInputStream::Status::available) << stream->unavailableReason().toStdString();
    }

    void xdotool(const QStringList& arguments)
    {
        const auto run = rawStreamDesktop->xdotool(arguments);
        ASSERT_TRUE(run.succeeded()) << run.description.toStdString();
    }

    RawInputCounters synced()
    {
        const auto counters = stream->syncedCounters(std::chrono::seconds(2));
        EXPECT_TRUE(counters.has_value()) << "the stream did not sync with the server";
        return counters.value_or(RawInputCounters {});
    }

    static std::uint32_t keycodeOf(std::uint32_t keysym)
    {
        XkbKeymap keymap(rawStreamDesktop->displayName());
        const auto key = keymap.keyForKeysym(keysym, keymap.currentGroup());
        return key ? key->keycode : 0;
    }

    static inline TestDesktop* rawStreamDesktop = nullptr;
    std::shared_ptr<XRawInputStream> stream;
};

TEST_F(XRawInputStreamTest, OtherClientsXTestKeysCountAsTheUsersAfterASyncedRead)
{
    const RawInputCounters before = synced();
    const auto foreignBefore = stream->foreignSyntheticCount();
    xdotool({ QStringLiteral("key"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("ctrl+c") });
    // No waiting: the synced read itself must see every press the server made before it.
    const RawInputCounters after = synced();
    EXPECT_EQ(after.keyDown, before.keyDown + 4);
    EXPECT_EQ(after.leftButtonDown, before.leftButtonDown);
    // At least four presses and four releases (xdotool may release a modifier once more).
    EXPECT_GE(stream->foreignSyntheticCount(), foreignBefore + 8);
}

TEST_F(XRawInputStreamTest, ButtonPressesAreCountedByButtonAndWheelStepsAreNot)
{
    const RawInputCounters before = synced();
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("3") });
    xdotool({ QStringLiteral("click"), QStringLiteral("2") });
    xdotool({ QStringLiteral("click"), QStringLiteral("8") });
    xdotool({ QStringLiteral("click"), QStringLiteral("4") });
    xdotool({ QStringLiteral("click"), QStringLiteral("5") });
    const RawInputCounters after = synced();
    EXPECT_EQ(after.leftButtonDown - before.leftButtonDown, 1u);
    EXPECT_EQ(after.rightButtonDown - before.rightButtonDown, 2u);
    EXPECT_EQ(after.otherButtonDown - before.otherButtonDown, 2u) << "middle and back; the wheel is not a press";
    EXPECT_EQ(after.keyDown, before.keyDown);
}

// Our own XTest events and xdotool's reach the stream from the same device; only the
// registration tells them apart. xdotool stands in for the injector here.
TEST_F(XRawInputStreamTest, RegistrationDecidesWhatIsOurs)
{
    const std::uint32_t a = keycodeOf(XKB_KEY_a);
    const std::uint32_t b = keycodeOf(XKB_KEY_b);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    struct Case {
        const char* name;
        std::uint32_t registeredKeycode;
        std::chrono::milliseconds ageAtPress;
        std::uint64_t expectedUserPresses;
        std::uint64_t expectedOwnEvents;
    };
    const Case cases[] = {
        { "matching registration", a, std::chrono::milliseconds(0), 0, 2 },
        { "registration of another key", b, std::chrono::milliseconds(0), 1, 0 },
        { "registration older than its lifetime", a, XRawInputStream::registrationLifetime + std::chrono::milliseconds(150), 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawInputCounters before = synced();
        const auto ownBefore = stream->ownSyntheticCount();
        stream->registerSyntheticEvent(RawInputKind::keyPress, c.registeredKeycode);
        stream->registerSyntheticEvent(RawInputKind::keyRelease, c.registeredKeycode);
        if (c.ageAtPress.count() > 0)
            QThread::msleep(c.ageAtPress.count());
        xdotool({ QStringLiteral("key"), QStringLiteral("a") });
        const RawInputCounters after = synced();
        EXPECT_EQ(after.keyDown - before.keyDown, c.expectedUserPresses);
        EXPECT_EQ(stream->ownSyntheticCount() - ownBefore, c.expectedOwnEvents);
        // Leave no registration behind for the next case.
        QThread::msleep(XRawInputStream::registrationLifetime.count() + 50);
        EXPECT_EQ(stream->pendingRegistrationCount(), 0u);
    }
}

TEST_F(XRawInputStreamTest, SubscribersGetTheUsersEventsOnTheirThreadAndOursOnlyWhenAsked)
{
    const std::uint32_t a = keycodeOf(XKB_KEY_a);
    ASSERT_NE(a, 0u);
    QObject context;
    std::vector<RawInputEvent> queued;
    XRawInputStream::Subscription queuedSubscription
        = stream->subscribe([&](const RawInputEvent& event) { queued.push_back(event); }, &context);

    std::mutex seenLock;
    std::vector<RawInputEvent> onStreamThread;
    std::atomic<bool> calledOnTestThread { false };
    const auto testThread = QThread::currentThread();
    XRawInputStream::Subscription everything = stream->subscribe(
        [&](const RawInputEvent& event) {
            if (QThread::currentThread() == testThread)
                calledOnTestThread = true;
            std::lock_guard guard(seenLock);
            onStreamThread.push_back(event);
        },
        nullptr, { XRawInputStream::Delivery::streamThread, true });

    // Ours first (registered), then the user's.
    stream->registerSyntheticEvent(RawInputKind::keyPress, a);
    stream->registerSyntheticEvent(RawInputKind::keyRelease, a);
    xdotool({ QStringLiteral("key"), QStringLiteral("a") });
    xdotool({ QStringLiteral("key"), QStringLiteral("a") });
    ASSERT_TRUE(stream->sync());
    ASSERT_TRUE(testing::waitUntil([&] { return queued.size() >= 2; }, "the queued subscriber's events"));

    ASSERT_EQ(queued.size(), 2u) << "our own press and release are not the user's";
    EXPECT_EQ(queued[0].kind, RawInputKind::keyPress);
    EXPECT_EQ(queued[1].kind, RawInputKind::keyRelease);
    for (const RawInputEvent& event : queued) {
        EXPECT_EQ(event.detail, a);
        EXPECT_TRUE(event.deviceIsXTest);
        EXPECT_FALSE(event.isOwnSynthetic);
        EXPECT_NE(event.serverTime, 0u);
    }
    {
        std::lock_guard guard(seenLock);
        ASSERT_EQ(onStreamThread.size(), 4u);
        EXPECT_TRUE(onStreamThread[0].isOwnSynthetic);
        EXPECT_TRUE(onStreamThread[1].isOwnSynthetic);
        EXPECT_FALSE(onStreamThread[2].isOwnSynthetic);
    }
    EXPECT_FALSE(calledOnTestThread.load());

    // A dropped subscription hears nothing more.
    everything.reset();
    queuedSubscription.reset();
    xdotool({ QStringLiteral("key"), QStringLiteral("a") });
    ASSERT_TRUE(stream->sync());
    QCoreApplication::processEvents();
    EXPECT_EQ(queued.size(), 2u);
    std::lock_guard guard(seenLock);
    EXPECT_EQ(onStreamThread.size(), 4u);
}

// The program starts the stream's thread once its window is shown; a shortcut pressed at once,
// before that, must still be heard.
TEST_F(XRawInputStreamTest, AKeyPressedBeforeTheThreadStartsIsHeardOnceItDoes)
{
    const std::uint32_t a = keycodeOf(XKB_KEY_a);
    ASSERT_NE(a, 0u);
    stream.reset();
    ASSERT_EQ(testing::threadsNamed("raw-input"), 0) << "another stream of this display is still alive";
    AfterFirstWindow::hold();
    struct Release {
        ~Release() { AfterFirstWindow::release(); }
    } release;
    stream = XRawInputStream::shared(rawStreamDesktop->displayName());
    ASSERT_EQ(stream->status(), XRawInputStream::Status::available) << stream->unavailableReason().toStdString();
    QObject context;
    std::vector<RawInputEvent> heard;
    XRawInputStream::Subscription subscription
        = stream->subscribe([&](const RawInputEvent& event) { heard.push_back(event); }, &context);
    xdotool({ QStringLiteral("key"), QStringLiteral("a") });
    QCoreApplication::processEvents();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(testing::threadsNamed("raw-input"), 0);

    AfterFirstWindow::release();
    ASSERT_TRUE(testing::waitUntil([&] { return heard.size() >= 2; }, "the early press and release"));
    EXPECT_EQ(heard[0].kind, RawInputKind::keyPress);
    EXPECT_EQ(heard[0].detail, a);
    EXPECT_EQ(heard[1].kind, RawInputKind::keyRelease);
    EXPECT_EQ(testing::threadsNamed("raw-input"), 1);
}

TEST_F(XRawInputStreamTest, TheStreamIsSharedPerDisplay)
{
    EXPECT_EQ(XRawInputStream::shared(rawStreamDesktop->displayName()).get(), stream.get());
}

TEST(XRawInputStreamUnavailable, WithoutADisplayTheStreamSaysWhyAndReadsNothing)
{
    const auto stream = XRawInputStream::shared(QByteArrayLiteral(":65000"));
    EXPECT_EQ(stream->status(), XRawInputStream::Status::unavailable);
    EXPECT_TRUE(stream->unavailableReason().contains(QStringLiteral(":65000"))) << stream->unavailableReason().toStdString();
    EXPECT_FALSE(stream->syncedCounters().has_value());
    EXPECT_EQ(stream->countersWithoutSync(), RawInputCounters {});
}

// The desktop's own pieces together: a real application gets xdotool's keys and reports them.
TEST_F(XRawInputStreamTest, TheTargetApplicationReportsTypedTextAndKeys)
{
    testing::TargetApp app(*rawStreamDesktop);
    ASSERT_TRUE(app.start()) << app.errorText().toStdString();
    ASSERT_TRUE(app.focus(QStringLiteral("singleLine"))) << app.errorText().toStdString();
    app.mark();
    xdotool({ QStringLiteral("type"), QStringLiteral("hi") });
    const auto field = app.waitForFieldText(QStringLiteral("singleLine"), QStringLiteral("hi"));
    ASSERT_TRUE(field.has_value()) << app.transcript().toStdString();
    EXPECT_EQ(field->value("caret").toInt(), 2);
    const auto keys = app.keyLinesSinceMark();
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.first().value("target").toString(), QStringLiteral("singleLine"));
    EXPECT_EQ(keys.first().value("text").toString(), QStringLiteral("h"));

    ASSERT_TRUE(app.command({ { "command", "select" }, { "field", "singleLine" }, { "start", 0 }, { "length", 1 } }));
    const auto selected = app.waitForLine(
        [](const QJsonObject& line) { return line.value("field") == "singleLine" && line.value("selectionLength") == 1; },
        "the selection");
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->value("selectionStart").toInt(), 0);
    EXPECT_FALSE(app.command({ { "command", "focus" }, { "field", "noSuchField" } }));
}

} // namespace
} // namespace venkal
