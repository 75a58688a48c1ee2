#pragma once

#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/dictation_session.h"
#include "tests/support/test_wait.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace venkal::testing {

// The session of this build's end-to-end tests: its program, its test backend and the loopback
// origins it was configured with; VENKAL_E2E_NESTED=1 and VENKAL_E2E_PACE_MS for a person.
inline DictationSession::Options e2eBuildSessionOptions()
{
    DictationSession::Options options;
    options.venkalProgram = QStringLiteral(VENKAL_E2E_PROGRAM);
    options.backendProgram = QStringLiteral(VENKAL_E2E_BACKEND);
    options.backendOrigin = QStringLiteral(VENKAL_E2E_BACKEND_ORIGIN);
    options.identityOrigin = QStringLiteral(VENKAL_E2E_IDENTITY_ORIGIN);
    options.nested = qEnvironmentVariableIntValue("VENKAL_E2E_NESTED") == 1;
    options.pace = std::chrono::milliseconds(qEnvironmentVariableIntValue("VENKAL_E2E_PACE_MS"));
    return options;
}

// The length of the sound in a file, silence at both ends cut off (sox, 1% threshold): the
// uploaded recording holds the silence before and after the words that the test's own pauses
// put there, the spoken clip espeak-ng's padding; the words must be as long in both.
inline double e2eSpeechSeconds(const QString& path)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"),
        { path, QStringLiteral("-n"), QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("0.05"), QStringLiteral("1%"),
            QStringLiteral("reverse"), QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("0.05"), QStringLiteral("1%"),
            QStringLiteral("reverse"), QStringLiteral("stat") });
    if (!sox.waitForFinished(10000) || sox.exitCode() != 0)
        return -1;
    static const QRegularExpression length(QStringLiteral("Length \\(seconds\\):\\s*([0-9.]+)"));
    const QRegularExpressionMatch match = length.match(QString::fromLocal8Bit(sox.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// A test of the real program on its private desktop: skipped, with the reason, in a build
// without the loopback origins (no test backend can be reached), and its logs kept when it fails.
class E2eSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const QString missing = DictationSession::missingLoopbackOrigins(e2eBuildSessionOptions()); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }

    void TearDown() override
    {
        if (HasFailure() && session) {
            std::fprintf(stdout, "e2e: FAILED; every log is kept in %s\n", qPrintable(session->keepLogs()));
            std::fflush(stdout);
        }
    }

    std::unique_ptr<DictationSession> session;
};

// The same, driven through the desktop's accessibility bus as a screen reader drives it.
class E2eWindowTest : public E2eSessionTest {
protected:
    // The session, and Venkal's objects on the accessibility bus; empty on success.
    QString start(DictationSession::Options options = e2eBuildSessionOptions())
    {
        session = std::make_unique<DictationSession>(std::move(options));
        if (const QString started = session->start(); !started.isEmpty())
            return started;
        tree = std::make_unique<AccessibleTree>(session->desktop());
        if (!tree->error().isEmpty())
            return tree->error();
        if (!waitUntil([&] { return (venkal = tree->application(session->venkal().pid())).has_value(); },
                "Venkal on the accessibility bus"))
            return QStringLiteral("Venkal never registered with the accessibility bus");
        return {};
    }

    // Venkal's objects again, after the session restarted it; empty on success.
    QString attachAccessibility()
    {
        venkal.reset();
        if (!waitUntil([&] { return (venkal = tree->application(session->venkal().pid())).has_value(); },
                "the restarted Venkal on the accessibility bus"))
            return QStringLiteral("the restarted Venkal never registered with the accessibility bus");
        return {};
    }

    std::unique_ptr<AccessibleTree> tree;
    std::optional<AccessibleTree::Node> venkal;
};

} // namespace venkal::testing
