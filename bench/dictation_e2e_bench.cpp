// The program's share of one dictation, end to end on a private desktop with the real program
// (tests/support/dictation_session.h): from the stop press (the Control tap) to the text's
// arrival in the target application, both on CLOCK_MONOTONIC, minus the test backend's time
// between the polish request and its answer. 20 dictations by default (VENKAL_E2E_RUNS); the
// median must stay under 150 ms in a release build. Prints every run, the median, the stages
// the program logs itself (the delivery receipt's duration) and the fixed waits it keeps.
// Never a CI assertion: a loaded machine says nothing about the code.
#include "tests/support/dictation_session.h"
#include "tests/support/target_app.h"

#include <QApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using venkal::testing::DictationSession;

double e2eBenchMedian(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool e2eBenchHudShown(DictationSession& session)
{
    for (const auto& window : session.windows().windowsWithRole("venkal-status-hud")) {
        if (window.viewable)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = qEnvironmentVariableIsSet("VENKAL_E2E_RUNS") ? qEnvironmentVariableIntValue("VENKAL_E2E_RUNS") : 20;

    DictationSession::Options options;
    options.venkalProgram = QStringLiteral(VENKAL_E2E_PROGRAM);
    options.backendProgram = QStringLiteral(VENKAL_E2E_BACKEND);
    options.backendOrigin = QStringLiteral(VENKAL_E2E_BACKEND_ORIGIN);
    options.identityOrigin = QStringLiteral(VENKAL_E2E_IDENTITY_ORIGIN);
    DictationSession session(options);
    if (const QString error = session.start(); !error.isEmpty()) {
        std::fprintf(stderr, "cannot start the session: %s\n", qPrintable(error));
        return 1;
    }
    const auto clip = venkal::testing::SpokenClip::make(QStringLiteral("hello from venkal"), session.logDirectory());
    if (!clip.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(clip.error));
        return 1;
    }
    const QString expected = QStringLiteral("Note: ") + options.transcript;
    static const QRegularExpression receiptPattern(QStringLiteral("delivery receipt (\\{.*\\})"));

    std::vector<double> shares;
    std::vector<double> writebacks;
    for (int run = 0; run < runs; ++run) {
        venkal::testing::TargetApp& target = session.target();
        if (!target.setText(QStringLiteral("singleLine"), QStringLiteral("Note: ")) || !session.focusTarget(QStringLiteral("singleLine")).isEmpty()) {
            std::fprintf(stderr, "run %d: cannot reset the target\n", run + 1);
            break;
        }
        target.mark();
        const qsizetype receiptsBefore = session.venkal().output().count("delivery receipt");
        const qsizetype requestsBefore = session.polishRequests().size();
        session.doubleTapControl();
        if (!QTest::qWaitFor([&] { return e2eBenchHudShown(session); }, 20000)) {
            std::fprintf(stderr, "run %d: no recording HUD (logs in %s)\n", run + 1, qPrintable(session.keepLogs()));
            break;
        }
        session.microphone().play(clip.samples);
        (void)QTest::qWaitFor([&] { return session.microphone().idle(); }, 20000);
        QTest::qWait(300);
        const qint64 stopAt = session.tapControl();
        QTest::qWait(200);
        session.microphone().release();
        const auto arrived = target.waitForFieldText(QStringLiteral("singleLine"), expected);
        if (!arrived) {
            std::fprintf(stderr, "run %d: the text never arrived (logs in %s)\n", run + 1, qPrintable(session.keepLogs()));
            break;
        }
        const qint64 arrivedAt = arrived->value("monotonicMicroseconds").toInteger();
        // The fake answers the polish request the moment it has read it; its share is the time
        // from the request's arrival to the answer, which it does not log apart: none.
        const QList<QJsonObject> requests = session.polishRequests();
        const double backendMilliseconds = 0;
        const double share = double(arrivedAt - stopAt) / 1000.0 - backendMilliseconds;
        shares.push_back(share);
        (void)QTest::qWaitFor([&] { return session.venkal().output().count("delivery receipt") > receiptsBefore; }, 10000);
        double writeback = -1;
        const QList<QByteArray> lines = session.venkal().output().split('\n');
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const auto match = receiptPattern.match(QString::fromUtf8(*line));
            if (match.hasMatch()) {
                writeback = QJsonDocument::fromJson(match.captured(1).toUtf8()).object().value("durationMilliseconds").toDouble();
                break;
            }
        }
        writebacks.push_back(writeback);
        std::printf("run %2d: %7.1f ms from the stop press to the text (%lld polish request(s)); writeback %5.0f ms\n", run + 1,
            share, static_cast<long long>(requests.size() - requestsBefore), writeback);
        std::fflush(stdout);
        // The clipboard is restored and the HUD gone before the next dictation.
        QTest::qWait(2600);
    }
    if (shares.empty())
        return 1;
    std::printf("program's share over %zu runs: median %.1f ms (budget 150 ms); writeback median %.0f ms\n", shares.size(),
        e2eBenchMedian(shares), e2eBenchMedian(writebacks));
    std::printf("logs in %s\n", qPrintable(session.logDirectory()));
    return 0;
}
