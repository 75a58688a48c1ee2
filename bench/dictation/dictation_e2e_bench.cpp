// The program's share of one dictation, end to end on a private desktop with the real program
// (tests/support/dictation_session.h): from the stop press (the Control tap) to the text's
// arrival in the target application, both on CLOCK_MONOTONIC, minus the test backend's time
// between the polish request and its answer. 20 dictations by default (VENKAL_E2E_RUNS); the
// median must stay under 150 ms in a release build. Prints every run split in its stages (the
// stop press to the polish request's arrival at the backend: the recording's end and the
// upload; the request to the text in the field: the answer, the route and the delivery up to
// the paste; the writeback's own duration from the receipt, which runs on after the text to
// confirm and settle), their medians, and the fixed waits of the bench itself (the target
// stamps the text's arrival, so a pause of the bench adds to no span). Never a CI assertion: a
// loaded machine says nothing about the code.
#include "bench/e2e_bench_figures.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/dictation_session.h"
#include "tests/support/desktop/target_app.h"

#include <QApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using venkal::testing::DictationSession;

// The bench's own fixed waits, named where they are printed.
using E2eBenchWait = venkal::bench::FixedWait;
// After the clip went in and before the stop press: the recorder's last buffer is the clip's tail.
constexpr E2eBenchWait kE2eBenchTailWait { "after the words, before the stop press", 300 };
// After the stop press, before the microphone's pipe closes: silence rather than an ended device.
constexpr E2eBenchWait kE2eBenchReleaseWait { "after the stop press, before the microphone is released", 200 };
// Between two dictations: the clipboard is restored and the HUD gone.
constexpr E2eBenchWait kE2eBenchSettleWait { "between two dictations (clipboard restored, HUD gone)", 2600 };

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
    const int runs = venkal::bench::runs();

    // The end-to-end tests' own session: this build's program, test backend and loopback origins.
    DictationSession::Options options = venkal::testing::e2eBuildSessionOptions();
    if (const QString missing = DictationSession::missingLoopbackOrigins(options); !missing.isEmpty()) {
        std::fprintf(stderr, "skipped: %s\n", qPrintable(missing));
        return 0;
    }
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
    std::vector<double> uploads;
    std::vector<double> answersToText;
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
        QTest::qWait(kE2eBenchTailWait.milliseconds);
        const qint64 stopAt = session.tapControl();
        QTest::qWait(kE2eBenchReleaseWait.milliseconds);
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
        // The backend notes when a request had arrived whole, on the same clock.
        double upload = -1;
        double answerToText = -1;
        if (requests.size() > requestsBefore) {
            const qint64 receivedAt = requests.last().value("received_monotonic_us").toInteger(-1);
            if (receivedAt > 0) {
                upload = double(receivedAt - stopAt) / 1000.0;
                answerToText = double(arrivedAt - receivedAt) / 1000.0 - backendMilliseconds;
            }
        }
        uploads.push_back(upload);
        answersToText.push_back(answerToText);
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
        std::printf("run %2d: %7.1f ms from the stop press to the text = %6.1f ms stop and upload + %6.1f ms answer to the text"
                    " (%lld polish request(s)); writeback %5.0f ms\n",
            run + 1, share, upload, answerToText, static_cast<long long>(requests.size() - requestsBefore), writeback);
        std::fflush(stdout);
        QTest::qWait(kE2eBenchSettleWait.milliseconds);
    }
    if (shares.empty())
        return 1;
    std::printf("program's share over %zu runs: median %.1f ms (budget 150 ms)\n", shares.size(), venkal::bench::median(shares));
    std::printf("  stop press to the polish request at the backend (recording's end, upload): median %.1f ms\n",
        venkal::bench::median(uploads));
    std::printf("  polish request to the text in the field (answer, route, delivery): median %.1f ms\n", venkal::bench::median(answersToText));
    std::printf("  the test backend's own time: 0 ms (it answers the moment it has read the request)\n");
    std::printf("  writeback from its start to its receipt (confirmation and settlement included): median %.0f ms\n",
        venkal::bench::median(writebacks));
    venkal::bench::printFixedWaits("its own pauses: the target stamps the text's arrival itself, so none adds to a span",
        { kE2eBenchTailWait, kE2eBenchReleaseWait, kE2eBenchSettleWait });
    std::printf("logs in %s\n", qPrintable(session.logDirectory()));
    return 0;
}
