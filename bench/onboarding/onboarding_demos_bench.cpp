// One frame of each playing onboarding demo at the first-run sizes: the frame computed from the
// clock and the demo painted into an image, as its timer does on every tick it repaints. Budget:
// under 1 ms median each for the voice-command loop, the smart-actions preview, the sample note,
// a 23-bar waveform and the workflow showcase (two 18-bar waveforms, seven cards).

#include "bench/bench_status.h"
#include "onboarding/demos/sample-note/venkal_onboarding_sample_note_widget.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_widget.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "onboarding/demos/voice/venkal_onboarding_vozudi_ridi_loop_widget.h"
#include "onboarding/demos/voice/venkal_onboarding_waveform_widget.h"
#include "onboarding/demos/workflow/venkal_onboarding_workflow_showcase_widget.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/animation/animation_clock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace venkal;

namespace {

ManualAnimationClock demoClock;

// Paints `widget` once into an image of its size, after moving the clocks on by a frame.
void paintFrames(benchmark::State& state, QWidget& widget, const QSize& size)
{
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    double seconds = 1.0;
    for (auto _ : state) {
        seconds += 1.0 / 60;
        demoClock.setNow(seconds);
        OnboardingWaveClock::setForTesting(seconds);
        image.fill(Qt::transparent);
        widget.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

VenkalOnboardingVozudiRidiLoop loop()
{
    VenkalOnboardingVozudiRidiLoop model;
    model.examples = VenkalOnboardingExampleList::voiceCommandExamples(InterfaceLanguage::english);
    model.previewLabel = QStringLiteral("Preview");
    model.listeningLabel = QStringLiteral("Listening…");
    model.workingLabel = QStringLiteral("Working out what you said…");
    model.createdLabel = [](const QString& app) { return QStringLiteral("Created in ") + app; };
    return model;
}

void BM_VoiceCommandLoop(benchmark::State& state)
{
    VenkalOnboardingVozudiRidiLoopWidget widget(loop());
    paintFrames(state, widget, QSize(560, widget.heightForWidth(560)));
}
BENCHMARK(BM_VoiceCommandLoop)->Unit(benchmark::kMicrosecond);

void BM_SmartActionsPreview(benchmark::State& state)
{
    VenkalOnboardingSmartActionsPreviewWidget widget({ { QStringLiteral("Translate"), QStringLiteral("Summarize"),
                                                          QStringLiteral("Rewrite"), QStringLiteral("Explain") },
        QStringLiteral("Target language: Español"), QStringLiteral("¿Podemos mover la revisión de diseño de mañana al jueves?") });
    paintFrames(state, widget, QSize(560, widget.heightForWidth(560)));
}
BENCHMARK(BM_SmartActionsPreview)->Unit(benchmark::kMicrosecond);

void BM_SampleNote(benchmark::State& state)
{
    VenkalOnboardingSampleNoteWidget widget({ QStringLiteral("Can we move tomorrow's design review to Thursday afternoon?"), std::nullopt }, {});
    widget.show();
    QSize size(560, widget.height());
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    double seconds = 100.0;
    for (auto _ : state) {
        seconds += 1.0 / 30;
        demoClock.setNow(seconds);
        widget.tick();
        image.fill(Qt::transparent);
        widget.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_SampleNote)->Unit(benchmark::kMicrosecond);

void BM_Waveform(benchmark::State& state)
{
    VenkalOnboardingWaveformWidget widget({ 23, 5, 3, 52 });
    paintFrames(state, widget, widget.sizeHint());
}
BENCHMARK(BM_Waveform)->Unit(benchmark::kMicrosecond);

void BM_WorkflowShowcase(benchmark::State& state)
{
    VenkalOnboardingWorkflowShowcaseWidget widget({ 3, false, InterfaceLanguage::english });
    paintFrames(state, widget, QSize(1020, widget.sizeHint().height()));
}
BENCHMARK(BM_WorkflowShowcase)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("VENKAL_DEV_ASSET_DIR").isEmpty())
        qputenv("VENKAL_DEV_ASSET_DIR", VENKAL_CHECKOUT_RESOURCES);
    QApplication application(argc, argv);
    DesktopReduceMotion::setForTesting(false);
    AnimationClock::installShared(&demoClock);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    AnimationClock::installShared(nullptr);
    return status;
}
