// What the person said survives the faults of sound and time around a recording, with the real
// program on a private desktop: the program itself stopped for seconds mid-sentence, the
// microphone's source removed, the default source switched, a stop pressed at once after the
// start. Each dictation is checked where the person looks (the field, the HUD) and by what
// reached the backend.
#include "platform/system/files/bounded_file_lock.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/accessibility_event_recorder.h"
#include "tests/support/desktop/accessible_tree.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/services/private_pulse_server.h"
#include "tests/support/services/slow_uplink_proxy.h"
#include "tests/support/runner/test_wait.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <cstdio>
#include <optional>

#include <sys/statvfs.h>
#include <unistd.h>

namespace venkal::testing {
namespace {

const QString kFaultTranscript = QStringLiteral("Hello from Venkal.");
const QString kFaultFieldBefore = QStringLiteral("Note: ");

void faultSay(const QString& line)
{
    std::fprintf(stdout, "e2e: %s\n", qPrintable(line));
    std::fflush(stdout);
}

class RecordingFaultsEndToEnd : public E2eSessionTest {
protected:
    QString startSessionWithClip(std::optional<DictationSession::Options::CustomAssistant> assistant = std::nullopt,
        std::function<QString()> beforeVenkal = {},
        std::optional<DictationSession::Options::SignedInAccount> signedIn = std::nullopt, bool secretService = true)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.transcript = kFaultTranscript;
        options.secretService = secretService;
        options.customAssistant = assistant;
        options.beforeVenkal = std::move(beforeVenkal);
        options.signedInAccount = signedIn;
        options.vaultConnector = withTheVault;
        options.settings = storedSettings;
        session = std::make_unique<DictationSession>(options);
        if (const QString started = session->start(); !started.isEmpty())
            return started;
        clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
        return clip.error;
    }

    // The target's single-line field holding "Note: " with the caret at its end and the focus.
    QString intoTheField()
    {
        TargetApp& target = session->target();
        if (!target.setText(QStringLiteral("singleLine"), kFaultFieldBefore))
            return QStringLiteral("the field: ") + target.errorText();
        if (const QString focused = session->focusTarget(QStringLiteral("singleLine")); !focused.isEmpty())
            return focused;
        if (!target.command({ { "command", "select" }, { "field", "singleLine" }, { "start", kFaultFieldBefore.size() },
                { "length", 0 } }))
            return QStringLiteral("cannot place the caret: ") + target.errorText();
        return {};
    }

    // The double tap, and the recording HUD up; empty, else why not.
    QString startRecording()
    {
        if (session->doubleTapControl() < 0)
            return QStringLiteral("xdotool could not press the shortcut");
        if (!waitUntil([&] { return session->statusHudShown(); }, "the recording to run after the start"))
            return QStringLiteral("no recording; Venkal's log:\n") + QString::fromUtf8(session->venkal().output().right(3000));
        return {};
    }

    // A fresh session, its recording running into the field, and the clip's words measured.
    QString recordingIntoTheField(double& spoken)
    {
        if (const QString started = startSessionWithClip(); !started.isEmpty())
            return started;
        if (const QString field = intoTheField(); !field.isEmpty())
            return field;
        if (const QString recording = startRecording(); !recording.isEmpty())
            return recording;
        spoken = e2eSpeechSeconds(clip.wavPath);
        return spoken > 0.5 ? QString() : QStringLiteral("sox could not measure the spoken clip");
    }

    // The text in the field (or, when a busy machine took the delivery past its lease, waiting
    // in the fallback panel: the words are the person's either way, and the subject here is
    // the recording), and the words' length in the one upload of this test.
    void expectTheWordsLanded(double atLeastSeconds)
    {
        const QString expected = kFaultFieldBefore + kFaultTranscript;
        ASSERT_TRUE(waitUntil([&] { return !e2eReceipts(session->venkal().output()).isEmpty(); }, "the delivery's receipt"))
            << session->venkal().output().right(4000).toStdString();
        if (e2eLostToTheClock(e2eReceipts(session->venkal().output()).last(), E2eDelivery::written)) {
            faultSay(QStringLiteral("the delivery was lost to the clock: the words wait in the fallback panel"));
            EXPECT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-insert-fallback-hud"); },
                "the words offered in the fallback panel"));
        } else {
            EXPECT_TRUE(session->target().waitForFieldText(QStringLiteral("singleLine"), expected))
                << "the words never arrived; Venkal's log:\n" << session->venkal().output().right(4000).toStdString();
        }
        const QList<QJsonObject> polish = e2ePolishRequests(*session);
        ASSERT_EQ(polish.size(), 1) << "one upload of the recording";
        const double uploaded = e2eSpeechSeconds(polish.last().value("audio_path").toString());
        faultSay(QStringLiteral("words uploaded %1 s, at least %2 s expected").arg(uploaded, 0, 'f', 2).arg(atLeastSeconds, 0, 'f', 2));
        EXPECT_GE(uploaded, atLeastSeconds) << "the upload lost words the person said";
    }

    // The words in the field after "Note: ", or waiting in the fallback panel when a busy machine
    // took the delivery past its lease.
    bool wordsInTheFieldOrOffered()
    {
        const std::optional<QJsonObject> field = session->target().lastFieldState(QStringLiteral("singleLine"));
        return (field && field->value("text").toString() == kFaultFieldBefore + kFaultTranscript)
            || session->windowWithRoleShown("venkal-insert-fallback-hud");
    }

    // The words written after "Note: " by the delivery whose receipt the log holds after `from`,
    // or waiting in the fallback panel when a busy machine took that delivery past its lease: a
    // write refused for any other reason leaves the words in the panel alone, which is a fault.
    // A start with no tray opens Venkal's window, which may hold the focus when the words come:
    // with no field to write into they are the person's to place, from the panel.
    ::testing::AssertionResult wordsLandedSince(qsizetype from)
    {
        QList<QJsonObject> receipts;
        const auto noField = [&] {
            return session->venkal().output().indexOf("manual_copy_reason=\"no_focused_editable_element\"", from) >= 0;
        };
        if (!waitUntil([&] { return !(receipts = e2eReceipts(session->venkal().output().mid(from))).isEmpty() || noField(); },
                "the delivery's receipt"))
            return ::testing::AssertionFailure() << "no delivery receipt";
        if (receipts.isEmpty()) {
            faultSay(QStringLiteral("no field had the focus: the words wait in the fallback panel"));
            if (waitUntil([&] { return session->windowWithRoleShown("venkal-insert-fallback-hud"); }, "the words offered in the fallback panel"))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "no field had the focus and the words are not offered";
        }
        const QByteArray receipt = QJsonDocument(receipts.last()).toJson(QJsonDocument::Compact);
        if (e2eLostToTheClock(receipts.last(), E2eDelivery::written)) {
            faultSay(QStringLiteral("the delivery was lost to the clock: the words wait in the fallback panel"));
            if (waitUntil([&] { return session->windowWithRoleShown("venkal-insert-fallback-hud"); }, "the words offered in the fallback panel"))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "lost to the clock and not offered: " << receipt.toStdString();
        }
        if (session->target().waitForFieldText(QStringLiteral("singleLine"), kFaultFieldBefore + kFaultTranscript))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the words never arrived in the field: " << receipt.toStdString();
    }

    bool signalVenkal(int signal) { return ::kill(pid_t(session->venkal().pid()), signal) == 0; }

    // The request identifier a polish request went out with.
    static QString requestID(const QJsonObject& request)
    {
        const QJsonObject headers = request.value("headers").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            if (it.key().compare(QLatin1String("X-Venkal-Request-ID"), Qt::CaseInsensitive) == 0)
                return it.value().toString();
        }
        return QString();
    }

    // The recordings kept under the session's data folder, any account.
    QStringList keptRecordings() const { return e2eKeptRecordings(*session); }

    // A dictation into the field that the backend fails (500): its recording kept and offered.
    QString aFailedDictation()
    {
        if (const QString field = intoTheField(); !field.isEmpty())
            return field;
        if (!session->setBackendScenario(QStringLiteral("error_json")))
            return QStringLiteral("the backend took no scenario");
        const qsizetype from = session->venkal().output().size();
        if (const QString dictated = session->dictate(clip); !dictated.isEmpty())
            return dictated;
        if (!waitUntil([&] { return session->venkal().output().indexOf("is kept and offered: Send again, Discard", from) >= 0; },
                "the failed recognition's recording kept"))
            return QStringLiteral("no recording kept; Venkal's log:\n") + QString::fromUtf8(session->venkal().output().right(4000));
        return {};
    }

    // A session whose one dictation the backend failed (500): its take kept, the one path in
    // `kept`; empty, else why not.
    QString startedWithOneKeptTake(QStringList& kept)
    {
        if (const QString started = startSessionWithClip(); !started.isEmpty())
            return started;
        if (const QString failed = aFailedDictation(); !failed.isEmpty())
            return failed;
        kept = keptRecordings();
        return kept.size() == 1 ? QString() : QStringLiteral("not one take kept: ") + kept.join(QLatin1Char(' '));
    }

    // Presses the first object of Venkal named `name` that takes a press, as assistive
    // technology does; false once the deadline passed without one.
    static bool pressNamed(AccessibleTree& tree, const AccessibleTree::Node& venkal, const QString& name)
    {
        return waitUntil(
            [&] {
                for (const AccessibleTree::Node& node : tree.findNamed(venkal, name)) {
                    if (tree.doAction(node, { QStringLiteral("Press") }))
                        return true;
                }
                return false;
            },
            qPrintable(name));
    }

    // "Send again" pressed on the offer as assistive technology presses it, and the take
    // delivered; empty, else why not.
    QString sendAgainOnTheOffer()
    {
        E2eScreenReader reader(*session);
        if (const ::testing::AssertionResult bus = reader.listeningToVenkal(); !bus)
            return QString::fromUtf8(bus.message());
        if (!pressNamed(reader.tree, *reader.venkal, QStringLiteral("Send again")))
            return QStringLiteral("no Send again to press");
        if (!session->venkal().waitForOutput("delivered after sending again"))
            return QString::fromUtf8(session->venkal().output().right(4000));
        return {};
    }

    // Venkal's window that holds History on the Dashboard, once it is there.
    static std::optional<AccessibleTree::Node> historyWindowOf(AccessibleTree& tree, const AccessibleTree::Node& venkal)
    {
        for (const AccessibleTree::Node& window : tree.children(venkal)) {
            if (tree.firstNamed(window, QStringLiteral("View all")).has_value())
                return window;
        }
        return std::nullopt;
    }
    // The Dashboard's page scrolled on by the wheel, as a person brings History into view: it lies
    // below the cards at the window's height, and a part out of view reads as hidden, with what it
    // holds. For a read of History that does not hold yet; false, for the read's wait.
    bool scrollOnToHistory(AccessibleTree& tree, const AccessibleTree::Node& venkal)
    {
        e2eWheelPage(session->desktop(), tree, venkal, m_historySweep);
        return false;
    }
    E2eWheelSweep m_historySweep;

    // "Send again" pressed in History's row menu of the one kept recording, as a screen reader
    // drives it: Venkal's window in front (its menus pop up only in the active window), the
    // Dashboard, the row's actions button pressed, and the item pressed where the menu is read,
    // among that button's children (Qt leaves a popup window out of the application's children);
    // empty once pressed, else why not.
    QString sendAgainFromHistorysRowMenu(AccessibleTree& tree, const AccessibleTree::Node& venkal)
    {
        return chooseInHistorysRowMenu(tree, venkal, { QStringLiteral("Send again"), QStringLiteral("Discard") }, QStringLiteral("Send again"));
    }
    // The same for `choice` of the row's menu, which reads `items`; with no choice the menu is
    // left open.
    QString chooseInHistorysRowMenu(
        AccessibleTree& tree, const AccessibleTree::Node& venkal, const QStringList& items, const QString& choice)
    {
        if (const QString activated = session->activateVenkalWindow(); !activated.isEmpty())
            return activated;
        if (!pressNamed(tree, venkal, QStringLiteral("Dashboard")))
            return QStringLiteral("no Dashboard to press");
        const QString rowTitle = QStringLiteral("A recording wasn't sent");
        const auto historyWindow = [&] { return historyWindowOf(tree, venkal); };
        // The row's actions button is named by what it opens, its title and time, and takes a press; pressed, it
        // opens the menu, which is then among its children with the row's items.
        std::optional<AccessibleTree::Node> chosen;
        QStringList heard;
        const bool opened = waitUntil(
            [&] {
                const std::optional<AccessibleTree::Node> window = historyWindow();
                if (!window)
                    return scrollOnToHistory(tree, venkal);
                // Named by the row's title and its time, told apart from another kept take's.
                const auto rowsButton = [&](const QString& name) { return name.startsWith(QStringLiteral("More actions: ") + rowTitle + QStringLiteral(", ")); };
                const QList<AccessibleTree::Node> buttons = tree.findNamed(*window, rowsButton);
                if (buttons.isEmpty())
                    return scrollOnToHistory(tree, venkal);
                for (const AccessibleTree::Node& named : buttons) {
                    for (const AccessibleTree::Node& child : tree.children(named)) {
                        heard.clear();
                        for (const AccessibleTree::Node& item : tree.children(child)) {
                            heard << tree.name(item);
                            if (tree.name(item) == choice)
                                chosen = item;
                        }
                        if (heard == items)
                            return true;
                    }
                    tree.doAction(named, { QStringLiteral("Press") });
                }
                return false;
            },
            "the row's menu reached from its row");
        if (!opened)
            return QStringLiteral("the row's menu was not reached; heard: ") + heard.join(QStringLiteral(", "));
        if (choice.isEmpty())
            return {};
        if (!chosen || !tree.doAction(*chosen, { QStringLiteral("Press") }))
            return QStringLiteral("the menu's ") + choice + QStringLiteral(" took no press");
        return {};
    }

    // How many History entries hold the dictated words (or `text`), as the stored document has
    // them (the session's account's, or with `guest` that guest's); -1 while it cannot be read.
    int dictatedWordsInHistory(const QString& text = kFaultTranscript, const QString& guest = {}) const
    {
        QString path = session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1"));
        if (!guest.isEmpty())
            path.replace(QStringLiteral(".session.firebase.guest-1."), QStringLiteral(".session.firebase.%1.").arg(guest));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
        return int(std::count_if(entries.begin(), entries.end(),
            [&](const QJsonValue& entry) { return entry.toObject().value("outputText").toString() == text; }));
    }

    // What the Dashboard shows, as a screen reader has it: the estimated time saved (its
    // figure's name, empty while a notice stands in for it) and the names inside each AI
    // Dictation card (a card is the one holding content; its heading has the same name).
    struct HomeReading {
        QString timeSaved;
        QList<QStringList> dictationCards;
    };
    // The Dashboard pressed in Venkal's window and read until `shows` holds of it.
    ::testing::AssertionResult homeShows(const std::function<bool(const HomeReading&)>& shows, const char* when,
        HomeReading* read = nullptr)
    {
        E2eScreenReader reader(*session);
        if (::testing::AssertionResult bus = reader.listeningToVenkal(); !bus)
            return bus;
        AccessibleTree& tree = reader.tree;
        const std::optional<AccessibleTree::Node>& venkal = reader.venkal;
        if (const QString activated = session->activateVenkalWindow(); !activated.isEmpty())
            return ::testing::AssertionFailure() << activated.toStdString();
        if (!pressNamed(tree, *venkal, QStringLiteral("Dashboard")))
            return ::testing::AssertionFailure() << "no Dashboard to press";
        HomeReading reading;
        const bool shown = waitUntil(
            [&] {
                reading = {};
                for (const AccessibleTree::Node& card : tree.findNamed(*venkal, QStringLiteral("Estimated time saved"))) {
                    // The figure comes before the legend's parts.
                    if (const auto figure = tree.firstNamed(card, [](const QString& name) { return seconds(name).has_value(); }))
                        reading.timeSaved = tree.name(*figure);
                }
                for (const AccessibleTree::Node& card : tree.findNamed(*venkal, QStringLiteral("AI Dictation"))) {
                    if (tree.children(card).isEmpty())
                        continue;
                    QStringList names;
                    for (const AccessibleTree::Node& node : tree.findNamed(card, [](const QString& name) { return !name.isEmpty(); }))
                        names << tree.name(node);
                    reading.dictationCards << names;
                }
                return shows(reading);
            },
            when);
        if (read)
            *read = reading;
        if (!shown) {
            QStringList cards;
            for (const QStringList& names : std::as_const(reading.dictationCards))
                cards << names.join(QStringLiteral(" | "));
            return ::testing::AssertionFailure() << "the Dashboard shows time saved \"" << reading.timeSaved.toStdString()
                                                 << "\" and the AI Dictation card " << cards.join(QStringLiteral(" / ")).toStdString()
                                                 << ", " << when;
        }
        return ::testing::AssertionSuccess();
    }
    // The seconds of a duration as the Dashboard writes it ("2h 9m 56s"); none for another text.
    static std::optional<qint64> seconds(const QString& duration)
    {
        static const QRegularExpression written(QStringLiteral("^(?:(\\d+)h)? ?(?:(\\d+)m)? ?(?:(\\d+)s)?$"));
        const QRegularExpressionMatch match = written.match(duration);
        if (duration.isEmpty() || !match.hasMatch())
            return std::nullopt;
        return match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 + match.captured(3).toLongLong();
    }

    void killedOnceTheWordsWereInTheField(bool ledgerBusyAtTheStart);

    // A session whose program reaches the test backend through `uplink`, a slow uplink of
    // `bytesPerSecond`, and the clip of `words`; empty, else why not.
    QString startBehindASlowUplink(std::unique_ptr<SlowUplinkProxy>& uplink, qint64 bytesPerSecond, const QString& words,
        const QList<std::pair<QString, QString>>& environment = {},
        std::optional<DictationSession::Options::SignedInAccount> signedIn = std::nullopt)
    {
        DictationSession::Options options = e2eBuildSessionOptions();
        options.transcript = kFaultTranscript;
        options.signedInAccount = signedIn;
        for (const auto& [name, value] : environment)
            options.environment.insert(name, value);
        // The relay is the test's: it outlives this call, as the session does.
        options.beforeVenkal = [this, &uplink, bytesPerSecond]() -> QString {
            uplink = std::make_unique<SlowUplinkProxy>(quint16(QUrl(session->backendOrigin()).port()), bytesPerSecond);
            if (!uplink->isListening())
                return QStringLiteral("the slow uplink does not listen");
            session->setVenkalEnvironment(QStringLiteral("VENKAL_TEST_BACKEND_ORIGIN"), uplink->origin().toString());
            return {};
        };
        session = std::make_unique<DictationSession>(options);
        if (const QString started = session->start(); !started.isEmpty())
            return started;
        clip = SpokenClip::make(words, session->logDirectory());
        return clip.error;
    }
    // The folder the session's takes are kept in.
    QString keptTakesFolder() const { return session->venkalDataFolder() + QStringLiteral("/FailedRecordings"); }
    // Venkal started again with a real disk of `size` (a tmpfs size, "16k") of its own laid over
    // `folder` (the kept-takes folder unless named), in a mount namespace of its own (a user
    // namespace makes that possible without root), checked in its mountinfo. Empty once it runs
    // there; else why not, with `refused` set when the machine refuses the namespaces (the test
    // skips then, saying so).
    QString restartOnASmallDisk(const QString& size, bool& refused, const QString& folder = {})
    {
        refused = false;
        m_smallDiskFolder = folder.isEmpty() ? keptTakesFolder() : folder;
        const QString keptFolder = m_smallDiskFolder;
        if (!QDir().mkpath(keptFolder)
            || !QFile::setPermissions(keptFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return QStringLiteral("cannot make the kept-takes folder");
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        refused = unshare.isEmpty();
        if (refused)
            return QStringLiteral("no unshare on this machine: a small disk of Venkal's own cannot be made");
        // The outer namespace is root's, to mount; the inner one gives Venkal back the person's
        // own user, so the desktop's bus and keyring know it as before.
        const auto smallDisk = [&](const QString& program) {
            return QStringList { QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount -t tmpfs -o size=%1,mode=0700 tmpfs \"$1\" && exec unshare -U --map-user=\"$2\" "
                               "--map-group=\"$3\" \"$4\"")
                    .arg(size),
                QStringLiteral("venkal-small-disk"), keptFolder, QString::number(::getuid()), QString::number(::getgid()), program };
        };
        QProcess probe;
        probe.start(unshare, smallDisk(QStandardPaths::findExecutable(QStringLiteral("true"))));
        refused = !probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0;
        if (refused)
            return QStringLiteral("this machine refuses a user and mount namespace with a tmpfs of its own: ") + probe.errorString()
                + QLatin1Char(' ') + QString::fromLocal8Bit(probe.readAllStandardError());
        session->setVenkalProgram(unshare, smallDisk(session->options().venkalProgram));
        if (const QString restarted = session->restartVenkal(); !restarted.isEmpty())
            return restarted;
        QFile mounts(QStringLiteral("/proc/%1/mountinfo").arg(session->venkal().pid()));
        if (!mounts.open(QIODevice::ReadOnly)
            || !QString::fromUtf8(mounts.readAll()).contains(QLatin1Char(' ') + keptFolder + QLatin1Char(' ')))
            return QStringLiteral("Venkal runs without its small disk");
        return {};
    }
    // The small disk's folder as Venkal sees it, and the files in it.
    QString theSmallDisk() const { return QStringLiteral("/proc/%1/root").arg(session->venkal().pid()) + m_smallDiskFolder; }
    QStringList onTheSmallDisk() const
    {
        QStringList files;
        for (QDirIterator it(theSmallDisk(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        return files;
    }

    // What follows a Send again pressed while a dictation records: nothing, its wait cancelled
    // from its row, a kill, the row's menu opened and closed by Escape during the take, or the
    // dictation's own recognition failing.
    enum class WhileItWaits { nothing, cancelledFromItsRow, killed, itsMenuClosedByEscape, theTakeFails };
    void sendAgainPressedWhileADictationRecords(WhileItWaits then);

    // Whether History's row of a kept take says it waits to be sent; none while a kept take's row
    // is not there to be read, the page then scrolled on towards them. A row is named by its title
    // and time in view or out of it, and what it holds (its actions button, what it says) is
    // there only while it is in view.
    std::optional<bool> historysRowWaits(AccessibleTree& tree, const AccessibleTree::Node& venkal)
    {
        const std::optional<AccessibleTree::Node> window = historyWindowOf(tree, venkal);
        const auto named = [&](const QString& start) {
            return window ? tree.findNamed(*window, [&](const QString& name) { return name.startsWith(start); }).size() : 0;
        };
        const qsizetype buttons = named(QStringLiteral("More actions: A recording wasn't sent, "));
        if (buttons == 0 || buttons < named(QStringLiteral("A recording wasn't sent, "))) {
            scrollOnToHistory(tree, venkal);
            return std::nullopt;
        }
        return named(QStringLiteral("Waiting to send · ")) > 0;
    }

    // A kept take sent again during a voice command, its preview then confirmed or dismissed.
    void sendAgainPressedDuringAVoiceCommand(bool confirmed);

    // The small disk filled by a file of the person's, `filler`, up to `room` bytes. Written
    // unbuffered, down to the last page: a buffered file keeps the block the disk refused and
    // fails every later write with it, leaving up to a block free.
    // A session whose temporary folder, where takes are recorded, lies on a 1 MB disk of its own;
    // empty once there, else why not (`refused` when this machine cannot make the disk).
    QString startWithTheTemporaryFolderOnASmallDisk(bool& refused)
    {
        if (const QString started = startSessionWithClip(); !started.isEmpty())
            return started;
        const QString temporary = session->logDirectory() + QStringLiteral("/venkal-temporary");
        session->setVenkalEnvironment(QStringLiteral("TMPDIR"), temporary);
        return restartOnASmallDisk(QStringLiteral("1m"), refused, temporary);
    }
    // The same, skipped where no small disk can be had: called as ASSERT_NO_FATAL_FAILURE(...),
    // the test then returns when IsSkipped().
    void startOnASmallTemporaryDisk()
    {
        bool refused = false;
        const QString started = startWithTheTemporaryFolderOnASmallDisk(refused);
        if (refused)
            GTEST_SKIP() << started.toStdString();
        ASSERT_EQ(started, QString());
    }
    bool fillTheSmallDisk(const QString& filler, qint64 room)
    {
        QFile file(filler);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        qsizetype written = 0;
        for (const qsizetype size : { 64 * 1024, 512 }) {
            const QByteArray block(size, 'x');
            for (qint64 went = 0; (went = file.write(block)) > 0;)
                written += went;
        }
        file.close();
        faultSay(QStringLiteral("the disk filled with %1 bytes, %2 of them given back").arg(written).arg(room));
        return written > room && QFile::resize(filler, written - room);
    }

    SpokenClip clip;
    // The session's profile holds a vault connector (a voice command's note can be written).
    bool withTheVault = false;
    // Settings stored before Venkal starts (its language, say); none: the program's own.
    QJsonObject storedSettings;
    // The folder restartOnASmallDisk() laid its disk over.
    QString m_smallDiskFolder;
};

// A busy or swapping machine, or a resume, stops the program for seconds while the sound server
// keeps the microphone's sound; when it runs again the backlog arrives at once. The take goes
// on, with the words from before, during and after the stall.
TEST_F(RecordingFaultsEndToEnd, AProgramStoppedForSecondsMidSentenceKeepsTheWholeTake)
{
    double spoken = 0;
    const QString recording = recordingIntoTheField(spoken);
    ASSERT_TRUE(recording.isEmpty()) << recording.toStdString();

    session->microphone().play(clip.samples);
    ASSERT_TRUE(signalVenkal(SIGSTOP));
    // Stopped mid-sentence for two seconds of the microphone's time: either the sound server
    // kept reading and holds the words and two seconds of silence for its stopped client, or
    // it left the microphone's pipe full for two seconds. Either way the backlog comes as one
    // burst once Venkal runs again, as a device's does after a stall.
    const int stalledBefore = session->microphone().stalledPolls();
    const bool stalled = waitUntil([&] {
        return session->microphone().stalledPolls() >= stalledBefore + 10
            || session->microphone().heardThrough(std::chrono::milliseconds(2000));
    }, "two seconds of the microphone's time while Venkal is stopped");
    ASSERT_TRUE(signalVenkal(SIGCONT));
    ASSERT_TRUE(stalled) << session->microphone().status().toStdString();
    faultSay(QStringLiteral("Venkal ran again after two seconds stopped (%1)").arg(session->microphone().status()));
    // More words once it runs: by the time they are read, the backlog went through.
    session->microphone().play(clip.samples);
    ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(); }, "the second words read"));
    ASSERT_GE(session->tapControl(), 0);
    session->microphone().release();

    // Both clips, the words held up by the stall among them.
    expectTheWordsLanded(2 * spoken);
    EXPECT_FALSE(session->venkal().output().contains("the recorder ended the recording by itself"));
}

// The microphone's source goes away mid-take (unplugged): what was said until then is
// processed and lands, and the HUD says why the recording stopped.
TEST_F(RecordingFaultsEndToEnd, TheMicrophoneRemovedMidTakeKeepsWhatWasSaidAndTellsItOnTheHUD)
{
    double spoken = 0;
    const QString recording = recordingIntoTheField(spoken);
    ASSERT_TRUE(recording.isEmpty()) << recording.toStdString();
    // Listening as a screen reader does, from before the fault.
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    session->microphone().play(clip.samples);
    ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(); }, "the words read"));
    session->microphone().release();
    const QString removed = session->pulse().pactl({ QStringLiteral("unload-module"), QStringLiteral("module-pipe-source") });
    ASSERT_TRUE(removed.isEmpty()) << removed.toStdString();
    faultSay(QStringLiteral("the microphone's source was removed mid-take"));

    EXPECT_TRUE(session->venkal().waitForOutput("toast The microphone stopped. What you said until then is being processed."))
        << "the HUD never said why the recording stopped";
    const QString stopped = QStringLiteral("The microphone stopped. What you said until then is being processed.");
    EXPECT_TRUE(waitUntil([&] { return reader.heard.alertsAnnounced().contains(stopped); }, "the alert on the accessibility bus"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString()
        << "; events: " << reader.heard.events().size();
    expectTheWordsLanded(spoken - 0.3);
    EXPECT_FALSE(session->venkal().output().contains("Recording was interrupted by the system and has been canceled."));
}

// The person picks another default input mid-take: the take stays on the microphone it began
// with, whole.
TEST_F(RecordingFaultsEndToEnd, ADefaultSourceSwitchedMidTakeLeavesTheTakeOnItsMicrophone)
{
    double spoken = 0;
    const QString recording = recordingIntoTheField(spoken);
    ASSERT_TRUE(recording.isEmpty()) << recording.toStdString();
    session->microphone().play(clip.samples);
    const QString switched = session->pulse().pactl({ QStringLiteral("set-default-source"), QStringLiteral("speaker.monitor") });
    ASSERT_TRUE(switched.isEmpty()) << switched.toStdString();
    faultSay(QStringLiteral("the default source was switched mid-take"));
    ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(); }, "the words read"));
    ASSERT_GE(session->tapControl(), 0);
    session->microphone().release();

    expectTheWordsLanded(spoken - 0.3);
    EXPECT_FALSE(session->venkal().output().contains("the recorder ended the recording by itself"));
}

// A stop pressed right after the start, while the start is in flight or a moment after the
// recording began: never told as the system's interruption, and the next dictation goes as
// usual. The base shortcut's double tap holds back a lone tap in the 350 ms after it (the
// release of a double tap often comes with one more press): a tap that early ends what the
// gesture began as a cancel, told as one, never a recording left running untold. A take the
// press ends this early is told as cancelled (a screen reader hears it) or goes on to be
// processed; it is never dropped without a word. The earlier take's words, waiting in the
// fallback panel when the gesture began, are there again once it is over, whichever chord and
// whichever moment.
TEST_F(RecordingFaultsEndToEnd, AStopPressedRightAfterTheStartIsNeverAnInterruptionByTheSystem)
{
    const DictationSession::Options::CustomAssistant assistant = e2ePlainNotesAssistant();
    const QString started = startSessionWithClip(assistant);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    const QByteArray fallbackPanel = "venkal-insert-fallback-hud";
    // A quiet room: a take this short holds nothing, as the person said nothing yet. The
    // microphone goes on with silence after this moment of it, without a gap, until a dictation
    // releases it (a writer that came and went between the rounds made the source stumble).
    const auto quietRoom = [&] { session->microphone().play(std::vector<float>(std::size_t(480) * 2, 0.0f)); };
    quietRoom();
    // An earlier take's words the person is reading: dictated while Venkal's own window has the
    // focus, so no field takes them and they wait in the fallback panel.
    const auto earlierWordsInThePanel = [&]() -> QString {
        if (const QString activated = session->activateVenkalWindow(); !activated.isEmpty())
            return activated;
        const qsizetype from = session->venkal().output().size();
        if (const QString dictated = session->dictate(clip); !dictated.isEmpty())
            return dictated;
        quietRoom();
        if (!waitUntil([&] { return session->venkal().output().indexOf("fallback offer:", from) >= 0
                    && session->windowWithRoleShown(fallbackPanel) && !session->statusHudShown(); },
                "the earlier take's words in the fallback panel"))
            return QStringLiteral("no fallback panel; Venkal's log:\n") + QString::fromUtf8(session->venkal().output().mid(from).right(3000));
        return {};
    };
    enum class Chord { baseDoubleTap, assistant, voiceCommand };
    struct QuickStop {
        Chord chord;
        int afterMilliseconds;
    };
    const auto press = [&](Chord chord, bool again) -> qint64 {
        switch (chord) {
        case Chord::baseDoubleTap: return again ? session->tapControl() : session->doubleTapControl();
        case Chord::assistant: return session->pressKey(assistant.keys);
        case Chord::voiceCommand: return session->pressVoiceCommandChord();
        }
        return -1;
    };
    // The stop's moment after the start is what this test varies: a person's quick second press.
    for (const QuickStop quick : { QuickStop { Chord::assistant, 100 }, QuickStop { Chord::assistant, 200 },
             QuickStop { Chord::assistant, 300 }, QuickStop { Chord::assistant, 0 }, QuickStop { Chord::baseDoubleTap, 100 },
             QuickStop { Chord::baseDoubleTap, 200 }, QuickStop { Chord::baseDoubleTap, 300 },
             QuickStop { Chord::baseDoubleTap, 400 }, QuickStop { Chord::baseDoubleTap, 500 },
             QuickStop { Chord::voiceCommand, 0 }, QuickStop { Chord::voiceCommand, 100 },
             QuickStop { Chord::voiceCommand, 200 }, QuickStop { Chord::voiceCommand, 300 } }) {
        const char* const chordName = quick.chord == Chord::baseDoubleTap ? "the base shortcut"
            : quick.chord == Chord::assistant                            ? "the assistant's chord"
                                                                         : "the voice command's chord";
        SCOPED_TRACE(quick.afterMilliseconds);
        SCOPED_TRACE(chordName);
        // Made again where the last round's take went on to a result of its own.
        if (!session->windowWithRoleShown(fallbackPanel)) {
            const QString panel = earlierWordsInThePanel();
            ASSERT_TRUE(panel.isEmpty()) << panel.toStdString();
        }
        const qsizetype logFrom = session->venkal().output().size();
        const qsizetype alertsBefore = reader.heard.alertsAnnounced().count(QStringLiteral("Input canceled."));
        ASSERT_GE(press(quick.chord, false), 0);
        QTest::qWait(quick.afterMilliseconds);
        ASSERT_GE(press(quick.chord, true), 0);
        // Whatever the press met (the start in flight, a recording of a moment), it is over once
        // nothing starts, records or processes any more (the Escape grab of the operation is
        // let go then) and nothing is on the status HUD (a notice has been read to its end).
        ASSERT_TRUE(waitUntil([&] {
            const QByteArray since = session->venkal().output().mid(logFrom);
            return since.contains("debug: ungrab keycode 9 ") && !session->statusHudShown();
        }, "the quick press to settle")) << session->venkal().output().mid(logFrom).right(3000).toStdString();
        const QByteArray since = session->venkal().output().mid(logFrom);
        EXPECT_FALSE(since.contains("Recording was interrupted by the system")) << since.right(3000).toStdString();
        EXPECT_FALSE(since.contains("the recorder ended the recording by itself")) << since.right(3000).toStdString();
        const bool began = since.contains("voice_capture_start");
        const bool cancelled = since.contains("title: Input canceled.");
        const bool discarded = since.contains("discarded: ");
        // Stopped and gone on: processed to a result or a failure of its own, which the person
        // reads where the take was.
        const bool processed = began && since.contains("voice_capture_stop") && !discarded;
        // The person is shown which: the take stopped and went on, or "Input canceled.". A start
        // cancelled before it recorded, while the panel is on screen, leaves that panel as it
        // was; a take dropped at once without a word tells the person nothing.
        EXPECT_TRUE(processed || cancelled || !began)
            << "the press ended the take without a word (" << (discarded ? "discarded" : "ended")
            << "): " << since.right(3000).toStdString();
        if (cancelled) {
            EXPECT_TRUE(waitUntil([&] {
                return reader.heard.alertsAnnounced().count(QStringLiteral("Input canceled.")) > alertsBefore;
            }, "the cancel as an alert on the accessibility bus"))
                << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
        }
        bool panelBack = false;
        if (!processed) {
            panelBack = waitUntil([&] { return session->windowWithRoleShown(fallbackPanel); }, "the earlier take's panel back");
            EXPECT_TRUE(panelBack) << "the earlier take's words left the screen: " << since.right(3000).toStdString();
        }
        // How long the take was, and what the person was shown last, as the log has them.
        const auto lastOf = [&](const QByteArray& key) {
            const qsizetype at = since.lastIndexOf(key);
            return at < 0 ? QString() : QString::fromUtf8(since.mid(at, since.indexOf('\n', at) - at));
        };
        faultSay(QStringLiteral("%1, a stop %2 ms after the start (%4; %5): %3")
                     .arg(QString::fromLatin1(chordName))
                     .arg(quick.afterMilliseconds)
                     .arg(processed ? QStringLiteral("stopped and processed")
                            : QStringLiteral("%1 %2, the panel %3")
                                  .arg(!began ? QStringLiteral("the start cancelled before it recorded")
                                          : discarded ? QStringLiteral("the take discarded at once")
                                                      : QStringLiteral("the take cancelled"))
                                  .arg(cancelled ? QStringLiteral("told") : QStringLiteral("untold"))
                                  .arg(panelBack ? QStringLiteral("on screen") : QStringLiteral("gone")))
                     .arg(lastOf("record_secs="), lastOf("venkal.hud info: show ")));
    }
    // The next dictation goes as usual (dictated again only when a busy machine took its
    // delivery past the lease, as a person whose text waits in the panel would).
    ASSERT_TRUE(intoTheField().isEmpty());
    QJsonObject receipt;
    const QString dictated = dictateAgainstTheClock([&] {
        if (const QString field = intoTheField(); !field.isEmpty())
            return field;
        return session->dictate(clip);
    }, E2eDelivery::written, &receipt);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    EXPECT_TRUE(session->target().waitForFieldText(QStringLiteral("singleLine"), kFaultFieldBefore + kFaultTranscript))
        << session->venkal().output().right(4000).toStdString();
}

// No backend to reach from the start (the machine offline, the service gone): the person is
// told on the recording HUD as the recording starts that it cannot be processed now, and why,
// instead of after the whole dictation.
TEST_F(RecordingFaultsEndToEnd, ARecordingThatCannotBeSentSaysSoOnItsHUDAsItStarts)
{
    const QString started = startSessionWithClip(std::nullopt, [this]() -> QString {
        return session->backend().terminate(std::chrono::seconds(10)) ? QString()
                                                                        : QStringLiteral("the test backend did not end");
    });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(intoTheField().isEmpty());
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    const qsizetype logFrom = session->venkal().output().size();
    const QString recording = startRecording();
    ASSERT_TRUE(recording.isEmpty()) << recording.toStdString();
    EXPECT_TRUE(session->venkal().waitForOutput("toast This dictation can't be processed now:"))
        << session->venkal().output().mid(logFrom).right(3000).toStdString();
    // Told to a screen reader too, as the recording starts, with why.
    const auto toldWhy = [&] {
        const QStringList alerts = reader.heard.alertsAnnounced();
        return std::any_of(alerts.begin(), alerts.end(),
            [](const QString& alert) { return alert.startsWith(QStringLiteral("This dictation can't be processed now: ")); });
    };
    EXPECT_TRUE(waitUntil(toldWhy, "the toast as an alert on the accessibility bus"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(session->statusHudShown()) << "the recording goes on: the person may finish speaking";
    const QByteArray since = session->venkal().output().mid(logFrom);
    const bool saysWhy = since.contains("the network or Venkal's service can't be reached") || since.contains("no account is signed in");
    EXPECT_TRUE(saysWhy) << since.right(3000).toStdString();
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
}

// The shortcut pressed again while the last take is processed starts nothing, and says why where
// a screen reader hears it: "Wait for the current task to finish" as an alert.
TEST_F(RecordingFaultsEndToEnd, AStartWhileTheLastTakeIsProcessedIsRefusedAloud)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(intoTheField().isEmpty());
    // The answer is held: the take stays in Processing for the rest of the test.
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("hang")));
    ASSERT_TRUE(session->dictate(clip).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !e2ePolishRequests(*session).isEmpty(); }, "the take at the backend"));
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    const qsizetype logFrom = session->venkal().output().size();
    ASSERT_GE(session->doubleTapControl(), 0);
    EXPECT_TRUE(waitUntil([&] { return reader.heard.alert(QStringLiteral("Wait for the current task to finish")).has_value(); },
        "the refusal as an alert on the accessibility bus"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString()
        << "\n" << session->venkal().output().mid(logFrom).right(3000).toStdString();
    EXPECT_FALSE(session->venkal().output().mid(logFrom).contains("voice_capture_start")) << "a second recording started";
}

// The backend fails the recognition (500): the recording is kept in the account's own folder,
// readable by the person alone, and the failure HUD offers it; "Send again" once the backend
// answers sends the same request (the same identifier) as the same dictation: the words go to
// the field (or, where the field can no longer be proven, to the fallback panel), History holds
// them once, and only then the kept recording goes.
TEST_F(RecordingFaultsEndToEnd, AFailedRecognitionKeepsTheRecordingAndSendAgainBringsTheWordsBack)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(intoTheField().isEmpty());
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("error_json")));
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    ASSERT_TRUE(session->venkal().waitForOutput("is kept and offered: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    // The failure panel that offers the kept recording is spoken as it shows: its title, and why
    // it failed as its description.
    std::optional<AccessibilityEventRecorder::Event> failure;
    EXPECT_TRUE(waitUntil([&] { return (failure = reader.heard.alert(QStringLiteral("Try again"))).has_value(); },
        "the failure panel as an alert on the accessibility bus"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
    if (failure) {
        EXPECT_EQ(failure->description, QStringLiteral("Venkal is busy right now. Please try again in a moment."));
    }

    const QString keptFolder = session->venkalDataFolder() + QStringLiteral("/FailedRecordings");
    const QStringList kept = keptRecordings();
    ASSERT_EQ(kept.size(), 1) << "one kept recording under " << keptFolder.toStdString();
    EXPECT_EQ(QFileInfo(kept.first()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    // What it was for, beside it, is the person's alone too.
    const QFileInfo description(QFileInfo(kept.first()).path() + QLatin1Char('/') + QFileInfo(kept.first()).completeBaseName()
        + QStringLiteral(".json"));
    ASSERT_TRUE(description.exists());
    EXPECT_EQ(description.permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    QStringList everything;
    for (QDirIterator it(keptFolder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        everything << it.next();
    EXPECT_EQ(everything.size(), 2) << "the recording and what it was for, nothing else: " << everything.join(' ').toStdString();
    EXPECT_EQ(QFileInfo(QFileInfo(kept.first()).path()).permissions() & 0x0777,
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    const double spoken = e2eSpeechSeconds(clip.wavPath);
    EXPECT_NEAR(e2eSpeechSeconds(kept.first()), spoken, 0.3) << "the kept recording holds the words";

    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    const QString clicked = clickStatusPanelAction(QStringLiteral("Send again"));
    ASSERT_TRUE(clicked.isEmpty()) << clicked.toStdString();
    EXPECT_TRUE(session->venkal().waitForOutput("delivered after sending again"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return wordsInTheFieldOrOffered(); }, "the words in the field or offered in the fallback panel"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History"))
        << "entries with the words: " << dictatedWordsInHistory();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }, "the kept recording gone once sent"));

    const QList<QJsonObject> polish = e2ePolishRequests(*session);
    ASSERT_EQ(polish.size(), 2) << "the failed request and the one sent again";
    EXPECT_FALSE(requestID(polish[0]).isEmpty()) << QJsonDocument(polish[0]).toJson().toStdString();
    EXPECT_EQ(requestID(polish[0]), requestID(polish[1])) << "sent again as the same request";
}

// A rate limit that names its wait (429 with "Retry-After") is told on the failure panel with
// that wait, where the person looks, under a title that says what to do ("Wait a moment"), and
// the recording is kept for later as any failure's. A wait of days is no count of minutes
// anyone waits out: it is told as later.
TEST_F(RecordingFaultsEndToEnd, ARateLimitThatNamesItsWaitSaysHowLongOnTheFailurePanel)
{
    const struct {
        const char* scenario;
        const char* told;
    } limits[] = {
        { "rate_limited", "Too many requests were made. Wait 30 seconds and retry." },
        { "rate_limited_for_days", "Too many requests were made. Try again later." },
    };
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit.scenario);
        const QString started = startSessionWithClip();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        ASSERT_TRUE(intoTheField().isEmpty());
        ASSERT_TRUE(session->setBackendScenario(QString::fromLatin1(limit.scenario)));
        const QString dictated = session->dictate(clip);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        ASSERT_TRUE(session->venkal().waitForOutput("is kept and offered: Send again, Discard"))
            << session->venkal().output().right(4000).toStdString();

        E2eScreenReader reader(*session);
        ASSERT_TRUE(reader.listeningToVenkal());
        // The failure panel's card is named by its title and described by its detail, as a
        // screen reader reads it.
        const auto described = [&]() -> QString {
            for (const AccessibleTree::Node& node : reader.tree.findNamed(*reader.venkal, QStringLiteral("Wait a moment"))) {
                if (const QString description = reader.tree.description(node); !description.isEmpty())
                    return description;
            }
            return {};
        };
        QString told;
        EXPECT_TRUE(waitUntil([&] { return !(told = described()).isEmpty(); }, "the failure panel's detail"));
        EXPECT_EQ(told.toStdString(), limit.told) << "the wait the backend named was not said so";
        EXPECT_EQ(keptRecordings().size(), 1) << "the recording kept for later";
    }
}

// Two dictations the backend fails (the first one's offer left alone until it moves to the
// fallback panel), then the program killed, as a crash or a power cut ends it:
// the next start on the person's stored guest finds both recordings and offers the newer in the
// fallback panel. "Discard" removes it and offers the older; "Send again", once the backend
// answers, sends it as the same request and its words land in History once.
TEST_F(RecordingFaultsEndToEnd, KeptRecordingsAreOfferedAgainAfterARestartToSendOrDiscard)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    const QString first = aFailedDictation();
    ASSERT_TRUE(first.isEmpty()) << first.toStdString();
    // Left alone, the failure panel goes by itself (after its own 30 s, which the wait's deadline
    // comes on top of) and the offer stays, in the fallback panel.
    const bool movedToTheFallbackPanel = QTest::qWaitFor(
        [&] { return session->venkal().output().contains("is offered in the fallback panel: Send again, Discard"); },
        int(testWaitDeadline().count()) + 30'000);
    ASSERT_TRUE(movedToTheFallbackPanel) << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-insert-fallback-hud"); }, "the offer in the fallback panel"));
    // The second one starts over the first one's offer, as a person dictates again.
    const QString second = aFailedDictation();
    ASSERT_TRUE(second.isEmpty()) << second.toStdString();
    const QStringList kept = keptRecordings();
    ASSERT_EQ(kept.size(), 2) << kept.join(QLatin1Char(' ')).toStdString();
    const QList<QJsonObject> failed = e2ePolishRequests(*session);
    ASSERT_EQ(failed.size(), 2);

    ASSERT_TRUE(session->killVenkal());
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-insert-fallback-hud"); }, "the offer in the fallback panel"));

    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    const auto press = [&](const QString& name) { return pressNamed(reader.tree, *reader.venkal, name); };
    const auto offered = [&](const QString& recording) {
        const QString id = QFileInfo(recording).completeBaseName();
        return session->venkal().output().contains(
            QStringLiteral("the kept recording of %1 is offered in the fallback panel").arg(id).toUtf8());
    };
    // History lists both kept recordings on the Dashboard, beside what was dictated before.
    const auto historyWindow = [&] { return historyWindowOf(reader.tree, *reader.venkal); };
    const auto listedInHistory = [&]() -> qsizetype {
        const std::optional<AccessibleTree::Node> window = historyWindow();
        const QString title = QStringLiteral("A recording wasn't sent");
        return window ? reader.tree.findNamed(*window, [&](const QString& name) {
                                return name == title || name.startsWith(QStringLiteral("More actions: ") + title + QStringLiteral(", "));
                            }).size()
                      : -1;
    };
    ASSERT_EQ(session->activateVenkalWindow(), QString());
    ASSERT_TRUE(press(QStringLiteral("Dashboard")));
    // Each row shows its title and names its actions menu by it and the row's time.
    EXPECT_TRUE(waitUntil([&] { return listedInHistory() == 4 || scrollOnToHistory(reader.tree, *reader.venkal); }, "both kept recordings in History"))
        << "listed: " << listedInHistory();
    // Made in the same minute, the two actions buttons are still told apart by their names.
    QSet<QString> buttonNames;
    if (const std::optional<AccessibleTree::Node> window = historyWindow()) {
        for (const AccessibleTree::Node& button : reader.tree.findNamed(*window, [](const QString& name) {
                 return name.startsWith(QStringLiteral("More actions: A recording wasn't sent, "));
             }))
            buttonNames.insert(reader.tree.name(button));
    }
    EXPECT_EQ(buttonNames.size(), 2) << QStringList(buttonNames.begin(), buttonNames.end()).join(QStringLiteral(" | ")).toStdString();

    // The newer one is offered first; the older waits.
    const QString newer = offered(kept[0]) ? kept[0] : kept[1];
    const QString older = newer == kept[0] ? kept[1] : kept[0];
    ASSERT_TRUE(offered(newer)) << session->venkal().output().right(4000).toStdString();

    ASSERT_TRUE(press(QStringLiteral("Discard")));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(newer); }, "the discarded recording gone"));
    EXPECT_FALSE(QFile::exists(QFileInfo(newer).path() + QLatin1Char('/') + QFileInfo(newer).completeBaseName() + QStringLiteral(".json")))
        << "what it was for goes with it";
    ASSERT_TRUE(waitUntil([&] { return offered(older); }, "the older recording offered next"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(QFile::exists(older));

    ASSERT_TRUE(press(QStringLiteral("Send again")));
    ASSERT_TRUE(session->venkal().waitForOutput("delivered after sending again"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(older); }, "the recording sent gone"));
    EXPECT_TRUE(waitUntil([&] { return listedInHistory() == 0; }, "History lists no kept recording any more"))
        << "listed: " << listedInHistory();
    const QList<QJsonObject> polish = e2ePolishRequests(*session);
    ASSERT_EQ(polish.size(), 3) << "the two that failed and the one sent again; nothing for the discarded one";
    EXPECT_EQ(requestID(polish[2]), QFileInfo(older).completeBaseName().toLower()) << "sent again as its own dictation";
    EXPECT_TRUE(requestID(polish[2]) == requestID(failed[0]) || requestID(polish[2]) == requestID(failed[1]));

    // The words in History, once.
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() >= 1; }, "the words in History"));
    EXPECT_EQ(dictatedWordsInHistory(), 1);
}

// History's row of a kept recording, driven as a screen reader drives it: its actions button
// pressed, the menu it opens is reached as that button's child (Qt leaves a popup window out of
// the application's children), its items are read there, and "Send again" pressed there brings
// the words into History once.
TEST_F(RecordingFaultsEndToEnd, AKeptRecordingsRowMenuInHistoryIsReadAndPressedFromItsRow)
{
    QStringList kept;
    const QString started = startedWithOneKeptTake(kept);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));

    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    const QString pressed = sendAgainFromHistorysRowMenu(reader.tree, *reader.venkal);
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    ASSERT_TRUE(session->venkal().waitForOutput("delivered after sending again"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }, "the recording sent gone"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() >= 1; }, "the words in History"));
    EXPECT_EQ(dictatedWordsInHistory(), 1);
}

// History's row of a kept recording reached by the keyboard on the real program: its actions
// button, given the focus, opens its menu by Return, by keypad Enter and by Space, as a button
// read as opening a menu does, and by the Menu key and Shift+F10, as any context menu opens;
// Escape closes it and the take stays kept.
TEST_F(RecordingFaultsEndToEnd, AKeptRecordingsRowMenuOpensByReturnKeypadEnterSpaceMenuAndShiftF10)
{
    QStringList kept;
    const QString started = startedWithOneKeptTake(kept);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();

    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    ASSERT_EQ(session->activateVenkalWindow(), QString());
    ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Dashboard")));
    std::optional<AccessibleTree::Node> button;
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<AccessibleTree::Node> window = historyWindowOf(reader.tree, *reader.venkal);
        button = window ? reader.tree.firstNamed(*window, [](const QString& name) {
            return name.startsWith(QStringLiteral("More actions: A recording wasn't sent, "));
        })
                        : std::nullopt;
        return button.has_value() || scrollOnToHistory(reader.tree, *reader.venkal);
    }, "the kept take's actions button in History"));
    for (const char* key : { "Return", "KP_Enter", "space", "Menu", "shift+F10" }) {
        SCOPED_TRACE(key);
        ASSERT_FALSE(session->windows().popupMenuShown()) << "a menu is up before the key";
        ASSERT_TRUE(waitUntil([&] { return reader.tree.doAction(*button, { QStringLiteral("SetFocus") }); }, "the button given the focus"));
        const DesktopToolRun pressed = session->desktop().xdotool({ QStringLiteral("key"), QString::fromLatin1(key) });
        ASSERT_TRUE(pressed.succeeded()) << pressed.description.toStdString();
        EXPECT_TRUE(waitUntil([&] { return session->windows().popupMenuShown(); }, "the row's menu on the screen"));
        const DesktopToolRun closed = session->desktop().xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
        ASSERT_TRUE(closed.succeeded()) << closed.description.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !session->windows().popupMenuShown(); }, "the row's menu closed"));
    }
    EXPECT_TRUE(QFile::exists(kept.first())) << "the take went by a key that only opens its menu";
}

// The time limit as a screen reader hears it on the real program (its warning brought forward
// in internal test mode, not four minutes in): the warning, the seconds left, and the stop said
// where the person looks while they may be speaking on; the words then land, in History once.
TEST_F(RecordingFaultsEndToEnd, TheTimeLimitsWarningCountdownAndStopAreReadToAScreenReader)
{
    const QString started = startSessionWithClip(std::nullopt, [&] {
        session->setVenkalEnvironment(QStringLiteral("VENKAL_TEST_TIME_LIMIT_WARNING_AFTER_MS"), QStringLiteral("3000"));
        return QString();
    });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    const QString field = intoTheField();
    ASSERT_TRUE(field.isEmpty()) << field.toStdString();

    const QString stopped = QStringLiteral("The recording hit the time limit and is now being processed.");
    const qsizetype from = reader.heard.events().size();
    const QString spoken = session->speakBetween([&] { return session->doubleTapControl(); }, {},
        [&]() -> qint64 {
            // No stop is pressed: the limit stops the take, fifteen seconds after its warning.
            const bool told = QTest::qWaitFor(
                [&] { return reader.heard.alert(stopped, from).has_value(); }, int(testWaitDeadline().count()) + 20'000);
            return told ? 0 : -1;
        },
        clip);
    ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
    const QString alerts = reader.heard.alertsAnnounced().join(QStringLiteral(" | "));
    faultSay(QStringLiteral("alerts heard: ") + alerts);
    EXPECT_TRUE(reader.heard.alert(QStringLiteral("Recording will stop and start processing in 15 seconds."), from).has_value())
        << alerts.toStdString();
    QStringList countdown;
    for (int left = 14; left >= 1; --left) {
        const QString text = QStringLiteral("Recording stops in %1 s").arg(left);
        if (reader.heard.alert(text, from))
            countdown << text;
    }
    EXPECT_FALSE(countdown.isEmpty()) << "no second left was read; alerts: " << alerts.toStdString();
    EXPECT_TRUE(countdown.contains(QStringLiteral("Recording stops in 1 s"))) << alerts.toStdString();
    EXPECT_TRUE(reader.heard.alert(stopped, from).has_value()) << alerts.toStdString();

    EXPECT_TRUE(waitUntil([&] { return wordsInTheFieldOrOffered(); }, "the words in the field or offered in the fallback panel"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
}

// Send again whose words cannot be entered (a password field has the focus: they wait in the
// fallback panel) while History cannot be written (a folder stands where its document goes, so
// the document's rename onto it fails, as on a broken or full disk): the panel says History could
// not be saved, and the words are not lost to a kill right then. At the next start, History
// writable again, they are in History once, or the take is still kept, and offered, and sending
// it brings them there once.
TEST_F(RecordingFaultsEndToEnd, SendAgainIntoTheFallbackPanelWhileHistoryCannotBeWrittenLosesNothingToAKill)
{
    QStringList kept;
    const QString started = startedWithOneKeptTake(kept);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    const QString historyDocument = session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1"));
    ASSERT_FALSE(historyDocument.isEmpty());
    QFile::remove(historyDocument);
    ASSERT_TRUE(QDir().mkpath(historyDocument)) << historyDocument.toStdString();
    ASSERT_TRUE(session->target().focus(QStringLiteral("password"))) << session->target().errorText().toStdString();

    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    const qsizetype logFrom = session->venkal().output().size();
    const qsizetype from = reader.heard.events().size();
    ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Send again")));
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-insert-fallback-hud"); }, "the words in the fallback panel"))
        << session->venkal().output().right(4000).toStdString();
    // The panel's alert, read as it shows: its title, and the words with what befell them.
    const QString unsaved = QStringLiteral("History could not be saved.");
    const auto toldUnsaved = [&] {
        const QList<AccessibilityEventRecorder::Event> events = reader.heard.events();
        return std::any_of(events.cbegin() + std::min(from, events.size()), events.cend(), [&](const auto& event) {
            return event.role == AccessibilityEventRecorder::alertRole && event.description.contains(unsaved)
                && event.description.contains(kFaultTranscript);
        });
    };
    EXPECT_TRUE(waitUntil(toldUnsaved, "the panel saying History could not be saved"))
        << "alerts: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("the history was not written", logFrom) >= 0; },
        "History's failed write settled"))
        << session->venkal().output().mid(logFrom).right(4000).toStdString();

    ASSERT_TRUE(session->killVenkal());
    ASSERT_TRUE(QDir(historyDocument).removeRecursively());
    ASSERT_EQ(session->restartVenkal(), QString());
    const auto settled = [&] {
        const QByteArray output = session->venkal().output();
        return dictatedWordsInHistory() >= 1 || output.contains("is offered in the fallback panel: Send again, Discard");
    };
    ASSERT_TRUE(waitUntil(settled, "the words in History or their take offered"))
        << "kept: " << keptRecordings().join(QLatin1Char(' ')).toStdString() << "\n"
        << session->venkal().output().right(4000).toStdString();
    if (dictatedWordsInHistory() < 1) {
        faultSay(QStringLiteral("the words came back as their kept take, offered: sending it"));
        const QString sent = sendAgainOnTheOffer();
        ASSERT_TRUE(sent.isEmpty()) << sent.toStdString();
    } else {
        faultSay(QStringLiteral("the words came back into History at the start"));
    }
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
    EXPECT_TRUE(waitUntil([&] { return keptRecordings().isEmpty(); }, "nothing kept once the words are in History"))
        << keptRecordings().join(QLatin1Char(' ')).toStdString();
}

// What a screen reader is told around kept recordings, each as it shows and with its text: the
// offer after a restart, the next one offered once the first is discarded, Send again failing
// once more (the failure panel again), and Send again landing the words.
TEST_F(RecordingFaultsEndToEnd, TheOfferOfAKeptRecordingAndWhatSendAgainAndDiscardBringAreSpokenToAScreenReader)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    for (int take = 0; take < 2; ++take) {
        const QString failed = aFailedDictation();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }
    ASSERT_EQ(keptRecordings().size(), 2);

    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    ASSERT_TRUE(session->killVenkal());
    ASSERT_EQ(session->restartVenkal(), QString());
    const QString offerTitle = QStringLiteral("A recording wasn't sent");
    const auto spoken = [&](const QString& title, qsizetype from, const char* what) {
        std::optional<AccessibilityEventRecorder::Event> alert;
        const bool told = waitUntil([&] { return (alert = reader.heard.alert(title, from)).has_value(); }, what);
        EXPECT_TRUE(told) << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
        return alert;
    };
    if (const auto offer = spoken(offerTitle, 0, "the kept recording's offer as an alert")) {
        EXPECT_TRUE(offer->description.startsWith(QStringLiteral("Send it again, or discard it.\n"))) << offer->description.toStdString();
        EXPECT_GT(offer->description.size(), QStringLiteral("Send it again, or discard it.\n").size())
            << "when it was recorded, as the card shows it";
    }

    ASSERT_TRUE(reader.listeningToVenkal());
    qsizetype from = reader.heard.events().size();
    ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Discard")));
    ASSERT_TRUE(waitUntil([&] { return keptRecordings().size() == 1; }, "the discarded recording gone"));
    spoken(offerTitle, from, "the next kept recording offered as an alert");

    ASSERT_TRUE(intoTheField().isEmpty());
    from = reader.heard.events().size();
    ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Send again")));
    if (const auto failure = spoken(QStringLiteral("Try again"), from, "Send again failing told as an alert")) {
        EXPECT_EQ(failure->description, QStringLiteral("Venkal is busy right now. Please try again in a moment."));
    }
    EXPECT_EQ(keptRecordings().size(), 1) << "still kept after the second failure";

    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    const qsizetype logFrom = session->venkal().output().size();
    ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Send again")));
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("delivered after sending again", logFrom) >= 0; },
        "the take sent again delivered"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return wordsInTheFieldOrOffered(); }, "the words in the field or offered in the fallback panel"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
    EXPECT_TRUE(waitUntil([&] { return keptRecordings().isEmpty(); }, "nothing kept once sent"));
}

// The ninth failed take in a row keeps the bound of eight by discarding the oldest kept one,
// which the person was still offered: its failure panel says so (read as an alert), and the
// oldest take is the one that went.
TEST_F(RecordingFaultsEndToEnd, TheNinthKeptTakeSaysTheOldestWasDiscardedToMakeRoom)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    QStringList keptInOrder;
    for (int take = 0; take < 8; ++take) {
        const QStringList before = keptRecordings();
        const QString failed = aFailedDictation();
        ASSERT_TRUE(failed.isEmpty()) << "take " << take << ": " << failed.toStdString();
        for (const QString& path : keptRecordings()) {
            if (!before.contains(path))
                keptInOrder << path;
        }
    }
    ASSERT_EQ(keptInOrder.size(), 8);
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    const QString failed = aFailedDictation();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    // The eighth take's panel may still be announced after the recorder began: the ninth's is
    // the one that tells of the discard.
    const QString discarded = QStringLiteral(" To keep this recording, the oldest kept recording was discarded.");
    const auto toldTheDiscard = [&] {
        const auto events = reader.heard.events();
        return std::any_of(events.begin(), events.end(), [&](const AccessibilityEventRecorder::Event& event) {
            return event.role == AccessibilityEventRecorder::alertRole && event.name == QStringLiteral("Try again")
                && event.description.endsWith(discarded);
        });
    };
    EXPECT_TRUE(waitUntil(toldTheDiscard, "the ninth failure, with the discard, as an alert"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
    const QStringList kept = keptRecordings();
    EXPECT_EQ(kept.size(), 8);
    EXPECT_FALSE(kept.contains(keptInOrder.first())) << "the oldest went";
    for (qsizetype take = 1; take < keptInOrder.size(); ++take)
        EXPECT_TRUE(kept.contains(keptInOrder[take])) << "take " << take << " stays";
}

// Send again on a disk too full for its working copy: nothing is sent, the person is told why
// where they pressed it (read as an alert), and the take stays kept, whole and offered; once
// there is room, Send again brings the words into History once.
TEST_F(RecordingFaultsEndToEnd, SendAgainOnAFullDiskSaysSoAndTheTakeStaysOfferedUntilItCanGo)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    const QString failed = aFailedDictation();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    const QStringList kept = keptRecordings();
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(kept.first());
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = keptFile.readAll();
    keptFile.close();

    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    session->setVenkalEnvironment(QStringLiteral("VENKAL_TEST_SEND_AGAIN_DISK_FULL"), QStringLiteral("1"));
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    const qsizetype uploadsBefore = e2ePolishRequests(*session).size();
    const qsizetype logFrom = session->venkal().output().size();
    const qsizetype from = reader.heard.events().size();
    ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Send again")));
    std::optional<AccessibilityEventRecorder::Event> told;
    EXPECT_TRUE(waitUntil([&] { return (told = reader.heard.alert(QStringLiteral("A recording wasn't sent"), from)).has_value(); },
        "the full disk told where Send again was pressed"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
    if (told) {
        EXPECT_EQ(told->description,
            QStringLiteral("The recording could not be sent: the disk is full. Free some space, then send it again."));
    }
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("is kept and offered: Send again, Discard", logFrom) >= 0; },
        "the take offered again"))
        << session->venkal().output().mid(logFrom).right(4000).toStdString();
    EXPECT_EQ(e2ePolishRequests(*session).size(), uploadsBefore) << "nothing was sent";
    ASSERT_EQ(keptRecordings(), kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), bytes) << "the take is whole";
    keptFile.close();

    session->setVenkalEnvironment(QStringLiteral("VENKAL_TEST_SEND_AGAIN_DISK_FULL"), QString());
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"));
    const QString sent = sendAgainOnTheOffer();
    ASSERT_TRUE(sent.isEmpty()) << sent.toStdString();
    EXPECT_TRUE(waitUntil([&] { return keptRecordings().isEmpty(); }, "nothing kept once sent"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
}

// A take that does not fit on the disk is kept whole or not at all: nothing half-written is
// left to be offered later as the whole take, and the failure panel says it could not be kept
// and why. The full disk is a real one: a 16 kB tmpfs laid over the kept-takes folder in a mount
// namespace of Venkal's own (a user namespace makes that possible without root), its files read
// through /proc/<pid>/root. A machine that refuses the namespaces skips, saying so.
TEST_F(RecordingFaultsEndToEnd, ATakeThatDoesNotFitOnTheDiskLeavesNothingHalfKeptAndThePanelSaysWhy)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    bool refused = false;
    const QString onASmallDisk = restartOnASmallDisk(QStringLiteral("16k"), refused);
    if (refused)
        GTEST_SKIP() << onASmallDisk.toStdString();
    ASSERT_EQ(onASmallDisk, QString());

    ASSERT_TRUE(intoTheField().isEmpty());
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("error_json")));
    const qsizetype logFrom = session->venkal().output().size();
    const qsizetype from = reader.heard.events().size();
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    std::optional<AccessibilityEventRecorder::Event> told;
    EXPECT_TRUE(waitUntil([&] { return (told = reader.heard.alert(QStringLiteral("Try again"), from)).has_value(); },
        "the failure told on its panel"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
        << session->venkal().output().mid(logFrom).right(4000).toStdString();
    if (told) {
        EXPECT_EQ(told->description,
            QStringLiteral("Venkal is busy right now. Please try again in a moment. The recording could not be kept: the disk is full."));
    }
    EXPECT_EQ(e2ePolishRequests(*session).size(), 1) << "the take went out once, and failed";
    EXPECT_LT(session->venkal().output().indexOf("is kept and offered: Send again, Discard", logFrom), 0)
        << "a take that did not fit offered as kept";
    EXPECT_EQ(onTheSmallDisk(), QStringList()) << "part of a take left on the full disk";
    EXPECT_EQ(keptRecordings(), QStringList()) << "the take kept beside the small disk";
}

// A take the double tap started that the full disk ends within the tap's moment holds what the
// person began to say: it is no second tap of theirs, and it is kept and offered, not dropped.
TEST_F(RecordingFaultsEndToEnd, ATakeTheFullDiskEndsWithinTheDoubleTapsMomentIsKeptAndOffered)
{
    ASSERT_NO_FATAL_FAILURE(startOnASmallTemporaryDisk());
    if (IsSkipped())
        return;
    // Room for a tenth of a second of the take: it ends by itself at once.
    ASSERT_TRUE(fillTheSmallDisk(theSmallDisk() + QStringLiteral("/filler"), 4096));

    ASSERT_TRUE(intoTheField().isEmpty());
    const qsizetype logFrom = session->venkal().output().size();
    const QString recording = startRecording();
    ASSERT_TRUE(recording.isEmpty()) << recording.toStdString();
    session->microphone().play(clip.samples);
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("the recorder ended the recording by itself", logFrom) >= 0; },
        "the recording's end at the full disk"))
        << session->venkal().output().mid(logFrom).right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] {
        return !e2ePolishRequests(*session).isEmpty() || session->venkal().output().indexOf("is kept and offered: Send again, Discard", logFrom) >= 0
            || session->venkal().output().indexOf("discarded: a double tap's moment", logFrom) >= 0;
    }, "the take sent, kept or dropped"))
        << session->venkal().output().mid(logFrom).right(4000).toStdString();
    session->microphone().release();
    EXPECT_LT(session->venkal().output().indexOf("discarded: a double tap's moment", logFrom), 0)
        << "the words begun were dropped as a second tap:\n" << session->venkal().output().mid(logFrom).right(4000).toStdString();
    EXPECT_TRUE(!e2ePolishRequests(*session).isEmpty() || !keptRecordings().isEmpty()) << "neither sent nor kept";
}

// The disk the take is recorded onto fills up halfway through the words (the temporary folder,
// here a 1 MB tmpfs of Venkal's own): what was said until then is not lost with the file. It is
// sent, or kept and offered, and once there is room again Send again brings it into History once.
TEST_F(RecordingFaultsEndToEnd, ADiskThatFillsDuringTheTakeKeepsTheWordsRecordedBeforeIt)
{
    ASSERT_NO_FATAL_FAILURE(startOnASmallTemporaryDisk());
    if (IsSkipped())
        return;
    const QString filler = theSmallDisk() + QStringLiteral("/filler");
    const std::vector<float> firstHalf(clip.samples.begin(), clip.samples.begin() + qsizetype(clip.samples.size() / 4) * 2);
    const std::vector<float> secondHalf(clip.samples.begin() + qsizetype(firstHalf.size()), clip.samples.end());
    const double spoken = e2eSpeechSeconds(clip.wavPath);
    ASSERT_GT(spoken, 0.5) << "sox could not measure the spoken clip";

    ASSERT_TRUE(intoTheField().isEmpty());
    const qsizetype logFrom = session->venkal().output().size();
    const QString recording = startRecording();
    ASSERT_TRUE(recording.isEmpty()) << recording.toStdString();
    session->microphone().play(firstHalf);
    ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(); }, "the first half of the words"));
    ASSERT_TRUE(fillTheSmallDisk(filler, 0));
    // The person speaks on; the recording may end by itself at the full disk, and then no one
    // hears the rest.
    session->microphone().play(secondHalf);
    const auto endedByItself = [&] { return session->venkal().output().indexOf("the recorder ended the recording by itself", logFrom) >= 0; };
    ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough() || endedByItself(); }, "the last word, or the recording's end"));
    if (!endedByItself()) {
        ASSERT_GE(session->tapControl(), 0);
    }
    session->microphone().release();

    // Sent and answered, or kept for the person: either way the words said before the disk
    // filled are in the recording.
    QStringList kept;
    ASSERT_TRUE(waitUntil([&] { return !e2ePolishRequests(*session).isEmpty() || !(kept = keptRecordings()).isEmpty(); },
        "the take sent or kept"))
        << "the words were lost; Venkal's log:\n" << session->venkal().output().mid(logFrom).right(4000).toStdString();
    const QString recorded = kept.isEmpty() ? e2ePolishRequests(*session).last().value("audio_path").toString() : kept.first();
    const double heard = e2eSpeechSeconds(recorded);
    faultSay(QStringLiteral("%1: %2 s of the %3 s said").arg(kept.isEmpty() ? QStringLiteral("sent") : QStringLiteral("kept"))
                 .arg(heard, 0, 'f', 2).arg(spoken, 0, 'f', 2));
    EXPECT_GT(heard, 0.25) << "the words said before the disk filled are not in the recording";
    EXPECT_LE(heard, spoken + 0.3);
    if (!kept.isEmpty()) {
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("is kept and offered: Send again, Discard", logFrom) >= 0; },
            "the kept take offered"))
            << session->venkal().output().mid(logFrom).right(4000).toStdString();
        ASSERT_TRUE(QFile::remove(filler));
        ASSERT_TRUE(intoTheField().isEmpty());
        const QString sent = sendAgainOnTheOffer();
        ASSERT_TRUE(sent.isEmpty()) << sent.toStdString();
        EXPECT_TRUE(waitUntil([&] { return keptRecordings().isEmpty(); }, "nothing kept once sent"));
    }
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory() << "\n"
        << session->venkal().output().mid(logFrom).right(4000).toStdString();
}

// On a small temporary disk, a dictation that lands and one the backend fails (kept and offered)
// leave nothing of themselves where they were recorded: neither the recording nor what it was
// for beside it, which would otherwise hold the small disk's room until the next start.
TEST_F(RecordingFaultsEndToEnd, NothingOfATakeStaysOnTheTemporaryDiskOnceItIsProcessed)
{
    ASSERT_NO_FATAL_FAILURE(startOnASmallTemporaryDisk());
    if (IsSkipped())
        return;
    // Read as Venkal sees it: the small disk is mounted for Venkal alone.
    ASSERT_TRUE(QFileInfo(theSmallDisk()).isDir()) << theSmallDisk().toStdString();
    const auto takesLeft = [&] {
        QStringList left;
        for (const QString& path : onTheSmallDisk()) {
            if (QFileInfo(path).fileName().contains(QLatin1String("-recording-")))
                left << path;
        }
        return left;
    };
    ASSERT_TRUE(intoTheField().isEmpty());
    const qsizetype from = session->venkal().output().size();
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    ASSERT_TRUE(wordsLandedSince(from));
    EXPECT_TRUE(waitUntil([&] { return takesLeft().isEmpty(); }, "nothing of the take that landed in the temporary folder"))
        << takesLeft().join(' ').toStdString();

    const QString failed = aFailedDictation();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_EQ(keptRecordings().size(), 1);
    EXPECT_TRUE(waitUntil([&] { return takesLeft().isEmpty(); }, "nothing of the kept take in the temporary folder"))
        << takesLeft().join(' ').toStdString();
}

// The temporary disk fills up halfway through a dictation: the person is told where they look
// (read as a screen reader reads it) that the disk is full, as the take ends and again when it
// cannot be sent (its request's body has no room there either), never that the microphone
// stopped or that the network is down; the take is kept and offered with Send again.
TEST_F(RecordingFaultsEndToEnd, ATakeTheFullTemporaryDiskEndsIsToldAsTheDiskAndKeptNeverAsTheMicrophoneOrTheNetwork)
{
    ASSERT_NO_FATAL_FAILURE(startOnASmallTemporaryDisk());
    if (IsSkipped())
        return;
    const std::vector<float> firstHalf(clip.samples.begin(), clip.samples.begin() + qsizetype(clip.samples.size() / 4) * 2);
    const std::vector<float> secondHalf(clip.samples.begin() + qsizetype(firstHalf.size()), clip.samples.end());
    ASSERT_TRUE(intoTheField().isEmpty());
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    const qsizetype logFrom = session->venkal().output().size();
    const QString recording = startRecording();
    ASSERT_TRUE(recording.isEmpty()) << recording.toStdString();
    session->microphone().play(firstHalf);
    ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(); }, "the first half of the words"));
    ASSERT_TRUE(fillTheSmallDisk(theSmallDisk() + QStringLiteral("/filler"), 0));
    session->microphone().play(secondHalf);
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("the recorder ended the recording by itself", logFrom) >= 0; },
        "the recording's end at the full disk"))
        << session->venkal().output().mid(logFrom).right(4000).toStdString();
    session->microphone().release();

    const QString ended = QStringLiteral("The recording stopped: the disk is full. What you said until then is being processed.");
    EXPECT_TRUE(waitUntil([&] { return reader.heard.alertsAnnounced().contains(ended); }, "the end told as the disk's"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
    std::optional<AccessibilityEventRecorder::Event> told;
    EXPECT_TRUE(waitUntil([&] { return (told = reader.heard.alert(QStringLiteral("Try again"))).has_value(); }, "the failure told on its panel"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
        << session->venkal().output().mid(logFrom).right(4000).toStdString();
    if (told) {
        EXPECT_EQ(told->description.toStdString(),
            "The recording could not be sent: the disk is full. Free some space, then send it again.");
    }
    EXPECT_FALSE(reader.heard.alertsAnnounced().contains(
        QStringLiteral("The microphone stopped. What you said until then is being processed.")));
    EXPECT_TRUE(e2ePolishRequests(*session).isEmpty()) << "a request went out with no body";
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("is kept and offered: Send again, Discard", logFrom) >= 0; },
        "the take kept and offered"))
        << session->venkal().output().mid(logFrom).right(4000).toStdString();
    EXPECT_EQ(keptRecordings().size(), 1) << keptRecordings().join(QLatin1Char(' ')).toStdString();
}

// No room at all on the temporary disk: the recording cannot start, and the person reads why
// where they pressed (read as a screen reader reads it), not only in the error center.
TEST_F(RecordingFaultsEndToEnd, ARecordingWithNoRoomOnTheTemporaryDiskSaysTheDiskIsFullWhereItWasStarted)
{
    ASSERT_NO_FATAL_FAILURE(startOnASmallTemporaryDisk());
    if (IsSkipped())
        return;
    ASSERT_TRUE(fillTheSmallDisk(theSmallDisk() + QStringLiteral("/filler"), 0));
    ASSERT_TRUE(intoTheField().isEmpty());
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    ASSERT_GE(session->doubleTapControl(), 0);
    std::optional<AccessibilityEventRecorder::Event> told;
    ASSERT_TRUE(waitUntil([&] { return (told = reader.heard.alert(QStringLiteral("Recording failed to start."))).has_value(); },
        "the failed start told"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
        << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(told->description.toStdString(), "The disk is full. Free some space, then record again.");
    EXPECT_TRUE(onTheSmallDisk().filter(QRegularExpression(QStringLiteral("\\.wav$"))).isEmpty()) << "a broken file left behind";
}

// No room on the temporary disk while another panel is up (a voice command's preview, the
// failure panel of an earlier take): the press is answered where the person looks, over that
// panel or as a message on it, with why (read as a screen reader reads it, in English and in
// Japanese), and recorded in the error center as every failed start is.
TEST_F(RecordingFaultsEndToEnd, AStartTheFullDiskRefusesIsToldWhereThePersonLooksWhateverPanelIsUp)
{
    const struct {
        const char* name;
        QJsonObject settings;
        QString title;
        QString reason;
    } languages[] = {
        { "English", {}, QStringLiteral("Recording failed to start."), QStringLiteral("The disk is full. Free some space, then record again.") },
        { "Japanese", { { "interfaceLanguage", "japanese" } }, QStringLiteral("録音を開始できませんでした。"),
            QStringLiteral("ディスクがいっぱいです。空き容量を確保してから、もう一度録音してください。") },
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        storedSettings = language.settings;
        ASSERT_NO_FATAL_FAILURE(startOnASmallTemporaryDisk());
        if (IsSkipped())
            return;
        const QString filler = theSmallDisk() + QStringLiteral("/filler");
        const QString errorCenter = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"))
            + QStringLiteral("/com.olvo.venkal.agent/Store/venkal.error-center.v1.json");
        const auto recorded = [&] {
            QFile file(errorCenter);
            const QJsonArray entries = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
            return std::count_if(entries.begin(), entries.end(), [&](const QJsonValue& entry) {
                return entry.toObject().value(QStringLiteral("title")).toString() == language.title
                    && entry.toObject().value(QStringLiteral("detail")).toString() == language.reason
                    && entry.toObject().value(QStringLiteral("area")).toString() == QStringLiteral("voice_input");
            });
        };

        // A voice command's preview on screen.
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
        ASSERT_TRUE(session->setCreatedPreview(e2eOneNotePlan())) << "the test backend did not take the plan";
        const QString spoken = session->speakVoiceCommand(clip);
        ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
        ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-voice-command-preview-hud"); }, "the command's preview"))
            << session->venkal().output().right(4000).toStdString();
        ASSERT_TRUE(fillTheSmallDisk(filler, 0));
        {
            E2eScreenReader reader(*session);
            ASSERT_TRUE(reader.listening());
            ASSERT_GE(session->doubleTapControl(), 0);
            std::optional<AccessibilityEventRecorder::Event> told;
            EXPECT_TRUE(waitUntil([&] { return (told = reader.heard.alert(language.title)).has_value(); }, "the failed start told over the preview"))
                << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
                << session->venkal().output().right(4000).toStdString();
            if (told) {
                EXPECT_EQ(told->description, language.reason);
            }
        }
        EXPECT_TRUE(waitUntil([&] { return recorded() == 1; }, "the failed start in the error center"));
        ASSERT_TRUE(QFile::remove(filler));

        // The failure panel of an earlier take, its Send again offered: the failed start is a
        // message on it, which leaves that take's offer in view.
        const QString failed = aFailedDictation();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        // The failed take's recording and upload body leave the disk a moment after the take was
        // kept (the descriptions beside them stay), their room only once no one holds them open:
        // given back after the disk was filled, it would let the press record.
        const auto onlyDescriptions = [&] {
            const QStringList files = onTheSmallDisk();
            if (files.filter(QRegularExpression(QStringLiteral("\\.json$"))).size() != files.size())
                return false;
            // Read through Venkal's own view of its mounts (the disk is in its namespace alone).
            struct statvfs disk {};
            if (::statvfs(QFile::encodeName(theSmallDisk()).constData(), &disk) != 0)
                return false;
            return qint64(disk.f_blocks - disk.f_bfree) * qint64(disk.f_frsize) <= qint64(files.size()) * 4096;
        };
        ASSERT_TRUE(waitUntil(onlyDescriptions, "the failed take's files gone from the small disk"))
            << onTheSmallDisk().join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(fillTheSmallDisk(filler, 0));
        ASSERT_TRUE(session->statusHudShown()) << "the earlier take's panel went before the press";
        {
            E2eScreenReader reader(*session);
            ASSERT_TRUE(reader.listening());
            ASSERT_GE(session->doubleTapControl(), 0);
            const QString message = language.title + QLatin1Char(' ') + language.reason;
            EXPECT_TRUE(waitUntil([&] { return reader.heard.alertsAnnounced().contains(message); }, "the failed start told on the earlier take's panel"))
                << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
                << session->venkal().output().right(4000).toStdString();
        }
        EXPECT_TRUE(waitUntil([&] { return recorded() == 2; }, "the second failed start in the error center"));
        EXPECT_TRUE(onTheSmallDisk().filter(QRegularExpression(QStringLiteral("\\.wav$"))).isEmpty()) << "a broken file left behind";
        session.reset();
    }
}

// A voice command the full temporary disk ends at once, while the person still sees themselves
// recording: their chord pressed to stop it right after it ended is that take's stop, and starts
// no second take (which the full disk would end at once, offered as a take of its own).
TEST_F(RecordingFaultsEndToEnd, TheStopChordPressedRightAfterTheFullDiskEndedAVoiceCommandStartsNoSecondTake)
{
    ASSERT_NO_FATAL_FAILURE(startOnASmallTemporaryDisk());
    if (IsSkipped())
        return;
    ASSERT_TRUE(fillTheSmallDisk(theSmallDisk() + QStringLiteral("/filler"), 4096));
    const auto log = [&] { return session->venkal().output(); };
    const qsizetype logFrom = log().size();
    const auto endsByItself = [&] { return log().mid(logFrom).count("the recorder ended the recording by itself"); };
    ASSERT_GE(session->pressVoiceCommandChord(), 0);
    ASSERT_TRUE(waitUntil([&] { return session->statusHudShown() || endsByItself() > 0; }, "the voice command recording"))
        << log().mid(logFrom).right(4000).toStdString();
    session->microphone().play(clip.samples);
    ASSERT_TRUE(waitUntil([&] { return endsByItself() > 0; }, "the recording's end at the full disk"))
        << log().mid(logFrom).right(4000).toStdString();
    // The person's stop, a moment after the end.
    ASSERT_GE(session->pressVoiceCommandChord(), 0);
    const char taken[] = "a press right after the take ended by itself is that take's stop; nothing starts";
    ASSERT_TRUE(waitUntil([&] { return log().indexOf(taken, logFrom) >= 0 || endsByItself() > 1; }, "the chord taken as the stop, or a second take"))
        << log().mid(logFrom).right(4000).toStdString();
    session->microphone().release();
    ASSERT_TRUE(waitUntil([&] { return log().indexOf("is kept and offered: Send again, Discard", logFrom) >= 0; }, "the take kept and offered"))
        << log().mid(logFrom).right(4000).toStdString();
    EXPECT_EQ(endsByItself(), 1) << "the stop started a second take:\n" << log().mid(logFrom).right(4000).toStdString();
    EXPECT_GE(log().indexOf(taken, logFrom), 0);
    EXPECT_EQ(log().mid(logFrom).count("is kept and offered: Send again, Discard"), 1) << log().mid(logFrom).right(4000).toStdString();
}

// A voice command the full temporary disk ends, whose planning request's body has no room there
// either: the person reads (as a screen reader reads it) that the disk is full, as a dictation's
// upload says it, never the network; nothing goes to the planner, the take is kept and offered,
// and once there is room Send again plans it.
TEST_F(RecordingFaultsEndToEnd, AVoiceCommandWhosePlanningBodyTheFullDiskRefusesIsToldAsTheDiskAndKept)
{
    ASSERT_NO_FATAL_FAILURE(startOnASmallTemporaryDisk());
    if (IsSkipped())
        return;
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    ASSERT_TRUE(session->setCreatedPreview(e2eOneNotePlan())) << "the test backend did not take the plan";
    const QString filler = theSmallDisk() + QStringLiteral("/filler");
    // Room for about a second of the command, not for the request that would carry it.
    ASSERT_TRUE(fillTheSmallDisk(filler, 32 * 1024));
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    const auto log = [&] { return session->venkal().output(); };
    const qsizetype logFrom = log().size();
    ASSERT_GE(session->pressVoiceCommandChord(), 0);
    ASSERT_TRUE(waitUntil([&] { return session->statusHudShown(); }, "the voice command recording"))
        << log().mid(logFrom).right(4000).toStdString();
    session->microphone().play(clip.samples);
    ASSERT_TRUE(waitUntil([&] { return log().indexOf("the recorder ended the recording by itself", logFrom) >= 0; },
        "the recording's end at the full disk"))
        << log().mid(logFrom).right(4000).toStdString();
    session->microphone().release();

    std::optional<AccessibilityEventRecorder::Event> told;
    EXPECT_TRUE(waitUntil([&] { return (told = reader.heard.alert(QStringLiteral("Try again"))).has_value(); }, "the failure told on its panel"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
        << log().mid(logFrom).right(4000).toStdString();
    if (told) {
        EXPECT_EQ(told->description.toStdString(),
            "The recording could not be sent: the disk is full. Free some space, then send it again.");
    }
    ASSERT_TRUE(waitUntil([&] { return log().indexOf("is kept and offered: Send again, Discard", logFrom) >= 0; }, "the take kept and offered"))
        << log().mid(logFrom).right(4000).toStdString();
    const QStringList kept = keptRecordings();
    ASSERT_EQ(kept.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
    const auto planned = [&](const char* status) {
        const QRegularExpression line(QStringLiteral("^voice_workflow_plan: create_preview \\S+ -> %1").arg(QLatin1String(status)),
            QRegularExpression::MultilineOption);
        return QString::fromUtf8(session->backend().output()).count(line);
    };
    EXPECT_EQ(planned("\\S+"), 0) << "a planning request went out with no body";

    ASSERT_TRUE(QFile::remove(filler));
    const QString clicked = clickStatusPanelAction(QStringLiteral("Send again"));
    ASSERT_TRUE(clicked.isEmpty()) << clicked.toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-voice-command-preview-hud"); }, "the command's preview after sending again"))
        << log().mid(logFrom).right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return planned("200") == 1; }, "the take planned once there was room"))
        << session->backend().output().right(2000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return keptRecordings().isEmpty(); }, "the kept take gone once planned"))
        << keptRecordings().join(QLatin1Char(' ')).toStdString();
}

// The kept-takes disk fills while a take is sent again (its working copy made, the upload under
// way) and the backend fails it again: the take is the one already kept, whole, and stays kept
// and offered with Send again, never told as one that could not be kept; once there is room,
// Send again brings it into History once.
TEST_F(RecordingFaultsEndToEnd, ADiskThatFillsWhileATakeIsSentAgainKeepsItOfferedWhole)
{
    std::unique_ptr<SlowUplinkProxy> uplink;
    const QString started = startBehindASlowUplink(uplink, 16 * 1024 * 1024, QStringLiteral("hello from venkal"));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    bool refused = false;
    const QString onASmallDisk = restartOnASmallDisk(QStringLiteral("1m"), refused);
    if (refused)
        GTEST_SKIP() << onASmallDisk.toStdString();
    ASSERT_EQ(onASmallDisk, QString());
    // The kept takes as Venkal sees them, on its own disk.
    const auto keptOnTheSmallDisk = [&] { return onTheSmallDisk().filter(QRegularExpression(QStringLiteral("\\.wav$"))); };
    const QString failed = aFailedDictation();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    const QStringList kept = keptOnTheSmallDisk();
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(kept.first());
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = keptFile.readAll();
    keptFile.close();

    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    const QString filler = theSmallDisk() + QStringLiteral("/filler");
    const qsizetype logFrom = session->venkal().output().size();
    const qsizetype from = reader.heard.events().size();
    uplink->setHeld(true);
    ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Send again")));
    // The working copy is made before the upload: once the upload waits in the relay, the disk
    // fills up.
    const bool underWay = waitUntil([&] { return uplink->heldBytes() > 0; }, "the take sent again on its way");
    ASSERT_TRUE(fillTheSmallDisk(filler, 0));
    uplink->setHeld(false);
    ASSERT_TRUE(underWay);
    ASSERT_TRUE(session->venkal().waitForOutput("ended again: "))
        << session->venkal().output().mid(logFrom).right(4000).toStdString();
    std::optional<AccessibilityEventRecorder::Event> told;
    EXPECT_TRUE(waitUntil([&] { return (told = reader.heard.alert(QStringLiteral("Try again"), from)).has_value(); },
        "the failure told on its panel"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
    if (told) {
        EXPECT_EQ(told->description, QStringLiteral("Venkal is busy right now. Please try again in a moment."))
            << "the take still kept told as lost";
    }
    EXPECT_GE(session->venkal().output().indexOf("is kept and offered: Send again, Discard", logFrom), 0)
        << session->venkal().output().mid(logFrom).right(4000).toStdString();
    ASSERT_EQ(keptOnTheSmallDisk(), kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), bytes) << "the take is whole";
    keptFile.close();

    ASSERT_TRUE(QFile::remove(filler));
    EXPECT_EQ(onTheSmallDisk().size(), 2) << "the take and its description, nothing else: " << onTheSmallDisk().join(' ').toStdString();
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    ASSERT_TRUE(intoTheField().isEmpty());
    const QString sent = sendAgainOnTheOffer();
    ASSERT_TRUE(sent.isEmpty()) << sent.toStdString();
    EXPECT_TRUE(waitUntil([&] { return keptOnTheSmallDisk().isEmpty(); }, "nothing kept once sent"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
}

// The same promise for a signed-in account: its failed dictation's recording is kept under the
// account, the program killed, and the next start on that profile (the account's session read
// back from the keyring first) offers it; "Send again" sends it as its own request and the words
// land in History once.
TEST_F(RecordingFaultsEndToEnd, ASignedInAccountsKeptRecordingIsOfferedAfterAKillAndSentOnce)
{
    const QString started = startSessionWithClip(std::nullopt, {}, DictationSession::Options::SignedInAccount { QStringLiteral("person-1") });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString failedDictation = aFailedDictation();
    ASSERT_TRUE(failedDictation.isEmpty()) << failedDictation.toStdString();
    const QStringList kept = keptRecordings();
    ASSERT_EQ(kept.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
    const QList<QJsonObject> failed = e2ePolishRequests(*session);
    ASSERT_EQ(failed.size(), 1);

    ASSERT_TRUE(session->killVenkal());
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-insert-fallback-hud"); }, "the offer in the fallback panel"));

    const QString sent = sendAgainOnTheOffer();
    ASSERT_TRUE(sent.isEmpty()) << sent.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }, "the recording sent gone"));
    const QList<QJsonObject> polish = e2ePolishRequests(*session);
    ASSERT_EQ(polish.size(), 2) << "the one that failed and the one sent again";
    EXPECT_EQ(requestID(polish[1]), requestID(failed[0])) << "sent again as its own dictation";
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() >= 1; }, "the words in History"));
    EXPECT_EQ(dictatedWordsInHistory(), 1);
}

// A signed-in account's failed take reaches History and Home by every road Send again takes, over
// a slow uplink (each body crosses in several times the idle time the session grants, the failed
// one and the one sent again): the failure panel, the offer once it moved into the fallback panel
// by itself, History's row menu, and the offer after a kill. After each road the words are in the
// field (or the fallback panel where no field had the focus) and in History once more, nothing is
// kept, and Home's AI Dictation card counts every take's words once.
TEST_F(RecordingFaultsEndToEnd, ASignedInAccountsFailedTakeReachesHistoryAndHomeByEveryRoadOverASlowUplink)
{
    constexpr int idleMilliseconds = 1000;
    constexpr qint64 uplinkBytesPerSecond = 16 * 1024;
    std::unique_ptr<SlowUplinkProxy> uplink;
    const QString started = startBehindASlowUplink(uplink, uplinkBytesPerSecond, QStringLiteral("hello from venkal"),
        { { QStringLiteral("VENKAL_TEST_RECOGNITION_IDLE_TIMEOUT_MS"), QString::number(idleMilliseconds) } },
        DictationSession::Options::SignedInAccount { QStringLiteral("person-1") });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const qsizetype takeWords = kFaultTranscript.split(QLatin1Char(' ')).size();
    const auto countedOnHome = [&](qsizetype words) {
        return [words](const HomeReading& home) {
            return std::any_of(home.dictationCards.begin(), home.dictationCards.end(), [&](const QStringList& card) {
                return card.contains(QString::number(words)) && card.contains(QStringLiteral("words"));
            });
        };
    };
    enum class Road { failurePanel, offerInTheFallbackPanel, historysRowMenu, offerAfterAKill };
    const struct {
        Road road;
        const char* name;
    } roads[] = {
        { Road::failurePanel, "the failure panel" },
        { Road::offerInTheFallbackPanel, "the offer in the fallback panel" },
        { Road::historysRowMenu, "History's row menu" },
        { Road::offerAfterAKill, "the offer after a kill" },
    };
    int sent = 0;
    qsizetype taken = 0;
    for (const auto& [road, name] : roads) {
        SCOPED_TRACE(name);
        ++taken;
        faultSay(QStringLiteral("Send again on %1").arg(QString::fromLatin1(name)));
        const QString failed = aFailedDictation();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        const QStringList kept = keptRecordings();
        ASSERT_EQ(kept.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
        EXPECT_LE(dictatedWordsInHistory(), sent) << "the failed take in History";
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));

        qsizetype logFrom = session->venkal().output().size();
        switch (road) {
        case Road::failurePanel: {
            const QString clicked = clickStatusPanelAction(QStringLiteral("Send again"));
            ASSERT_TRUE(clicked.isEmpty()) << clicked.toStdString();
            break;
        }
        case Road::offerInTheFallbackPanel: {
            // Left alone, the failure panel goes by itself after its own 30 s, which the wait's
            // deadline comes on top of.
            const bool moved = QTest::qWaitFor([&] {
                return session->venkal().output().indexOf("is offered in the fallback panel: Send again, Discard", logFrom) >= 0;
            }, int(testWaitDeadline().count()) + 30'000);
            ASSERT_TRUE(moved) << session->venkal().output().mid(logFrom).right(4000).toStdString();
            ASSERT_TRUE(intoTheField().isEmpty());
            const QString pressed = sendAgainOnTheOffer();
            ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
            break;
        }
        case Road::historysRowMenu: {
            E2eScreenReader reader(*session);
            ASSERT_TRUE(reader.listeningToVenkal());
            const QString pressed = sendAgainFromHistorysRowMenu(reader.tree, *reader.venkal);
            ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
            break;
        }
        case Road::offerAfterAKill: {
            ASSERT_TRUE(session->killVenkal());
            ASSERT_EQ(session->restartVenkal(), QString());
            // The program's log starts again with the new run.
            logFrom = 0;
            ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
                << session->venkal().output().right(4000).toStdString();
            ASSERT_TRUE(intoTheField().isEmpty());
            const QString pressed = sendAgainOnTheOffer();
            ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
            break;
        }
        }
        EXPECT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("delivered after sending again", logFrom) >= 0; },
            "the take sent again delivered"))
            << session->venkal().output().mid(logFrom).right(4000).toStdString();
        // Written where the person was (History's road leaves them in Venkal's window, with no
        // field: the words wait in the fallback panel then).
        EXPECT_TRUE(wordsLandedSince(logFrom));
        EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == sent + 1; }, "the words in History once more"))
            << "entries with the words: " << dictatedWordsInHistory() << "\n"
            << session->venkal().output().mid(logFrom).right(4000).toStdString();
        sent = std::max(dictatedWordsInHistory(), sent);
        EXPECT_TRUE(waitUntil([&] { return keptRecordings().isEmpty(); }, "nothing kept once sent"))
            << keptRecordings().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(homeShows(countedOnHome(takeWords * sent), "every take's words once"));
        // The failed take and the one sent again each outlasted the idle time on their way
        // (their audio alone): the slow uplink was met both times.
        const QList<QJsonObject> polish = e2ePolishRequests(*session);
        ASSERT_EQ(polish.size(), 2 * taken) << "a failed request and the one sent again, for each road";
        for (const QJsonObject& request : polish.mid(polish.size() - 2)) {
            const qint64 audio = QFileInfo(request.value("audio_path").toString()).size();
            EXPECT_GT(double(audio) / double(uplinkBytesPerSecond), 2.0 * idleMilliseconds / 1000.0)
                << audio << " bytes of audio: a body that never outlasted the idle time";
        }
    }
    EXPECT_EQ(session->storedSessionAccount(), QStringLiteral("person-1")) << "the roads were taken by another account";
}

// Home counts a kept take sent in a later run as the one dictation it is: a run killed after the
// take failed, the next start's Send again, and the AI Dictation card counts its three words
// today; one more start counts them still once.
TEST_F(RecordingFaultsEndToEnd, AKeptTakeSentAfterAKillIsCountedOnHomeOnceAndOnceAgainAfterARestart)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    const QString failed = aFailedDictation();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(session->killVenkal());
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    const QString sent = sendAgainOnTheOffer();
    ASSERT_TRUE(sent.isEmpty()) << sent.toStdString();
    ASSERT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"));

    const QString words = QString::number(kFaultTranscript.split(QLatin1Char(' ')).size());
    const auto counted = [&](const HomeReading& home) {
        return std::any_of(home.dictationCards.begin(), home.dictationCards.end(),
            [&](const QStringList& card) { return card.contains(words) && card.contains(QStringLiteral("words")); });
    };
    EXPECT_TRUE(homeShows(counted, "the take's words once, in the run that sent it"));
    ASSERT_EQ(session->restartVenkal(), QString());
    EXPECT_TRUE(homeShows(counted, "the take's words once, at the next start"));
    EXPECT_EQ(dictatedWordsInHistory(), 1);
}

// A text longer than the field keeps is counted on Home by what arrived: in its own run, and at
// the next starts after a kill, where another guest takes the data over (the ledger goes with the
// data, not booked again from History's whole text). Two roads to that guest: the backend forgot
// the stored guest's session and the start renews it; a desktop without a keyring, where each
// start signs a new guest up.
TEST_F(RecordingFaultsEndToEnd, ATextTheFieldCutIsCountedOnHomeByWhatArrivedAlsoOnceAnotherGuestTookTheDataOver)
{
    QString answer;
    while (answer.size() < 200'000)
        answer += QStringLiteral("Sentence %1 of a long result. ").arg(answer.size(), 6, 10, QLatin1Char('0'));
    answer = answer.trimmed();
    for (const bool keyring : { true, false }) {
        SCOPED_TRACE(keyring ? "a renewed guest" : "no keyring: a new guest at each start");
        // A busy machine can take the paste past its lease: the whole text then waits in the
        // fallback panel, nothing is cut and Home rightly counts it whole, which is no cut to
        // count. That take is left behind with its profile and the road starts again afresh.
        QString guest;
        qsizetype logFrom = 0;
        QString lost;
        for (int attempt = 1; attempt <= kAttemptsAgainstTheClock; ++attempt) {
            const QString started = startSessionWithClip(std::nullopt, {}, std::nullopt, keyring);
            ASSERT_TRUE(started.isEmpty()) << started.toStdString();
            if (keyring) {
                ASSERT_EQ(session->restartOnStoredGuest(), QString());
            }
            guest = session->storedSessionAccount();
            ASSERT_TRUE(intoTheField().isEmpty());
            ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok"), answer));
            logFrom = session->venkal().output().size();
            const QString dictated = session->dictate(clip);
            ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
            QList<QJsonObject> receipts;
            ASSERT_TRUE(waitUntil([&] { return !(receipts = e2eReceipts(session->venkal().output().mid(logFrom))).isEmpty(); },
                "the delivery's receipt"))
                << session->venkal().output().right(4000).toStdString();
            if (!e2eLostToTheClock(receipts.last(), E2eDelivery::written)) {
                lost.clear();
                break;
            }
            lost = QString::fromUtf8(QJsonDocument(receipts.last()).toJson(QJsonDocument::Compact));
            faultSay(QStringLiteral("attempt %1: the paste was lost to the clock, starting the road again: %2").arg(attempt).arg(lost));
        }
        ASSERT_TRUE(lost.isEmpty()) << "every paste lost to the clock; the last: " << lost.toStdString();
        static const QRegularExpression partial(QStringLiteral("delivery partial: field_kept (\\d+) of "));
        QRegularExpressionMatch cut;
        ASSERT_TRUE(waitUntil([&] { return (cut = partial.match(QString::fromUtf8(session->venkal().output().mid(logFrom)))).hasMatch(); },
            "the cut told with what the field kept"))
            << session->venkal().output().right(4000).toStdString();
        const QString arrived = answer.left(cut.captured(1).toLongLong());
        ASSERT_LT(arrived.size(), answer.size() / 4) << "the field kept most of it: no cut to count";
        ASSERT_TRUE(waitUntil([&] { return dictatedWordsInHistory(answer) == 1; }, "the whole text in History once"));

        // The AI Dictation card counts the words that arrived; typed by hand they take 1.5 s a
        // word, and the take's own time comes off that (a few seconds here).
        const qsizetype arrivedWords = arrived.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
        const QString arrivedCount = QLocale(QLocale::English, QLocale::UnitedStates).toString(arrivedWords);
        const double arrivedTyping = 1.5 * double(arrivedWords);
        const auto countsWhatArrived = [&](const HomeReading& home) {
            return std::any_of(home.dictationCards.begin(), home.dictationCards.end(),
                [&](const QStringList& card) { return card.contains(arrivedCount) && card.contains(QStringLiteral("words")); });
        };
        HomeReading inItsRun;
        ASSERT_TRUE(homeShows([&](const HomeReading& home) { return countsWhatArrived(home) && seconds(home.timeSaved).value_or(0) > 0; },
            "the words that arrived and the time they saved, in the take's run", &inItsRun));
        const qint64 saved = *seconds(inItsRun.timeSaved);
        faultSay(QStringLiteral("%1 of %2 characters arrived; Home reads %3 saved").arg(arrived.size()).arg(answer.size()).arg(inItsRun.timeSaved));
        EXPECT_LE(saved, arrivedTyping) << "counted more than arrived";
        EXPECT_GE(saved, arrivedTyping / 2) << "counted less than arrived";

        // Another guest at the next start, which takes the data over.
        const auto restartedAsAnotherGuest = [&]() -> QString {
            if (const QString restarted = session->restartVenkal(); !restarted.isEmpty())
                return restarted;
            const bool taken = keyring
                ? waitUntil([&] { return !session->storedSessionAccount().isEmpty() && session->storedSessionAccount() != guest; },
                      "a renewed guest stored")
                : session->venkal().waitForOutput("a new guest session takes over the local data of the guest before it");
            return taken ? QString() : QStringLiteral("no other guest took the data over: ") + QString::fromUtf8(session->venkal().output().right(4000));
        };
        const auto asInItsRun = [&](const HomeReading& home) { return countsWhatArrived(home) && home.timeSaved == inItsRun.timeSaved; };
        ASSERT_TRUE(session->killVenkal());
        if (keyring) {
            ASSERT_TRUE(session->forgetBackendSessions());
        }
        ASSERT_EQ(restartedAsAnotherGuest(), QString());
        EXPECT_TRUE(homeShows(asInItsRun, "as in the take's run, once another guest took the data over"));
        if (keyring) {
            EXPECT_EQ(dictatedWordsInHistory(answer, session->storedSessionAccount()), 1)
                << "the renewed guest's History holds the whole text once";
        }
        ASSERT_EQ(keyring ? session->restartVenkal() : restartedAsAnotherGuest(), QString());
        EXPECT_TRUE(homeShows(asInItsRun, "as in the take's run, at one start more"));
    }
}

// The person dictates into one field and, while the answer is on its way ("Processing"),
// moves to the other field of the same window: that field is not the one the words were for.
// Nothing is written into either; the words wait in the fallback panel, as for another window.
TEST_F(RecordingFaultsEndToEnd, AnotherFieldOfTheSameWindowTakenWhileProcessingGetsNothing)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    TargetApp& target = session->target();
    ASSERT_TRUE(target.setText(QStringLiteral("multiLine"), QString())) << target.errorText().toStdString();
    ASSERT_TRUE(intoTheField().isEmpty());
    // The answer's second half comes 1.5 s after its first: time for the move.
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("slow")));
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !e2ePolishRequests(*session).isEmpty(); }, "the upload at the backend"));
    ASSERT_EQ(session->focusTarget(QStringLiteral("multiLine")), QString());
    ASSERT_TRUE(waitUntil([&] { return !e2eReceipts(session->venkal().output()).isEmpty(); }, "the delivery's receipt"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->windowWithRoleShown("venkal-insert-fallback-hud"); },
        "the words offered in the fallback panel"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(session->venkal().output().contains("fallback offer:"));
    const std::optional<QJsonObject> other = target.lastFieldState(QStringLiteral("multiLine"));
    EXPECT_TRUE(!other || other->value("text").toString().isEmpty())
        << "the other field took the words: " << QJsonDocument(*other).toJson().toStdString();
    const std::optional<QJsonObject> first = target.lastFieldState(QStringLiteral("singleLine"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value("text").toString(), kFaultFieldBefore) << "nothing written where the focus no longer is";
}

// A slow uplink behind a buffer: the program's upload is done at once (the relay swallowed it)
// while the backend is still given the body for longer than the idle time. The wait for the
// answer grows with the body, so the take is answered, not failed as a time-out, and its words
// reach the field and History once. The idle time is shortened for the test so that the body
// outlasts it in seconds.
TEST_F(RecordingFaultsEndToEnd, ATakeStillCrossingASlowUplinkWhenTheIdleTimeRunsOutIsAnsweredAndInHistoryOnce)
{
    // Faster than the lowest uplink the answer's wait grants, so the wait always covers the
    // crossing; a take of a few seconds outlasts the idle time several times over.
    constexpr int idleMilliseconds = 1000;
    constexpr qint64 uplinkBytesPerSecond = 24 * 1024;
    std::unique_ptr<SlowUplinkProxy> uplink;
    const QString started = startBehindASlowUplink(uplink, uplinkBytesPerSecond,
        QStringLiteral("hello from venkal, this take is still on its way to the server"),
        { { QStringLiteral("VENKAL_TEST_RECOGNITION_IDLE_TIMEOUT_MS"), QString::number(idleMilliseconds) } });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(intoTheField().isEmpty());

    const qint64 forwardedBefore = uplink->forwardedBytes();
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    expectTheWordsLanded(e2eSpeechSeconds(clip.wavPath) - 0.3);
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
    EXPECT_TRUE(keptRecordings().isEmpty()) << "nothing kept: the take was answered";

    // The fault is met only when the body took longer to reach the backend than the idle time.
    const qint64 body = uplink->forwardedBytes() - forwardedBefore;
    const double crossingSeconds = double(body) / double(uplinkBytesPerSecond);
    faultSay(QStringLiteral("%1 bytes crossed the uplink in about %2 s, idle time %3 s")
                 .arg(body)
                 .arg(crossingSeconds, 0, 'f', 2)
                 .arg(idleMilliseconds / 1000.0, 0, 'f', 1));
    EXPECT_GT(crossingSeconds, 2.0 * idleMilliseconds / 1000.0) << "the take's body never outlasted the idle time";
}

// A measure, run by hand (it takes about six minutes): a take of almost four minutes of speech,
// just under the time limit, across an uplink of 1 Mbit/s. It prints how long the body took to
// reach the backend, from its first byte over the link to the whole request there, and holds
// that the take is answered, not failed, and its words are in History once.
// With VENKAL_TEST_WAIT_SECONDS=400 and VENKAL_TEST_TIMEOUT=900, venkal_e2e_tests with
// --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_AFourMinuteTakesUploadAcrossAOneMegabitUplink'.
TEST_F(RecordingFaultsEndToEnd, DISABLED_AFourMinuteTakesUploadAcrossAOneMegabitUplink)
{
    constexpr qint64 uplinkBytesPerSecond = 1'000'000 / 8;
    constexpr double takeSeconds = 235;
    std::unique_ptr<SlowUplinkProxy> uplink;
    const QString started
        = startBehindASlowUplink(uplink, uplinkBytesPerSecond, QStringLiteral("hello from venkal, this long take goes over a slow uplink"));
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // The clip said again and again, with its own pauses, for the whole take (48 kHz stereo).
    SpokenClip take = clip;
    const size_t wanted = size_t(takeSeconds * 48000 * 2);
    take.samples.clear();
    while (take.samples.size() < wanted)
        take.samples.insert(take.samples.end(), clip.samples.begin(), clip.samples.end());
    take.samples.resize(wanted);
    ASSERT_TRUE(intoTheField().isEmpty());

    const qint64 forwardedBefore = uplink->forwardedBytes();
    const qsizetype requestsBefore = e2ePolishRequests(*session).size();
    ASSERT_TRUE(session->dictate(take).isEmpty());
    QElapsedTimer crossing;
    const int deadline = int(testWaitDeadline().count()) + 600'000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return uplink->forwardedBytes() > forwardedBefore; }, deadline)) << "nothing crossed the uplink";
    crossing.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return e2ePolishRequests(*session).size() > requestsBefore; }, deadline))
        << session->venkal().output().right(4000).toStdString();
    const qint64 crossed = crossing.elapsed();
    const qint64 body = uplink->forwardedBytes() - forwardedBefore;
    faultSay(QStringLiteral("a take of %1 s of speech: %2 bytes crossed the 1 Mbit/s uplink in %3 s")
                 .arg(e2eSpeechSeconds(e2ePolishRequests(*session).last().value("audio_path").toString()), 0, 'f', 1)
                 .arg(body)
                 .arg(crossed / 1000.0, 0, 'f', 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dictatedWordsInHistory() >= 1; }, deadline)) << "the long take was not answered";
    EXPECT_EQ(dictatedWordsInHistory(), 1);
    EXPECT_TRUE(keptRecordings().isEmpty()) << "the take was failed and kept";
}

// The backend refuses the program's version as the answer to the take (426): sending again
// would fail the same way until the person updates, so the take is kept and only its Discard is
// offered now, under the update's title. The next start on a backend that serves it again (as
// the updated program finds it) offers it with Send again, and the words reach History once.
TEST_F(RecordingFaultsEndToEnd, ATakeAnsweredWithARequiredUpdateIsKeptUntilTheNextStartSendsIt)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    ASSERT_TRUE(intoTheField().isEmpty());
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("version_unsupported")));
    const qsizetype from = session->venkal().output().size();
    ASSERT_TRUE(session->dictate(clip).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("is kept and offered: Discard", from) >= 0; },
        "the take kept, its Discard offered"))
        << session->venkal().output().mid(from).right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("show error title: Update Venkal", from) >= 0; },
        "the update's title on the HUD"))
        << session->venkal().output().mid(from).right(4000).toStdString();
    const QStringList kept = keptRecordings();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_LE(dictatedWordsInHistory(), 0);

    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Send again")));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }, "the kept recording gone once sent"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
}

// A run that ends before its take is answered: killed (a crash, a power cut) or asked to quit (a
// logout, a shutdown) while the answer is awaited, or asked to quit while the person speaks. The
// next start on the same profile (a stored guest, or a signed-in account whose take must stay
// its own) offers the take, and Send again, once the backend answers, brings its words into
// History once and only then removes the kept file.
enum class RunEnd { killedInProcessing, quitInProcessing, quitWhileRecording };

struct RunEndCase {
    const char* name;
    RunEnd end;
    bool signedIn = false;
};

void PrintTo(const RunEndCase& runEnd, std::ostream* os) { *os << runEnd.name; }

class RunEndsEndToEnd : public RecordingFaultsEndToEnd, public ::testing::WithParamInterface<RunEndCase> { };

TEST_P(RunEndsEndToEnd, TheTakeOfARunThatEndedBeforeItsAnswerIsOfferedAtTheNextStartAndSentOnce)
{
    const RunEndCase param = GetParam();
    const QString started = param.signedIn
        ? startSessionWithClip(std::nullopt, {}, DictationSession::Options::SignedInAccount { QStringLiteral("person-1") })
        : startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    if (!param.signedIn) {
        ASSERT_EQ(session->restartOnStoredGuest(), QString());
    }
    ASSERT_TRUE(intoTheField().isEmpty());
    ASSERT_TRUE(keptRecordings().isEmpty());
    if (param.end == RunEnd::quitWhileRecording) {
        const QString recording = startRecording();
        ASSERT_TRUE(recording.isEmpty()) << recording.toStdString();
        session->microphone().play(clip.samples);
        ASSERT_TRUE(waitUntil([&] { return session->microphone().heardThrough(); }, "the words heard"))
            << session->microphone().status().toStdString();
        session->microphone().release();
    } else {
        // The answer is held: the take waits in Processing until the run ends.
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("hang")));
        ASSERT_TRUE(session->dictate(clip).isEmpty());
        ASSERT_TRUE(waitUntil([&] { return !e2ePolishRequests(*session).isEmpty(); }, "the take at the backend"));
    }
    if (param.end == RunEnd::killedInProcessing) {
        ASSERT_TRUE(session->killVenkal());
    }
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    // A quit is the SIGTERM of the restart.
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    const QStringList kept = keptRecordings();
    ASSERT_EQ(kept.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
    EXPECT_LE(dictatedWordsInHistory(), 0);
    const qsizetype uploadsBefore = e2ePolishRequests(*session).size();

    const QString sent = sendAgainOnTheOffer();
    ASSERT_TRUE(sent.isEmpty()) << sent.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }, "the kept recording gone once sent"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
    const QList<QJsonObject> polish = e2ePolishRequests(*session);
    ASSERT_EQ(polish.size(), uploadsBefore + 1) << "one upload of the take sent again";
    EXPECT_GE(e2eSpeechSeconds(polish.last().value("audio_path").toString()), e2eSpeechSeconds(clip.wavPath) - 0.5)
        << "the words said until the run ended";
    if (param.end != RunEnd::quitWhileRecording) {
        EXPECT_EQ(requestID(polish.last()), requestID(polish[uploadsBefore - 1])) << "sent again as the same dictation";
    }
}

INSTANTIATE_TEST_SUITE_P(EachEnd, RunEndsEndToEnd,
    ::testing::Values(RunEndCase { "killedInProcessing", RunEnd::killedInProcessing },
        RunEndCase { "quitInProcessing", RunEnd::quitInProcessing },
        RunEndCase { "quitWhileRecording", RunEnd::quitWhileRecording },
        RunEndCase { "killedInProcessingSignedIn", RunEnd::killedInProcessing, true }),
    [](const ::testing::TestParamInfo<RunEndCase>& info) { return std::string(info.param.name); });

// Two profiles of one person on one desktop share the temporary folder. A run of the first is
// killed while its take waits for its answer; the second profile, started next, neither offers
// nor removes that take; the first, started again, offers it.
TEST_F(RecordingFaultsEndToEnd, ATakeAKilledRunLeftIsOfferedOnlyByItsOwnProfile)
{
    // The folder is the test process's: earlier tests' profiles may have left theirs in it.
    const auto takesIn = [] {
        return QDir(QDir::tempPath()).entryList({ QStringLiteral("venkal-*-recording-*.wav") }, QDir::Files);
    };
    const QStringList earlier = takesIn();
    const auto takesLeft = [&] {
        QStringList takes = takesIn();
        takes.removeIf([&](const QString& name) { return earlier.contains(name); });
        return takes;
    };
    ASSERT_TRUE(startSessionWithClip().isEmpty());
    ASSERT_EQ(session->restartOnStoredGuest(), QString());
    ASSERT_TRUE(intoTheField().isEmpty());
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("hang")));
    ASSERT_TRUE(session->dictate(clip).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !e2ePolishRequests(*session).isEmpty(); }, "the take at the backend"));
    ASSERT_TRUE(session->killVenkal());
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    const QStringList left = takesLeft();
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();

    const QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" }) {
        ASSERT_TRUE(QDir(other.path()).mkpath(QString::fromLatin1(variable)));
        session->setVenkalEnvironment(QString::fromLatin1(variable), other.filePath(QString::fromLatin1(variable)));
    }
    const char swept[] = "swept the temporary folder for what an earlier run of this profile left";
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput(swept)) << session->venkal().output().right(4000).toStdString();
    EXPECT_FALSE(session->venkal().output().contains("is offered in the fallback panel"))
        << "another profile's take offered";
    EXPECT_EQ(takesLeft(), left) << "the other profile took or removed the take";
    QStringList keptByTheOther;
    for (QDirIterator it(other.path(), { QStringLiteral("*.wav") }, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        keptByTheOther << it.next();
    EXPECT_TRUE(keptByTheOther.isEmpty()) << keptByTheOther.join(QLatin1Char(' ')).toStdString();

    for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        session->setVenkalEnvironment(QString::fromLatin1(variable), session->desktop().environment().value(QString::fromLatin1(variable)));
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(keptRecordings().size(), 1);
    EXPECT_TRUE(takesLeft().isEmpty());
    // The other profile's guest went to the keyring beside this profile's session, not over it.
    EXPECT_FALSE(session->venkal().output().contains("stored_session_settings_named_another_account"))
        << session->venkal().output().right(4000).toStdString();
}

// A signed-in run killed the moment its words reached the field: the writeback ledger holds the
// dictation's record and the take is still in the temporary folder. The next start gives the
// dictation its History entry (written, or made from the ledger's kept record) and keeps the
// take the run left; kept, it must go without an offer, since Send again would put the words in
// History twice. With `ledgerBusyAtTheStart`, the ledger's lock is held when the program starts
// (as the start's own settlement of earlier runs holds it through a slow sync): the reading of
// its kept records is retried, and nothing is offered before it is done.
void RecordingFaultsEndToEnd::killedOnceTheWordsWereInTheField(bool ledgerBusyAtTheStart)
{
    const QString started
        = startSessionWithClip(std::nullopt, {}, DictationSession::Options::SignedInAccount { QStringLiteral("person-1") });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(intoTheField().isEmpty());
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    ASSERT_TRUE(session->target().waitForFieldText(QStringLiteral("singleLine"), kFaultFieldBefore + kFaultTranscript))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(session->killVenkal());

    std::unique_ptr<BoundedFileLock> held;
    if (ledgerBusyAtTheStart) {
        held = std::make_unique<BoundedFileLock>();
        const QString ledger = session->venkalDataFolder() + QStringLiteral("/writeback-effect-ledger-v1.json");
        ASSERT_EQ(held->acquire(ledger + QStringLiteral(".lock"), 0), QString());
    }
    ASSERT_EQ(session->restartVenkal(), QString());
    if (held) {
        // Released only once the start found the lock held and came to offer the take its sweep
        // kept: offered before the ledger's records are read, it would be offered by then.
        ASSERT_TRUE(waitUntil(
            [&] {
                const QByteArray output = session->venkal().output();
                return output.contains("writeback effect ledger unavailable")
                    && (output.contains("are offered once the start has read the ledger's History records")
                        || output.contains("is offered in the fallback panel: Send again, Discard"));
            },
            "the start finding the ledger busy and coming to offer the take the run left"))
            << session->venkal().output().right(4000).toStdString();
        held.reset();
    }
    // The start's sweep finds the take the run left, unless the run had ended before the kill.
    const auto leftoverSettled = [&] {
        const QByteArray output = session->venkal().output();
        return output.contains("goes: its dictation is in History already")
            || output.contains("is offered in the fallback panel: Send again, Discard");
    };
    ASSERT_TRUE(waitUntil(leftoverSettled, "the take the killed run left, kept and settled at the start"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_FALSE(session->venkal().output().contains("is offered in the fallback panel: Send again, Discard"))
        << "the words already in History are offered to send again";
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
    EXPECT_TRUE(keptRecordings().isEmpty()) << keptRecordings().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(session->windowWithRoleShown("venkal-insert-fallback-hud"));
}

TEST_F(RecordingFaultsEndToEnd, ATakeKilledOnceItsWordsWereInTheFieldIsInHistoryOnceAndNotOfferedAgain)
{
    killedOnceTheWordsWereInTheField(false);
}

TEST_F(RecordingFaultsEndToEnd, ATakeKilledOnceItsWordsWereInTheFieldIsNotOfferedWhileTheStartWaitsForTheBusyLedger)
{
    killedOnceTheWordsWereInTheField(true);
}

// A take an earlier run kept, sent again from History's row while the start still waits for
// the ledger its own settlement holds: the person is told, where they look, that it waits and
// why; nothing goes to the backend until the ledger is read, then the take is sent, its words
// reach History once and the kept file goes. The wait is made to outlast a person's steps by
// more tries of the ledger (internal test mode).
TEST_F(RecordingFaultsEndToEnd, SendAgainWhileTheStartWaitsForTheBusyLedgerIsToldAndThenSent)
{
    QStringList kept;
    const QString started = startedWithOneKeptTake(kept);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->killVenkal());
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));

    auto held = std::make_unique<BoundedFileLock>();
    const QString ledger = session->venkalDataFolder() + QStringLiteral("/writeback-effect-ledger-v1.json");
    ASSERT_EQ(held->acquire(ledger + QStringLiteral(".lock"), 0), QString());
    session->setVenkalEnvironment(QStringLiteral("VENKAL_TEST_LEDGER_READ_TRIES"), QStringLiteral("600"));
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("writeback effect ledger unavailable"))
        << session->venkal().output().right(4000).toStdString();
    const qsizetype uploadsBefore = e2ePolishRequests(*session).size();

    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    const qsizetype from = reader.heard.events().size();
    const QString pressed = sendAgainFromHistorysRowMenu(reader.tree, *reader.venkal);
    ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
    std::optional<AccessibilityEventRecorder::Event> told;
    EXPECT_TRUE(waitUntil([&] { return (told = reader.heard.alert(QStringLiteral("Waiting to send"), from)).has_value(); },
        "the wait told to a screen reader"))
        << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
    if (told) {
        EXPECT_EQ(told->description.toStdString(),
            "History is still taking in what the last session left. This recording is sent once that is done.");
    }
    // On the screen, the card offers its way out.
    EXPECT_TRUE(waitUntil([&] { return statusPanelActionPlace(QStringLiteral("Cancel")).has_value(); }, "Cancel on the wait's card"))
        << "the card shows no Cancel";
    // And History's row, where they pressed, says so before its time.
    EXPECT_TRUE(waitUntil([&] { return historysRowWaits(reader.tree, *reader.venkal) == true; }, "History's row saying the take waits"));
    EXPECT_FALSE(session->venkal().output().contains("the writeback ledger stayed unavailable"))
        << "the ledger's wait ended before the press: nothing waited";
    EXPECT_EQ(e2ePolishRequests(*session).size(), uploadsBefore) << "sent before the ledger was read";
    EXPECT_TRUE(QFile::exists(kept.first()));

    // Escape, pressed as the person who pressed Send again presses it: the wait ends, the take
    // stays kept and unsent, and the keyboard is back in the window they pressed in.
    const DesktopToolRun escaped = session->desktop().xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
    ASSERT_TRUE(escaped.succeeded()) << escaped.description.toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->venkal().output().contains("is cancelled; it stays kept"); }, "the wait cancelled by Escape"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !statusPanelActionPlace(QStringLiteral("Cancel")).has_value(); }, "the wait's card gone"));
    EXPECT_TRUE(waitUntil([&] { return historysRowWaits(reader.tree, *reader.venkal) == false; }, "History's row no longer waiting"));
    QString why;
    const std::optional<quint64> pressedIn = session->venkalWindow(why);
    ASSERT_TRUE(pressedIn) << why.toStdString();
    EXPECT_TRUE(waitUntil([&] { return session->windows().isWithin(session->windows().inputFocus(), quint32(*pressedIn)); },
        "the keyboard back in the window Send again was pressed in"));
    EXPECT_TRUE(QFile::exists(kept.first())) << "the take went with its cancelled wait";
    EXPECT_EQ(e2ePolishRequests(*session).size(), uploadsBefore) << "the cancelled wait sent the take";

    // Pressed again, it waits again and is sent once the ledger is read.
    const QString pressedAgain = sendAgainFromHistorysRowMenu(reader.tree, *reader.venkal);
    ASSERT_TRUE(pressedAgain.isEmpty()) << pressedAgain.toStdString();
    EXPECT_TRUE(waitUntil([&] { return historysRowWaits(reader.tree, *reader.venkal) == true; }, "History's row saying the take waits again"));

    held.reset();
    ASSERT_TRUE(session->venkal().waitForOutput("delivered after sending again"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(e2ePolishRequests(*session).size(), uploadsBefore + 1) << "one upload of the take sent again";
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }, "the kept recording gone once sent"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
}

// A kept take sent again from History's row while a dictation records: the press is told at
// once as a screen reader hears it (over the recording's card, which stays), the row says the take
// waits, and nothing of it goes while the take runs. Stopped, the dictation goes first and the
// kept take after it, each in History once, and the kept file goes; its wait cancelled from the
// row, the dictation goes alone and the take stays kept, to send again; killed while it waits,
// the take is still kept at the next start and offered there, nothing of it lost.
void RecordingFaultsEndToEnd::sendAgainPressedWhileADictationRecords(WhileItWaits then)
{
    QStringList kept;
    const QString started = startedWithOneKeptTake(kept);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    const qsizetype uploadsBefore = e2ePolishRequests(*session).size();
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listening());
    // Where the output and the events a screen reader heard stood when the dictation's failure
    // was planned: what came before is the take in the line's.
    qsizetype failureLogFrom = 0;
    qsizetype failureHeardFrom = 0;
    ASSERT_TRUE(reader.listeningToVenkal());
    const QString toast = QStringLiteral("Waiting to send: this recording is sent once the current task is done.");
    bool told = false;
    bool rowWaited = false;
    bool recordingShownThroughout = false;
    bool menuClosedAndTheTakeRanOn = then != WhileItWaits::itsMenuClosedByEscape;
    qsizetype uploadsDuringTheTake = -1;
    const QString spoken = session->speakBetween([&] { return session->doubleTapControl(); }, {},
        [&]() -> qint64 {
            const qsizetype from = reader.heard.events().size();
            const QString pressed = sendAgainFromHistorysRowMenu(reader.tree, *reader.venkal);
            EXPECT_TRUE(pressed.isEmpty()) << pressed.toStdString();
            told = waitUntil([&] { return reader.heard.alert(toast, from).has_value(); }, "the press told to a screen reader");
            rowWaited = waitUntil([&] { return historysRowWaits(reader.tree, *reader.venkal) == true; }, "History's row saying the take waits");
            // The wait's own card is heard by its title: shown, it took the recording's place.
            recordingShownThroughout = session->statusHudShown() && !reader.heard.alert(QStringLiteral("Waiting to send"), from);
            if (then == WhileItWaits::cancelledFromItsRow) {
                const QString cancelled = chooseInHistorysRowMenu(
                    reader.tree, *reader.venkal, { QStringLiteral("Cancel sending"), QStringLiteral("Discard") }, QStringLiteral("Cancel sending"));
                EXPECT_TRUE(cancelled.isEmpty()) << cancelled.toStdString();
                EXPECT_TRUE(waitUntil([&] { return historysRowWaits(reader.tree, *reader.venkal) == false; }, "History's row no longer waiting"));
            }
            if (then == WhileItWaits::itsMenuClosedByEscape) {
                // Escape as the person closes a menu: it is the menu's, not the take's.
                const QString opened = chooseInHistorysRowMenu(
                    reader.tree, *reader.venkal, { QStringLiteral("Cancel sending"), QStringLiteral("Discard") }, QString());
                EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
                const bool shown = waitUntil([&] { return session->windows().popupMenuShown(); }, "the row's menu on the screen");
                const DesktopToolRun escaped = session->desktop().xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
                EXPECT_TRUE(escaped.succeeded()) << escaped.description.toStdString();
                menuClosedAndTheTakeRanOn = shown && waitUntil([&] { return !session->windows().popupMenuShown(); }, "the menu closed by Escape")
                    && session->statusHudShown() && !session->venkal().output().contains("voice_escape_cancel_triggered");
            }
            uploadsDuringTheTake = e2ePolishRequests(*session).size() - uploadsBefore;
            if (then == WhileItWaits::killed)
                return session->killVenkal() ? 0 : -1;
            if (then == WhileItWaits::theTakeFails) {
                failureLogFrom = session->venkal().output().size();
                failureHeardFrom = reader.heard.events().size();
                if (!session->setBackendScenario(QStringLiteral("error_json")))
                    return -1;
            }
            return session->tapControl();
        },
        clip);
    ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
    EXPECT_TRUE(told) << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(rowWaited);
    EXPECT_TRUE(recordingShownThroughout) << "the press took the recording's card away";
    EXPECT_TRUE(menuClosedAndTheTakeRanOn) << "Escape in the row's menu left it open or ended the take";
    EXPECT_EQ(uploadsDuringTheTake, 0) << "the kept take went while the dictation was recorded";
    EXPECT_TRUE(QFile::exists(kept.first()));
    const auto sentAgain = [&] { return session->venkal().output().count("delivered after sending again"); };

    if (then == WhileItWaits::cancelledFromItsRow) {
        ASSERT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the dictation in History"))
            << "entries with the words: " << dictatedWordsInHistory();
        EXPECT_TRUE(QFile::exists(kept.first())) << "the take whose wait was cancelled went";
        // Sent now by the person, it goes once: had the cancelled wait sent it after the take,
        // this press finds it gone or being sent, and the uploads and History count it twice.
        const QString pressed = sendAgainFromHistorysRowMenu(reader.tree, *reader.venkal);
        ASSERT_TRUE(pressed.isEmpty()) << pressed.toStdString();
        ASSERT_TRUE(session->venkal().waitForOutput("delivered after sending again"))
            << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 2; }, "the take's words in History"));
        EXPECT_EQ(dictatedWordsInHistory(), 2);
        EXPECT_EQ(e2ePolishRequests(*session).size(), uploadsBefore + 2) << "the take whose wait was cancelled was sent by it";
        EXPECT_EQ(session->venkal().output().count("delivered after sending again"), 1);
        return;
    }
    if (then == WhileItWaits::killed) {
        ASSERT_EQ(session->restartVenkal(), QString());
        EXPECT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
            << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(QFile::exists(kept.first())) << "the take that waited went with the killed run";
        EXPECT_EQ(e2ePolishRequests(*session).size(), uploadsBefore) << "the take was sent while it waited in the line";
        return;
    }
    // The dictation's own failure is on the screen and heard before the take in the line goes
    // (over it, it was painted for milliseconds); sent again from its card once the backend
    // answers, the dictation goes first and the take in the line after it.
    // What reached the backend before the take in the line goes.
    qsizetype beforeTheLine = uploadsBefore + 1;
    if (then == WhileItWaits::theTakeFails) {
        // From where the failure was planned: the take in the line was kept, offered and told so before.
        ASSERT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("is kept and offered: Send again, Discard", failureLogFrom) >= 0; },
            "the dictation's failure kept and offered"))
            << session->venkal().output().right(4000).toStdString();
        EXPECT_TRUE(waitUntil([&] { return reader.heard.alert(QStringLiteral("Try again"), failureHeardFrom).has_value(); }, "the take's failure told to a screen reader"))
            << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(statusPanelActionPlace(QStringLiteral("Send again")).has_value()) << "the failure's card left before it was read";
        EXPECT_FALSE(session->venkal().output().contains(" sent again\n")) << "the take in the line went over the failure's card";
        EXPECT_TRUE(waitUntil([&] { return historysRowWaits(reader.tree, *reader.venkal) == true; }, "History's row of the take in the line")) << "the take in the line no longer waits";
        EXPECT_EQ(keptRecordings().size(), 2) << keptRecordings().join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
        beforeTheLine = e2ePolishRequests(*session).size() + 1;
        ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Send again")));
        ASSERT_TRUE(waitUntil([&] { return sentAgain() >= 1; }, "the failed dictation sent again"))
            << session->venkal().output().right(4000).toStdString();
    }
    // Send again was pressed in Venkal's own window, so the dictation's field had lost the focus
    // and its words wait in the fallback panel: the take in the line waits for the person to be
    // done with them (it would take the panel away), and goes once the person closes it.
    if (waitUntil([&] { return session->windowWithRoleShown("venkal-insert-fallback-hud"); }, "the dictation's words offered")) {
        EXPECT_EQ(e2ePolishRequests(*session).size(), beforeTheLine) << "the take in the line took the panel holding the dictation's words";
        ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Close")));
    }
    const qsizetype sentAgainBefore = then == WhileItWaits::theTakeFails ? 1 : 0;
    ASSERT_TRUE(waitUntil([&] { return sentAgain() > sentAgainBefore; }, "the take in the line sent"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(e2ePolishRequests(*session).size(), beforeTheLine + 1) << "one upload of the dictation, one of the kept take";
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }, "the kept recording gone once sent"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 2; }, "the dictation and the kept take in History once each"))
        << "entries with the words: " << dictatedWordsInHistory();
    EXPECT_TRUE(keptRecordings().isEmpty()) << keptRecordings().join(QLatin1Char(' ')).toStdString();
}

TEST_F(RecordingFaultsEndToEnd, SendAgainPressedWhileADictationRecordsIsToldAndSentOnceAfterIt)
{
    sendAgainPressedWhileADictationRecords(WhileItWaits::nothing);
}

TEST_F(RecordingFaultsEndToEnd, SendAgainPressedWhileADictationRecordsIsCancelledFromItsRowAndStaysKept)
{
    sendAgainPressedWhileADictationRecords(WhileItWaits::cancelledFromItsRow);
}

TEST_F(RecordingFaultsEndToEnd, SendAgainPressedWhileADictationRecordsStaysKeptAndOfferedAfterAKill)
{
    sendAgainPressedWhileADictationRecords(WhileItWaits::killed);
}

TEST_F(RecordingFaultsEndToEnd, EscapeInAKeptRowsMenuDuringADictationClosesTheMenuAndTheTakeRunsOn)
{
    sendAgainPressedWhileADictationRecords(WhileItWaits::itsMenuClosedByEscape);
}

TEST_F(RecordingFaultsEndToEnd, ADictationsFailureIsToldBeforeTheTakeInTheLineGoesAndBothReachHistory)
{
    sendAgainPressedWhileADictationRecords(WhileItWaits::theTakeFails);
}

// A kept take sent again from History's row while a voice command records: the press is told,
// the command's preview then shows and holds the keyboard while the take waits in the line (it
// would take the screen from the preview), and once the person is done with the preview
// (confirmed with Space, its note written once, or dismissed with Escape) the take goes, into
// History, and its kept file goes.
void RecordingFaultsEndToEnd::sendAgainPressedDuringAVoiceCommand(bool confirmed)
{
    withTheVault = confirmed;
    QStringList kept;
    const QString started = startedWithOneKeptTake(kept);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    // Confirmed, a note into the session's vault, as the test backend plans it from the vault's
    // snapshot.
    const QJsonObject plan = confirmed ? QJsonObject { { QStringLiteral("vault_notes"), QJsonArray { QStringLiteral("Shopping list") } } }
                                       : e2eOneNotePlan();
    ASSERT_TRUE(session->setCreatedPreview(plan)) << "the test backend did not take the plan";
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    bool told = false;
    const QString spoken = session->speakBetween([&] { return session->pressVoiceCommandChord(); }, {},
        [&]() -> qint64 {
            const qsizetype from = reader.heard.events().size();
            const QString pressed = sendAgainFromHistorysRowMenu(reader.tree, *reader.venkal);
            EXPECT_TRUE(pressed.isEmpty()) << pressed.toStdString();
            told = waitUntil([&] {
                return reader.heard.alert(QStringLiteral("Waiting to send: this recording is sent once the current task is done."), from).has_value();
            }, "the press told to a screen reader");
            return session->pressVoiceCommandChord();
        },
        clip);
    ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
    EXPECT_TRUE(told) << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString();

    constexpr char previewRole[] = "venkal-voice-command-preview-hud";
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleFocused(previewRole); }, "the command's preview holding the keyboard"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_FALSE(session->venkal().output().contains(" sent again\n")) << "the take in the line went over the preview";
    EXPECT_TRUE(waitUntil([&] { return historysRowWaits(reader.tree, *reader.venkal) == true; }, "History's row of the take in the line")) << "the take in the line no longer waits";
    EXPECT_TRUE(session->windowWithRoleShown(previewRole)) << "the preview left the screen before the person was done";

    ASSERT_GE(session->pressKey(confirmed ? QStringLiteral("space") : QStringLiteral("Escape")), 0);
    if (confirmed) {
        EXPECT_TRUE(waitUntil([&] { return vaultText().contains("Shopping list"); }, "the confirmed command's note written"))
            << session->venkal().output().right(4000).toStdString();
    }
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(previewRole); }, "the preview done"));
    ASSERT_TRUE(session->venkal().waitForOutput("delivered after sending again"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_EQ(session->venkal().output().count("delivered after sending again"), 1);
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }, "the kept recording gone once sent"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() >= 1; }, "the take's words in History"))
        << "entries with the words: " << dictatedWordsInHistory();
    if (confirmed)
        EXPECT_EQ(vaultFiles().size(), 1) << vaultFiles().join(QLatin1Char(' ')).toStdString();
    else
        EXPECT_FALSE(session->backend().output().contains("confirm_preview")) << "the dismissed command was carried out";
}

TEST_F(RecordingFaultsEndToEnd, SendAgainPressedDuringAVoiceCommandWaitsUntilItsPreviewIsDismissed)
{
    sendAgainPressedDuringAVoiceCommand(false);
}

TEST_F(RecordingFaultsEndToEnd, SendAgainPressedDuringAVoiceCommandWaitsUntilItsPreviewIsConfirmed)
{
    sendAgainPressedDuringAVoiceCommand(true);
}

// A voice command whose planning call the service fails (500): the take is kept and offered as a
// dictation's is, and Send again sends it to the planner once more, whose preview then shows; the
// kept files go once it was answered, and the take is planned once, not twice.
TEST_F(RecordingFaultsEndToEnd, AVoiceCommandsTakeWhosePlanningFailedIsKeptAndSendAgainPlansItOnce)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    ASSERT_TRUE(session->setCreatedPreview(e2eOneNotePlan())) << "the test backend did not take the plan";
    ASSERT_TRUE(session->answerNextVoiceCommandPlanning(QStringLiteral("server_error"))) << "the test backend did not take the answer";
    const QString spoken = session->speakVoiceCommand(clip);
    ASSERT_TRUE(spoken.isEmpty()) << spoken.toStdString();
    ASSERT_TRUE(session->venkal().waitForOutput("is kept and offered: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    const QStringList kept = keptRecordings();
    ASSERT_EQ(kept.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
    const QString keptDescription = QFileInfo(kept.first()).dir().filePath(QFileInfo(kept.first()).completeBaseName() + QStringLiteral(".json"));
    EXPECT_TRUE(QFile::exists(keptDescription)) << keptDescription.toStdString();
    EXPECT_EQ(QFileInfo(kept.first()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions())
        << "the kept take is readable by others";
    const auto planned = [&](const char* status) {
        const QRegularExpression line(QStringLiteral("^voice_workflow_plan: create_preview \\S+ -> %1").arg(QLatin1String(status)),
            QRegularExpression::MultilineOption);
        return QString::fromUtf8(session->backend().output()).count(line);
    };
    EXPECT_EQ(planned("500"), 1) << session->backend().output().right(2000).toStdString();
    EXPECT_EQ(planned("200"), 0);

    const QString clicked = clickStatusPanelAction(QStringLiteral("Send again"));
    ASSERT_TRUE(clicked.isEmpty()) << clicked.toStdString();
    constexpr char previewRole[] = "venkal-voice-command-preview-hud";
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(previewRole); }, "the command's preview after sending again"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(session->venkal().waitForOutput("delivered after sending again"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()) && !QFile::exists(keptDescription); }, "the kept take gone once planned"));
    EXPECT_EQ(planned("200"), 1) << session->backend().output().right(2000).toStdString();
    ASSERT_GE(session->pressKey(QStringLiteral("Escape")), 0);
    EXPECT_TRUE(waitUntil([&] { return !session->windowWithRoleShown(previewRole); }, "the preview dismissed"));
    EXPECT_EQ(session->venkal().output().count("delivered after sending again"), 1);
    EXPECT_EQ(planned("\\S+"), 2) << "the take was planned more than once again";
    EXPECT_TRUE(keptRecordings().isEmpty()) << keptRecordings().join(QLatin1Char(' ')).toStdString();
}

// What a killed run left beside its kept takes: the copy a Send again was sending, and more
// takes than the bound holds (one past it, one older than the week a take is kept). The next
// start clears both; the newest eight are offered and listed, and nothing goes by itself: the
// take sent again from the offer is the only upload the start made.
TEST_F(RecordingFaultsEndToEnd, AStartClearsTheCopyBeingSentAndTheTakesPastTheBoundAndSendsNothingByItself)
{
    QStringList kept;
    const QString started = startedWithOneKeptTake(kept);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->killVenkal());
    const QFileInfo take(kept.first());
    const QDir folder = take.dir();
    const QString description = folder.filePath(take.completeBaseName() + QStringLiteral(".json"));
    ASSERT_TRUE(QFile::exists(description));
    const QString sending = folder.filePath(QStringLiteral(".sending-") + take.fileName());
    ASSERT_TRUE(QFile::copy(take.filePath(), sending));
    // Eight more takes, each an hour older than the one before, and one from eight days ago.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList older;
    const auto seeded = [&](const QDateTime& at) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString wav = folder.filePath(id + QStringLiteral(".wav"));
        if (!QFile::copy(take.filePath(), wav) || !QFile::copy(description, folder.filePath(id + QStringLiteral(".json"))))
            return QString();
        QFile file(wav);
        if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(at, QFileDevice::FileModificationTime))
            return QString();
        return wav;
    };
    for (int hours = 1; hours <= 8; ++hours) {
        older << seeded(now.addSecs(-3600 * hours));
        ASSERT_FALSE(older.last().isEmpty());
    }
    const QString tooOld = seeded(now.addDays(-8));
    ASSERT_FALSE(tooOld.isEmpty());
    ASSERT_EQ(keptRecordings().size(), 10);

    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    EXPECT_FALSE(QFile::exists(sending)) << "the copy a killed Send again was sending is left for good";
    EXPECT_FALSE(QFile::exists(older.last())) << "the take past the bound is left";
    EXPECT_FALSE(QFile::exists(tooOld)) << "the take older than a week is left";
    for (const QString& path : { tooOld, older.last() })
        EXPECT_FALSE(QFile::exists(folder.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".json"))));
    EXPECT_EQ(keptRecordings().size(), 8) << keptRecordings().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(session->venkal().output().contains(
        QStringLiteral("the kept recording of %1 is offered in the fallback panel").arg(take.completeBaseName()).toUtf8()))
        << "the newest take is offered first";
    EXPECT_EQ(e2ePolishRequests(*session).size(), 1) << "the start sent a kept take by itself";

    const QString sent = sendAgainOnTheOffer();
    ASSERT_TRUE(sent.isEmpty()) << sent.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(take.filePath()); }, "the take sent gone"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
    EXPECT_EQ(e2ePolishRequests(*session).size(), 2) << "the one that failed and the one sent again";
    EXPECT_EQ(session->venkal().output().count("delivered after sending again"), 1);
    EXPECT_EQ(keptRecordings().size(), 7);
}

// A first start with nothing to reach (no backend, no identity service): no account exists yet,
// so the failed take is kept in the folder of no account. The next start reaches the service and
// signs up its guest; the take moves with it, is offered, and Send again brings it into History
// once, leaving nothing in the folder of no account.
TEST_F(RecordingFaultsEndToEnd, ATakeOfAnOfflineFirstStartMovesToTheGuestThatSignsUpAndIsSentOnce)
{
    // An origin nobody listens on: a port the system gave and took back.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    const QString started = startSessionWithClip(std::nullopt, [this, nowhere]() -> QString {
        session->setVenkalEnvironment(QStringLiteral("VENKAL_TEST_BACKEND_ORIGIN"), nowhere);
        session->setVenkalEnvironment(QStringLiteral("VENKAL_TEST_IDENTITY_ORIGIN"), nowhere);
        return {};
    });
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(intoTheField().isEmpty());
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    ASSERT_TRUE(session->venkal().waitForOutput("is kept and offered: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    const QStringList offline = keptRecordings();
    ASSERT_EQ(offline.size(), 1) << offline.join(QLatin1Char(' ')).toStdString();
    const QString noAccount = session->venkalDataFolder() + QStringLiteral("/FailedRecordings/local");
    EXPECT_EQ(QFileInfo(offline.first()).absolutePath(), noAccount) << "kept for no account";
    EXPECT_TRUE(e2ePolishRequests(*session).isEmpty());

    ASSERT_TRUE(session->killVenkal());
    session->setVenkalEnvironment(QStringLiteral("VENKAL_TEST_BACKEND_ORIGIN"), session->backendOrigin());
    session->setVenkalEnvironment(QStringLiteral("VENKAL_TEST_IDENTITY_ORIGIN"), session->identityOrigin());
    ASSERT_EQ(session->restartVenkal(), QString());
    ASSERT_TRUE(session->venkal().waitForOutput("kept recordings moved with the account's data: 1"))
        << session->venkal().output().right(4000).toStdString();
    ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    const QStringList moved = keptRecordings();
    ASSERT_EQ(moved.size(), 1) << moved.join(QLatin1Char(' ')).toStdString();
    EXPECT_NE(QFileInfo(moved.first()).absolutePath(), noAccount) << "the take stayed with no account";
    EXPECT_EQ(QFileInfo(moved.first()).fileName(), QFileInfo(offline.first()).fileName());

    const QString sent = sendAgainOnTheOffer();
    ASSERT_TRUE(sent.isEmpty()) << sent.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(moved.first()); }, "the take sent gone"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
    EXPECT_EQ(e2ePolishRequests(*session).size(), 1) << "sent once";
    EXPECT_TRUE(keptRecordings().isEmpty()) << keptRecordings().join(QLatin1Char(' ')).toStdString();
}

// A kept take whose description names what this build cannot send (an operation of a newer
// version, say): it is never offered or sent by itself, but History lists it, its menu offers
// Discard alone, and Discard there removes it with its description.
TEST_F(RecordingFaultsEndToEnd, AKeptTakeThatCannotBeSentIsListedInHistoryToDiscard)
{
    QStringList kept;
    const QString started = startedWithOneKeptTake(kept);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(session->killVenkal());
    const QString description = QFileInfo(kept.first()).dir().filePath(QFileInfo(kept.first()).completeBaseName() + QStringLiteral(".json"));
    QFile about(description);
    ASSERT_TRUE(about.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_GT(about.write(R"({"operation":"aKindOfALaterVersion"})"), 0);
    about.close();

    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    ASSERT_EQ(session->restartVenkal(), QString());
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    const QString discarded = chooseInHistorysRowMenu(reader.tree, *reader.venkal, { QStringLiteral("Discard") }, QStringLiteral("Discard"));
    ASSERT_TRUE(discarded.isEmpty()) << discarded.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()) && !QFile::exists(description); }, "the take discarded from History"));
    EXPECT_FALSE(session->venkal().output().contains("is offered in the fallback panel")) << "a take that cannot be sent was offered";
    EXPECT_EQ(e2ePolishRequests(*session).size(), 1) << "only the dictation that failed";
}

// Every way the recognition can fail once the take is sent (an error answer, an HTML page, an
// empty body, the connection closed, a rate limit, a body cut short with a true length): the take
// is kept and offered, and Send again, once the backend answers, brings the words into History
// once and only then removes the kept file.
class RecognitionFaultsEndToEnd : public RecordingFaultsEndToEnd, public ::testing::WithParamInterface<const char*> { };

TEST_P(RecognitionFaultsEndToEnd, TheTakeIsKeptAndOfferedAndSendAgainBringsItIntoHistory)
{
    const QString started = startSessionWithClip();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    ASSERT_TRUE(intoTheField().isEmpty());
    ASSERT_TRUE(session->setBackendScenario(QString::fromLatin1(GetParam())));
    const QString dictated = session->dictate(clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    ASSERT_TRUE(session->venkal().waitForOutput("is kept and offered: Send again, Discard"))
        << session->venkal().output().right(4000).toStdString();
    const QStringList kept = keptRecordings();
    ASSERT_EQ(kept.size(), 1) << kept.join(QLatin1Char(' ')).toStdString();
    EXPECT_LE(dictatedWordsInHistory(), 0) << "nothing arrived to be in History yet (-1: no History written)";

    ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
    const QString clicked = clickStatusPanelAction(QStringLiteral("Send again"));
    ASSERT_TRUE(clicked.isEmpty()) << clicked.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()); }, "the kept recording gone once sent"));
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
}

INSTANTIATE_TEST_SUITE_P(EachFailure, RecognitionFaultsEndToEnd,
    ::testing::Values("error_json", "error_html", "error_empty", "drop", "rate_limited", "page_ok", "cut_ok", "forbidden_answer"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The faults of sound, each at three points of a take of two sentences: the first words (half
// of the first sentence) heard, the first sentence heard with the second still to say, both heard
// before the stop. A microphone removed or a sound server killed ends the take by itself, with what
// was heard until then; a program stopped for seconds ends nothing and loses nothing. Either way
// the words land and History holds them once: nothing the person said is dropped by the fault.
enum class SoundFault { microphoneRemoved, soundServerKilled, programStalled };
enum class TakeMoment { afterTheFirstWords, betweenTheSentences, afterTheLastWord };

struct SoundFaultCase {
    const char* name;
    SoundFault fault;
    TakeMoment moment;
};

void PrintTo(const SoundFaultCase& soundFault, std::ostream* os) { *os << soundFault.name; }

class SoundFaultsEndToEnd : public RecordingFaultsEndToEnd, public ::testing::WithParamInterface<SoundFaultCase> {
protected:
    // Until the microphone's sound server has read all that was played.
    ::testing::AssertionResult heard(const char* what)
    {
        if (waitUntil([&] { return session->microphone().heardThrough(); }, what))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << what << ": " << session->microphone().status().toStdString();
    }

    // Empty once the fault happened, else why not.
    QString makeTheFault(SoundFault fault)
    {
        switch (fault) {
        case SoundFault::microphoneRemoved:
            session->microphone().release();
            return session->pulse().pactl({ QStringLiteral("unload-module"), QStringLiteral("module-pipe-source") });
        case SoundFault::soundServerKilled:
            session->microphone().release();
            return session->pulse().kill();
        case SoundFault::programStalled: {
            if (!signalVenkal(SIGSTOP))
                return QStringLiteral("cannot stop Venkal");
            // Two seconds of the microphone's time while the program stands still: the sound
            // server holds the backlog, or the pipe stays full.
            const int stalledBefore = session->microphone().stalledPolls();
            const bool stalled = waitUntil([&] {
                return session->microphone().stalledPolls() >= stalledBefore + 10
                    || session->microphone().heardThrough(std::chrono::milliseconds(2000));
            }, "two seconds of the microphone's time while Venkal is stopped");
            if (!signalVenkal(SIGCONT))
                return QStringLiteral("cannot continue Venkal");
            return stalled ? QString() : QStringLiteral("no stall: ") + session->microphone().status();
        }
        }
        return QStringLiteral("no such fault");
    }
};

TEST_P(SoundFaultsEndToEnd, TheWordsHeardUntilTheFaultLandAndAreInHistoryOnce)
{
    const SoundFaultCase param = GetParam();
    double spoken = 0;
    const QString recording = recordingIntoTheField(spoken);
    ASSERT_TRUE(recording.isEmpty()) << recording.toStdString();
    const std::vector<float> firstWords(clip.samples.begin(), clip.samples.begin() + qsizetype(clip.samples.size() / 4) * 2);
    const std::vector<float> restOfTheSentence(clip.samples.begin() + qsizetype(firstWords.size()), clip.samples.end());
    const bool endsTheTake = param.fault != SoundFault::programStalled;

    session->microphone().play(firstWords);
    ASSERT_TRUE(heard("the first words"));
    if (param.moment == TakeMoment::afterTheFirstWords) {
        const QString fault = makeTheFault(param.fault);
        ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
    }
    if (!endsTheTake || param.moment != TakeMoment::afterTheFirstWords) {
        session->microphone().play(restOfTheSentence);
        ASSERT_TRUE(heard("the first sentence"));
    }
    if (param.moment == TakeMoment::betweenTheSentences) {
        const QString fault = makeTheFault(param.fault);
        ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
    }
    if (!endsTheTake || param.moment == TakeMoment::afterTheLastWord) {
        session->microphone().play(clip.samples);
        ASSERT_TRUE(heard("the second sentence"));
    }
    if (param.moment == TakeMoment::afterTheLastWord) {
        const QString fault = makeTheFault(param.fault);
        ASSERT_TRUE(fault.isEmpty()) << fault.toStdString();
    }
    faultSay(QStringLiteral("the fault came %1").arg(QString::fromLatin1(param.name)));
    if (!endsTheTake) {
        ASSERT_GE(session->tapControl(), 0);
        session->microphone().release();
    }

    // What was heard before the fault ended the take, or both sentences where nothing ended it.
    double heardSeconds = 2 * spoken;
    if (endsTheTake && param.moment == TakeMoment::afterTheFirstWords)
        heardSeconds = spoken / 2;
    else if (endsTheTake && param.moment == TakeMoment::betweenTheSentences)
        heardSeconds = spoken;
    expectTheWordsLanded(heardSeconds - 0.3);
    EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == 1; }, "the words in History once"))
        << "entries with the words: " << dictatedWordsInHistory();
    EXPECT_TRUE(keptRecordings().isEmpty()) << "a take whose words landed is not kept as well";
    EXPECT_FALSE(session->venkal().output().contains("Recording was interrupted by the system and has been canceled."));
}

INSTANTIATE_TEST_SUITE_P(EachMoment, SoundFaultsEndToEnd,
    ::testing::Values(
        SoundFaultCase { "microphoneRemovedAfterTheFirstWords", SoundFault::microphoneRemoved, TakeMoment::afterTheFirstWords },
        SoundFaultCase { "microphoneRemovedBetweenTheSentences", SoundFault::microphoneRemoved, TakeMoment::betweenTheSentences },
        SoundFaultCase { "microphoneRemovedAfterTheLastWord", SoundFault::microphoneRemoved, TakeMoment::afterTheLastWord },
        SoundFaultCase { "soundServerKilledAfterTheFirstWords", SoundFault::soundServerKilled, TakeMoment::afterTheFirstWords },
        SoundFaultCase { "soundServerKilledBetweenTheSentences", SoundFault::soundServerKilled, TakeMoment::betweenTheSentences },
        SoundFaultCase { "soundServerKilledAfterTheLastWord", SoundFault::soundServerKilled, TakeMoment::afterTheLastWord },
        SoundFaultCase { "programStalledAfterTheFirstWords", SoundFault::programStalled, TakeMoment::afterTheFirstWords },
        SoundFaultCase { "programStalledBetweenTheSentences", SoundFault::programStalled, TakeMoment::betweenTheSentences },
        SoundFaultCase { "programStalledAfterTheLastWord", SoundFault::programStalled, TakeMoment::afterTheLastWord }),
    [](const ::testing::TestParamInfo<SoundFaultCase>& info) { return std::string(info.param.name); });

// Each fault of the way to the backend, swept across the moment of the take it comes at: as the
// recording starts, halfway through the words, after the last word, and while the take is being
// sent (the upload held on its way, the fault made, the upload let go). One program start serves
// every moment of a fault: each take ends where the person can see it, with nothing left kept.
// A failed answer is told on the failure panel as a screen reader hears it, its take kept whole
// and the person's alone (0600) and, sent again, in History once, the kept file gone (a refused
// sign-in's take once the account signed in again); a slow uplink is no failure at all: the take
// is answered and in History once, nothing kept.
enum class FaultMoment { asTheRecordingStarts, halfwayThroughTheWords, afterTheLastWord, whileTheTakeIsSent };

const char* faultMomentName(FaultMoment moment)
{
    switch (moment) {
    case FaultMoment::asTheRecordingStarts: return "as the recording starts";
    case FaultMoment::halfwayThroughTheWords: return "halfway through the words";
    case FaultMoment::afterTheLastWord: return "after the last word";
    case FaultMoment::whileTheTakeIsSent: return "while the take is sent";
    }
    return "";
}

struct SweptFault {
    const char* name;
    // The test backend's scenario of the fault; none for the slow uplink.
    const char* scenario;
    // The failure panel's title and description as a screen reader hears them; no description:
    // the take is answered.
    const char* title;
    const char* toldAs;
    // A signed-in account's, whose sign-in the fault ends: it signs in again before Send again.
    bool signedIn = false;
    // The fault is the disk that fills up, under a backend failing with `scenario` all along:
    // nothing can be kept, and the panel says why.
    bool fullDisk = false;
};

void PrintTo(const SweptFault& fault, std::ostream* os) { *os << fault.name; }

class FaultSweepEndToEnd : public RecordingFaultsEndToEnd, public ::testing::WithParamInterface<SweptFault> {
protected:
    // An uplink that leaves the backend's answer the subject, and the slow one of the fault:
    // a take of a few seconds crosses it in several times the idle time the session grants.
    static constexpr qint64 kOpenUplinkBytesPerSecond = 16 * 1024 * 1024;
    static constexpr qint64 kSlowUplinkBytesPerSecond = 24 * 1024;
    static constexpr int kIdleMilliseconds = 1000;
};

TEST_P(FaultSweepEndToEnd, AtEachMomentOfTheTakeTheFaultIsToldAndTheWordsReachHistory)
{
    const SweptFault fault = GetParam();
    const bool answered = fault.toldAs == nullptr;
    QElapsedTimer took;
    took.start();
    std::unique_ptr<SlowUplinkProxy> uplink;
    QList<std::pair<QString, QString>> environment;
    if (answered)
        environment.append({ QStringLiteral("VENKAL_TEST_RECOGNITION_IDLE_TIMEOUT_MS"), QString::number(kIdleMilliseconds) });
    const QString started = startBehindASlowUplink(uplink, kOpenUplinkBytesPerSecond, QStringLiteral("hello from venkal"), environment,
        fault.signedIn ? std::optional(DictationSession::Options::SignedInAccount { QStringLiteral("person-1") }) : std::nullopt);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    if (fault.fullDisk) {
        bool refused = false;
        const QString onASmallDisk = restartOnASmallDisk(QStringLiteral("1m"), refused);
        if (refused)
            GTEST_SKIP() << onASmallDisk.toStdString();
        ASSERT_EQ(onASmallDisk, QString());
    }
    E2eScreenReader reader(*session);
    ASSERT_TRUE(reader.listeningToVenkal());
    const double spoken = e2eSpeechSeconds(clip.wavPath);
    ASSERT_GT(spoken, 0.5) << "sox could not measure the spoken clip";
    const std::vector<float> firstHalf(clip.samples.begin(), clip.samples.begin() + qsizetype(clip.samples.size() / 4) * 2);
    const std::vector<float> secondHalf(clip.samples.begin() + qsizetype(firstHalf.size()), clip.samples.end());
    // The small disk filled by a file of the person's up to 16 kB: room for the take's
    // description, not for the take, whose copy meets the full disk halfway.
    const QString filler = theSmallDisk() + QStringLiteral("/filler");
    const auto fillTheDisk = [&] { return fillTheSmallDisk(filler, 16 * 1024); };
    const auto makeTheFault = [&] {
        if (fault.fullDisk)
            return fillTheDisk();
        if (fault.scenario)
            return session->setBackendScenario(QString::fromLatin1(fault.scenario));
        uplink->setBytesPerSecond(kSlowUplinkBytesPerSecond);
        return true;
    };
    const auto heardThrough = [&](const char* what) { return waitUntil([&] { return session->microphone().heardThrough(); }, what); };

    int inHistory = 0;
    for (const FaultMoment moment : { FaultMoment::asTheRecordingStarts, FaultMoment::halfwayThroughTheWords,
             FaultMoment::afterTheLastWord, FaultMoment::whileTheTakeIsSent }) {
        SCOPED_TRACE(faultMomentName(moment));
        faultSay(QStringLiteral("%1 %2").arg(QString::fromLatin1(fault.name), QString::fromLatin1(faultMomentName(moment))));
        ASSERT_TRUE(waitUntil([&] { return !session->statusHudShown(); }, "the last take's panel gone"));
        const QString field = intoTheField();
        ASSERT_TRUE(field.isEmpty()) << field.toStdString();
        const qsizetype logFrom = session->venkal().output().size();
        const qsizetype from = reader.heard.events().size();
        const qsizetype uploadsBefore = e2ePolishRequests(*session).size();
        if (fault.fullDisk) {
            ASSERT_TRUE(session->setBackendScenario(QString::fromLatin1(fault.scenario)));
        }

        const QString recording = startRecording();
        ASSERT_TRUE(recording.isEmpty()) << recording.toStdString();
        if (moment == FaultMoment::asTheRecordingStarts) {
            ASSERT_TRUE(makeTheFault());
        }
        session->microphone().play(firstHalf);
        ASSERT_TRUE(heardThrough("the first half of the words"));
        if (moment == FaultMoment::halfwayThroughTheWords) {
            ASSERT_TRUE(makeTheFault());
        }
        session->microphone().play(secondHalf);
        ASSERT_TRUE(heardThrough("the last word"));
        if (moment == FaultMoment::afterTheLastWord) {
            ASSERT_TRUE(makeTheFault());
        }
        if (moment == FaultMoment::whileTheTakeIsSent)
            uplink->setHeld(true);
        ASSERT_GE(session->tapControl(), 0);
        session->microphone().release();
        if (moment == FaultMoment::whileTheTakeIsSent) {
            // The take's body waits in the relay: the request is under way, none of it answered.
            const bool underWay = waitUntil([&] {
                return e2ePolishRequests(*session).size() == uploadsBefore && uplink->heldBytes() > 0;
            }, "the take on its way to the backend");
            ASSERT_TRUE(makeTheFault());
            uplink->setHeld(false);
            ASSERT_TRUE(underWay);
        }

        ASSERT_TRUE(waitUntil([&] { return e2ePolishRequests(*session).size() == uploadsBefore + 1; }, "the take's upload"))
            << session->venkal().output().mid(logFrom).right(4000).toStdString();
        if (fault.scenario) {
            EXPECT_EQ(e2ePolishRequests(*session).last().value("scenario").toString(), QString::fromLatin1(fault.scenario))
                << "the take was answered before the fault";
        }
        if (answered) {
            EXPECT_TRUE(wordsLandedSince(logFrom)) << session->venkal().output().mid(logFrom).right(4000).toStdString();
            EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == inHistory + 1; }, "the words in History once"))
                << "entries with the words: " << dictatedWordsInHistory();
            inHistory = dictatedWordsInHistory();
            EXPECT_FALSE(reader.heard.alert(QStringLiteral("Try again"), from).has_value()) << "an answered take told as failed";
            EXPECT_TRUE(keptRecordings().isEmpty()) << "an answered take kept as well";
            uplink->setBytesPerSecond(kOpenUplinkBytesPerSecond);
            continue;
        }

        // Told where the person looks, and heard as it shows.
        std::optional<AccessibilityEventRecorder::Event> told;
        EXPECT_TRUE(waitUntil([&] { return (told = reader.heard.alert(QString::fromUtf8(fault.title), from)).has_value(); },
            "the failure told on its panel"))
            << "alerts a screen reader was given: " << reader.heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString()
            << "\n" << session->venkal().output().mid(logFrom).right(4000).toStdString();
        if (told) {
            EXPECT_EQ(told->description, QString::fromUtf8(fault.toldAs));
        }
        if (fault.fullDisk) {
            // Nothing half kept, nothing offered; the disk emptied again for the next moment.
            EXPECT_LT(session->venkal().output().indexOf("is kept and offered: Send again, Discard", logFrom), 0)
                << "a take that did not fit offered as kept";
            EXPECT_EQ(onTheSmallDisk(), QStringList { filler }) << "part of a take left on the full disk";
            EXPECT_EQ(keptRecordings(), QStringList()) << "the take kept beside the small disk";
            EXPECT_LE(dictatedWordsInHistory(), inHistory) << "a failed take in History (-1: no History written)";
            ASSERT_TRUE(QFile::remove(filler));
            continue;
        }
        // Kept whole, the person's alone; offered at once, or once the account signed in again.
        QStringList kept;
        if (!fault.signedIn) {
            ASSERT_TRUE(waitUntil([&] { return session->venkal().output().indexOf("is kept and offered: Send again, Discard", logFrom) >= 0; },
                "the take kept and offered"));
        }
        ASSERT_TRUE(waitUntil([&] { return (kept = keptRecordings()).size() == 1; }, "the take kept"))
            << kept.join(QLatin1Char(' ')).toStdString() << "\n" << session->venkal().output().mid(logFrom).right(4000).toStdString();
        const QString description = QFileInfo(kept.first()).path() + QLatin1Char('/') + QFileInfo(kept.first()).completeBaseName()
            + QStringLiteral(".json");
        for (const QString& file : { kept.first(), description })
            EXPECT_EQ(QFileInfo(file).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser) << file.toStdString();
        // Whole: the very bytes that went out, and the words in them.
        QFile keptFile(kept.first());
        ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(keptFile.readAll(), QCryptographicHash::Sha256).toHex()),
            e2ePolishRequests(*session).last().value("audio_sha256").toString())
            << "the kept recording is not the take that was sent";
        EXPECT_GE(e2eSpeechSeconds(kept.first()), spoken - 0.3) << "the kept recording lost words";
        EXPECT_LE(dictatedWordsInHistory(), inHistory) << "nothing of the failed take in History yet (-1: no History written)";

        // Sent again from the failure panel, as a screen reader presses it.
        ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok")));
        if (fault.signedIn) {
            ASSERT_EQ(session->signInAgain(), QString());
            ASSERT_TRUE(reader.listeningToVenkal());
            ASSERT_TRUE(session->venkal().waitForOutput("is offered in the fallback panel: Send again, Discard"))
                << session->venkal().output().right(4000).toStdString();
            const QString field = intoTheField();
            ASSERT_TRUE(field.isEmpty()) << field.toStdString();
        }
        const qsizetype sentAgainFrom = session->venkal().output().size();
        ASSERT_TRUE(pressNamed(reader.tree, *reader.venkal, QStringLiteral("Send again")));
        EXPECT_TRUE(waitUntil([&] { return dictatedWordsInHistory() == inHistory + 1; }, "the words in History once"))
            << "entries with the words: " << dictatedWordsInHistory() << "\n"
            << session->venkal().output().mid(logFrom).right(4000).toStdString();
        inHistory = std::max(dictatedWordsInHistory(), 0);
        EXPECT_TRUE(waitUntil([&] { return !QFile::exists(kept.first()) && !QFile::exists(description); }, "the kept take gone once sent"));
        EXPECT_TRUE(wordsLandedSince(sentAgainFrom));
    }
    faultSay(QStringLiteral("%1: four moments in one start took %2 s").arg(QString::fromLatin1(fault.name)).arg(took.elapsed() / 1000.0, 0, 'f', 1));
}

INSTANTIATE_TEST_SUITE_P(EachFault, FaultSweepEndToEnd,
    ::testing::Values(SweptFault { "failedAnswer", "error_json", "Try again", "Venkal is busy right now. Please try again in a moment." },
        SweptFault { "cutBody", "cut_ok", "Try again", "Network or service is temporarily unavailable. Please try again in a moment." },
        SweptFault { "malformedAnswer", "page_ok", "Try again", "Network or service is temporarily unavailable. Please try again in a moment." },
        SweptFault { "refusedRefresh", "refused_answer", "Sign-in expired", "Your sign-in has expired. Sign in again and retry.", true },
        SweptFault { "fullDisk", "error_json", "Try again",
            "Venkal is busy right now. Please try again in a moment. The recording could not be kept: the disk is full.", false, true },
        SweptFault { "slowUplink", nullptr, nullptr, nullptr }),
    [](const ::testing::TestParamInfo<SweptFault>& info) { return std::string(info.param.name); });

} // namespace
} // namespace venkal::testing
