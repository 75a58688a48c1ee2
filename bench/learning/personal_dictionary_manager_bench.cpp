// The personal dictionary manager over a dictionary of 2,000 entries: opening it to its first
// picture, and scrolling one page further and drawing again. Only the cards near the visible
// part of the list are built, so both stay far from linear in the number of entries. And one
// entry of 5,000 deleted through correction learning's operations, as the program's manager
// does, to the list drawn again.

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "bench/bench_status.h"
#include "bench/home/offscreen_widget_bench_main.h"
#include "learning/correction_learning_operations.h"
#include "learning/learning_service.h"
#include "learning/views/dictionary_sheets.h"
#include "learning/views/personal_dictionary_manager_model.h"
#include "learning/views/personal_dictionary_manager_widget.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/app/hub_test_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace venkal;

namespace {

constexpr int kEntries = 2000;

HubServices learningServices(LearningService*& learning)
{
    HubServices services;
    auto made = std::make_unique<LearningService>();
    learning = made.get();
    services.learning = std::move(made);
    return services;
}

// A hub with correction learning whose dictionary holds `count` entries; every seventh has an
// alias line that wraps.
struct ManagerHub {
    explicit ManagerHub(int count = kEntries)
        : hub(testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), folder.path(), lifecycle),
              learningServices(learning))
    {
        QList<PersonalDictionaryEntry> entries;
        for (int index = 0; index < count; ++index) {
            QStringList aliases { QStringLiteral("alias %1").arg(index) };
            if (index % 7 == 3) {
                for (int extra = 0; extra < 14; ++extra)
                    aliases << QStringLiteral("spelling %1-%2").arg(index).arg(extra);
            }
            entries << PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("Term %1").arg(index), aliases,
                index % 3 == 0 ? QStringLiteral("ops") : QString(), PersonalDictionaryEntrySource::manual,
                PersonalDictionaryApplicationMode::protectedTerm, index % 5);
        }
        hub.userData().setPersonalDictionaryEntries(entries);
    }
    std::unique_ptr<PersonalDictionaryManagerWidget> manager()
    {
        return std::make_unique<PersonalDictionaryManagerWidget>(std::make_unique<PersonalDictionaryManagerModel>(
            hub, PersonalDictionaryManagerEntryPoint::browse, [] { },
            dictionary_sheets::managerActions(learning->correctionLearning())));
    }

    QTemporaryDir folder;
    LifecycleNotices lifecycle;
    LearningService* learning = nullptr;
    AppState hub;
};

void BM_OpenWithTwoThousandEntriesToFirstPaint(benchmark::State& state)
{
    ManagerHub fixture;
    QImage image(760, 680, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const std::unique_ptr<PersonalDictionaryManagerWidget> manager = fixture.manager();
        manager->resize(image.size());
        manager->show();
        image.fill(Qt::transparent);
        manager->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_OpenWithTwoThousandEntriesToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ScrollOnePageAndPaint(benchmark::State& state)
{
    ManagerHub fixture;
    const std::unique_ptr<PersonalDictionaryManagerWidget> manager = fixture.manager();
    QImage image(760, 680, QImage::Format_ARGB32_Premultiplied);
    manager->resize(image.size());
    manager->show();
    QScrollBar* bar = manager->findChild<QScrollArea*>(QStringLiteral("list"))->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        image.fill(Qt::transparent);
        manager->render(&image);
        benchmark::DoNotOptimize(image.bits());
        // The cards that left are deleted as the event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_ScrollOnePageAndPaint)->Unit(benchmark::kMillisecond);

// The delete of the first card's entry, the list redrawn with its way back in the row's place
// and painted; the entry's restore (untimed) sets the next round up.
void BM_DeleteOneOfFiveThousand(benchmark::State& state)
{
    ManagerHub fixture(5000);
    const std::unique_ptr<PersonalDictionaryManagerWidget> manager = fixture.manager();
    QImage image(760, 680, QImage::Format_ARGB32_Premultiplied);
    manager->resize(image.size());
    manager->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        auto* remove = manager->findChild<QWidget*>(QStringLiteral("entry-0"))->findChild<QAbstractButton*>(QStringLiteral("delete"));
        remove->click();
        // The click's delete, then the redraw it queues.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        image.fill(Qt::transparent);
        manager->render(&image);
        benchmark::DoNotOptimize(image.bits());
        state.PauseTiming();
        auto* undo = manager->findChild<QAbstractButton*>(QStringLiteral("undo-delete"));
        if (fixture.hub.userData().personalDictionaryEntries().size() != 4999 || !undo) {
            venkal::bench::failCase("the entry was not deleted");
            break;
        }
        undo->click();
        for (int turn = 0; turn < 100 && fixture.hub.userData().personalDictionaryEntries().size() != 5000; ++turn)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteOneOfFiveThousand)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    chooseWidgetBenchPlatform();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const int status = venkal::bench::runSpecifiedBenchmarks();
    benchmark::Shutdown();
    return status;
}
