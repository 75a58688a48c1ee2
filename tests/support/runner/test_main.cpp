#include "tests/support/runner/temporary_xdg.h"

#include "platform/system/process/info_dictionary.h"
#include "platform/system/files/secret_store.h"
#include "platform/session/compositor_presence.h"
#include "platform/session/desktop_appearance.h"
#include "platform/session/url_opener.h"
#include "platform/system/files/user_defaults.h"
#if defined(VENKAL_TEST_HOOKS_AUDIO)
#include "audio/devices/audio_device_system.h"
#include "audio/recording/audio_recorder.h"
#include "audio/recording/serial_dispatch_queue.h"
#endif
#if defined(VENKAL_TEST_HOOKS_APP)
#include "app/hub/venkal_resource_locator.h"
#include "app/design/images/venkal_profile_avatar_asset.h"
#include "app/design/venkal_brand_icon_asset.h"
#endif
#if defined(VENKAL_TEST_HOOKS_ACCOUNT)
#include "account/admission/client/admission_backend_hosts.h"
#include "account/signin/oauth_google_sign_in_client.h"
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace venkal::testing {
namespace {

// The process's environment as a name-to-value map.
std::map<std::string, std::string> currentEnvironment()
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

// Many tests share one process, yet each must start as if it had the process to itself: the
// environment the program started with, its own empty XDG folders and TMPDIR, and no test
// replacement left in a process-wide slot. A test that cannot be reset this way (real services
// cached per process, signal handlers, the single-instance guard) is marked to run in a process
// of its own (see tests/CMakeLists.txt).
class FreshTestState : public ::testing::EmptyTestEventListener {
public:
    FreshTestState(QString temporaryParent, std::chrono::seconds limit)
        : m_temporaryParent(std::move(temporaryParent))
        , m_environment(currentEnvironment())
        , m_limit(limit)
        , m_watchdog([this] { watch(); })
    {
    }

    ~FreshTestState() override
    {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_watchdog.join();
    }

    void OnTestStart(const ::testing::TestInfo& test) override
    {
        restoreEnvironment();
        resetTestHooks();
        m_xdg = std::make_unique<TemporaryXdg>(m_temporaryParent);
        std::lock_guard guard(m_lock);
        m_running = std::string(test.test_suite_name()) + "." + test.name();
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_changed.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override
    {
        {
            std::lock_guard guard(m_lock);
            m_deadline.reset();
        }
        // Work the test left on process-wide queues and the event queue ends with it, while its
        // folders still exist, as it would have ended with its process.
#if defined(VENKAL_TEST_HOOKS_AUDIO)
        AudioRecorder::lifecycleQueue().sync([] {});
#endif
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetTestHooks();
        m_xdg.reset();
        restoreEnvironment();
    }

private:
    void restoreEnvironment() const
    {
        for (const auto& [name, value] : currentEnvironment()) {
            if (!m_environment.contains(name))
                ::unsetenv(name.c_str());
        }
        for (const auto& [name, value] : m_environment)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    static void resetTestHooks()
    {
        InfoDictionary::setMainForTesting(std::nullopt);
        UrlOpener::setSystemForTesting(nullptr);
        SecretStore::setSystemForTesting(nullptr);
        CompositorPresence::setSharedForTesting(nullptr);
        DesktopAppearance::setSharedForTesting(nullptr);
        // The standard defaults are made on first use over the XDG folders of that moment.
        UserDefaults::setStandard(nullptr);
#if defined(VENKAL_TEST_HOOKS_AUDIO)
        AudioDeviceSystem::setLiveForTesting(nullptr);
#endif
#if defined(VENKAL_TEST_HOOKS_APP)
        VenkalResourceLocator::setExecutablePathForTesting(std::nullopt);
        // The picture caches live as long as the process; each test brings its own pictures.
        VenkalProfileAvatarAsset::resetCacheForTesting();
        VenkalBrandIconAsset::resetCacheForTesting();
#endif
#if defined(VENKAL_TEST_HOOKS_ACCOUNT)
        loopback_backends::setLoopbackBackendsAllowedForTesting(false);
        // The process's Google client holds the signed-in user: each test starts without one.
        OAuthGoogleSignInClient::setSharedForTesting(nullptr);
#endif
    }

    // One test that hangs must not hide the others' results behind the whole program's
    // timeout: it is named and the program stops, as a test of its own process would.
    void watch()
    {
        std::unique_lock guard(m_lock);
        while (!m_stopping) {
            if (!m_deadline) {
                m_changed.wait(guard);
                continue;
            }
            const auto deadline = *m_deadline;
            if (m_changed.wait_until(guard, deadline) == std::cv_status::timeout && m_deadline == deadline) {
                std::fprintf(stderr, "\n%s did not finish within %lld s: stopping the test program\n",
                             m_running.c_str(), static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const QString m_temporaryParent;
    const std::map<std::string, std::string> m_environment;
    const std::chrono::seconds m_limit;
    std::unique_ptr<TemporaryXdg> m_xdg;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::string m_running;
    std::thread m_watchdog;
};

// In brief output (GTEST_BRIEF, as ctest runs the programs) a test is named only once it has
// failed: a Qt fatal error ends the program first, so it names the test that was running.
QtMessageHandler g_earlierMessageHandler = nullptr;

void nameTheTestOnAFatalMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
            std::fprintf(stderr, "\n%s.%s met a fatal error:\n", test->test_suite_name(), test->name());
            std::fflush(stderr);
        }
    }
    if (g_earlierMessageHandler)
        g_earlierMessageHandler(type, context, message);
}

std::chrono::seconds testTimeLimit()
{
    // VENKAL_TEST_TIMEOUT: seconds one test may take (tests/CMakeLists.txt sets it).
    const char* text = std::getenv("VENKAL_TEST_TIMEOUT");
    const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 120);
}

}  // namespace
}  // namespace venkal::testing

// Every test program shares this entry: fresh XDG folders first (so nothing the program does
// before its first test reaches the real profile), then the Qt application object, then the
// tests, each with fresh folders and environment of its own.
int main(int argc, char** argv)
{
    // Each test's folders go beside the process's, not inside them: short socket paths.
    const QString temporaryParent = QDir::tempPath();
    venkal::testing::TemporaryXdg xdg;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    venkal::testing::g_earlierMessageHandler = qInstallMessageHandler(venkal::testing::nameTheTestOnAFatalMessage);
    // gtest owns and deletes the listener when the program ends.
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new venkal::testing::FreshTestState(temporaryParent, venkal::testing::testTimeLimit()));
    return RUN_ALL_TESTS();
}
