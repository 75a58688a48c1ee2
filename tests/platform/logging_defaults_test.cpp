#include "platform/system/process/logging_defaults.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

namespace venkal {
namespace {

// Qt reads QT_LOGGING_RULES once per process, so every case runs in a child process of this
// test program: the child installs the defaults and reports whether a debug line would show.
const char* const kChildVariable = "VENKAL_LOGGING_DEFAULTS_CHILD";

TEST(LoggingDefaults, ReleaseHidesDebugLinesUnlessTheEnvironmentEnablesThem)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        LoggingDefaults::install(qEnvironmentVariable(kChildVariable) == QLatin1String("release"));
        const QLoggingCategory category("venkal.sample");
        std::printf("debug=%d warning=%d\n", category.isDebugEnabled() ? 1 : 0, category.isWarningEnabled() ? 1 : 0);
        std::fflush(stdout);
        return;
    }

    const struct {
        const char* build;
        const char* rules;  // QT_LOGGING_RULES, or none
        const char* expected;
    } cases[] = {
        {"release", nullptr, "debug=0 warning=1"},
        {"release", "venkal.sample.debug=true", "debug=1 warning=1"},
        {"release", "venkal.*.debug=true", "debug=1 warning=1"},
        {"debug", nullptr, "debug=1 warning=1"},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(c.build));
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        environment.remove(QStringLiteral("QT_LOGGING_CONF"));
        if (c.rules)
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), QString::fromLatin1(c.rules));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=LoggingDefaults.ReleaseHidesDebugLinesUnlessTheEnvironmentEnablesThem")});
        ASSERT_TRUE(child.waitForFinished(60000)) << c.build;
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QLatin1String(c.expected)))
            << c.build << " " << (c.rules ? c.rules : "(no rules)") << ": " << output.toStdString();
    }
}

}  // namespace
}  // namespace venkal
