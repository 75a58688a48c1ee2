// The learning-card HUD's two costs that matter: the refresh it runs four times a second while
// cards are queued, on a card already up (under 0.1 ms), and presenting a contrastive card of
// three items over a 500-character translation: model, widgets, measuring, placing and one paint
// (under 16 ms).
#include "app/design/hud/hud_panel_window.h"
#include "bench/bench_status.h"
#include "learning/card-views/learning_card_hud_controller.h"
#include "learning/card-views/learning_card_speech.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace venkal;

LearningCardInbox::Entry benchContrastiveEntry()
{
    ContrastiveLearningCard card;
    const QStringList targets { QStringLiteral("take off"), QStringLiteral("at noon"), QStringLiteral("land") };
    for (int index = 0; index < 3; ++index) {
        card.items.append({ index == 0 ? QStringLiteral("expression") : QStringLiteral("word"), targets[index],
            QStringLiteral("fuente %1").arg(index), QStringLiteral("A contrast that explains the choice of words."),
            QList<ContrastivePatternSegment> { { QStringLiteral("slot"), QStringLiteral("subject") },
                { QStringLiteral("fixed"), targets[index] } },
            ContrastiveRegisterAlternative { QStringLiteral("casual"), QStringLiteral("say it so") }, QStringLiteral("verb") });
    }
    QString translation;
    while (translation.size() < 500)
        translation += QStringLiteral("We take off at noon and land in the evening. ");
    translation.truncate(500);
    return LearningCardInbox::Entry { QUuid::createUuid(), QDateTime::currentDateTimeUtc(), LearningCard(card), 300,
        InterfaceLanguage::english,
        LearningCardContext { QStringLiteral("Despegamos al mediodía y aterrizamos por la tarde."), translation,
            QStringLiteral("es"), TranslationTargetLanguage::english },
        std::nullopt };
}

std::unique_ptr<LearningCardHUDController> benchHUD(LearningCardSpeech& speech)
{
    LearningCardHUDController::Environment environment;
    environment.pointer = [] { return QPoint(10, 10); };
    environment.sleep = [](double, std::function<void()>) { };
    environment.speech = &speech;
    return std::make_unique<LearningCardHUDController>(std::move(environment));
}

void BM_RefreshACardAlreadyUp(benchmark::State& state)
{
    LearningCardSpeech speech { LearningCardSpeech::Engine {} };
    const auto hud = benchHUD(speech);
    hud->enqueue(benchContrastiveEntry());
    if (!hud->surfaceIsPresented())
        venkal::bench::failCase("the card did not come up");
    for (auto _ : state)
        hud->refreshVisibility();
}
BENCHMARK(BM_RefreshACardAlreadyUp)->Unit(benchmark::kMicrosecond);

void BM_PresentAContrastiveCard(benchmark::State& state)
{
    LearningCardSpeech speech { LearningCardSpeech::Engine {} };
    const auto hud = benchHUD(speech);
    QImage target(420, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        hud->enqueue(benchContrastiveEntry());
        QWidget* content = hud->panel() ? hud->panel()->content() : nullptr;
        if (!content) {
            venkal::bench::failCase("no card");
            break;
        }
        QPainter painter(&target);
        content->render(&painter);
        painter.end();
        state.PauseTiming();
        hud->remove(std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PresentAContrastiveCard)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
