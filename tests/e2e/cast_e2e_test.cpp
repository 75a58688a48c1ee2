// Zoze with the real program on its private desktop: the target's selection planned at the test
// backend from the Smart Actions panel's Zoze row, the plan shown in the cast's preview panel,
// confirmed there and written into the session's vault once; and a shown preview stepping aside
// for the Smart Actions panel, parked, listed in the tray's "Pending Zoze" and brought back from
// there.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/gnote_notes.h"
#include "tests/support/desktop/status_notifier_desk.h"
#include "tests/support/desktop/stop_process_when.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/files/damaged_file.h"
#include "tests/support/files/file_lock_holder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUuid>

#include <algorithm>

namespace venkal::testing {
namespace {

constexpr char kCastPreviewPanelRole[] = "venkal-voice-command-preview-hud";
// ATSPI_STATE_SHOWING: on the screen, not only in the tree.
constexpr quint64 kShowingState = quint64(1) << 25;

class CastEndToEnd : public E2eWindowTest {
protected:
    std::unique_ptr<StatusNotifierDesk> desk;
    // The tray item of the Venkal that runs now, and how many had registered before it did.
    QString trayItem;
    qsizetype trayItemsBefore = 0;

    // A session with the vault connector whose Smart Actions draft has the Zoze row selected.
    static DictationSession::Options castOptions()
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.vaultConnector = true;
        options.contentActionConfiguration = QJsonObject { { QStringLiteral("lastUsedActionID"), QStringLiteral("builtin.cast") } };
        return options;
    }

    // The backend's logged planning requests of `operation` ("<operation> <mutation id> -> <status>").
    qsizetype backendRequests(const QString& operation, const QString& status = QStringLiteral("\\S+"))
    {
        const QRegularExpression line(
            QStringLiteral("^voice_workflow_plan: %1 \\S+ -> %2").arg(operation, status), QRegularExpression::MultilineOption);
        return QString::fromUtf8(session->backend().output()).count(line);
    }

    bool accessibleNamed(const QString& name) { return venkal && tree->firstNamed(*venkal, name).has_value(); }

    // The objects named `name` that are on the screen with room of their own: what a person sees,
    // not a hidden control the accessibility tree still lists.
    QList<AccessibleTree::Node> shownNamed(const QString& name)
    {
        QList<AccessibleTree::Node> shown;
        if (!venkal)
            return shown;
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, name)) {
            const std::optional<QRect> place = tree->extents(node);
            if ((tree->states(node) & kShowingState) && place && place->width() > 0 && place->height() > 0)
                shown.append(node);
        }
        return shown;
    }

    // The Smart Actions shortcut over the selection; the draft's Zoze row is the selected one.
    void openSmartActions()
    {
        const qsizetype opened = session->venkal().output().count("smart_translate_draft_open");
        ASSERT_GE(session->pressKey(QStringLiteral("Super_L+Shift_L")), 0);
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().count("smart_translate_draft_open") > opened; },
            "the Smart Actions draft"))
            << session->venkal().output().right(4000).toStdString();
    }

    // Selects `text`, runs the Zoze row with Return and waits for the cast's preview of `titles`:
    // one planning request at the backend, answered with the plan.
    // `into` is where the backend plans the notes: the vault ("vault_notes") or the notes app
    // ("app_notes", the desktop's Gnote).
    void castSelection(const QString& text, const QStringList& titles, const QString& into = QStringLiteral("vault_notes"))
    {
        ASSERT_NO_FATAL_FAILURE(castSelection(text, QJsonObject { { into, QJsonArray::fromStringList(titles) } }, titles.value(0)));
    }

    // The same with the backend's `plan` (as `POST /__create_preview` takes it), whose first row
    // on the preview is named `firstRow`.
    void castSelection(const QString& text, const QJsonObject& plan, const QString& firstRow)
    {
        ASSERT_TRUE(session->setCreatedPreview(plan)) << "the test backend did not take the plan";
        const QString selected = e2eSelectInTarget(*session, text);
        ASSERT_TRUE(selected.isEmpty()) << selected.toStdString();
        ASSERT_NO_FATAL_FAILURE(openSmartActions());
        ASSERT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Zoze")); }, "the Zoze row in the Smart Actions panel"))
            << session->venkal().output().right(4000).toStdString();
        // The panel grabs its submit key once the draft holds the selection.
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().contains("selection_present=true"); },
            "the Smart Actions draft holding the selection"))
            << session->venkal().output().right(4000).toStdString();
        const qsizetype planned = backendRequests(QStringLiteral("create_preview"));
        const qsizetype answered = backendRequests(QStringLiteral("create_preview"), QStringLiteral("200"));
        ASSERT_GE(session->pressKey(QStringLiteral("Return")), 0);
        ASSERT_TRUE(waitUntil([&] { return backendRequests(QStringLiteral("create_preview")) == planned + 1; }, "one cast planning request"))
            << session->backend().output().right(3000).toStdString();
        ASSERT_EQ(backendRequests(QStringLiteral("create_preview"), QStringLiteral("200")), answered + 1)
            << session->backend().output().right(3000).toStdString();
        ASSERT_NO_FATAL_FAILURE(awaitPreview({ firstRow }));
    }

    void awaitPreview(const QStringList& titles)
    {
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kCastPreviewPanelRole); }, "the cast's preview panel mapped"))
            << session->venkal().output().right(4000).toStdString();
        // Rows below the panel's view are hidden from a screen reader until they scroll in, so the
        // tree holds the first note's row; that every note was in the plan, the notes written show.
        ASSERT_FALSE(titles.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return accessibleNamed(titles.first()); }, "a preview row named after the first note"))
            << titles.first().toStdString();
    }

    // Space on the preview's create button, which holds the keyboard (Return is bound to nothing
    // in the preview).
    void pressCreate()
    {
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kCastPreviewPanelRole); }, "the preview panel with the focus"))
            << session->venkal().output().right(3000).toStdString();
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    }

    // The create button pressed: the panel says "Created".
    void confirmWithSpace()
    {
        ASSERT_NO_FATAL_FAILURE(pressCreate());
        EXPECT_TRUE(waitUntil([&] { return accessibleNamed(QStringLiteral("Created")); }, "the status \"Created\" in the panel"))
            << session->venkal().output().right(4000).toStdString();
    }

    // Venkal on `options` with the desktop's tray host there before it makes its tray icon, so
    // that the tray menu is read over dbusmenu, and Venkal's tray item once it registered.
    void startWithTray(DictationSession::Options options = castOptions())
    {
        options.beforeVenkal = [this]() -> QString {
            // A connection name of its own: a name used before still stands for the bus of an
            // earlier test's desktop.
            desk = std::make_unique<StatusNotifierDesk>(QDBusConnection::connectToBus(session->desktop().dbusAddress(),
                QStringLiteral("cast-e2e-tray-") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
            return desk->start() ? QString() : desk->errorText();
        };
        const QString started = start(std::move(options));
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
        std::fflush(stdout);
        ASSERT_NO_FATAL_FAILURE(awaitTrayItem());
    }

    // The tray item of the Venkal that registered after the `trayItemsBefore` of those before it.
    void awaitTrayItem()
    {
        ASSERT_TRUE(waitUntil([&] { return desk->registeredItems().size() > trayItemsBefore; }, "Venkal's tray item registered"));
        trayItem = desk->registeredItems().last();
    }

    // The tray menu as the desktop reads it now.
    std::optional<DbusMenuNode> trayMenu()
    {
        const int before = desk->layoutsRead();
        desk->readLayout(trayItem);
        if (!waitUntil([&] { return desk->layoutsRead() > before; }, "the tray menu's layout"))
            return std::nullopt;
        return desk->lastLayout();
    }

    // Waits for the tray's "Pending Zoze" (or `menu`, "Pending Vozudi Ridi" for the voice
    // commands) to list `count` parked runs; the menu as last read.
    ::testing::AssertionResult pendingInTray(
        qsizetype count, std::optional<DbusMenuNode>& shown, const QString& menu = QStringLiteral("Pending Zoze"))
    {
        const DbusMenuNode* pending = nullptr;
        ::testing::AssertionResult listed = waitUntil(
            [&] {
                shown = trayMenu();
                pending = shown ? shown->find(menu) : nullptr;
                return pending && pending->children.size() == count;
            },
            "\"Pending Zoze\" listing the parked casts in the tray");
        if (!listed)
            listed << "\n" << (shown ? shown->describe().join('\n').toStdString() : std::string("no menu"));
        return listed;
    }

    // The Smart Actions panel over the shown preview: the preview yields and is parked, and the
    // tray's "Pending Zoze" lists it, alone (`shown` is that menu).
    void parkByOpeningSmartActions(std::optional<DbusMenuNode>& shown)
    {
        ASSERT_NO_FATAL_FAILURE(openSmartActions());
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kCastPreviewPanelRole); }, "the preview stepping aside"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(pendingInTray(1, shown));
    }

    // A cast of `titles` confirmed by Space on its focused preview and killed (SIGKILL) once
    // `afterNotes` of its notes are in the vault: `written` gets the vault's notes then, fewer than
    // the titles unless the kill was meant to come after the last note.
    void killWhileTheCastWrites(const QString& source, const QStringList& titles, QStringList& written, qsizetype afterNotes = 1)
    {
        ASSERT_NO_FATAL_FAILURE(castSelection(source, titles));
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(kCastPreviewPanelRole); }, "the preview panel with the focus"));
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return vaultFiles().size() >= afterNotes; }, "the notes before the kill written"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(session->killVenkal());
        written = vaultFiles();
        if (afterNotes < titles.size()) {
            ASSERT_LT(written.size(), titles.size()) << "the kill landed after every write";
        }
    }

    // Whether the tray lists no parked cast: its menu read, with no "Pending Zoze" (or `listing`)
    // or an empty one.
    bool noCastPendingInTray(const QString& listing = QStringLiteral("Pending Zoze"))
    {
        const std::optional<DbusMenuNode> shown = trayMenu();
        if (!shown)
            return false;
        const DbusMenuNode* pending = shown->find(listing);
        return !pending || pending->children.isEmpty();
    }

    // A row left unverified by a kill is gone on from the way the resumed panel offers it, once
    // each, until the vault holds a note for every title; what was pressed.
    QStringList checkUntilEveryNoteIsWritten(const QStringList& titles)
    {
        QStringList pressed;
        waitUntil(
            [&] {
                for (const QString& control : { QStringLiteral("Check and continue"), QStringLiteral("Verify"), QStringLiteral("Check again") }) {
                    for (const AccessibleTree::Node& node : tree->findNamed(*venkal, control)) {
                        if (!pressed.contains(control) && tree->doAction(node, { QStringLiteral("Press") }))
                            pressed << control;
                    }
                }
                return vaultFiles().size() >= titles.size();
            },
            "the unwritten notes written");
        return pressed;
    }

    // On a resumed run's panel: closed with its Done while notes wait behind the one in doubt,
    // and resumed once more from the tray's `listing`, where the closed run is listed again (what
    // waited was confirmed and never stopped). Nothing is closed when the read-back settled the
    // note in doubt first and the run went on to write every note.
    void closeWhileNotesWaitAndResume(const QStringList& titles, const QString& listing = QStringLiteral("Pending Zoze"))
    {
        const auto waiting = [&] {
            return !tree->findNamed(*venkal, [](const QString& name) { return name.startsWith(QLatin1String("Waiting")); }).isEmpty();
        };
        ASSERT_TRUE(waitUntil([&] { return waiting() || vaultFiles().size() == titles.size(); }, "notes waiting or every note written"))
            << session->venkal().output().right(4000).toStdString();
        if (!waiting())
            return;
        const std::optional<AccessibleTree::Node> done = tree->firstNamed(*venkal, QStringLiteral("Done"));
        ASSERT_TRUE(done);
        ASSERT_TRUE(tree->doAction(*done, { QStringLiteral("Press") }));
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kCastPreviewPanelRole); }, "the panel closed by Done"));
        std::fprintf(stdout, "e2e: the resumed panel closed with Done while notes waited\n");
        std::fflush(stdout);
        std::optional<DbusMenuNode> shown;
        const auto listed = [&] {
            shown = trayMenu();
            const DbusMenuNode* pending = shown ? shown->find(listing) : nullptr;
            return pending && pending->children.size() == 1;
        };
        ASSERT_TRUE(waitUntil([&] { return listed() || vaultFiles().size() == titles.size(); }, "the closed run listed again"))
            << "the waiting notes were dropped by the close\n" << session->venkal().output().right(4000).toStdString();
        if (!listed())
            return;
        EXPECT_FALSE(castToldSucceeded()) << "a run with notes still to write is told as succeeded";
        ASSERT_NO_FATAL_FAILURE(resumeFromTray(*shown, listing));
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kCastPreviewPanelRole); }, "the run resumed again"))
            << session->venkal().output().right(4000).toStdString();
    }

    // Whether this Venkal told a cast as completed: the analytics' "succeeded", which only a run
    // with nothing left to write may get.
    bool castToldSucceeded()
    {
        static const QRegularExpression told(QStringLiteral("content_action_completed [^\n]*cast_workflow[^\n]*status=\"succeeded\""));
        return QString::fromUtf8(session->venkal().output()).contains(told);
    }

    // Clicks the first parked run of "Pending Zoze" (or `listing`) in the tray.
    void resumeFromTray(const DbusMenuNode& menu, const QString& listing = QStringLiteral("Pending Zoze"))
    {
        const DbusMenuNode* pending = menu.find(listing);
        ASSERT_TRUE(pending && !pending->children.isEmpty());
        EXPECT_TRUE(pending->isEnabled());
        desk->click(trayItem, pending->children.first().id);
    }

    // The cast's saved state: the shown preview's file, and the parked casts' folder's files.
    QString castRecoveryFile() const { return session->venkalDataFolder() + QStringLiteral("/ContentCast/preview-v1.enc"); }
    QStringList parkedCasts() const
    {
        return QDir(session->venkalDataFolder() + QStringLiteral("/ContentCast/pending")).entryList(QDir::Files);
    }

    // The profile a person has: the first start's guest stored, Venkal started again on it.
    void startOnStoredGuest(DictationSession::Options options = castOptions())
    {
        ASSERT_NO_FATAL_FAILURE(startWithTray(std::move(options)));
        trayItemsBefore = desk->registeredItems().size();
        ASSERT_EQ(session->restartOnStoredGuest(), QString());
        ASSERT_EQ(attachAccessibility(), QString());
        ASSERT_NO_FATAL_FAILURE(awaitTrayItem());
    }

    // Venkal started again on the same folders after a kill or a SIGTERM, the tray read anew.
    void startAgain()
    {
        trayItemsBefore = desk->registeredItems().size();
        ASSERT_EQ(session->restartVenkal(), QString());
        ASSERT_EQ(attachAccessibility(), QString());
        ASSERT_NO_FATAL_FAILURE(awaitTrayItem());
    }

    // What a cast killed in its first Gnote write left: Gnote's notes before the cast and after
    // the kill, and whether the write was recorded before the kill after all.
    struct GnoteWriteKilled {
        QString bus;
        QStringList titles;
        QStringList before;
        QStringList left;
        bool recordedBeforeTheKill = false;
    };
    enum class GnoteAfterTheKill { resumed, killed };

    // On the profile a person has, a two-note cast into Gnote confirmed; Gnote stopped as the
    // first note's write asks it for the note (the call seen on its way, so Gnote may or may not
    // have made the note by then): the write waits for its answer, and Venkal is killed there.
    // Gnote then goes on, or is killed while still stopped and started again.
    void killInTheFirstGnoteWrite(GnoteAfterTheKill after, std::optional<GnoteWriteKilled>& killed)
    {
        DictationSession::Options options = castOptions();
        options.notes = true;
        options.connectors.append({ QStringLiteral("apple_notes"), QStringLiteral("Notes"), {}, std::nullopt });
        ASSERT_NO_FATAL_FAILURE(startOnStoredGuest(std::move(options)));
        GnoteWriteKilled result;
        result.bus = session->desktop().dbusAddress();
        result.before = gnoteNotes(result.bus);
        result.titles = QStringList { QStringLiteral("Fix the gate"), QStringLiteral("Paint the shed") };
        const qint64 gnote = session->busNameOwnerProcess(QStringLiteral("org.gnome.Gnote"));
        ASSERT_GT(gnote, 0) << "no Gnote on the desktop's bus";
        ASSERT_NO_FATAL_FAILURE(
            castSelection(QStringLiteral("Fix the gate and paint the shed"), result.titles, QStringLiteral("app_notes")));

        auto resumeGnote = qScopeGuard([&] { ::kill(pid_t(gnote), SIGCONT); });
        {
            const std::unique_ptr<StopProcessWhen> hold
                = StopProcessWhen::called(result.bus, QStringLiteral("CreateNamedNote"), pid_t(gnote));
            ASSERT_TRUE(waitUntil([&] { return hold->watching(); }, "the hold watching"));
            ASSERT_NO_FATAL_FAILURE(pressCreate());
            ASSERT_TRUE(waitUntil([&] { return hold->stopped(); }, "Gnote stopped in the first write"))
                << session->venkal().output().right(4000).toStdString();
        }
        // Gnote is stopped once the call is seen on the bus, and may have answered it just before:
        // then the write was read back and recorded before the kill, and nothing is left to ask.
        result.recordedBeforeTheKill = session->venkal().output().contains("notes_readback status=verified");
        ASSERT_TRUE(session->killVenkal());
        resumeGnote.dismiss();
        if (after == GnoteAfterTheKill::killed) {
            const QString restarted = session->desktop().killAndRestartNotes();
            ASSERT_TRUE(restarted.isEmpty()) << restarted.toStdString();
        } else {
            ::kill(pid_t(gnote), SIGCONT);
        }
        result.left = gnoteNotes(result.bus);
        std::fprintf(stdout, "e2e: the killed write left %lld new notes in Gnote\n",
            static_cast<long long>(result.left.size() - result.before.size()));
        std::fflush(stdout);
        ASSERT_LE(result.left.size(), result.before.size() + 1) << "more than the first note was written before the kill";
        killed = std::move(result);
    }

    // Venkal started again after killInTheFirstGnoteWrite(): the parked cast resumed from the
    // tray, its row asks whether the note was created and the note behind it waits; the person
    // answers by keyboard what Gnote shows (`created`), the cast goes on, and each title is among
    // Gnote's new notes once.
    void answerTheResumedRowAndExpectEachNoteOnce(const GnoteWriteKilled& killed, bool created)
    {
        ASSERT_NO_FATAL_FAILURE(startAgain());
        std::optional<DbusMenuNode> shown;
        ASSERT_TRUE(pendingInTray(1, shown)) << session->venkal().output().right(4000).toStdString();
        ASSERT_NO_FATAL_FAILURE(resumeFromTray(*shown));
        const QString createdAnswer = QStringLiteral("It was created");
        ASSERT_TRUE(waitUntil([&] { return shownNamed(createdAnswer).size() == 1 && shownNamed(QStringLiteral("Not created")).size() == 1; },
            "the row asking whether the note was created"))
            << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(shownNamed(QStringLiteral("Check and continue")).isEmpty()) << "Gnote cannot be searched";
        EXPECT_EQ(gnoteNotes(killed.bus).size(), killed.left.size()) << "the note behind it was written before the answer";

        const QString answer = created ? createdAnswer : QStringLiteral("Not created");
        ASSERT_NO_FATAL_FAILURE(
            tabUntilFocused([&](const QString& name, const QString&) { return name == answer; }, "the answer", createdAnswer));
        ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
        ASSERT_TRUE(waitUntil([&] { return gnoteNotes(killed.bus).size() == killed.before.size() + killed.titles.size(); },
            "the cast gone on in Gnote"))
            << session->venkal().output().right(4000).toStdString();
        // Both rows say so, until a result with everything created leaves the screen by itself.
        EXPECT_TRUE(waitUntil(
            [&] {
                return shownNamed(QStringLiteral("Created")).size() == killed.titles.size()
                    || !session->windowWithRoleShown(kCastPreviewPanelRole);
            },
            "both rows created"))
            << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(shownNamed(createdAnswer).isEmpty()) << "the row still asks";
        EXPECT_TRUE(shownNamed(QStringLiteral("Not created")).isEmpty()) << "the row still asks";

        // Each title once among the notes the cast made, and nothing more written afterwards.
        QStringList made;
        for (const QString& uri : gnoteNotes(killed.bus)) {
            if (!killed.before.contains(uri))
                made << gnoteNoteText(killed.bus, uri).section(QLatin1Char('\n'), 0, 0).trimmed();
        }
        made.sort();
        QStringList expected = killed.titles;
        expected.sort();
        EXPECT_EQ(made, expected);
        const QStringList critical = session->criticalLines();
        EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
    }

    // Each of the `count` notes shown not created written by its Retry, one after another: its
    // note in the vault and its Retry gone.
    void retryEachNote(int count)
    {
        for (int written = 1; written <= count; ++written) {
            const QList<AccessibleTree::Node> retry = shownNamed(QStringLiteral("Retry"));
            ASSERT_FALSE(retry.isEmpty());
            ASSERT_TRUE(tree->doAction(retry.first(), { QStringLiteral("Press") }));
            ASSERT_TRUE(waitUntil([&] { return vaultFiles().size() == written; }, "the retried note in the vault"))
                << session->venkal().output().right(4000).toStdString();
            ASSERT_TRUE(waitUntil([&] { return shownNamed(QStringLiteral("Retry")).size() == count - written; }, "its Retry gone"))
                << session->venkal().output().right(4000).toStdString();
        }
    }

    // Every title of `titles` in the vault once, and nothing else there.
    void expectVaultHoldsOnce(const QStringList& titles)
    {
        EXPECT_TRUE(waitUntil([&] { return vaultFiles().size() >= titles.size(); }, "every note in the vault"))
            << vaultFiles().join(QLatin1Char(' ')).toStdString() << "\n" << session->venkal().output().right(4000).toStdString();
        const QByteArray text = vaultText();
        for (const QString& title : titles)
            EXPECT_EQ(text.count(title.toUtf8() + '.'), 1) << title.toStdString() << " in:\n" << text.toStdString();
        EXPECT_EQ(vaultFiles().size(), titles.size()) << vaultFiles().join(QLatin1Char(' ')).toStdString();
    }

    // The notes of one confirmation: each in the vault once, and the backend asked to confirm once.
    void expectNotesOnce(const QStringList& titles)
    {
        ASSERT_NO_FATAL_FAILURE(expectVaultHoldsOnce(titles));
        // The backend's log of the confirmation may reach us a read after the notes did.
        EXPECT_TRUE(waitUntil([&] { return backendRequests(QStringLiteral("confirm_preview")) >= 1; }, "the confirmation at the backend"))
            << session->backend().output().right(3000).toStdString();
        EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 1) << session->backend().output().right(3000).toStdString();
    }
};

// The whole road of a cast: the selection planned from the Zoze row, the preview of its two
// notes, Space, and both notes written into the vault once under the cast's own ledger.
TEST_F(CastEndToEnd, ASelectionCastFromTheZozeRowWritesItsTwoNotesIntoTheVaultOnce)
{
    const QString started = start(castOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    ASSERT_TRUE(vaultFiles().isEmpty());
    const QString selection = QStringLiteral("Book the flights, then renew the passport");
    const QStringList titles { QStringLiteral("Book the flights"), QStringLiteral("Renew the passport") };
    ASSERT_NO_FATAL_FAILURE(castSelection(selection, titles));
    EXPECT_TRUE(vaultFiles().isEmpty()) << "written before the confirmation: " << vaultFiles().join(QLatin1Char(' ')).toStdString();

    ASSERT_NO_FATAL_FAILURE(confirmWithSpace());
    ASSERT_NO_FATAL_FAILURE(expectNotesOnce(titles));
    // The writes went under the cast's own ledger, beside its snapshot store.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(session->venkalDataFolder() + QStringLiteral("/ContentCast/effects-v1.enc")); },
        "the cast's effect ledger"))
        << session->venkalDataFolder().toStdString();

    // A second Space is the result's "Done": nothing more is confirmed or written.
    const QStringList written = vaultFiles();
    ASSERT_GE(session->pressKey(QStringLiteral("space")), 0);
    // The panel closes once Done is handled: whatever Done would write is written by then.
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kCastPreviewPanelRole); }, "Done to close the panel"));
    EXPECT_EQ(vaultFiles(), written);
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 1);
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
}

// A cast whose plan holds a reminder waiting for a task list the session has but never stored
// (and a note ready): the cast's preview offers "Connect app" on the reminder, and the connect card
// it opens stands in the cast's own panel, the one on the screen (under the voice command's
// preview, which no one sees during a cast, its Connect could not be reached). Its Connect
// commits the task lists, the cast's preview is requalified at the backend, and Space creates the
// reminder on the default list and the note, once.
TEST_F(CastEndToEnd, ATaskListConnectedFromTheCastPreviewsOwnCardLetsTheCastCreateItsReminderOnce)
{
    DictationSession::Options options = castOptions();
    options.taskLists = true;
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    ASSERT_TRUE(tasksOf(DictationSession::taskListSource()).isEmpty());
    const QJsonObject plan { { QStringLiteral("reminders"), QJsonArray { QStringLiteral("Buy milk") } },
        { QStringLiteral("vault_notes"), QJsonArray { QStringLiteral("Shopping list") } }, { QStringLiteral("reminders_await_connection"), true } };
    ASSERT_NO_FATAL_FAILURE(castSelection(QStringLiteral("Buy milk tomorrow, and keep the shopping list"), plan, QStringLiteral("Buy milk")));

    const QString connectApp = QStringLiteral("Connect app");
    ASSERT_TRUE(waitUntil([&] { return !shownNamed(connectApp).isEmpty(); }, "the reminder's \"Connect app\" on the screen"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(tree->doAction(shownNamed(connectApp).first(), { QStringLiteral("Press") }));
    // The card's confirm names the application it connects ("Connect Tasks"), on the screen in
    // the cast's panel.
    const auto namesAnApp = [](const QString& name) { return name.startsWith(QLatin1String("Connect ")) && name != QLatin1String("Connect app"); };
    QString confirmName;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& node : tree->findNamed(*venkal, namesAnApp)) {
                const std::optional<QRect> place = tree->extents(node);
                if ((tree->states(node) & kShowingState) && place && !place->isEmpty()) {
                    confirmName = tree->name(node);
                    return true;
                }
            }
            return false;
        },
        "the connect card's confirm on the screen"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(session->windowWithRoleShown(kCastPreviewPanelRole));
    std::fprintf(stdout, "e2e: the cast's card offers \"%s\"\n", qPrintable(confirmName));
    std::fflush(stdout);
    ASSERT_TRUE(press(*venkal, [&](const QString& name) { return name == confirmName; }, "the connect card's confirm"))
        << session->venkal().output().right(4000).toStdString();

    ASSERT_TRUE(waitUntil([&] { return backendRequests(QStringLiteral("requalify_preview"), QStringLiteral("200")) >= 1; },
        "the cast preview's requalification"))
        << session->backend().output().right(3000).toStdString() << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !shownNamed(QStringLiteral("Create 2 items")).isEmpty(); }, "the cast panel's \"Create 2 items\""))
        << session->venkal().output().right(3000).toStdString();
    EXPECT_TRUE(tasksOf(DictationSession::taskListSource()).isEmpty()) << "a task was written before the confirmation";
    EXPECT_TRUE(vaultFiles().isEmpty()) << "written before the confirmation: " << vaultFiles().join(QLatin1Char(' ')).toStdString();

    ASSERT_NO_FATAL_FAILURE(confirmWithSpace());
    EXPECT_TRUE(waitUntil([&] { return tasksOf(DictationSession::taskListSource()).size() == 1 && vaultFiles().size() == 1; },
        "the reminder and the note written"))
        << vaultFiles().join(QLatin1Char(' ')).toStdString() << "\n" << session->venkal().output().right(4000).toStdString();
    const QList<EdsTaskListReader::Task> tasks = tasksOf(DictationSession::taskListSource());
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks.first().summary, QStringLiteral("Buy milk"));
    EXPECT_TRUE(tasksOf(DictationSession::otherTaskListSource()).isEmpty());
    EXPECT_EQ(vaultFiles().size(), 1) << vaultFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(backendRequests(QStringLiteral("create_preview")), 1);
    EXPECT_EQ(backendRequests(QStringLiteral("confirm_preview")), 1) << session->backend().output().right(3000).toStdString();
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
}

// The cast's ledger held by another process when the cast is confirmed: nothing can be recorded,
// so nothing is sent. Once the run gives up, the panel shows each note "Not created" with its
// Retry and says why on its status line, all on the screen; with the lock let go, each Retry
// writes its note, once.
TEST_F(CastEndToEnd, ACastWhoseLedgerIsHeldElsewhereShowsItsNotesNotCreatedAndRetryWritesThemOnce)
{
    const QString started = start(castOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    const QString folder = session->venkalDataFolder() + QStringLiteral("/ContentCast");
    ASSERT_TRUE(QDir().mkpath(folder));
    HeldFileLock held(folder + QStringLiteral("/effects-v1.enc.lock"));
    ASSERT_TRUE(held.isHeld());

    const QStringList titles { QStringLiteral("Fix the gate"), QStringLiteral("Paint the shed") };
    ASSERT_NO_FATAL_FAILURE(castSelection(QStringLiteral("Fix the gate and paint the shed"), titles));
    ASSERT_NO_FATAL_FAILURE(pressCreate());
    const QString why = QStringLiteral("Not created: Venkal could not record these items, so nothing was sent. Press Retry.");
    EXPECT_TRUE(waitUntil([&] { return shownNamed(QStringLiteral("Not created")).size() == 2; }, "both notes shown not created"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return shownNamed(why).size() == 1; }, "the panel saying why"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return shownNamed(QStringLiteral("Retry")).size() == 2; }, "a Retry beside each note"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(shownNamed(QStringLiteral("Waiting")).isEmpty());
    EXPECT_TRUE(vaultFiles().isEmpty()) << "nothing was sent";

    held.release();
    ASSERT_NO_FATAL_FAILURE(retryEachNote(2));
    ASSERT_NO_FATAL_FAILURE(expectNotesOnce(titles));
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
}

// A cast whose writes fail (the vault's folder gone, a file in its place, after the preview was
// planned): each note "Not created" with its Retry, and the panel's status line says why, in
// the words the vault's write failed with; with the folder back, each Retry writes its note.
TEST_F(CastEndToEnd, ACastWhoseWritesFailSaysWhyBesideItsRetry)
{
    const QString started = start(castOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
    std::fflush(stdout);
    const QStringList titles { QStringLiteral("Fix the gate"), QStringLiteral("Paint the shed") };
    ASSERT_NO_FATAL_FAILURE(castSelection(QStringLiteral("Fix the gate and paint the shed"), titles));
    const QString vault = session->vaultFolder();
    ASSERT_TRUE(QDir().rename(vault, vault + QStringLiteral(".away")));
    {
        QFile blocking(vault);
        ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    }
    ASSERT_NO_FATAL_FAILURE(pressCreate());
    EXPECT_TRUE(waitUntil([&] { return shownNamed(QStringLiteral("Not created")).size() == 2; }, "both notes shown not created"))
        << session->venkal().output().right(4000).toStdString();
    QString why;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& node :
                tree->findNamed(*venkal, [](const QString& name) { return name.startsWith(QLatin1String("Not created: ")); })) {
                why = tree->name(node);
                return true;
            }
            return false;
        },
        "the panel saying why the notes were not created"))
        << session->venkal().output().right(4000).toStdString();
    std::fprintf(stdout, "e2e: the panel says \"%s\"\n", qPrintable(why));
    std::fflush(stdout);
    EXPECT_GT(why.size(), QStringLiteral("Not created: ").size());
    ASSERT_TRUE(waitUntil([&] { return shownNamed(QStringLiteral("Retry")).size() == 2; }, "a Retry beside each note"))
        << session->venkal().output().right(4000).toStdString();

    ASSERT_TRUE(QFile::remove(vault));
    ASSERT_TRUE(QDir().rename(vault + QStringLiteral(".away"), vault));
    ASSERT_NO_FATAL_FAILURE(retryEachNote(2));
    EXPECT_TRUE(waitUntil(
        [&] {
            return !tree->firstNamed(*venkal, [](const QString& name) { return name.startsWith(QLatin1String("Not created: ")); });
        },
        "the reason gone with the failed writes"));
    ASSERT_NO_FATAL_FAILURE(expectNotesOnce(titles));
}

// A shown preview steps aside for the Smart Actions panel: it is parked (nothing written), the
// tray lists it under "Pending Zoze", and its entry there brings the same preview back, which
// then confirms as ever.
TEST_F(CastEndToEnd, APreviewYieldsToTheSmartActionsPanelIsListedInTheTrayAndResumesFromIt)
{
    ASSERT_NO_FATAL_FAILURE(startWithTray());
    const QStringList titles { QStringLiteral("Call the plumber"), QStringLiteral("Water the plants") };
    ASSERT_NO_FATAL_FAILURE(castSelection(QStringLiteral("Call the plumber and water the plants"), titles));
    std::optional<DbusMenuNode> shown = trayMenu();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->find(QStringLiteral("Pending Zoze")), nullptr) << shown->describe().join('\n').toStdString();

    ASSERT_NO_FATAL_FAILURE(parkByOpeningSmartActions(shown));
    const DbusMenuNode* pending = shown->find(QStringLiteral("Pending Zoze"));
    EXPECT_TRUE(pending->isEnabled());
    EXPECT_TRUE(vaultFiles().isEmpty());

    // Escape closes the Smart Actions panel; the entry brings the preview back, requalified.
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    desk->click(trayItem, pending->children.first().id);
    ASSERT_NO_FATAL_FAILURE(awaitPreview(titles));
    EXPECT_TRUE(waitUntil([&] { return backendRequests(QStringLiteral("requalify_preview")) >= 1; }, "the plan requalified at the backend"))
        << session->backend().output().right(3000).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            shown = trayMenu();
            return shown && !shown->find(QStringLiteral("Pending Zoze"));
        },
        "the resumed preview no more listed as pending"))
        << (shown ? shown->describe().join('\n').toStdString() : std::string("no menu"));

    ASSERT_NO_FATAL_FAILURE(confirmWithSpace());
    ASSERT_NO_FATAL_FAILURE(expectNotesOnce(titles));
    const QStringList critical = session->criticalLines();
    EXPECT_TRUE(critical.isEmpty()) << "Venkal logged: " << critical.join(QLatin1Char('\n')).toStdString();
}

// SIGTERM with a cast's preview on the screen, on the profile a person has: the preview is kept,
// and the next start (the guest's session coming back from the keyring) keeps it too, lists it in
// the tray's "Pending Zoze", shows it again from there, and its confirmation writes its notes once.
TEST_F(CastEndToEnd, APreviewEndedBySigtermIsKeptAndResumedFromTheTrayAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest());
    const QStringList titles { QStringLiteral("Renew the lease"), QStringLiteral("Pay the deposit") };
    ASSERT_NO_FATAL_FAILURE(castSelection(QStringLiteral("Renew the lease and pay the deposit"), titles));
    // The shown preview's state is sealed on its worker a moment after the panel shows (the key
    // comes from the keyring): the SIGTERM is sent once it is on disk, as a person's comes later.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(castRecoveryFile()); }, "the shown preview's saved state"))
        << session->venkal().output().right(4000).toStdString();

    ASSERT_TRUE(session->venkal().terminate(std::chrono::seconds(20))) << "Venkal did not end on SIGTERM";
    const bool savedPreview = QFile::exists(castRecoveryFile());
    const QStringList parked = parkedCasts();
    ASSERT_TRUE(savedPreview || !parked.isEmpty()) << "SIGTERM left no saved state of the shown preview";
    std::fprintf(stdout, "e2e: after SIGTERM: preview file %s, %lld parked\n", savedPreview ? "kept" : "absent",
        static_cast<long long>(parked.size()));
    std::fflush(stdout);
    EXPECT_TRUE(vaultFiles().isEmpty());

    ASSERT_NO_FATAL_FAILURE(startAgain());
    std::optional<DbusMenuNode> shown;
    ASSERT_TRUE(pendingInTray(1, shown)) << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(parkedCasts().size(), 1) << "the next start did not keep the cast's saved state";
    ASSERT_NO_FATAL_FAILURE(resumeFromTray(*shown));
    ASSERT_NO_FATAL_FAILURE(awaitPreview(titles));
    ASSERT_NO_FATAL_FAILURE(confirmWithSpace());
    ASSERT_NO_FATAL_FAILURE(expectNotesOnce(titles));
}

// Two casts left by a person, one parked for the Smart Actions panel and one on the screen when
// Venkal is killed, on the profile a person has: at the next start the tray offers both under
// "Pending Zoze", each named by the first note it holds, already as the main window appears. Read
// once, the first time the tray can be read after the window is mapped, never waited for: a
// person who looks at once and finds nothing starts the work again.
TEST_F(CastEndToEnd, TwoParkedCastsAreInTheTrayByWhatTheyHoldWhenTheMainWindowAppearsAfterAKill)
{
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest());
    const QStringList parkedFirst { QStringLiteral("Call the plumber"), QStringLiteral("Water the plants") };
    ASSERT_NO_FATAL_FAILURE(castSelection(QStringLiteral("Call the plumber and water the plants"), parkedFirst));
    std::optional<DbusMenuNode> shown;
    ASSERT_NO_FATAL_FAILURE(parkByOpeningSmartActions(shown));
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown("venkal-smart-actions-hud"); }, "Escape to close the panel"));
    const QStringList onScreen { QStringLiteral("Renew the lease"), QStringLiteral("Pay the deposit") };
    ASSERT_NO_FATAL_FAILURE(castSelection(QStringLiteral("Renew the lease and pay the deposit"), onScreen));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(castRecoveryFile()); }, "the shown preview's saved state"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(session->killVenkal());

    // The restart returns once the main window is on the screen; the tray item registers after it.
    ASSERT_NO_FATAL_FAILURE(startAgain());
    shown = trayMenu();
    ASSERT_TRUE(shown);
    const DbusMenuNode* pending = shown->find(QStringLiteral("Pending Zoze"));
    ASSERT_NE(pending, nullptr) << "the tray as the main window appeared:\n" << shown->describe().join('\n').toStdString() << "\n"
                                << session->venkal().output().right(4000).toStdString();
    QStringList offered;
    for (const DbusMenuNode& entry : pending->children)
        offered << entry.shownLabel();
    const QRegularExpression named(QStringLiteral("^(Call the plumber|Renew the lease) \\+1 \u00b7 \\S"));
    ASSERT_EQ(offered.size(), 2) << offered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(named.match(offered.value(0)).hasMatch()) << offered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(named.match(offered.value(1)).hasMatch()) << offered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_NE(offered.value(0).left(15), offered.value(1).left(15)) << offered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(vaultFiles().isEmpty());
}

// A voice command's preview on the screen when Venkal is killed, on the profile a person has: the
// next start parks it, and the tray's "Pending Vozudi Ridi" names it by what it holds as the main
// window appears, as it does the parked casts.
TEST_F(CastEndToEnd, AVoiceCommandKilledWhileShownIsInTheTrayByWhatItHoldsWhenTheMainWindowAppears)
{
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest());
    const QStringList titles { QStringLiteral("Shopping list"), QStringLiteral("Packing list") };
    const SpokenClip clip = SpokenClip::make(QStringLiteral("note the shopping list and the packing list"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedVaultNotes(titles)) << "the test backend did not take the notes";
    const QString spoken = session->speakVoiceCommand(clip);
    ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
    ASSERT_NO_FATAL_FAILURE(awaitPreview(titles));
    const QString saved = session->venkalDataFolder() + QStringLiteral("/VoiceCommandPreview/preview-v1.enc");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(saved); }, "the shown preview's saved state"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(session->killVenkal());

    // The restart returns once the main window is on the screen; the tray item registers after it.
    ASSERT_NO_FATAL_FAILURE(startAgain());
    const std::optional<DbusMenuNode> shown = trayMenu();
    ASSERT_TRUE(shown);
    const DbusMenuNode* pending = shown->find(QStringLiteral("Pending Vozudi Ridi"));
    ASSERT_NE(pending, nullptr) << "the tray as the main window appeared:\n" << shown->describe().join('\n').toStdString() << "\n"
                                << session->venkal().output().right(4000).toStdString();
    QStringList offered;
    for (const DbusMenuNode& entry : pending->children)
        offered << entry.shownLabel();
    ASSERT_EQ(offered.size(), 1) << offered.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(offered.first().startsWith(QStringLiteral("Shopping list +1 \u00b7 "))) << offered.first().toStdString();
    EXPECT_TRUE(vaultFiles().isEmpty());
}

// A desktop without a tray (openbox, as GNOME without an extension), on the profile a person
// has: a cast's preview ended by SIGTERM is offered at the next start on the main window's Home
// page, named by what it holds; pressed there as a screen reader presses it, the preview shows
// again and its confirmation writes its notes once.
TEST_F(CastEndToEnd, WithoutATrayAParkedCastIsOfferedOnTheHomePageAndResumesFromIt)
{
    const QString started = start(castOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    const QStringList titles { QStringLiteral("Renew the lease"), QStringLiteral("Pay the deposit") };
    ASSERT_NO_FATAL_FAILURE(castSelection(QStringLiteral("Renew the lease and pay the deposit"), titles));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(castRecoveryFile()); }, "the shown preview's saved state"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(session->venkal().terminate(std::chrono::seconds(20))) << "Venkal did not end on SIGTERM";

    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    const QString offered = QStringLiteral("Pending Zoze: Renew the lease +1 \u00b7 ");
    QList<AccessibleTree::Node> found;
    ASSERT_TRUE(waitUntil(
        [&] {
            found.clear();
            if (!venkal)
                return false;
            for (const AccessibleTree::Node& node :
                tree->findNamed(*venkal, [&](const QString& name) { return name.startsWith(offered); })) {
                const std::optional<QRect> place = tree->extents(node);
                if ((tree->states(node) & kShowingState) && place && place->width() > 0)
                    found.append(node);
            }
            return found.size() == 1;
        },
        "the parked cast offered on the Home page by what it holds"))
        << session->venkal().output().right(4000).toStdString();
    const QString offeredName = tree->name(found.first());
    std::fprintf(stdout, "e2e: the Home page offers \"%s\"\n", qPrintable(offeredName));
    std::fflush(stdout);
    ASSERT_TRUE(tree->doAction(found.first(), { QStringLiteral("Press") }));
    ASSERT_NO_FATAL_FAILURE(awaitPreview(titles));
    ASSERT_NO_FATAL_FAILURE(confirmWithSpace());
    ASSERT_NO_FATAL_FAILURE(expectNotesOnce(titles));
    EXPECT_TRUE(waitUntil([&] { return !accessibleNamed(offeredName); }, "the resumed cast no longer offered"));
}

// A confirmed cast killed while it writes its notes, on a desktop without a tray, and its effect
// ledger damaged while Venkal is down: the next start keeps the ledger aside, and the notice on
// the screen, as a screen reader reads it, names each of the parked cast's notes and the app to
// check, whole, beneath what the damage means.
TEST_F(CastEndToEnd, ADamagedCastLedgerBesideAParkedConfirmedCastNamesItsNotesOnTheScreen)
{
    const QString started = start(castOptions());
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    const QStringList titles { QStringLiteral("Call the bank"), QStringLiteral("Cancel the gym"), QStringLiteral("Book the dentist") };
    QStringList written;
    ASSERT_NO_FATAL_FAILURE(killWhileTheCastWrites(QStringLiteral("Call the bank, cancel the gym and book the dentist"), titles, written));

    // The ledger's newest records are in its journal; a ledger not yet compacted has only them.
    const QDir folder(session->venkalDataFolder() + QStringLiteral("/ContentCast"));
    QStringList ledgerFiles = folder.entryList({ QStringLiteral("effects-v1.enc"), QStringLiteral("effects-v1.enc.journal") }, QDir::Files);
    ASSERT_FALSE(ledgerFiles.isEmpty()) << folder.entryList().join(QLatin1Char(' ')).toStdString();
    std::sort(ledgerFiles.begin(), ledgerFiles.end());
    const QString damagedFile = folder.filePath(ledgerFiles.last());
    ASSERT_FALSE(overwriteInMiddle(damagedFile).isEmpty()) << damagedFile.toStdString();

    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_EQ(attachAccessibility(), QString());
    QStringList detail { QStringLiteral("The record was damaged; a copy was kept. New items can be created again. Items confirmed earlier "
                                        "are not created twice, but Venkal can no longer tell whether they were created: check in the "
                                        "connected app before asking for them again.") };
    for (const QString& title : titles)
        detail << QStringLiteral("\u201c%1\u201d may have been written; check Obsidian Vault.").arg(title);
    const QString expected = detail.join(QLatin1Char('\n'));
    // Every reading of the notice is kept for the failure's message.
    QStringList heard;
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const AccessibleTree::Node& node : shownNamed(QStringLiteral("Venkal repaired its record of created items"))) {
                if (const QString description = tree->description(node); !heard.contains(description))
                    heard << description;
            }
            return heard.contains(expected);
        },
        "the notice read on the screen with the parked cast's notes"))
        << "heard: " << heard.join(QStringLiteral(" | ")).toStdString() << "\n" << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(folder.entryList({ QFileInfo(damagedFile).fileName() + QStringLiteral(".corrupt-*") }, QDir::Files).size(), 1)
        << folder.entryList().join(QLatin1Char(' ')).toStdString();
    std::fprintf(stdout, "e2e: killed with %lld of %lld notes written; the notice reads:\n%s\n", static_cast<long long>(written.size()),
        static_cast<long long>(titles.size()), qPrintable(expected));
    std::fflush(stdout);
}

// SIGKILL while a confirmed cast writes its notes, on the profile a person has: the next start
// keeps what the cast had not written, lists it in the tray's "Pending Zoze", and resuming it
// writes each unwritten note once; the notes written before the kill are not written again.
TEST_F(CastEndToEnd, ACastKilledMidWriteWritesItsUnwrittenNotesOnceWhenResumedAtTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest());
    const QStringList titles { QStringLiteral("Call the bank"), QStringLiteral("Cancel the gym"), QStringLiteral("Book the dentist"),
        QStringLiteral("Order the paint"), QStringLiteral("Email the landlord") };
    QStringList written;
    ASSERT_NO_FATAL_FAILURE(killWhileTheCastWrites(
        QStringLiteral("Call the bank, cancel the gym, book the dentist, order the paint and email the landlord"), titles, written));
    std::fprintf(stdout, "e2e: killed with %lld of %lld notes written\n", static_cast<long long>(written.size()),
        static_cast<long long>(titles.size()));
    std::fflush(stdout);

    ASSERT_NO_FATAL_FAILURE(startAgain());
    std::optional<DbusMenuNode> shown;
    ASSERT_TRUE(pendingInTray(1, shown)) << session->venkal().output().right(4000).toStdString();
    ASSERT_NO_FATAL_FAILURE(resumeFromTray(*shown));
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kCastPreviewPanelRole); }, "the resumed cast's panel"))
        << session->venkal().output().right(4000).toStdString();
    // A confirmed cast goes on by itself; what its rows say is printed for the run's output.
    const auto rowStates = [&] {
        QStringList states;
        for (const AccessibleTree::Node& node : tree->findNamed(*venkal, [](const QString& name) {
                 return name.startsWith(QLatin1String("Unverified")) || name.startsWith(QLatin1String("Waiting"))
                     || name == QLatin1String("Created") || name == QLatin1String("Not created");
             }))
            states << tree->name(node);
        return states;
    };
    waitUntil([&] { return !rowStates().isEmpty(); }, "the resumed rows' states");
    std::fprintf(stdout, "e2e: the resumed cast's rows: %s\n", qPrintable(rowStates().join(QStringLiteral(" | "))));
    std::fflush(stdout);
    const QStringList pressed = checkUntilEveryNoteIsWritten(titles);
    std::fprintf(stdout, "e2e: pressed on the resumed panel: %s; its rows: %s\n", qPrintable(pressed.join(QStringLiteral(", "))),
        qPrintable(rowStates().join(QStringLiteral(" | "))));
    std::fflush(stdout);
    ASSERT_NO_FATAL_FAILURE(expectVaultHoldsOnce(titles));
    // The notes written before the kill are the same files, untouched.
    for (const QString& file : written)
        EXPECT_TRUE(vaultFiles().contains(file)) << file.toStdString();
}

// SIGKILL while a cast writes its notes, on the profile a person has; at the next start the
// resumed cast's panel shows the note in flight unverified and the later ones waiting behind it,
// and the person closes it with its Done (a press as a screen reader makes it). The waiting notes
// were confirmed and never stopped: the cast is listed again in "Pending Zoze", started again it
// is still there, and resumed and checked it writes every unwritten note once.
TEST_F(CastEndToEnd, ACastKilledMidWriteAndClosedWhileItsNotesWaitKeepsThemForTheNextResume)
{
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest());
    const QStringList titles { QStringLiteral("Water the ferns"), QStringLiteral("Oil the hinge"), QStringLiteral("Fix the tap"),
        QStringLiteral("Sort the mail"), QStringLiteral("Clean the grill") };
    QStringList written;
    ASSERT_NO_FATAL_FAILURE(killWhileTheCastWrites(
        QStringLiteral("Water the ferns, oil the hinge, fix the tap, sort the mail and clean the grill"), titles, written));

    const auto waiting = [&] {
        return tree->findNamed(*venkal, [](const QString& name) { return name.startsWith(QLatin1String("Waiting")); }).size();
    };
    const auto resume = [&] {
        std::optional<DbusMenuNode> shown;
        ASSERT_TRUE(pendingInTray(1, shown)) << session->venkal().output().right(4000).toStdString();
        ASSERT_NO_FATAL_FAILURE(resumeFromTray(*shown));
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kCastPreviewPanelRole); }, "the resumed cast's panel"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(waitUntil([&] { return waiting() > 0; }, "notes waiting behind the one in doubt"))
            << "the kill left no note in doubt, or the waiting ones were dropped\n" << session->venkal().output().right(4000).toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(startAgain());
    ASSERT_NO_FATAL_FAILURE(resume());
    const std::optional<AccessibleTree::Node> done = tree->firstNamed(*venkal, QStringLiteral("Done"));
    ASSERT_TRUE(done);
    ASSERT_TRUE(tree->doAction(*done, { QStringLiteral("Press") }));
    ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(kCastPreviewPanelRole); }, "the panel closed by Done"));
    std::optional<DbusMenuNode> listed;
    const bool listedAgain = static_cast<bool>(pendingInTray(1, listed));
    if (!listedAgain && vaultFiles().size() == titles.size()) {
        // The note in doubt was settled by its read-back before Done reached the panel, and the
        // cast went on by itself with the notes behind it: nothing was left to keep, and each
        // note must be there once.
        std::fprintf(stdout, "e2e: the resumed cast settled and wrote its waiting notes before the close\n");
        std::fflush(stdout);
        ASSERT_NO_FATAL_FAILURE(expectVaultHoldsOnce(titles));
        return;
    }
    EXPECT_TRUE(listedAgain) << "the cast with its waiting notes is listed again";
    EXPECT_EQ(vaultFiles(), written) << "nothing written by the close";

    ASSERT_TRUE(session->killVenkal());
    ASSERT_NO_FATAL_FAILURE(startAgain());
    ASSERT_NO_FATAL_FAILURE(resume());
    const QStringList pressed = checkUntilEveryNoteIsWritten(titles);
    std::fprintf(stdout, "e2e: killed with %lld of %lld notes written, closed while %lld waited; pressed on the resumed panel: %s\n",
        static_cast<long long>(written.size()), static_cast<long long>(titles.size()),
        static_cast<long long>(titles.size() - written.size() - 1), qPrintable(pressed.join(QStringLiteral(", "))));
    std::fflush(stdout);
    ASSERT_NO_FATAL_FAILURE(expectVaultHoldsOnce(titles));
    for (const QString& file : written)
        EXPECT_TRUE(vaultFiles().contains(file)) << file.toStdString();
}

// SIGKILL while a confirmed cast's first note goes into Gnote (its write begun, its record not
// yet made), on the profile a person has. Gnote offers no way to look for a note the write did not
// name, so at the next start the resumed cast's row asks the person, and the notes behind it wait.
// The person looks into Gnote and answers by keyboard; the cast goes on, and Gnote holds each note
// once.
TEST_F(CastEndToEnd, ACastKilledInItsFirstGnoteWriteAsksThePersonAndGoesOnOnceByTheKeyboardAnswerAtTheNextStart)
{
    std::optional<GnoteWriteKilled> killed;
    ASSERT_NO_FATAL_FAILURE(killInTheFirstGnoteWrite(GnoteAfterTheKill::resumed, killed));
    if (killed->recordedBeforeTheKill)
        GTEST_SKIP() << "Gnote answered the first write before it was held: no write was cut off before its record";
    ASSERT_NO_FATAL_FAILURE(answerTheResumedRowAndExpectEachNoteOnce(*killed, killed->left.size() > killed->before.size()));
}

// The same kill, and Gnote killed too while it still holds the write's call unread, so the note
// is never made. The resumed row asks; the person, who finds nothing in Gnote, answers "Not
// created" by keyboard: the note is written once in its place, the cast goes on with the rest,
// and Gnote holds each note once.
TEST_F(CastEndToEnd, ACastWhoseFirstGnoteNoteWasNeverMadeWritesItOnceWhenThePersonAnswersNotCreated)
{
    std::optional<GnoteWriteKilled> killed;
    ASSERT_NO_FATAL_FAILURE(killInTheFirstGnoteWrite(GnoteAfterTheKill::killed, killed));
    if (killed->recordedBeforeTheKill)
        GTEST_SKIP() << "Gnote answered the first write before it was held: no write was cut off before its record";
    // Gnote ended before it read the call, so the note is nowhere. The notes it keeps after its
    // restart are those the cast's notes are counted against.
    for (const QString& uri : killed->left) {
        if (!killed->before.contains(uri))
            GTEST_SKIP() << "Gnote made and kept the note before it was held: " << uri.toStdString();
    }
    killed->before = killed->left;
    ASSERT_NO_FATAL_FAILURE(answerTheResumedRowAndExpectEachNoteOnce(*killed, false));
}

// A parked cast whose file is damaged on disk before the user picks it from "Pending Zoze": it is
// not lost and not shown. Its bytes are kept beside it, the status panel says what became of it
// (no tray needed to read it), the error center has its entry, and the tray no longer offers it.
TEST_F(CastEndToEnd, ADamagedParkedCastPickedFromTheTrayIsKeptAsideAndSaidOnTheStatusPanel)
{
    ASSERT_NO_FATAL_FAILURE(startWithTray());
    const QStringList titles { QStringLiteral("Sweep the porch"), QStringLiteral("Feed the cat") };
    ASSERT_NO_FATAL_FAILURE(castSelection(QStringLiteral("Sweep the porch and feed the cat"), titles));
    std::optional<DbusMenuNode> shown;
    ASSERT_NO_FATAL_FAILURE(parkByOpeningSmartActions(shown));
    const DbusMenuNode* pending = shown->find(QStringLiteral("Pending Zoze"));
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);

    const QDir parkedFolder(session->venkalDataFolder() + QStringLiteral("/ContentCast/pending"));
    const QStringList parked = parkedFolder.entryList({ QStringLiteral("*.enc") }, QDir::Files);
    ASSERT_EQ(parked.size(), 1) << parkedFolder.path().toStdString();
    const QByteArray damaged = overwriteInMiddle(parkedFolder.filePath(parked.first()));
    ASSERT_FALSE(damaged.isEmpty());

    desk->click(trayItem, pending->children.first().id);
    EXPECT_TRUE(waitUntil([&] { return !shownNamed(QStringLiteral("A saved Zoze could not be opened")).isEmpty(); },
        "the status panel saying the saved Zoze could not be opened"))
        << session->venkal().output().right(4000).toStdString();
    const QStringList kept = parkedFolder.entryList({ parked.first() + QStringLiteral(".corrupt-*") }, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << parkedFolder.entryList().join(' ').toStdString();
    QFile copy(parkedFolder.filePath(kept.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged) << "its bytes as they were";
    // The error center's log is a document of the file store under the data folder.
    const QProcessEnvironment environment = session->desktop().environment();
    const QString dataHome = environment.value("XDG_DATA_HOME", environment.value("HOME") + QStringLiteral("/.local/share"));
    const auto recorded = [&] {
        QDirIterator files(dataHome, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("A saved cast was damaged and kept aside"))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(recorded, "the error center's entry")) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            shown = trayMenu();
            return shown && !shown->find(QStringLiteral("Pending Zoze"));
        },
        "the damaged cast no longer offered"))
        << (shown ? shown->describe().join('\n').toStdString() : std::string("no menu"));
    EXPECT_FALSE(session->windowWithRoleShown(kCastPreviewPanelRole));
    EXPECT_TRUE(vaultFiles().isEmpty());
}

// SIGKILL at spread moments of a confirmed cast of five notes, on the profile a person has (a
// stored guest's, or a signed-in account's): with
// two or four notes in the vault (the kill lands in or between writes) and with all five. Started
// again on the same profile, a cast left with a note not recorded is listed once and resumed, and
// the person answers the note in doubt as the panel asks; one with every note recorded is not
// listed. Either way the vault ends with each note once, and one more start lists nothing and
// writes nothing.
struct CastKillMoment {
    const char* name;
    qsizetype notesInTheVault;
    // The kill waits for the last note's outcome recorded, not only for its file.
    bool lastRecorded = false;
    // The resumed panel is closed with its Done while notes wait behind the one in doubt, and the
    // cast resumed once more: what waited was confirmed and never stopped.
    bool closedWhileWaiting = false;
    // On a signed-in account's profile rather than the stored guest's.
    bool signedIn = false;
};

class CastKilledAcrossItsWrites : public CastEndToEnd, public ::testing::WithParamInterface<CastKillMoment> { };

TEST_P(CastKilledAcrossItsWrites, EachNoteIsInTheVaultOnceAndTheCastIsNotLeftPending)
{
    DictationSession::Options options = castOptions();
    if (GetParam().signedIn)
        options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("uid-ana") };
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest(std::move(options)));
    const QStringList titles { QStringLiteral("Feed the cat"), QStringLiteral("Wash the car"), QStringLiteral("Pay the rent"),
        QStringLiteral("Call the vet"), QStringLiteral("Mend the fence") };
    // A note can be in the vault with its outcome not yet recorded: the kill fell between the two,
    // and that note is in doubt until it is read back.
    static const QRegularExpression recordedCreated(QStringLiteral("content_action_cast_outcome [^\n]*status=\"created\""));
    const auto recordedNow = [&] { return QString::fromUtf8(session->venkal().output()).count(recordedCreated); };
    QStringList written;
    if (GetParam().lastRecorded) {
        ASSERT_NO_FATAL_FAILURE(castSelection(
            QStringLiteral("Feed the cat, wash the car, pay the rent, call the vet and mend the fence"), titles));
        ASSERT_NO_FATAL_FAILURE(pressCreate());
        ASSERT_TRUE(waitUntil([&] { return recordedNow() >= titles.size(); }, "every note recorded created"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(session->killVenkal());
        written = vaultFiles();
    } else {
        ASSERT_NO_FATAL_FAILURE(killWhileTheCastWrites(QStringLiteral("Feed the cat, wash the car, pay the rent, call the vet and mend the fence"),
            titles, written, GetParam().notesInTheVault));
    }
    const qsizetype recorded = recordedNow();
    std::fprintf(stdout, "e2e: killed with %lld of %lld notes written, %lld recorded\n", static_cast<long long>(written.size()),
        static_cast<long long>(titles.size()), static_cast<long long>(recorded));
    std::fflush(stdout);
    if (written.size() < titles.size()) {
        EXPECT_FALSE(castToldSucceeded()) << "a cast killed with notes to write was told as succeeded";
    }

    ASSERT_NO_FATAL_FAILURE(startAgain());
    // The log of the last record can be lost to the kill while the record itself is on disk, so
    // the start tells which it was: the cast listed, or settled with nothing kept.
    std::optional<DbusMenuNode> shown;
    const auto listed = [&] {
        shown = trayMenu();
        const DbusMenuNode* pending = shown ? shown->find(QStringLiteral("Pending Zoze")) : nullptr;
        return pending && pending->children.size() == 1;
    };
    const auto settled = [&] { return !QFile::exists(castRecoveryFile()) && parkedCasts().isEmpty(); };
    ASSERT_TRUE(waitUntil([&] { return listed() || settled(); }, "the cast listed or settled by the start"))
        << session->venkal().output().right(4000).toStdString();
    if (!listed()) {
        EXPECT_EQ(written.size(), titles.size()) << "a cast with notes to write is not listed";
        EXPECT_GE(recorded, titles.size() - 1) << "a cast with more than its last note unrecorded was settled";
    } else {
        ASSERT_NO_FATAL_FAILURE(resumeFromTray(*shown));
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kCastPreviewPanelRole); }, "the resumed cast's panel"))
            << session->venkal().output().right(4000).toStdString();
        if (GetParam().closedWhileWaiting) {
            ASSERT_NO_FATAL_FAILURE(closeWhileNotesWaitAndResume(titles));
        }
        const QStringList pressed = checkUntilEveryNoteIsWritten(titles);
        std::fprintf(stdout, "e2e: pressed on the resumed panel: %s\n", qPrintable(pressed.join(QStringLiteral(", "))));
        std::fflush(stdout);
        // The note in doubt is in the vault before it is read back: the run is settled once every
        // note is recorded created.
        EXPECT_TRUE(waitUntil([&] { return recordedNow() >= titles.size(); },
            "every note recorded created"))
            << session->venkal().output().right(4000).toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(expectVaultHoldsOnce(titles));
    for (const QString& file : written)
        EXPECT_TRUE(vaultFiles().contains(file)) << file.toStdString();

    const QStringList vault = vaultFiles();
    const QByteArray text = vaultText();
    ASSERT_TRUE(session->killVenkal());
    ASSERT_NO_FATAL_FAILURE(startAgain());
    // The start settles a cast it finds with every note written: its saved preview goes and
    // nothing is parked in its place.
    EXPECT_TRUE(waitUntil(settled, "no cast kept to resume"))
        << "kept: " << parkedCasts().join(QLatin1Char(' ')).toStdString() << "\n" << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(noCastPendingInTray()) << "a cast with every note written is still listed";
    EXPECT_EQ(vaultFiles(), vault);
    EXPECT_EQ(vaultText(), text);
}

INSTANTIATE_TEST_SUITE_P(NotesWrittenAtTheKill, CastKilledAcrossItsWrites,
    ::testing::Values(CastKillMoment { "TwoNotesInTheVault", 2 }, CastKillMoment { "FourNotesInTheVault", 4 },
        CastKillMoment { "EveryNoteInTheVault", 5 }, CastKillMoment { "EveryNoteRecorded", 5, true },
        CastKillMoment { "TwoNotesInTheVaultClosedWhileTheRestWait", 2, false, true },
        CastKillMoment { "FourNotesInTheVaultClosedWhileTheRestWait", 4, false, true },
        CastKillMoment { "SignedInTwoNotesInTheVault", 2, false, false, true },
        CastKillMoment { "SignedInEveryNoteRecorded", 5, true, false, true },
        CastKillMoment { "SignedInFourNotesInTheVaultClosedWhileTheRestWait", 4, false, true, true }),
    [](const ::testing::TestParamInfo<CastKillMoment>& info) { return std::string(info.param.name); });

// The same sweep for a spoken voice command of five notes, on the stored guest's profile and on a
// signed-in account's: killed with two or four notes in the vault, with all five, and once the run
// is accounted. Started again, a run with a note not recorded is listed once in "Pending Vozudi
// Ridi" and resumed; a run with every note recorded is not listed. The vault ends with each note
// once, the Home page counts the run once, and one more start lists nothing, writes nothing and
// counts nothing again.
//
// An earlier build's start settled only the snapshot it was in the middle of and parked any other
// as it stood. Its record is made here as that build left it: the run's sealed snapshot moved (or
// its bytes copied while the run went on) into the pending folder. One whose notes are all
// recorded is counted once and listed at no start; one with notes owed is listed and resumed.
enum class ParkedByAnEarlierBuild {
    no,
    // The snapshot left by the kill, moved there before the start.
    asKilled,
    // Its bytes read while the run wrote, put there after the run ended and was accounted.
    afterTheRunEnded,
};

struct VoiceCommandKillMoment {
    const char* name;
    qsizetype notesInTheVault;
    // The kill waits for the run's accounting, not only for its files.
    bool accounted = false;
    bool signedIn = false;
    bool closedWhileWaiting = false;
    ParkedByAnEarlierBuild parked = ParkedByAnEarlierBuild::no;
};

// `bytes` as a parked snapshot of the voice commands' folder `saved`, named and kept as the store
// names and keeps them.
::testing::AssertionResult parkSnapshotBytes(const QString& saved, const QByteArray& bytes)
{
    const QString pending = saved + QStringLiteral("/pending");
    if (!QDir().mkpath(pending) || !QFile::setPermissions(pending, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return ::testing::AssertionFailure() << "the pending folder could not be made";
    QFile file(pending + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".enc"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return ::testing::AssertionFailure() << "the parked snapshot could not be written";
    return ::testing::AssertionSuccess();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class VoiceCommandKilledAcrossItsWrites : public CastEndToEnd, public ::testing::WithParamInterface<VoiceCommandKillMoment> { };

TEST_P(VoiceCommandKilledAcrossItsWrites, EachNoteIsInTheVaultOnceAndTheRunIsCountedOnceAndNotLeftPending)
{
    DictationSession::Options options = castOptions();
    if (GetParam().signedIn)
        options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("uid-ana") };
    ASSERT_NO_FATAL_FAILURE(startOnStoredGuest(std::move(options)));
    const QString listing = QStringLiteral("Pending Vozudi Ridi");
    const QStringList titles { QStringLiteral("Rake the leaves"), QStringLiteral("Fill the tank"), QStringLiteral("Ring the plumber"),
        QStringLiteral("Pack the tent"), QStringLiteral("Buy the stamps") };
    const SpokenClip clip = SpokenClip::make(
        QStringLiteral("note rake the leaves, fill the tank, ring the plumber, pack the tent and buy the stamps"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_TRUE(session->setCreatedVaultNotes(titles)) << "the test backend did not take the notes";
    const QString spoken = session->speakVoiceCommand(clip);
    ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
    ASSERT_NO_FATAL_FAILURE(awaitPreview(titles));
    ASSERT_NO_FATAL_FAILURE(pressCreate());
    const auto accounted = [&] { return session->venkal().output().contains("vc_run_finished "); };
    const QString saved = session->venkalDataFolder() + QStringLiteral("/VoiceCommandPreview");
    const QString current = saved + QStringLiteral("/preview-v1.enc");
    const auto settled = [&] {
        return !QFile::exists(current) && QDir(saved + QStringLiteral("/pending")).entryList(QDir::Files).isEmpty();
    };
    const ParkedByAnEarlierBuild parked = GetParam().parked;
    QByteArray snapshotWhileWriting;
    if (parked == ParkedByAnEarlierBuild::afterTheRunEnded) {
        ASSERT_TRUE(waitUntil([&] { return !vaultFiles().isEmpty(); }, "the run's first note written"))
            << session->venkal().output().right(4000).toStdString();
        snapshotWhileWriting = fileBytes(current);
        ASSERT_FALSE(snapshotWhileWriting.isEmpty()) << "no snapshot read while the run wrote";
        ASSERT_TRUE(waitUntil([&] { return accounted() && settled(); }, "the run ended and accounted"))
            << session->venkal().output().right(4000).toStdString();
    }
    if (GetParam().accounted) {
        ASSERT_TRUE(waitUntil(accounted, "the run accounted")) << session->venkal().output().right(4000).toStdString();
    } else {
        ASSERT_TRUE(waitUntil([&] { return vaultFiles().size() >= GetParam().notesInTheVault; }, "the notes before the kill written"))
            << session->venkal().output().right(4000).toStdString();
    }
    ASSERT_TRUE(session->killVenkal());
    if (parked == ParkedByAnEarlierBuild::asKilled) {
        const QByteArray left = fileBytes(current);
        ASSERT_FALSE(left.isEmpty()) << "the kill left no snapshot";
        ASSERT_TRUE(parkSnapshotBytes(saved, left));
        ASSERT_TRUE(QFile::remove(current));
    } else if (parked == ParkedByAnEarlierBuild::afterTheRunEnded) {
        ASSERT_TRUE(parkSnapshotBytes(saved, snapshotWhileWriting));
    }
    const QStringList written = vaultFiles();
    std::fprintf(stdout, "e2e: killed with %lld of %lld notes written%s\n", static_cast<long long>(written.size()),
        static_cast<long long>(titles.size()), GetParam().accounted ? ", the run accounted" : "");
    std::fflush(stdout);
    if (GetParam().notesInTheVault < titles.size()) {
        ASSERT_LT(written.size(), titles.size()) << "the kill landed after every write";
    }

    ASSERT_NO_FATAL_FAILURE(startAgain());
    std::optional<DbusMenuNode> shown;
    const auto listed = [&] {
        shown = trayMenu();
        const DbusMenuNode* pending = shown ? shown->find(listing) : nullptr;
        return pending && pending->children.size() == 1;
    };
    ASSERT_TRUE(waitUntil([&] { return listed() || settled(); }, "the run listed or settled by the start"))
        << session->venkal().output().right(4000).toStdString();
    if (parked == ParkedByAnEarlierBuild::afterTheRunEnded) {
        EXPECT_TRUE(waitUntil(settled, "the parked run settled by the start")) << session->venkal().output().right(4000).toStdString();
        EXPECT_FALSE(listed()) << "a parked run with every note recorded is still listed";
    }
    if (!listed()) {
        EXPECT_EQ(written.size(), titles.size()) << "a run with notes to write is not listed";
    } else {
        ASSERT_NO_FATAL_FAILURE(resumeFromTray(*shown, listing));
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kCastPreviewPanelRole); }, "the resumed run's panel"))
            << session->venkal().output().right(4000).toStdString();
        if (GetParam().closedWhileWaiting) {
            ASSERT_NO_FATAL_FAILURE(closeWhileNotesWaitAndResume(titles, listing));
        }
        const QStringList pressed = checkUntilEveryNoteIsWritten(titles);
        std::fprintf(stdout, "e2e: pressed on the resumed panel: %s\n", qPrintable(pressed.join(QStringLiteral(", "))));
        std::fflush(stdout);
        // Its saved state goes once every note is recorded.
        EXPECT_TRUE(waitUntil(settled, "the resumed run settled")) << session->venkal().output().right(4000).toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(expectVaultHoldsOnce(titles));
    for (const QString& file : written)
        EXPECT_TRUE(vaultFiles().contains(file)) << file.toStdString();
    EXPECT_TRUE(dashboardCountsOneRun()) << "the run counted once\n" << session->venkal().output().right(3000).toStdString();

    const QStringList vault = vaultFiles();
    const QByteArray text = vaultText();
    ASSERT_TRUE(session->killVenkal());
    ASSERT_NO_FATAL_FAILURE(startAgain());
    EXPECT_TRUE(waitUntil(settled, "no run kept to resume")) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(noCastPendingInTray(listing)) << "a run with every note written is still listed";
    EXPECT_TRUE(dashboardCountsOneRun()) << "the run counted once after one more start\n"
                                         << session->venkal().output().right(3000).toStdString();
    EXPECT_EQ(vaultFiles(), vault);
    EXPECT_EQ(vaultText(), text);
}

INSTANTIATE_TEST_SUITE_P(NotesWrittenAtTheKill, VoiceCommandKilledAcrossItsWrites,
    ::testing::Values(VoiceCommandKillMoment { "TwoNotesInTheVault", 2 }, VoiceCommandKillMoment { "FourNotesInTheVault", 4 },
        VoiceCommandKillMoment { "EveryNoteInTheVault", 5 }, VoiceCommandKillMoment { "RunAccounted", 5, true },
        VoiceCommandKillMoment { "SignedInTwoNotesInTheVault", 2, false, true },
        VoiceCommandKillMoment { "SignedInEveryNoteInTheVault", 5, false, true },
        VoiceCommandKillMoment { "SignedInRunAccounted", 5, true, true },
        VoiceCommandKillMoment { "TwoNotesInTheVaultClosedWhileTheRestWait", 2, false, false, true },
        VoiceCommandKillMoment { "SignedInFourNotesInTheVaultClosedWhileTheRestWait", 4, false, true, true },
        VoiceCommandKillMoment { "TwoNotesInTheVaultParkedByAnEarlierBuild", 2, false, false, false, ParkedByAnEarlierBuild::asKilled },
        VoiceCommandKillMoment { "RunEndedParkedByAnEarlierBuild", 5, true, false, false, ParkedByAnEarlierBuild::afterTheRunEnded },
        VoiceCommandKillMoment { "SignedInRunEndedParkedByAnEarlierBuild", 5, true, true, false, ParkedByAnEarlierBuild::afterTheRunEnded }),
    [](const ::testing::TestParamInfo<VoiceCommandKillMoment>& info) { return std::string(info.param.name); });

} // namespace
} // namespace venkal::testing
