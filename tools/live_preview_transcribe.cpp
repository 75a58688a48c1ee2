// Runs the live preview's recognizer over speech and prints what the preview would show.
//
//   venkal-live-preview [--say TEXT] [--candidates en-US,fr] [--model-root DIR] [--trace] [FILE]
//
// FILE is any audio sox reads (converted to 16 kHz mono 16-bit); --say speaks TEXT with
// espeak-ng instead. The audio is fed in 1024-frame chunks as the capture would, then
// finished; every transcript update is printed as "final|volatile" with the time it came, and
// the real-time factor at the end. A developer tool of the test build.
#include "audio/live-preview/local_live_preview_recognizer.h"
#include "platform/linux/speech/pocket_sphinx_speech_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

QByteArray previewPCMOf(const QString& path)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), { path, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                                         QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                         QStringLiteral("-e"), QStringLiteral("signed-integer"), QStringLiteral("-t"),
                                         QStringLiteral("raw"), QStringLiteral("-") });
    sox.waitForFinished(120000);
    return sox.exitCode() == 0 ? sox.readAllStandardOutput() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ "say", "Speak this text with espeak-ng and recognize it.", "text" });
    parser.addOption({ "candidates", "Locale candidates, comma-separated (default en-US).", "list", "en-US" });
    parser.addOption({ "model-root", "PocketSphinx model root.", "dir",
        venkal::PocketSphinxSpeechService::defaultModelRoot() });
    parser.addOption({ "trace", "Print the recognizer's diagnostic lines." });
    parser.addPositionalArgument("file", "Audio file to recognize.");
    parser.process(application);

    QTextStream out(stdout);
    QTemporaryDir scratch;
    QString path = parser.positionalArguments().value(0);
    if (parser.isSet("say")) {
        path = scratch.filePath("spoken.wav");
        if (QProcess::execute("espeak-ng", { "-w", path, parser.value("say") }) != 0) {
            std::fprintf(stderr, "espeak-ng failed\n");
            return 1;
        }
    }
    if (path.isEmpty()) {
        parser.showHelp(2);
    }
    const QByteArray pcm = previewPCMOf(path);
    if (pcm.isEmpty()) {
        std::fprintf(stderr, "could not read audio from %s\n", qPrintable(path));
        return 1;
    }
    const bool tracing = parser.isSet("trace");
    const double audioSeconds = double(pcm.size()) / 2.0 / 16000.0;
    QElapsedTimer clock;
    auto service = std::make_shared<venkal::PocketSphinxSpeechService>(parser.value("model-root"));
    // The trace's last line ("ended ..." or "unavailable ...") tells when recognition is over;
    // every transcript update was delivered before it.
    venkal::LocalLivePreviewRecognizer recognizer(service, [&](const QString& line) {
        if (tracing)
            std::fprintf(stderr, "trace: %s\n", qPrintable(line));
        if (line.startsWith("ended ") || line.startsWith("unavailable ")) {
            const double seconds = double(clock.elapsed()) / 1000.0;
            QMetaObject::invokeMethod(&application, [&application, seconds, audioSeconds] {
                std::printf("audio %.2f s, recognized in %.2f s, real-time factor %.3f\n", audioSeconds, seconds,
                    seconds / audioSeconds);
                application.quit();
            }, Qt::QueuedConnection);
        }
    });
    int exitCode = 0;
    clock.start();
    recognizer.start(
        parser.value("candidates").split(',', Qt::SkipEmptyParts), {},
        [&](const venkal::LocalLivePreviewTranscript& transcript) {
            out << QString::asprintf("%7.2fs ", double(clock.elapsed()) / 1000.0) << transcript.finalized << '|'
                << transcript.volatileText << Qt::endl;
        },
        [&] {
            out << "unavailable" << Qt::endl;
            exitCode = 3;
        });
    const int chunkBytes = 1024 * 2;
    for (qsizetype offset = 0; offset < pcm.size(); offset += chunkBytes)
        recognizer.appendPCM(pcm.mid(offset, chunkBytes));
    recognizer.finish();
    const int loop = application.exec();
    return loop ? loop : exitCode;
}
