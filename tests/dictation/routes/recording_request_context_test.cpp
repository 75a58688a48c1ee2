#include "dictation/routes/firebase_cross_language_app_category.h"
#include "dictation/routes/recording_request_context.h"

#include "audio/devices/audio_device_system.h"
#include "audio/recording/audio_recorder.h"
#include "audio/recording/serial_dispatch_queue.h"
#include "platform/system/tasks/thread_name.h"
#include "tests/support/runner/test_wait.h"

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace venkal {
namespace {

using Category = FirebaseCrossLanguageAppCategory;

// --- Application kind ---------------------------------------------------------------------

struct CategoryCase {
    const char* name;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> appName;
    std::optional<QString> windowTitle;
    Category expected;
};

TEST(RecordingRequestContext, ClassifiesTheApplicationTheTextIsMeantFor)
{
    const auto text = [](const char* value) { return std::optional<QString>(QString::fromUtf8(value)); };
    const std::vector<CategoryCase> cases {
        { "any JetBrains identifier", text("com.jetbrains.whatever"), text("Slack Mail"), std::nullopt,
            Category::code },
        { "editor prefix in upper case", text("COM.MICROSOFT.VSCODE"), std::nullopt, std::nullopt, Category::code },
        { "code word in the name", text("org.example.app"), text("Zed"), std::nullopt, Category::code },
        { "terminal", text("org.gnome.Terminal"), text("Terminal"), std::nullopt, Category::code },
        { "Apple Mail", text("com.apple.mail"), text("Mail"), std::nullopt, Category::email },
        { "Apple Notes", text("com.apple.Notes"), text("Notes"), std::nullopt, Category::doc },
        { "im is tried before email", text("com.tinyspeck.slackmacgap.mail"), std::nullopt, std::nullopt,
            Category::im },
        { "short im word inside a longer one", text("com.example.onlineshop"), std::nullopt, std::nullopt,
            Category::im },
        { "a code word only in the window title does not count", text("com.example.viewer"), text("Viewer"),
            text("terminal"), Category::other },
        { "browser with reddit in the title", text("com.google.Chrome"), text("Google Chrome"), text("r/cpp - REDDIT"),
            Category::social },
        { "browser with a Chinese search title", text("org.mozilla.firefox"), text("Firefox"), text("搜索结果"),
            Category::search },
        { "social is tried before search", text("com.apple.Safari"), text("Safari"), text("Search - LinkedIn"),
            Category::social },
        { "browser with any other title", text("com.brave.Browser"), text("Brave"), text("Docs"), Category::browser },
        { "browser without a title", text("com.google.Chrome"), std::nullopt, std::nullopt, Category::browser },
        { "all three missing", std::nullopt, std::nullopt, std::nullopt, Category::other },
        { "unknown application", text("org.example.calculator"), text("Calculator"), text("Google"), Category::other },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawValue(expressionPolishV2AppCategory(c.bundleIdentifier, c.appName, c.windowTitle)),
            rawValue(c.expected));
    }
}

TEST(RecordingRequestContext, AppCategoriesAreSentAsTheirWords)
{
    const QStringList words { "im", "email", "doc", "browser", "social", "search", "code", "other" };
    QStringList actual;
    for (const auto category : allCases<Category>())
        actual << rawValue(category);
    EXPECT_EQ(actual, words);
}

// --- Protected terms ------------------------------------------------------------------------

PersonalDictionaryEntry entry(const QString& preferred)
{
    PersonalDictionaryEntry value;
    value.id = QUuid::createUuid();
    value.preferred = preferred;
    return value;
}

struct ProtectedTermsFixture {
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-01T10:00:00Z"), Qt::ISODate);
    QList<PersonalDictionaryEntry> stored { entry(QStringLiteral("Venkal")), entry(QStringLiteral("Tarvo")) };
    QList<PersonalDictionaryEntry> withUsage { entry(QStringLiteral("Venkal")) };

    QList<PersonalDictionaryEntry> usageInput;
    QList<PersonalDictionaryEntry> selectedFrom;
    std::optional<PersonalTermSelectionContext> context;
    std::optional<int> limit;
    int nowReads = 0;
    struct Logged {
        QStringList terms;
        ExpressionInputLanguage language;
        QDateTime now;
    };
    std::vector<Logged> logged;

    RecordingRequestContext::ProtectedTermSources sources()
    {
        RecordingRequestContext::ProtectedTermSources result;
        result.entries = stored;
        result.applyingUsage = [this](const QList<PersonalDictionaryEntry>& entries) {
            usageInput = entries;
            return withUsage;
        };
        // A selector that returns exactly as many terms as it may.
        result.select = [this](const QList<PersonalDictionaryEntry>& entries,
                            const PersonalTermSelectionContext& selection, int bound) {
            selectedFrom = entries;
            context = selection;
            limit = bound;
            QStringList terms;
            for (int i = 0; i < bound; ++i)
                terms << QStringLiteral("term-%1").arg(i);
            return terms;
        };
        result.logSelected = [this](const QStringList& terms, ExpressionInputLanguage language, const QDateTime& at) {
            logged.push_back({ terms, language, at });
        };
        result.now = [this] {
            ++nowReads;
            return now;
        };
        return result;
    }
};

TEST(RecordingRequestContext, ProtectedTermsAreBoundedToTwenty)
{
    struct Case {
        int requested;
        int bound;
    };
    for (const auto c : { Case { 50, 20 }, Case { 20, 20 }, Case { 7, 7 }, Case { 0, 0 }, Case { -3, 0 } }) {
        SCOPED_TRACE(c.requested);
        ProtectedTermsFixture fixture;
        const auto terms = RecordingRequestContext::expressionPolishV2ProtectedTerms(
            fixture.sources(), ExpressionInputLanguage::english, std::nullopt, c.requested);
        EXPECT_EQ(fixture.limit, c.bound);
        EXPECT_EQ(terms.size(), c.bound);
        // Every choice is reported, an empty one too.
        ASSERT_EQ(fixture.logged.size(), 1u);
        EXPECT_EQ(fixture.logged[0].terms, terms);
    }
}

TEST(RecordingRequestContext, ProtectedTermsAreChosenFromCurrentUsageAtOneMoment)
{
    ProtectedTermsFixture fixture;
    const auto terms = RecordingRequestContext::expressionPolishV2ProtectedTerms(
        fixture.sources(), ExpressionInputLanguage::german, QStringLiteral("com.apple.mail"), 2);

    EXPECT_EQ(terms, (QStringList { QStringLiteral("term-0"), QStringLiteral("term-1") }));
    // The usage is applied to the hub's dictionary, and the selector sees its result.
    EXPECT_EQ(fixture.usageInput, fixture.stored);
    EXPECT_EQ(fixture.selectedFrom, fixture.withUsage);
    ASSERT_TRUE(fixture.context);
    EXPECT_EQ(fixture.context->preferredInputLanguage, ExpressionInputLanguage::german);
    EXPECT_EQ(fixture.context->currentAppIdentifier, QStringLiteral("com.apple.mail"));
    // The clock is read once: the selection and its report share the same moment.
    EXPECT_EQ(fixture.nowReads, 1);
    EXPECT_EQ(fixture.context->now, fixture.now);
    ASSERT_EQ(fixture.logged.size(), 1u);
    EXPECT_EQ(fixture.logged[0].language, ExpressionInputLanguage::german);
    EXPECT_EQ(fixture.logged[0].now, fixture.now);
}

// --- Microphone choice ----------------------------------------------------------------------

using Transport = AudioInputTransportType;
using Reason = AudioInputDeviceSelectionReason;

AudioInputDeviceInfo device(std::uint32_t id, Transport transport, bool isDefaultInput)
{
    AudioInputDeviceInfo info;
    info.id = id;
    info.uid = QStringLiteral("uid-%1").arg(id);
    info.name = QStringLiteral("Device %1").arg(id);
    info.sampleRateHz = 48000;
    info.inputChannelCount = 1;
    info.transportType = transport;
    info.isDefaultInput = isDefaultInput;
    info.isAlive = true;
    info.isHidden = false;
    return info;
}

// The built-in microphone as default input and a USB microphone beside it; remembers on
// which thread it was asked.
class ScriptedDeviceSystem final : public AudioDeviceSystem {
public:
    bool lidClosed = false;

    std::vector<AudioInputDeviceInfo> allInputDevices() override
    {
        std::lock_guard guard(m_lock);
        m_threads.push_back(QThread::currentThread()->objectName());
        return { device(1, Transport::builtIn, true), device(2, Transport::usb, false) };
    }
    std::optional<AudioInputDeviceInfo> currentDefaultInputDevice() override
    {
        return device(1, Transport::builtIn, true);
    }
    std::int32_t setDefaultInputDevice(const AudioInputDeviceInfo&) override { return 0; }
    bool isClamshellClosed() override
    {
        std::lock_guard guard(m_lock);
        m_threads.push_back(QThread::currentThread()->objectName());
        return lidClosed;
    }
    std::unique_ptr<AudioInputEngine> makeInputEngine() override { return nullptr; }

    std::vector<QString> threads()
    {
        std::lock_guard guard(m_lock);
        return m_threads;
    }

private:
    std::mutex m_lock;
    std::vector<QString> m_threads;
};

class MicrophoneChoice : public ::testing::Test {
protected:
    void SetUp() override { AudioDeviceSystem::setLiveForTesting(devices); }
    void TearDown() override { AudioDeviceSystem::setLiveForTesting(nullptr); }

    // A USB microphone that failed twice does not take over from the built-in one on its own.
    static QHash<QString, AudioInputDeviceQualityHistory> usbFailedTwice()
    {
        AudioInputDeviceQualityHistory history;
        history.uid = QStringLiteral("uid-2");
        history.lastSeenAt = QDateTime::currentDateTimeUtc();
        history.badCount = 2;
        return { { history.uid, history } };
    }

    std::shared_ptr<ScriptedDeviceSystem> devices = std::make_shared<ScriptedDeviceSystem>();
};

TEST_F(MicrophoneChoice, IsMadeOnTheRecordersLifecycleQueueFromTheGivenHistory)
{
    const auto withoutHistory = testing::resultOf(RecordingRequestContext::audioInputSelectionForRecording({}));
    EXPECT_EQ(withoutHistory.reason, Reason::externalOverBuiltIn);
    ASSERT_TRUE(withoutHistory.selectedDevice);
    EXPECT_EQ(withoutHistory.selectedDevice->id, 2u);

    const auto withHistory
        = testing::resultOf(RecordingRequestContext::audioInputSelectionForRecording(usbFailedTwice()));
    EXPECT_EQ(withHistory.reason, Reason::systemDefault);
    ASSERT_TRUE(withHistory.selectedDevice);
    EXPECT_EQ(withHistory.selectedDevice->id, 1u);

    const auto threads = devices->threads();
    ASSERT_FALSE(threads.empty());
    for (const auto& thread : threads)
        EXPECT_EQ(thread, QString::fromLatin1(threadNameFor("com.venkal.audio-lifecycle")));
}

TEST_F(MicrophoneChoice, AClosedLidMarksTheBuiltInMicrophoneUnavailable)
{
    devices->lidClosed = true;
    const auto selection
        = testing::resultOf(RecordingRequestContext::audioInputSelectionForRecording(usbFailedTwice()));
    EXPECT_EQ(selection.reason, Reason::externalOverBuiltIn);
    ASSERT_TRUE(selection.selectedDevice);
    EXPECT_EQ(selection.selectedDevice->id, 2u);
    EXPECT_TRUE(selection.shouldSwitchSystemDefault);
}

TEST_F(MicrophoneChoice, WaitsBehindWorkAlreadyQueuedWithoutHoldingTheGUIThread)
{
    // A recorder start or stop still running on the queue.
    QSemaphore queued;
    QSemaphore release;
    AudioRecorder::lifecycleQueue().async([&] {
        queued.release();
        release.acquire();
    });
    queued.acquire();

    auto task = RecordingRequestContext::audioInputSelectionForRecording({});
    // The call came back to us at once; the devices have not been read yet.
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(devices->threads().empty());

    release.release();
    const auto selection = testing::resultOf(std::move(task));
    EXPECT_EQ(selection.reason, Reason::externalOverBuiltIn);
    EXPECT_FALSE(devices->threads().empty());
}

} // namespace
} // namespace venkal
