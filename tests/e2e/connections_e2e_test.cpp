// The App Connections sheet of the real program on its private desktop, driven through the
// accessibility bus as a screen reader drives it and with the keys of a person: the desktop's
// task lists and an Obsidian vault connected and tested from the Studio page's App Connections
// card, the vault then switched off and saved; a restart on the same folders shows both as they
// were left, the stored list holds both, and no file holds a secret.
// scripts/e2e-connections runs it for a person.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/status_notifier_desk.h"
#include "tests/support/desktop/stop_process_when.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/services/fake_todoist_server.h"
#include "tests/support/services/loopback_http_server.h"

#include <QDBusConnection>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QUuid>

#include <csignal>
#include <cstdio>
#include <utility>

namespace venkal::testing {
namespace {

class ConnectionsEndToEnd : public E2eWindowTest {
protected:
    // Waits for the app's row to say `health`.
    bool rowSays(const AccessibleTree::Node& sheet, const QString& app, const QString& health)
    {
        const QString expected = app + QLatin1Char('\n') + health;
        return waitUntil([&] { return appConnectionRow(sheet, app) == expected; }, qPrintable(QStringLiteral("the row \"%1\"").arg(expected)));
    }

    static QString shown(const std::optional<QString>& row)
    {
        return row ? QString(*row).replace(QLatin1Char('\n'), QStringLiteral(" / ")) : QStringLiteral("(no row)");
    }

    // Every file of the session's settings and data that holds `secret`.
    QStringList filesHolding(const QString& secret)
    {
        QStringList holding;
        for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" }) {
            const QString folder = session->desktop().environment().value(QLatin1String(variable));
            if (folder.isEmpty())
                continue;
            QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8()))
                    holding.append(file.fileName());
            }
        }
        return holding;
    }

    // The profile a person has: the first start's guest stored, Venkal started again on it.
    void startOnStoredGuest(DictationSession::Options options)
    {
        const QString started = start(std::move(options));
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
        std::fflush(stdout);
        ASSERT_EQ(session->restartOnStoredGuest(), QString());
        ASSERT_EQ(attachAccessibility(), QString());
    }

    // How many characters Todoist's token field holds (a password field gives out how much, not
    // what); -1 while it is not shown. It is named by its label, as the label is.
    qsizetype todoistTokenLength(const AccessibleTree::Node& sheet)
    {
        constexpr quint32 passwordTextRole = 40; // ATSPI_ROLE_PASSWORD_TEXT
        for (const AccessibleTree::Node& node : tree->findNamed(sheet, QStringLiteral("Todoist API token"))) {
            if (tree->role(node) == passwordTextRole)
                return tree->characterCount(node).value_or(-1);
        }
        return -1;
    }

    // Venkal's window in front, App Connections opened on Todoist with its stored token in the
    // field, and `typed` typed over it, not saved; `sheet` is the sheet.
    void typeOverTodoistToken(std::optional<AccessibleTree::Node>& sheet, const QString& stored, const QString& typed)
    {
        ASSERT_EQ(session->activateVenkalWindow(), QString());
        sheet = openAppConnections();
        ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(chooseAppConnection(*sheet, QStringLiteral("Todoist")));
        ASSERT_TRUE(waitUntil([&] { return todoistTokenLength(*sheet) == stored.size(); }, "the stored token in its field"))
            << describedNames(*sheet);
        ASSERT_NO_FATAL_FAILURE(clickOn(*sheet, [](const QString& name) { return name == QLatin1String("Todoist API token"); }, "the token field"));
        ASSERT_GE(session->pressKey(QStringLiteral("ctrl+a")), 0);
        ASSERT_TRUE(session->typeText(typed));
        ASSERT_TRUE(waitUntil([&] { return todoistTokenLength(*sheet) == typed.size(); }, "the new token typed"))
            << todoistTokenLength(*sheet);
    }

    // The stored connectors by kind: whether each is switched on.
    QMap<QString, bool> storedKinds()
    {
        QMap<QString, bool> kinds;
        for (const QJsonValue& value : session->storedConnectors())
            kinds.insert(value.toObject().value(QStringLiteral("kind")).toString(), value.toObject().value(QStringLiteral("isEnabled")).toBool());
        return kinds;
    }
};

// The desktop's task lists (the session's Evolution Data Server) and a folder typed in as the
// Obsidian vault, each connected with Connect and tested with Test; the vault switched off and
// saved with "Save connection". The session also keeps a Todoist connector whose token lives in
// the keyring: the sheet's saves of the whole list must never write it into a file.
TEST_F(ConnectionsEndToEnd, TasksAndAVaultConnectedInTheSheetAreKeptAsLeftAcrossARestart)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.taskLists = true;
    const QString token = QStringLiteral("e2e-todoist-token-5c1d");
    options.todoistToken = token;
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    const QString vault = QDir(session->logDirectory()).filePath(QStringLiteral("Connected Vault"));
    ASSERT_TRUE(QDir().mkpath(vault));
    ASSERT_EQ(storedKinds(), (QMap<QString, bool> { { QStringLiteral("todoist_api"), true } }));

    const QString activated = session->activateVenkalWindow();
    ASSERT_TRUE(activated.isEmpty()) << activated.toStdString();
    std::optional<AccessibleTree::Node> sheet = openAppConnections();
    ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
    session->pause();

    ASSERT_NO_FATAL_FAILURE(chooseAppConnection(*sheet, QStringLiteral("Tasks")));
    ASSERT_NO_FATAL_FAILURE(connectChosenApp(*sheet, QStringLiteral("apple_reminders")));
    ASSERT_NO_FATAL_FAILURE(testAppConnection(*sheet, QStringLiteral("Tasks")));
    session->pause();

    ASSERT_NO_FATAL_FAILURE(chooseAppConnection(*sheet, QStringLiteral("Obsidian")));
    ASSERT_NO_FATAL_FAILURE(typeInto(*sheet, QStringLiteral("Obsidian Vault folder"), vault));
    ASSERT_NO_FATAL_FAILURE(connectChosenApp(*sheet, QStringLiteral("obsidian_vault")));
    ASSERT_NO_FATAL_FAILURE(testAppConnection(*sheet, QStringLiteral("Obsidian")));
    session->pause();

    // Off, and saved: the row says so at once.
    ASSERT_TRUE(press(*sheet, QStringLiteral("Enabled")));
    ASSERT_TRUE(press(*sheet, QStringLiteral("Save connection")));
    ASSERT_TRUE(waitUntil([&] { return storedKinds().value(QStringLiteral("obsidian_vault"), true) == false; }, "the vault stored switched off"))
        << describedNames(*sheet);
    EXPECT_TRUE(rowSays(*sheet, QStringLiteral("Obsidian"), QStringLiteral("Disabled")));
    const QMap<QString, bool> saved { { QStringLiteral("apple_reminders"), true }, { QStringLiteral("obsidian_vault"), false },
        { QStringLiteral("todoist_api"), true } };
    EXPECT_EQ(storedKinds(), saved);
    for (const QJsonValue& value : session->storedConnectors()) {
        if (value.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("obsidian_vault")) {
            EXPECT_EQ(value.toObject().value(QStringLiteral("endpointURLString")).toString(), vault);
        }
    }
    ASSERT_TRUE(press(*sheet, QStringLiteral("Close")));
    EXPECT_TRUE(waitUntil([&] { return !appConnectionsWindow().has_value(); }, "the sheet closed"))
        << session->venkal().output().right(3000).toStdString();

    // Started again on the same folders, the sheet shows both as they were left.
    const QString restarted = session->restartVenkal();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    const QString reattached = attachAccessibility();
    ASSERT_TRUE(reattached.isEmpty()) << reattached.toStdString();
    const QString reactivated = session->activateVenkalWindow();
    ASSERT_TRUE(reactivated.isEmpty()) << reactivated.toStdString();
    sheet = openAppConnections();
    ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(rowSays(*sheet, QStringLiteral("Tasks"), QStringLiteral("Configured")));
    EXPECT_TRUE(rowSays(*sheet, QStringLiteral("Obsidian"), QStringLiteral("Disabled")));
    std::fprintf(stdout, "e2e: after the restart: \"%s\", \"%s\"\n", qPrintable(shown(appConnectionRow(*sheet, QStringLiteral("Tasks")))),
        qPrintable(shown(appConnectionRow(*sheet, QStringLiteral("Obsidian")))));
    std::fflush(stdout);
    EXPECT_EQ(storedKinds(), saved);
    const QStringList holding = filesHolding(token);
    EXPECT_TRUE(holding.isEmpty()) << "the Todoist token is stored in " << holding.join(QStringLiteral(", ")).toStdString();
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
}

// Todoist switched off and saved in App Connections, with Venkal killed (SIGKILL) the moment its
// row says so, over a defaults domain heavy enough that its write is still going then: the next
// start has the connection switched off, in the stored connectors and in its row.
TEST_F(ConnectionsEndToEnd, AConnectionSavedAndKilledAtOnceIsSavedAtTheNextStart)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.todoistToken = QStringLiteral("e2e-todoist-token-3b9f");
    const QString started = start(std::move(options));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const auto [domainPath, heavy] = startOnAHeavyDefaultsDomain();
    ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
    ASSERT_EQ(storedKinds(), (QMap<QString, bool> { { QStringLiteral("todoist_api"), true } }));

    ASSERT_EQ(session->activateVenkalWindow(), QString());
    std::optional<AccessibleTree::Node> sheet = openAppConnections();
    ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseAppConnection(*sheet, QStringLiteral("Todoist")));
    constexpr quint64 enabledState = quint64(1) << 8;
    ASSERT_TRUE(press(*sheet, QStringLiteral("Enabled")));
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::optional<AccessibleTree::Node> save = tree->firstNamed(*sheet, QStringLiteral("Save connection"));
            return save && (tree->states(*save) & enabledState);
        },
        "\"Save connection\" enabled by the switch"))
        << describedNames(*sheet);
    ASSERT_TRUE(press(*sheet, QStringLiteral("Save connection")));
    ASSERT_TRUE(rowSays(*sheet, QStringLiteral("Todoist"), QStringLiteral("Disabled")));
    ASSERT_TRUE(session->killVenkal());

    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    EXPECT_EQ(storedKinds(), (QMap<QString, bool> { { QStringLiteral("todoist_api"), false } }))
        << "the connection the person saw saved is as it was after the kill";
    ASSERT_EQ(session->activateVenkalWindow(), QString());
    sheet = openAppConnections();
    ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(rowSays(*sheet, QStringLiteral("Todoist"), QStringLiteral("Disabled")));
}

// With the keyring locked under an open sheet, on the profile a person has, Todoist's token cannot
// be read and its field stays empty: the Enabled switch still saves, the stored token untouched.
// The keyring unlocked while the sheet stays open and the person back in it, the switch saves
// again without the sheet being closed and opened, and the token is still the one stored.
TEST_F(ConnectionsEndToEnd, ATokenBearingConnectionSavesItsSwitchWhileTheKeyringIsLockedAndAfterItIsUnlocked)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    const QString token = QStringLiteral("e2e-todoist-token-7a2e");
    options.todoistToken = token;
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest(std::move(options)));
    const QString todoist = session->connectorID(QStringLiteral("todoist_api"));
    ASSERT_EQ(storedKinds(), (QMap<QString, bool> { { QStringLiteral("todoist_api"), true } }));

    const QString activated = session->activateVenkalWindow();
    ASSERT_TRUE(activated.isEmpty()) << activated.toStdString();
    const std::optional<AccessibleTree::Node> sheet = openAppConnections();
    ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
    const QString locked = session->desktop().lockKeyring();
    ASSERT_TRUE(locked.isEmpty()) << locked.toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseAppConnection(*sheet, QStringLiteral("Todoist")));
    ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*sheet, QStringLiteral("Save connection")).has_value(); }, "the saved editor"))
        << describedNames(*sheet);
    const auto tokenFieldLength = [&] { return todoistTokenLength(*sheet); };
    ASSERT_TRUE(waitUntil([&] { return tokenFieldLength() >= 0; }, "the token field")) << describedNames(*sheet);
    EXPECT_EQ(tokenFieldLength(), 0) << "the locked keyring's token was read";

    // The switch flipped and saved, each time with Save on the screen able to take the press.
    constexpr quint64 enabledState = quint64(1) << 8;
    const auto saveEnabled = [&] {
        const std::optional<AccessibleTree::Node> save = tree->firstNamed(*sheet, QStringLiteral("Save connection"));
        return save && (tree->states(*save) & enabledState);
    };
    const auto flipAndSave = [&](bool enabled) {
        ASSERT_TRUE(press(*sheet, QStringLiteral("Enabled")));
        ASSERT_TRUE(waitUntil(saveEnabled, "\"Save connection\" enabled by the switch")) << describedNames(*sheet);
        ASSERT_TRUE(press(*sheet, QStringLiteral("Save connection")));
        ASSERT_TRUE(waitUntil([&] { return storedKinds().value(QStringLiteral("todoist_api"), !enabled) == enabled; },
            enabled ? "Todoist stored switched on" : "Todoist stored switched off"))
            << describedNames(*sheet) << "\n" << session->venkal().output().right(3000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return !saveEnabled(); }, "the saved sheet with nothing left to save")) << describedNames(*sheet);
    };
    EXPECT_FALSE(saveEnabled()) << "nothing changed yet";
    ASSERT_NO_FATAL_FAILURE(flipAndSave(false));
    EXPECT_TRUE(rowSays(*sheet, QStringLiteral("Todoist"), QStringLiteral("Disabled")));

    // The person goes to another window, unlocks the keyring there (as the desktop's prompt does)
    // and comes back to the sheet. Venkal takes a window as left only a moment after the focus
    // went (a focus back within it is no change to the toolkit): the sheet's own active state
    // says when it did.
    constexpr quint64 activeState = quint64(1) << 1;
    ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
    ASSERT_TRUE(waitUntil([&] { return !(tree->states(*sheet) & activeState); }, "the sheet no longer active"));
    const QString unlocked = session->desktop().unlockKeyring();
    ASSERT_TRUE(unlocked.isEmpty()) << unlocked.toStdString();
    EXPECT_EQ(session->connectorToken(todoist), token) << "the save while locked changed the stored token";
    const QString back = session->activateVenkalWindow(QStringLiteral("App Connections"));
    ASSERT_TRUE(back.isEmpty()) << back.toStdString();
    ASSERT_TRUE(waitUntil([&] { return bool(tree->states(*sheet) & activeState); }, "the sheet active again"));
    ASSERT_TRUE(appConnectionsWindow().has_value()) << "the sheet closed";
    EXPECT_TRUE(waitUntil([&] { return tokenFieldLength() == token.size(); }, "the stored token read into the open sheet"))
        << tokenFieldLength();
    ASSERT_NO_FATAL_FAILURE(flipAndSave(true));
    EXPECT_TRUE(appConnectionsWindow().has_value()) << "the sheet closed";
    EXPECT_EQ(session->connectorToken(todoist), token);
    EXPECT_TRUE(filesHolding(token).isEmpty()) << "the Todoist token is stored in a file";
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
}

// The keyring's daemon killed the moment the sheet's save has written Todoist's new token (Venkal
// stopped as it sends the write, the write seen in the keyring, the daemon killed, Venkal let go
// to read the answer), and started again locked, as the session's bus starts it after a crash:
// the settings and the keyring agree afterwards, and the sheet says what became of the save.
TEST_F(ConnectionsEndToEnd, AKeyringKilledRightAfterTheSavesTokenWriteLeavesTheSettingsAndTheKeyringAgreeing)
{
    LoopbackHttpServer providers;
    FakeTodoistServer todoistService(providers);
    const QString before = QStringLiteral("e2e-todoist-token-before");
    const QString changed = QStringLiteral("e2e-todoist-token-changed");
    todoistService.token = changed;
    DictationSession::Options options = e2eBuildSessionOptions();
    options.todoistToken = before;
    options.environment.insert(QStringLiteral("VENKAL_TEST_PROVIDER_ORIGIN"), providers.url(QString()).toString());
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest(std::move(options)));
    const QString todoist = session->connectorID(QStringLiteral("todoist_api"));
    const auto storedTodoist = [&] {
        for (const QJsonValue& value : session->storedConnectors()) {
            if (value.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("todoist_api"))
                return value.toObject();
        }
        return QJsonObject();
    };
    const QJsonObject storedBefore = storedTodoist();

    std::optional<AccessibleTree::Node> sheet;
    ASSERT_NO_FATAL_FAILURE(typeOverTodoistToken(sheet, before, changed));

    const pid_t venkalProcess = pid_t(session->venkal().pid());
    auto resumeVenkal = qScopeGuard([&] { ::kill(venkalProcess, SIGCONT); });
    {
        const std::unique_ptr<StopProcessWhen> hold
            = StopProcessWhen::called(session->desktop().dbusAddress(), QStringLiteral("CreateItem"), venkalProcess);
        ASSERT_TRUE(waitUntil([&] { return hold->watching(); }, "the hold watching"));
        ASSERT_TRUE(press(*sheet, QStringLiteral("Save connection")));
        ASSERT_TRUE(waitUntil([&] { return hold->stopped(); }, "Venkal stopped as it writes the token"))
            << session->venkal().output().right(4000).toStdString();
    }
    // The daemon answers the write while Venkal is stopped; once the keyring holds the new token,
    // the daemon dies before Venkal has read the answer.
    ASSERT_TRUE(waitUntil([&] { return session->connectorToken(todoist) == changed; }, "the new token written"))
        << session->connectorToken(todoist).value_or(QStringLiteral("(none)")).toStdString();
    const QString restarted = session->desktop().killAndRestartKeyringLocked();
    ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
    resumeVenkal.dismiss();
    ::kill(venkalProcess, SIGCONT);

    // The save ends one way or the other: the sheet has nothing left to save, or it says why not.
    const QString unconfirmed = QStringLiteral("\u201CTodoist\u201D may hold a secret that was never saved");
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string shown = describedNames(*sheet);
            return shown.find("Saved") != std::string::npos || shown.find(unconfirmed.toStdString()) != std::string::npos
                || shown.find("Couldn") != std::string::npos;
        },
        "the save's outcome in the sheet"))
        << describedNames(*sheet) << "\n" << session->venkal().output().right(4000).toStdString();
    std::fprintf(stdout, "e2e: after the keyring's death the sheet %s\n", describedNames(*sheet).c_str());
    std::fflush(stdout);

    ASSERT_EQ(session->desktop().unlockKeyring(), QString());
    const std::optional<QString> held = session->connectorToken(todoist);
    const QJsonObject storedAfter = storedTodoist();
    const bool marked = storedAfter.contains(QStringLiteral("secretUnconfirmedAt"));
    if (held == changed && !marked) {
        // The write stood: the settings took the save, which the sheet says.
        EXPECT_TRUE(waitUntil([&] { return storedTodoist() != storedBefore; }, "the settings taking the save"))
            << "the settings did not take the save the keyring holds: "
            << QJsonDocument(storedTodoist()).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_NE(describedNames(*sheet).find("Saved"), std::string::npos) << describedNames(*sheet);
    } else {
        // A save that did not stand: the old token is back, or the connection says it needs a look.
        EXPECT_TRUE(held == before || marked) << "the keyring holds " << held.value_or(QStringLiteral("(none)")).toStdString()
                                              << " for settings that never took it";
        if (marked) {
            EXPECT_NE(describedNames(*sheet).find(unconfirmed.toStdString()), std::string::npos) << describedNames(*sheet);
        }
    }
}

// A termination signal while the sheet asks "Save changes?" about a token typed and never saved:
// the sheet ignores its close while it asks, which must not keep the program alive. Each of
// SIGTERM, SIGINT and SIGHUP ends it within two seconds, the log says "Quitting" on the way
// out, the keyring keeps the stored token, and the next start opens as any start does.
TEST_F(ConnectionsEndToEnd, ATerminationSignalWhileTheSheetAsksAboutAnUnsavedTokenEndsTheProgramWithinTwoSeconds)
{
    const QString before = QStringLiteral("e2e-todoist-token-kept");
    const QString typed = QStringLiteral("e2e-todoist-token-never-saved");
    DictationSession::Options options = e2eBuildSessionOptions();
    options.todoistToken = before;
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest(std::move(options)));
    const QString todoist = session->connectorID(QStringLiteral("todoist_api"));

    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signalNumber);
        std::optional<AccessibleTree::Node> sheet;
        ASSERT_NO_FATAL_FAILURE(typeOverTodoistToken(sheet, before, typed));
        // The person closes the sheet, which asks first.
        ASSERT_TRUE(press(*sheet, QStringLiteral("Close")));
        ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Save changes?")).has_value(); }, "the sheet's question"))
            << describedNames(*sheet);

        ASSERT_NO_FATAL_FAILURE(expectTheSignalEndsVenkalWithinTwoSeconds(signalNumber));
        EXPECT_EQ(session->connectorToken(todoist), before) << "the unsaved token was stored";

        ASSERT_EQ(session->restartVenkal(), QString());
        ASSERT_EQ(attachAccessibility(), QString());
    }
}

// The tray's Quit while the sheet asks ends the program as promptly as a signal: the sheet keeps
// its window open while it asks, which a quit that asks every window to close first would wait on.
TEST_F(ConnectionsEndToEnd, TheTraysQuitWhileTheSheetAsksAboutAnUnsavedTokenEndsTheProgramWithinTwoSeconds)
{
    const QString before = QStringLiteral("e2e-todoist-token-kept");
    const QString typed = QStringLiteral("e2e-todoist-token-never-saved");
    std::unique_ptr<StatusNotifierDesk> desk;
    DictationSession::Options options = e2eBuildSessionOptions();
    options.todoistToken = before;
    options.beforeVenkal = [&]() -> QString {
        if (desk)
            return {};
        // A connection name of its own: a name used before still stands for the bus of an
        // earlier test's desktop.
        desk = std::make_unique<StatusNotifierDesk>(QDBusConnection::connectToBus(session->desktop().dbusAddress(),
            QStringLiteral("connections-e2e-tray-") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
        return desk->start() ? QString() : desk->errorText();
    };
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest(std::move(options)));
    const QString todoist = session->connectorID(QStringLiteral("todoist_api"));
    ASSERT_TRUE(waitUntil([&] { return !desk->registeredItems().isEmpty(); }, "Venkal's tray item registered"));

    std::optional<AccessibleTree::Node> sheet;
    ASSERT_NO_FATAL_FAILURE(typeOverTodoistToken(sheet, before, typed));
    ASSERT_TRUE(press(*sheet, QStringLiteral("Close")));
    ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Save changes?")).has_value(); }, "the sheet's question"))
        << describedNames(*sheet);

    // The item of the program running now: the first start's item went with it.
    const QString trayItem = desk->registeredItems().last();
    const int layouts = desk->layoutsRead();
    desk->readLayout(trayItem);
    ASSERT_TRUE(waitUntil([&] { return desk->layoutsRead() > layouts; }, "the tray menu's layout")) << desk->lastError().toStdString();
    const std::optional<DbusMenuNode> menu = desk->lastLayout();
    ASSERT_TRUE(menu) << desk->lastError().toStdString();
    const DbusMenuNode* quit = menu->find(QStringLiteral("Quit Venkal"));
    ASSERT_TRUE(quit) << menu->describe().join(QLatin1Char('\n')).toStdString();
    QElapsedTimer sinceTheQuit;
    sinceTheQuit.start();
    desk->click(trayItem, quit->id);
    ASSERT_TRUE(waitUntil([&] { return !session->venkal().isRunning(); }, "Venkal's end after the tray's Quit"))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_LE(sinceTheQuit.elapsed(), 2000) << "the quit took " << sinceTheQuit.elapsed() << " ms to end the program";
    EXPECT_EQ(session->venkal().exitStatus(), QProcess::NormalExit) << "the way out was cut short";
    EXPECT_EQ(session->connectorToken(todoist), before) << "the unsaved token was stored";
}

// A destination picker of the sheet's intent preferences, opened by a screen reader's press:
// it reads as a menu named after its button, a child of the button, placed under it, and holds
// what it offers; Escape closes it and the button holds no menu again. A popup window is left
// out of the program's windows on the bus, and a reader had found no picker at all.
TEST_F(ConnectionsEndToEnd, AnOpenDestinationPickerReadsAsAMenuUnderItsButton)
{
    const QString started = start(e2eBuildSessionOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->activateVenkalWindow(), QString());
    const std::optional<AccessibleTree::Node> sheet = openAppConnections();
    ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
    ASSERT_TRUE(press(*sheet, QStringLiteral("Intent Preferences")));
    const QString buttonName = QStringLiteral("Choose destination, Note");
    std::optional<AccessibleTree::Node> button;
    ASSERT_TRUE(waitUntil([&] { return (button = tree->firstNamed(*sheet, buttonName)).has_value(); }, "the note's picker button"))
        << describedNames(*sheet);
    const auto pickerMenu = [&]() -> std::optional<AccessibleTree::Node> {
        // The rows are made again once the options load: the button is looked up afresh.
        button = tree->firstNamed(*sheet, buttonName);
        return button ? menuUnder(*button) : std::nullopt;
    };
    ASSERT_FALSE(pickerMenu()) << "a menu under the closed picker's button";
    ASSERT_TRUE(tree->doAction(*button, { QStringLiteral("Press") }));
    std::optional<AccessibleTree::Node> menu;
    QStringList offered;
    ASSERT_TRUE(waitUntil([&] {
        if (!(menu = pickerMenu()))
            return false;
        offered.clear();
        for (const AccessibleTree::Node& node : tree->findNamed(*menu, [](const QString& name) { return !name.isEmpty(); }))
            offered << tree->name(node);
        return !offered.isEmpty();
    }, "the open picker read as a menu under its button, holding what it offers"))
        << describedNames(*sheet);
    std::fprintf(stdout, "e2e: the picker offers: %s\n", qPrintable(offered.join(QStringLiteral(" | "))));
    std::fflush(stdout);
    expectMenuUnderClosedByEscape(*menu, *button, [&] { return !pickerMenu(); });
}

// Gnote connected in the sheet and tested while it is stopped (a hung desktop holds it), then once
// it has ended: each time the sheet's status line, where the person pressed Test, reads the words
// of the failure's class as a screen reader reads them: a Gnote that does not answer is one to
// try again, a Gnote that cannot be reached one to check the app's access, never a success.
TEST_F(ConnectionsEndToEnd, AGnoteStoppedOrEndedIsToldInWordsWhereItsConnectionIsTested)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.notes = true;
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    const pid_t gnote = session->desktop().notesProcess();
    ASSERT_GT(gnote, 0);
    auto woken = qScopeGuard([gnote] { ::kill(gnote, SIGCONT); });
    ASSERT_EQ(session->activateVenkalWindow(), QString());
    const std::optional<AccessibleTree::Node> sheet = openAppConnections();
    ASSERT_TRUE(sheet) << session->venkal().output().right(3000).toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseAppConnection(*sheet, QStringLiteral("Notes")));
    ASSERT_NO_FATAL_FAILURE(connectChosenApp(*sheet, QStringLiteral("apple_notes")));

    const auto testedSays = [&](const QString& words, const char* what) {
        EXPECT_FALSE(tree->firstNamed(*sheet, words).has_value()) << "the words before the test";
        EXPECT_TRUE(press(*sheet, QStringLiteral("Test connection")));
        const bool said = waitUntil([&] { return tree->firstNamed(*sheet, words).has_value(); }, what);
        EXPECT_TRUE(said) << describedNames(*sheet) << "\n" << session->venkal().output().right(3000).toStdString();
        std::fprintf(stdout, "e2e: %s: \"%s\"%s\n", what, qPrintable(words), said ? "" : " (not read)");
        std::fflush(stdout);
    };
    ASSERT_EQ(::kill(gnote, SIGSTOP), 0);
    testedSays(QStringLiteral("Couldn\u2019t connect. Try again."), "the stopped Gnote's words");
    woken.dismiss();
    ASSERT_EQ(::kill(gnote, SIGCONT), 0);

    ASSERT_EQ(::kill(gnote, SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return session->busNameOwnerProcess(QStringLiteral("org.gnome.Gnote")) <= 0; }, "Gnote's name free on the bus"));
    testedSays(QStringLiteral("Check app access permissions."), "the ended Gnote's words");
    EXPECT_TRUE(rowSays(*sheet, QStringLiteral("Notes"), QStringLiteral("Check connection")));
}

} // namespace
} // namespace venkal::testing
