// Hosts the real tray item and its menu over a scripted state hub, to see the menu as the
// desktop sees it.
//
//   venkal-menu-bar-host [state options]            hosts the tray; the hub's calls go to stdout
//   venkal-menu-bar-host --print [--click LABEL] [state options]
//       starts a D-Bus bus of its own, plays the desktop's tray watcher on it, runs a host
//       there (X display needed), prints the exported menu as a desktop shows it, clicks the
//       entry LABEL when asked, prints what the hub was asked, and quits the host.
//
// State options: --language CODE (en, es, zh, ...), --agent-name TEXT (renames the selected
// assistant), --status TEXT, --last-output TEXT, --busy, --recording, --parked N (parked
// voice-command tasks), --parked-read-failed.

#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/venkal_brand_icon_asset.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_recording_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/interface_language.h"
#include "app/settings/settings_model.h"
#include "app/shell/menu-bar/menu_bar_view.h"
#include "app/shell/runtime_status_model.h"
#include "app/storage/background_file_store.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "platform/session/lifecycle_notices.h"
#include "platform/linux/system_tray_item.h"
#include "tests/support/services/private_dbus_bus.h"
#include "tests/support/fakes/scripted_hub_services.h"
#include "tests/support/desktop/status_notifier_desk.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using namespace venkal;

void printLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString optionValue(const QStringList& arguments, const QString& name)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

int hostTray(QApplication& application, const QStringList& arguments)
{
    QTemporaryDir storeDir;
    LifecycleNotices lifecycle;
    AppState::Environment environment;
    environment.defaults = std::make_shared<InMemoryUserDefaults>();
    environment.secrets = std::make_shared<InMemorySecretStore>();
    environment.preferredLanguages = [] { return QStringList {QStringLiteral("en-US")}; };
    environment.files
        = std::make_shared<BackgroundFileStore>(storeDir.path(), std::chrono::milliseconds(300), QStringLiteral("menu-host"));
    environment.lifecycle = &lifecycle;
    environment.temporaryDirectory = storeDir.path();
    HubServices services;
    const auto note = [](const QString& call) { printLine(QStringLiteral("hub: ") + call); };
    services.recordingControl = std::make_unique<venkal::testing::ScriptedRecordingControl>(note);
    services.contentActions = std::make_unique<venkal::testing::ScriptedContentActions>(note);
    AppState state(std::move(environment), std::move(services));
    // Let the hub's start-up answers (secrets, permissions) arrive before the scripted state
    // goes over them.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();

    if (const QString code = optionValue(arguments, QStringLiteral("--language")); !code.isEmpty()) {
        AppSettings settings = state.settingsModel().value();
        settings.interfaceLanguage = interface_language::matchedSystemLanguage(code).value_or(InterfaceLanguage::english);
        state.writeSettings(settings);
    }
    if (const QString name = optionValue(arguments, QStringLiteral("--agent-name")); !name.isEmpty()) {
        ExpressionWorkspace workspace = state.userData().workspace();
        for (ExpressionAgent& agent : workspace.agents) {
            if (workspace.selectedAgentID == agent.id)
                agent.name = name;
        }
        state.userData().setWorkspace(workspace);
    }
    if (arguments.contains(QStringLiteral("--status")))
        state.runtimeStatus().setStatusMessage(optionValue(arguments, QStringLiteral("--status")));
    state.recording().setLastOutput(optionValue(arguments, QStringLiteral("--last-output")));
    state.recording().setIsBusy(arguments.contains(QStringLiteral("--busy")));
    state.setIsRecording(arguments.contains(QStringLiteral("--recording")));
    QList<VoiceCommandPreviewPendingEntry> parked;
    for (int index = 0; index < optionValue(arguments, QStringLiteral("--parked")).toInt(); ++index) {
        parked << VoiceCommandPreviewPendingEntry {
            QUuid::createUuid(), QDateTime(QDate(2026, 12, 17), QTime(9, 5 + index, 7), Qt::LocalTime)};
    }
    state.panels().setPendingVozudiRidiTasks(parked);
    state.panels().setPendingVozudiRidiRecoveryReadFailed(arguments.contains(QStringLiteral("--parked-read-failed")));

    MenuBarView::Host host;
    host.openMainWindow = [] { printLine(QStringLiteral("host: openMainWindow")); };
    host.quit = [] {
        printLine(QStringLiteral("host: quit"));
        QCoreApplication::quit();
    };
    MenuBarView view(state, std::move(host));
    SystemTrayItem tray;
    view.attach(tray);
    QImage mark = VenkalBrandIconAsset::rasterFallbackImage(22, 1.0);
    tray.setIcon(QIcon(QPixmap::fromImage(mark)));
    tray.setToolTip(QStringLiteral("Venkal"));
    tray.show();
    printLine(QStringLiteral("ready: the menu is drawn by ")
              + (view.textPath() == MenuTextPath::dbusMenu ? QStringLiteral("the desktop (dbusmenu)")
                                                           : QStringLiteral("Qt's widgets")));
    return application.exec();
}

// Waits in the event loop; false after 20 s.
template <class Condition> bool waitFor(Condition condition)
{
    QDeadlineTimer deadline(20000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

int printDesktopView(const QStringList& arguments)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        printLine(QStringLiteral("--print needs an X display (DISPLAY), e.g. under xvfb-run"));
        return 2;
    }
    venkal::testing::PrivateDbusBus bus;
    if (!bus.isRunning()) {
        printLine(QStringLiteral("no D-Bus bus: ") + bus.errorText());
        return 2;
    }
    venkal::testing::StatusNotifierDesk desk(bus.connect(QStringLiteral("desk")));
    if (!desk.start()) {
        printLine(desk.errorText());
        return 2;
    }
    QStringList hostArguments = arguments.mid(1);
    hostArguments.removeAll(QStringLiteral("--print"));
    const QString click = optionValue(hostArguments, QStringLiteral("--click"));
    if (const qsizetype at = hostArguments.indexOf(QStringLiteral("--click")); at >= 0)
        hostArguments.remove(at, std::min<qsizetype>(2, hostArguments.size() - at));
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QCoreApplication::applicationFilePath(), hostArguments);
    if (!waitFor([&] { return !desk.registeredItems().isEmpty(); })) {
        printLine(QStringLiteral("the host registered no tray item"));
        host.kill();
        return 1;
    }
    const QString service = desk.registeredItems().first();
    desk.readLayout(service);
    if (!waitFor([&] { return desk.layoutsRead() > 0; }) || !desk.lastLayout()) {
        printLine(QStringLiteral("no menu layout: ") + desk.lastError());
        host.kill();
        return 1;
    }
    printLine(QStringLiteral("The menu as the desktop shows it:"));
    for (const QString& line : desk.lastLayout()->describe(1))
        printLine(line);
    if (!click.isEmpty()) {
        if (const auto* entry = desk.lastLayout()->find(click)) {
            desk.click(service, entry->id);
            printLine(QStringLiteral("clicked: ") + click);
        } else {
            printLine(QStringLiteral("no entry shown as: ") + click);
        }
    }
    // Quit the host through its own menu.
    QTimer::singleShot(500, [&] {
        if (const auto* quit = desk.lastLayout()->find(QStringLiteral("Quit Venkal")))
            desk.click(service, quit->id);
    });
    if (!waitFor([&] { return host.state() == QProcess::NotRunning; }))
        host.kill();
    host.waitForFinished(5000);
    const QString said = QString::fromUtf8(host.readAllStandardOutput()).trimmed();
    printLine(QStringLiteral("The host said:"));
    for (const QString& line : said.split(QLatin1Char('\n')))
        printLine(QStringLiteral("  ") + line);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    if (arguments.contains(QStringLiteral("--print"))) {
        QCoreApplication application(argc, argv);
        return printDesktopView(arguments);
    }
    QApplication application(argc, argv);
    // The menu lives in the tray, not in a window.
    application.setQuitOnLastWindowClosed(false);
    return hostTray(application, arguments);
}
