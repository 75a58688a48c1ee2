#include "platform/linux/json_user_defaults.h"
#include "platform/system/process/after_first_window.h"

#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/thread_names.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace venkal {
namespace {

using testing::threadsNamed;

// Holds the starts for one test and lets them go whatever the test did.
struct HeldForTheWindow {
    HeldForTheWindow() { AfterFirstWindow::hold(); }
    ~HeldForTheWindow() { AfterFirstWindow::release(); }
};

TEST(AfterFirstWindow, HeldStartsRunOnceInTheirOrderWhenReleasedAndLaterOnesAtOnce)
{
    std::vector<std::string> ran;
    {
        AfterFirstWindow unheld([&] { ran.push_back("unheld"); });
        EXPECT_EQ(ran, std::vector<std::string> { "unheld" }) << "nothing holds a start the program did not hold";
    }
    ran.clear();

    AfterFirstWindow::hold();
    EXPECT_TRUE(AfterFirstWindow::isHeld());
    AfterFirstWindow first([&] { ran.push_back("first"); });
    AfterFirstWindow asked([&] { ran.push_back("asked"); });
    auto dropped = std::make_unique<AfterFirstWindow>([&] { ran.push_back("dropped"); });
    AfterFirstWindow cancelled([&] { ran.push_back("cancelled"); });
    AfterFirstWindow second([&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty());

    // A caller that needs the thread's answer before the window starts it now, once.
    asked.startNow();
    asked.startNow();
    dropped.reset();
    cancelled.cancel();
    EXPECT_EQ(ran, std::vector<std::string> { "asked" });

    AfterFirstWindow::release();
    EXPECT_FALSE(AfterFirstWindow::isHeld());
    EXPECT_EQ(ran, (std::vector<std::string> { "asked", "first", "second" }));
    // Released once for good: a second release and a late ask run nothing again.
    AfterFirstWindow::release();
    first.startNow();
    AfterFirstWindow late([&] { ran.push_back("late"); });
    EXPECT_EQ(ran, (std::vector<std::string> { "asked", "first", "second", "late" }));
}

class SettingsWriterBeforeTheWindow : public ::testing::Test {
protected:
    std::unique_ptr<JsonUserDefaults> open()
    {
        return std::make_unique<JsonUserDefaults>(QStringLiteral("com.example.held"), m_dir.path(), std::chrono::milliseconds(1));
    }
    QByteArray document() const
    {
        QFile file(m_dir.path() + QStringLiteral("/com.example.held.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsWriterBeforeTheWindow, AWriteAskedBeforeTheWindowReachesTheDiskOnceItsWriterStarts)
{
    HeldForTheWindow held;
    const std::unique_ptr<JsonUserDefaults> defaults = open();
    defaults->set(QStringLiteral("asked-early"), QStringLiteral("kept"));
    EXPECT_EQ(threadsNamed("settings-writer"), 0) << "the writer waits for the window";
    EXPECT_FALSE(document().contains("kept"));

    AfterFirstWindow::release();
    ASSERT_TRUE(testing::waitUntil([&] { return document().contains("kept"); }, "the early write on the disk"));
    EXPECT_EQ(threadsNamed("settings-writer"), 1);
}

TEST_F(SettingsWriterBeforeTheWindow, AWriteOfAProgramEndedBeforeItsWindowIsNotLost)
{
    HeldForTheWindow held;
    open()->set(QStringLiteral("asked-early"), QStringLiteral("kept"));
    EXPECT_TRUE(document().contains("kept"));
    EXPECT_EQ(threadsNamed("settings-writer"), 0);
}

} // namespace
} // namespace venkal
