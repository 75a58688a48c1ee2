#include "app/design/venkal_typography.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/hub/app_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/localization/venkal_localization_catalog.h"
#include "app/settings/settings_model.h"
#include "dictation/hotkeys/desktop_input_session.h"
#include "program/program_command_line.h"
#include "program/provider_test_origin.h"
#include "program/startup_trace.h"
#include "program/venkal_app.h"
#include "program/venkal_app_delegate.h"
#include "onboarding/flow/venkal_onboarding_flow.h"
#include "onboarding/profile/starter_pack_regeneration_sheet.h"
#include "onboarding/setup/expression_onboarding_sheet.h"
#include "platform/system/process/after_first_window.h"
#include "platform/system/process/core_dump_guard.h"
#include "platform/system/process/heap_release.h"
#include "platform/system/process/load_time_pages.h"
#include "platform/system/process/info_dictionary.h"
#include "platform/linux/appearance/installed_font_files.h"
#include "platform/linux/x_display_check.h"
#include "platform/linux/x11/clipboard/x_fixes_clipboard_counter.h"
#include "platform/linux/x11/events/x_raw_input_stream.h"
#include "platform/linux/x11/keyboard/x_global_key_grabs.h"
#include "platform/linux/x11/keyboard/xtest_synthetic_keyboard.h"
#include "platform/linux/x11/prepared_for_display.h"
#include "platform/system/process/logging_defaults.h"
#include "platform/session/single_instance.h"
#include "platform/system/tasks/glib_program_name.h"
#include "platform/system/tasks/thread_name.h"
#include "platform/system/tasks/wait_for_result.h"
#include "ui-kit/text/text_fit_witness.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>
#include <optional>
#include <utility>

#ifdef VENKAL_PACKED_RELATIVE_RELOCATIONS
// The link packs the relative relocations; this reference makes the program need the libc
// version that tells the loader so (cmake/VenkalTargets.cmake, venkal_startup_layout).
extern "C" const char GLIBC_ABI_DT_RELR;
extern "C" const void* const venkal_dt_relr_version_need = &GLIBC_ABI_DT_RELR;
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The sanitizer build's own runtime options. The speech service's client library finds the n-th
// line of a reply by searching from its start, once per line; the address sanitizer measures
// the whole rest of the reply at every search, which made listing a module's thirteen thousand
// voices take hours. What goes is the check of strstr's arguments, which the program's own code
// uses once, on an environment variable.
extern "C" const char* __asan_default_options()
{
    return "intercept_strstr=0";
}
#endif
#endif

namespace {

constexpr int kIdlePoolThreadMilliseconds = 3000;
constexpr int kStartupSettleMilliseconds = 2000;

// The URLs a launch was opened with: command-line arguments that are absolute URLs (a
// desktop file passes them as %u).
QList<QUrl> openedURLs(const QStringList& arguments)
{
    QList<QUrl> urls;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QUrl url(arguments.at(index), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.isRelative())
            urls.append(url);
    }
    return urls;
}

// The name the program was started by, without its folder.
QString programName(int argc, char** argv)
{
    const QString path = QString::fromLocal8Bit(argc > 0 && argv[0] && *argv[0] ? argv[0] : "Venkal");
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// --help and --version answer on standard output, as every command-line program does; a
// failed write (a closed pipe, a full disk) is a failure.
int printAndExit(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    venkal::StartupTrace::begin();
    // Qt takes the first thread that needs its thread data for the main thread, and the threads
    // started beside the application object below make Qt objects of their own (the catalog
    // reads its tables through a QFile). On a busy machine one of them got there first: the
    // application object, made after it on this thread, then ran without its application-wide
    // event filters, which Qt calls only for the objects of the thread it took for the main one
    // (an open menu's keys went past it to the control beneath). This thread claims it first.
    static_cast<void>(QThread::currentThread());
    // Answered before anything starts: no display, no window, no single-instance socket, no
    // store is touched.
    switch (venkal::ProgramCommandLine::action(argc, argv)) {
    case venkal::ProgramCommandLine::Action::printHelp:
        return printAndExit(venkal::ProgramCommandLine::helpText(programName(argc, argv)));
    case venkal::ProgramCommandLine::Action::printVersion:
        return printAndExit(venkal::ProgramCommandLine::versionText());
    case venkal::ProgramCommandLine::Action::run:
        break;
    }

#ifdef NDEBUG
    constexpr bool releaseBuild = true;
    // Before any token, secret or dictated text is in memory: a crash writes no core file
    // holding them, and no other process of the user reads them out of this one. A debugging
    // build keeps its core files and its debugger.
    if (!venkal::CoreDumpGuard::forbidCoreDumps())
        std::fputs("Venkal: cannot keep this process out of core files\n", stderr);
#else
    constexpr bool releaseBuild = false;
#endif
    venkal::LoggingDefaults::install(releaseBuild);
    venkal::nameGLibThreadsAfterTheProgram();
    // Before any thread allocates: what a large read frees goes back to the system.
    venkal::HeapRelease::configure();
    if (!venkal::XDisplayCheck::canOpenDisplay(argc, argv))
        return 1;
    // The interface texts' catalog (both lists read, the templates compiled) is built beside the
    // application object and the desktop's readers instead of in front of the window's first
    // text; a caller that comes sooner waits for the rest. Fontconfig's configuration (the
    // system's rules parsed, the font caches read: some 5 ms) is read beside it as well, not by
    // the theme fonts' registration, which the hub and the window's first text wait for. Both
    // are joined on every way out of main().
    const std::jthread fontConfiguration([] {
        venkal::nameThisThread("font-config");
        venkal::loadFontConfiguration();
    });
    const std::jthread catalogBuild([] {
        venkal::nameThisThread("catalog-build");
        static_cast<void>(venkal::VenkalLocalizationCatalog::shared());
    });
    // The threads that serve later needs (the stores' writers, the desktop's notices, the
    // recorder's queue) start once the main window is shown, not in front of it.
    venkal::AfterFirstWindow::hold();
    // The desktop input's first questions to the X server (the raw input stream's connection
    // and selection, the keymap read and compiled) are asked beside the application object as
    // well: the GUI thread would otherwise wait for the server's answers in front of the hub.
    // After the hold: the stream's reading thread waits for the window as before. The hub's
    // session takes them; every shortcut and gesture is ready when it was before.
    std::shared_ptr<void> preparedInput;
    std::jthread inputPreparation([&preparedInput] {
        venkal::nameThisThread("input-prepare");
        preparedInput = venkal::DesktopInputSession::prepare();
    });

#ifndef NDEBUG
    // A test build's check of the claim above (tests/program): a thread that makes a Qt object
    // before the application object and lives on past it, as a thread beside it can on a busy
    // machine.
    std::latch objectMade(1);
    std::latch applicationMade(1);
    std::jthread besideProbe;
    if (std::getenv("VENKAL_TEST_QT_OBJECT_BEFORE_THE_APPLICATION")) {
        besideProbe = std::jthread([&objectMade, &applicationMade] {
            venkal::nameThisThread("qt-object-probe");
            const QObject object;
            objectMade.count_down();
            applicationMade.wait();
        });
        objectMade.wait();
    }
#endif
    QApplication application(argc, argv);
    venkal::StartupTrace::mark("application object made");
#ifndef NDEBUG
    applicationMade.count_down();
#endif
    // Qt's painting splits large fills over the shared pool, one thread per core, which then
    // idle for 30 s; the first paint of the window leaves up to eight of them. They go after a
    // few seconds of rest now; a later paint or job starts them again.
    QThreadPool::globalInstance()->setExpiryTimeout(kIdlePoolThreadMilliseconds);
    // The program's own work runs on its own pool (platform/system/tasks/program_pool.h); what
    // runs on the global one is Qt's, named so rather than the generic "Thread (pooled)", the
    // name the threads of a pool nobody named carry.
    venkal::nameQtThreads(*QThreadPool::globalInstance(), "qt-shared-pool");
    QApplication::setApplicationName(QStringLiteral("Venkal"));
    QApplication::setApplicationDisplayName(QStringLiteral("Venkal"));
    QApplication::setOrganizationDomain(QStringLiteral("venkal.com"));
    const QString bundleIdentifier =
        venkal::InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("com.olvo.venkal.agent"));
    QApplication::setDesktopFileName(bundleIdentifier);
    // A tray application keeps running with every window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // Only when a check of the views' texts asks for it (the gallery), and only in internal test
    // mode as the program's other test hooks: the report holds the shown texts, a user's too.
    if (venkal::VenkalRuntimeFeatures::internalTestMode())
        venkal::text_fit_witness::installFromEnvironment();
    // An internal test run's web providers at its loopback fakes (never in a release build).
    venkal::provider_test_origin::applyFromEnvironment();

    const QList<QUrl> urls = openedURLs(QCoreApplication::arguments());

    // One process per user session owns the stores; a second launch hands over what it was
    // opened with (no URL: a request to show the window) and leaves, or takes over when the
    // running one goes away meanwhile.
    venkal::SingleInstance instance;
    QList<std::optional<QUrl>> requests;
    for (const QUrl& url : urls)
        requests.append(url);
    const auto launched = venkal::waitForResult(instance.claimOrForward(requests));
    if (!launched) {
        std::fprintf(stderr, "Venkal: %s\n", qPrintable(launched.error().message));
        return 1;
    }
    if (*launched == venkal::SingleInstance::Role::secondary)
        return 0;
    venkal::StartupTrace::mark("single instance claimed");
    // The session bus's handshake and the daemon's hello (about a millisecond, two to three on a
    // busy machine) are made on a thread of their own while the main thread builds what comes
    // before the bus's first use, some 3 ms of work: the secure-input monitor's first call would
    // otherwise wait for them in front of the window. A call that comes sooner waits for the
    // same connection, as before.
    const std::jthread sessionBusConnection([] {
        venkal::nameThisThread("session-bus");
        static_cast<void>(QDBusConnection::sessionBus());
    });
    // The theme fonts register while the hub is built; the first face lookup waits for them.
    venkal::VenkalTypography::registerThemeFontsInBackground();

    inputPreparation.join();
    // The X connections of the shortcuts' grabs, the clipboard's change counter and the synthetic
    // keyboard, each with the server's first answers (some ten round trips in all), are opened on
    // a thread of their own as well, while the main thread builds what comes before them; the
    // desktop input and the readers take them made, or wait for the rest.
    auto grabsConnection = venkal::PreparedForDisplay<venkal::XGlobalKeyGrabs::Connection>::expect({});
    auto clipboardCounter = venkal::PreparedForDisplay<venkal::XFixesClipboardCounter>::expect({});
    auto syntheticKeyboard = venkal::PreparedForDisplay<venkal::XTestSyntheticKeyboard>::expect({});
    const std::jthread desktopConnections([grabs = std::move(grabsConnection), counter = std::move(clipboardCounter),
                                              keyboard = std::move(syntheticKeyboard)]() mutable {
        venkal::nameThisThread("x-connections");
        grabs.set_value(venkal::XGlobalKeyGrabs::Connection::open());
        counter.set_value(std::make_shared<venkal::XFixesClipboardCounter>());
        keyboard.set_value(std::make_shared<venkal::XTestSyntheticKeyboard>(
            venkal::XTestSyntheticKeyboard::registrationWith(venkal::XRawInputStream::shared())));
    });
    // The features above the hub hand their sheets to the windows.
    venkal::TarvoSheetFactories sheets;
    sheets.starterPackRegeneration = venkal::StarterPackRegenerationSheet::present;
    sheets.onboarding = venkal::VenkalOnboardingFlow::present;
    sheets.setupSheet = venkal::ExpressionOnboardingSheet::present;
    std::optional<venkal::VenkalApp> app(std::in_place, instance, std::move(sheets));
    // The session holds the stream now, and lets it go with the application as before.
    preparedInput.reset();
    app->delegate().openURLs(urls);
    QTimer::singleShot(0, [] { venkal::StartupTrace::mark("event loop running"); });
    // By then the window has painted and the stores have loaded; what their start freed goes
    // back to the system instead of staying resident, and so do what the start compared the
    // assistants with in every language (the catalog's translations into the languages not
    // shown, the shipped records) and the pages of the program's file the start ran and read
    // (the relocation records, the compiled-in tables parsed by now, the code that built it
    // all): what the running program uses of them comes back on its first use.
    QTimer::singleShot(kStartupSettleMilliseconds, [&app] {
        venkal::VenkalLocalizationCatalog::shared().keepOnlyLanguage(
            app->appState().settingsModel().value().interfaceLanguage);
        venkal::built_in_expression_agent_kind::releaseManagedAgents();
        venkal::HeapRelease::releaseFreePages();
        venkal::LoadTimePages::releaseProgramFilePages();
        // What reads the idle program's memory (bench/dictation) waits for this.
        venkal::StartupTrace::mark("start-up settled");
    });
    const int code = application.exec();
    // Nobody reads the windows' accessibility changes any more: without this, hiding them sent
    // one per visible widget out over the session bus, seconds on a busy machine.
    QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
    app->releaseWindowsForExit();
    // Nothing posted is delivered once the loop has ended: the windows outlive the hub they read,
    // and work still queued (a sheet's sync once the window hid, Home's refresh, a bus reply whose
    // coroutine reports to a window) would run against it. A coroutine left waiting keeps its
    // frame to the process's end.
    app.reset();
    return code;
}
