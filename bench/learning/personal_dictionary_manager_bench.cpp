// The personal dictionary manager over a dictionary of 2,000 entries: opening it to its first
// picture, and scrolling one page further and drawing again. Only the cards near the visible
// part of the list are built, so both stay far from linear in the number of entries.

#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "bench/bench_status.h"
#include "learning/views/personal_dictionary_manager_model.h"
#include "learning/views/personal_dictionary_manager_widget.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/app/hub_test_environment.h"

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

// A hub whose dictionary holds `kEntries` entries; every seventh has an alias line that wraps.
struct ManagerHub {
    ManagerHub()
        : hub(testing::hubTestEnvironment(std::make_shared<InMemoryUserDefaults>(), folder.path(), lifecycle), HubServices {})
    {
        QList<PersonalDictionaryEntry> entries;
        for (int index = 0; index < kEntries; ++index) {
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
            hub, PersonalDictionaryManagerEntryPoint::browse, [] { }, PersonalDictionaryManagerActions {}));
    }

    QTemporaryDir folder;
    LifecycleNotices lifecycle;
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
