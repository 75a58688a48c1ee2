// The first-run onboarding with the real program on its private desktop, walked through the
// desktop's accessibility bus as a screen reader walks it: a fresh profile closed at the second
// step is recorded as dismissed; one walked through every step (the desktop apps skipped, the
// demos watched) is recorded as completed.
#include "tests/e2e/e2e_session_options.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace venkal::testing {
namespace {

class OnboardingEndToEnd : public E2eWindowTest {
protected:
    QString startFirstRun()
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.firstRun = true;
        return start(std::move(options));
    }

    // The flow reports each step it shows in the program's log.
    bool stepShown(const QString& step)
    {
        const QByteArray line = ("step_name=\"" + step + "\"").toUtf8();
        return waitUntil([&] { return session->venkal().output().contains("onboarding_step_viewed") && session->venkal().output().contains(line); },
            "the onboarding step");
    }

    bool press(const QString& name)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree->findNamed(*venkal, name)) {
                    if (tree->doAction(node, { QStringLiteral("Press") }))
                        return true;
                }
                return false;
            },
            "a button of the onboarding");
    }

    // The assistant workspace as the program stored it last, under any of its scopes.
    bool storedFlag(const QString& key)
    {
        const QString data = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"));
        QDirIterator files(data, { QStringLiteral("venkal.expression-workspace.v1*.json") }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            if (QJsonDocument::fromJson(file.readAll()).object().value(key).toBool())
                return true;
        }
        return false;
    }
};

TEST_F(OnboardingEndToEnd, AFirstRunClosedAtTheSecondStepIsRecordedAsDismissed)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(stepShown(QStringLiteral("welcome"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    ASSERT_TRUE(stepShown(QStringLiteral("cross_app_value"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(press(QStringLiteral("Close")));
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_skipped"); }, "the dismissal"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return storedFlag(QStringLiteral("hasDismissedOnboarding")); }, "the dismissal stored"));
    EXPECT_FALSE(storedFlag(QStringLiteral("hasCompletedOnboarding")));
}

TEST_F(OnboardingEndToEnd, AFirstRunWalkedThroughEveryStepIsRecordedAsCompleted)
{
    const QString started = startFirstRun();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(stepShown(QStringLiteral("welcome"))) << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    ASSERT_TRUE(stepShown(QStringLiteral("cross_app_value")));
    ASSERT_TRUE(press(QStringLiteral("Skip for now")));
    ASSERT_TRUE(stepShown(QStringLiteral("readiness")));
    ASSERT_TRUE(press(QStringLiteral("Start")));
    ASSERT_TRUE(stepShown(QStringLiteral("voice_demo")));
    ASSERT_TRUE(press(QStringLiteral("Got it — show me Smart Actions")));
    ASSERT_TRUE(stepShown(QStringLiteral("text_actions_demo")));
    // Its action opens once the preview has been watched (10 s) or the note used.
    const QByteArray done = "step_name=\"done\"";
    ASSERT_TRUE(waitUntil(
        [&] {
            if (session->venkal().output().contains(done))
                return true;
            press(QStringLiteral("Continue"));
            QTest::qWait(500);
            return session->venkal().output().contains(done);
        },
        "the recap"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(press(QStringLiteral("Continue")));
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("onboarding_completed"); }, "the completion"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return storedFlag(QStringLiteral("hasCompletedOnboarding")); }, "the completion stored"));
}

} // namespace
} // namespace venkal::testing
