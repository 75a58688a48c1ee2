#include "tests/support/desktop/xcb_child_test.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace venkal::testing {

namespace {

constexpr char kXcbChildVariable[] = "VENKAL_XCB_TEST_CHILD";

} // namespace

bool isXcbTestChild()
{
    return qEnvironmentVariableIsSet(kXcbChildVariable);
}

void runCurrentTestInXcbChild(const QProcessEnvironment& environment, std::chrono::seconds timeout)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    childEnvironment.insert(environment);
    childEnvironment.insert(QString::fromLatin1(kXcbChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(childEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    child.start(QCoreApplication::applicationFilePath(), {filter});
    const bool finished = child.waitForFinished(int(std::chrono::milliseconds(timeout).count()));
    if (!finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(finished) << "the xcb child did not finish in time:\n" << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

} // namespace venkal::testing
