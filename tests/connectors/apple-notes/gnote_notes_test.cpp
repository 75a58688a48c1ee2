// The notes automation on a real Gnote of the test's own, on the test desktop's bus.

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_connector_config.h"
#include "connectors/apple-notes/apple_notes_automation.h"
#include "connectors/apple-notes/apple_notes_script_executor.h"
#include "connectors/apple-notes/notes_script_runner.h"
#include "connectors/executor/mcp_candidate_dispatch.h"
#include "connectors/executor/mcp_client_manager.h"
#include "connectors/executor/mcp_connection_test_entry.h"
#include "platform/linux/gnote_note_store.h"
#include "tests/support/desktop/stop_process_when.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/services/private_dbus_bus.h"
#include "tests/support/runner/test_wait.h"
#include "tests/support/runner/warning_log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QUuid>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace venkal {
namespace {

using testing::resultOf;
using testing::waitUntil;

class GnoteNotes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::TestDesktop::Options options;
        options.windowManager = false;
        options.accessibility = false;
        options.notes = true;
        desktop = new testing::TestDesktop(options);
    }
    static void TearDownTestSuite()
    {
        delete desktop;
        desktop = nullptr;
    }
    void SetUp() override
    {
        if (!desktop->isRunning())
            GTEST_SKIP() << desktop->errorText().toStdString();
    }

    static std::shared_ptr<GnoteNoteStore> storeOn(const QString& address)
    {
        return std::make_shared<GnoteNoteStore>(
            [address] {
                // Connections are shared by name: one name for each bus.
                return QDBusConnection::connectToBus(address, QStringLiteral("gnote-test ") + address);
            },
            QStringList { notesFolder() });
    }
    static QString notesFolder() { return desktop->environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/gnote"); }
    static SystemAppleNotesAutomation automationOn(std::shared_ptr<GnoteNoteStore> store)
    {
        return SystemAppleNotesAutomation(std::make_shared<SystemAppleNotesScriptExecutor>(desktopNotesScriptRunner(store)));
    }

    // The address of the note of that title, as Gnote finds it.
    static QString findNote(const QString& title)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(desktop->dbusAddress(), QStringLiteral("gnote-test ") + desktop->dbusAddress());
        QDBusMessage find = QDBusMessage::createMethodCall(GnoteNoteStore::serviceName(), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
            QStringLiteral("org.gnome.Gnote.RemoteControl"), QStringLiteral("FindNote"));
        find.setArguments({ title });
        return bus.call(find, QDBus::Block, 5000).arguments().value(0).toString();
    }
    // Whether the kept creates' file holds a create of that title, still unanswered.
    static bool keeps(const QString& kept, const QString& title)
    {
        QFile file(kept);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(title.toUtf8());
    }
    // The note finished with the planned text as Gnote's file and Gnote hold it, and made once.
    void expectFinishedOnce(const QString& uri, const QString& title, const QString& planned) const
    {
        std::optional<GnoteNoteStore::SavedNote> saved;
        EXPECT_TRUE(waitUntil(
            [&] {
                saved = store->savedNote(uri);
                return saved && AppleNotesCanonicalDocument::normalizedPlaintext(saved->text) == planned;
            },
            "the note's file holding the planned text"))
            << (saved ? saved->text.toStdString() : std::string("no file"));
        EXPECT_EQ(store->noteContents(uri, 5000).value(), planned);
        EXPECT_TRUE(findNote(AppleNotesCanonicalDocument::numberedTitle(title, 2)).isEmpty()) << "the note was made twice";
    }

    // One try at a create left unanswered: the runner that sends it, whether its create is still
    // kept (a create Gnote answered just before its stop, and only the text set on it left
    // unanswered, is not), what ends the run before Gnote is woken, and which titled create seen
    // on the bus Gnote is stopped at (another client's may go first).
    struct Try {
        AppleNotesScriptRunner runner;
        std::function<bool()> stillKept;
        std::function<void()> end;
        int stoppedAtCreate = 1;
    };

    // A create sent with Gnote stopped at it by its bus call and left unanswered (a script's
    // shortest time-out, a second), then Gnote woken. A try may miss: Gnote may answer the create
    // before the stop lands, and on a busy machine a call before the create (the look for a note
    // of the title) may itself run out of the second, so the create never goes out. A new title
    // is tried until a create is held. Answers the title left unanswered, empty if none was.
    static QString leftUnansweredUntilWoken(const std::function<Try(const QString&)>& tryFor, const QString& prefix, const QString& content)
    {
        const pid_t gnote = desktop->notesProcess();
        const AppleNotesDestination unfiled { DesktopNotesIdentifiers::accountID(), QString(), DesktopNotesIdentifiers::unfiledFolderID(), QString() };
        QString held;
        int neverSent = 0;
        int answeredFirst = 0;
        const bool caught = waitUntil(
            [&] {
                // A title of its own each time: Gnote keeps the notes of every earlier run.
                const QString tried = prefix + QUuid::createUuid().toString(QUuid::Id128).left(8);
                const Try attempt = tryFor(tried);
                const auto document = AppleNotesCanonicalDocument::make(tried, content).value();
                auto resumed = qScopeGuard([gnote] { ::kill(gnote, SIGCONT); });
                bool stopped = false;
                {
                    const std::unique_ptr<testing::StopProcessWhen> hold
                        = testing::StopProcessWhen::called(desktop->dbusAddress(), QStringLiteral("CreateNamedNote"), gnote, attempt.stoppedAtCreate);
                    if (!waitUntil([&] { return hold->watching(); }, "the hold watching"))
                        return true;
                    const AppleNotesScriptOutcome outcome = attempt.runner(
                        SystemAppleNotesScriptExecutor::wrapped(SystemAppleNotesAutomation::createNoteScript(document.htmlBody(), unfiled), 1));
                    stopped = hold->stopped() && (!attempt.stillKept || attempt.stillKept());
                    if (!hold->stopped())
                        ++neverSent;
                    else if (!stopped)
                        ++answeredFirst;
                    const auto* error = std::get_if<AppleNotesScriptError>(&outcome);
                    EXPECT_TRUE(!stopped || (error && error->number == -1712)) << "a create Gnote never answered was answered";
                }
                if (attempt.end)
                    attempt.end();
                // Woken: Gnote answers the create it was holding (unless the try ended that Gnote).
                resumed.dismiss();
                EXPECT_TRUE(::kill(gnote, SIGCONT) == 0 || errno == ESRCH);
                if (stopped)
                    held = tried;
                return stopped;
            },
            "a create Gnote was stopped at and left unanswered");
        EXPECT_TRUE(caught) << neverSent << " creates never went out, " << answeredFirst << " were answered before Gnote stopped";
        return held;
    }
    static QString leftUnansweredUntilWoken(const AppleNotesScriptRunner& runner, const QString& prefix, const QString& content,
        const std::function<void(const QString&)>& before = {})
    {
        return leftUnansweredUntilWoken(
            [&](const QString& tried) {
                if (before)
                    before(tried);
                return Try { runner, {}, {} };
            },
            prefix, content);
    }

    // One run of Venkal sends the create, Gnote stopped as it is asked; the run ends (its bus
    // gone) before Gnote is woken, so what it waited on never reaches it.
    static Try triedByARunThatEnds(const QString& kept, const QString& tried)
    {
        const QString name = QStringLiteral("gnote-ended ") + tried;
        auto alive = std::make_shared<std::atomic<bool>>(true);
        const auto ended = std::make_shared<GnoteNoteStore>(
            [alive, name, address = desktop->dbusAddress()] {
                return alive->load() ? QDBusConnection::connectToBus(address, name) : QDBusConnection(QString());
            },
            QStringList { notesFolder() });
        return Try { desktopNotesScriptRunner(ended, kept), [kept, tried] { return keeps(kept, tried); },
            [alive, name] {
                alive->store(false);
                QDBusConnection::disconnectFromBus(name);
            } };
    }

    static inline testing::TestDesktop* desktop = nullptr;
    std::shared_ptr<GnoteNoteStore> store = storeOn(desktop->dbusAddress());
};

TEST_F(GnoteNotes, ANoteIsCreatedInTheUnfiledNotesAndReadBackExactly)
{
    auto automation = automationOn(store);
    const auto destination = resultOf(automation.defaultDestination());
    ASSERT_TRUE(destination.hasValue()) << destination.error().description().toStdString();
    EXPECT_EQ(destination->folderID, DesktopNotesIdentifiers::unfiledFolderID());

    const QString content = QStringLiteral("caf\u00e9 \u4e2d\u6587\n\tindented  twice\n<b>not bold</b> & \"quoted\"");
    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("Shopping list 7f3c"), content).value();
    const auto created = resultOf(automation.createNote(document, *destination));
    ASSERT_TRUE(created.hasValue()) << created.error().description().toStdString();
    EXPECT_EQ(created->title, QStringLiteral("Shopping list 7f3c"));
    EXPECT_TRUE(document.matches(*created, created->noteID, *destination));
    EXPECT_EQ(store->noteContents(created->noteID, 2000).value(), QStringLiteral("Shopping list 7f3c\n") + content);

    // A taken title: the note gets the title with a number of its own (never the store's
    // "New Note N"), its first line says the same, and it is verified and reported so.
    for (int number = 2; number <= 3; ++number) {
        const auto again = resultOf(automation.createNote(document, *destination));
        ASSERT_TRUE(again.hasValue()) << again.error().description().toStdString();
        EXPECT_NE(again->noteID, created->noteID);
        const QString numbered = QStringLiteral("Shopping list 7f3c (%1)").arg(number);
        EXPECT_EQ(again->title, numbered);
        EXPECT_EQ(store->noteTitle(again->noteID, 2000).value(), numbered);
        EXPECT_EQ(store->noteContents(again->noteID, 2000).value(), numbered + QLatin1Char('\n') + content);
        EXPECT_TRUE(document.matches(*again, again->noteID, *destination));
    }
    // Another note's numbered title is not this one's.
    AppleNotesCreatedNote foreign = *created;
    foreign.title = QStringLiteral("Shopping list 7f3c (x)");
    foreign.plaintext = QStringLiteral("Shopping list 7f3c (x)\n") + content;
    EXPECT_FALSE(document.matches(foreign, foreign.noteID, *destination));

    const auto verified = resultOf(automation.verifyNote(created->noteID, document, *destination));
    ASSERT_TRUE(verified.hasValue());
}

// Gnote keeps a change in its memory for a few seconds before it writes the note's file, and
// loses it when it ends meanwhile: a note is answered as made only once its file holds it, so
// ending Gnote at once after the answer keeps the note.
TEST_F(GnoteNotes, AVerifiedNoteIsInGnotesFileAndOutlivesGnotesEnd)
{
    auto automation = automationOn(store);
    const auto destination = resultOf(automation.defaultDestination());
    ASSERT_TRUE(destination.hasValue()) << destination.error().description().toStdString();
    const QString content = QStringLiteral("kept \u00e0 la fin");
    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("Outlives its store 5e1"), content).value();
    const auto created = resultOf(automation.createNote(document, *destination));
    ASSERT_TRUE(created.hasValue()) << created.error().description().toStdString();

    QFile file(notesFolder() + QLatin1Char('/') + created->noteID.section(QLatin1Char('/'), -1) + QStringLiteral(".note"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no file when the note was answered as made";
    EXPECT_TRUE(file.readAll().contains(content.toUtf8()));
    ASSERT_EQ(desktop->killAndRestartNotes(), QString());
    EXPECT_EQ(store->noteContents(created->noteID, 5000).value(), QStringLiteral("Outlives its store 5e1\n") + content);
}

// A no-break space (French puts one before a colon) is kept in Gnote as in every other store, and
// a second note of that title is numbered and proved, never left unknown.
TEST_F(GnoteNotes, NoBreakSpacesAreKeptAndATakenTitleWithOneIsProved)
{
    auto automation = automationOn(store);
    const auto destination = resultOf(automation.defaultDestination());
    ASSERT_TRUE(destination.hasValue()) << destination.error().description().toStdString();
    const QString title = QStringLiteral("R\u00e9union\u00a0: ordre du jour 4d2");
    const QString content = QStringLiteral("Prix\u00a0: 10\u00a0\u20ac");
    const auto document = AppleNotesCanonicalDocument::make(title, content).value();
    const auto first = resultOf(automation.createNote(document, *destination));
    ASSERT_TRUE(first.hasValue()) << first.error().description().toStdString();
    EXPECT_EQ(store->noteContents(first->noteID, 2000).value(), title + QLatin1Char('\n') + content);
    const auto second = resultOf(automation.createNote(document, *destination));
    ASSERT_TRUE(second.hasValue()) << second.error().description().toStdString();
    EXPECT_EQ(second->title, title + QStringLiteral(" (2)"));
    EXPECT_EQ(store->noteContents(second->noteID, 2000).value(), title + QStringLiteral(" (2)\n") + content);
}

// What the cleaning takes from a title's edges, or a title it leaves empty, is gone from every
// note of that title: a taken one is numbered after the title as kept and proved, never left
// unknown (a person told so would make a third).
TEST_F(GnoteNotes, ATakenTitleIsNumberedAndProvedAsTheCleanedTitle)
{
    auto automation = automationOn(store);
    const auto destination = resultOf(automation.defaultDestination());
    ASSERT_TRUE(destination.hasValue()) << destination.error().description().toStdString();
    const struct {
        QString given;
        QString kept;
    } titles[] = {
        { QStringLiteral(" Leading space 7c1"), QStringLiteral("Leading space 7c1") },
        { QStringLiteral("Trailing space 7c1 "), QStringLiteral("Trailing space 7c1") },
        { QStringLiteral("  both ends 7c1  "), QStringLiteral("both ends 7c1") },
        { QStringLiteral("No-break end 7c1\u00a0"), QStringLiteral("No-break end 7c1") },
        { QStringLiteral("\u202e"), QStringLiteral("Body named 7c1") },
    };
    for (const auto& t : titles) {
        SCOPED_TRACE(t.kept.toStdString());
        const auto document = AppleNotesCanonicalDocument::make(t.given, QStringLiteral("Body named 7c1")).value();
        const auto first = resultOf(automation.createNote(document, *destination));
        ASSERT_TRUE(first.hasValue()) << first.error().description().toStdString();
        EXPECT_EQ(first->title, t.kept);
        const auto second = resultOf(automation.createNote(document, *destination));
        ASSERT_TRUE(second.hasValue()) << second.error().description().toStdString();
        EXPECT_EQ(second->title, t.kept + QStringLiteral(" (2)"));
        EXPECT_TRUE(store->noteContents(second->noteID, 2000).value().startsWith(t.kept + QStringLiteral(" (2)")));
    }
}

// Gnote keeps each note as an XML file, which cannot hold most control characters: written raw,
// the file is broken and the store loses the note's text at its next start.
TEST_F(GnoteNotes, TextTheStoresXmlCannotHoldIsCleanedSoTheNoteSurvivesTheStoresRestart)
{
    auto automation = automationOn(store);
    const auto destination = resultOf(automation.defaultDestination());
    ASSERT_TRUE(destination.hasValue()) << destination.error().description().toStdString();
    struct Case {
        QString title;
        QString content;
        QString storedTitle;
        QString storedContent;
    };
    const QString nul(QChar(0));
    const std::vector<Case> cases {
        { QStringLiteral("Ctl\u0001A\u0002 title 1"), QStringLiteral("one\u0001two\u001bthree\u007f"),
            QStringLiteral("CtlA title 1"), QStringLiteral("onetwothree") },
        // A word processor's soft line break (vertical tab) and a form feed are line breaks.
        { QStringLiteral("Soft\u000bbreak 2"), QStringLiteral("line\u000bnext\u000cpage\r\nend"),
            QStringLiteral("Soft break 2"), QStringLiteral("line\nnext\npage\nend") },
        { QStringLiteral("Nul") + nul + QStringLiteral(" title 3"), QStringLiteral("before") + nul + QStringLiteral("after"),
            QStringLiteral("Nul title 3"), QStringLiteral("beforeafter") },
    };
    const QString folder = notesFolder();
    std::vector<QString> ids;
    for (const Case& item : cases) {
        const auto document = AppleNotesCanonicalDocument::make(item.title, item.content).value();
        const auto created = resultOf(automation.createNote(document, *destination));
        ASSERT_TRUE(created.hasValue()) << item.storedTitle.toStdString() << ": " << created.error().description().toStdString();
        EXPECT_EQ(created->title, item.storedTitle);
        ids.push_back(created->noteID);
        // The store's own file is well-formed XML that holds the text.
        const QString file = folder + QLatin1Char('/') + created->noteID.section(QLatin1Char('/'), -1) + QStringLiteral(".note");
        QByteArray xml;
        ASSERT_TRUE(testing::waitUntil([&] {
            QFile note(file);
            xml = note.open(QIODevice::ReadOnly) ? note.readAll() : QByteArray();
            return xml.contains(item.storedContent.section(QLatin1Char('\n'), -1).toUtf8());
        }, "the note's file")) << file.toStdString();
        QXmlStreamReader reader(xml);
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " in " << xml.toStdString();
    }
    ASSERT_EQ(desktop->killAndRestartNotes(), QString());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(store->noteTitle(ids[i], 5000).value(), cases[i].storedTitle);
        EXPECT_EQ(store->noteContents(ids[i], 5000).value(), cases[i].storedTitle + QLatin1Char('\n') + cases[i].storedContent);
    }
}

TEST_F(GnoteNotes, NotebooksAreFoldersAndANoteIsFoundOnlyInItsOwn)
{
    auto automation = automationOn(store);
    const QString seed = store->createNamedNote(QStringLiteral("Work seed 91"), 2000).value();
    ASSERT_FALSE(seed.isEmpty());
    ASSERT_TRUE(store->addTagToNote(seed, GnoteNoteStore::notebookTag(QStringLiteral("Work")), 2000).value());

    const AppleNotesDestination work { DesktopNotesIdentifiers::accountID(), QString(), DesktopNotesIdentifiers::notebookFolderID(QStringLiteral("Work")), QString() };
    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("Filed note 91"), QStringLiteral("body")).value();
    const auto created = resultOf(automation.createNote(document, work));
    ASSERT_TRUE(created.hasValue()) << created.error().description().toStdString();
    EXPECT_EQ(created->folderID, work.folderID);

    // The same note is not in the unfiled notes: unproved, never "not created".
    SystemAppleNotesAutomation::Options quick;
    quick.readbackDeadlineSeconds = 0.3;
    SystemAppleNotesAutomation impatient(std::make_shared<SystemAppleNotesScriptExecutor>(desktopNotesScriptRunner(store)), quick);
    const AppleNotesDestination unfiled { DesktopNotesIdentifiers::accountID(), QString(), DesktopNotesIdentifiers::unfiledFolderID(), QString() };
    const auto elsewhere = resultOf(impatient.verifyNote(created->noteID, document, unfiled));
    ASSERT_FALSE(elsewhere.hasValue());
    EXPECT_TRUE(elsewhere.error().as<AppleNotesOutcomeUnknownError>());

    const AppleNotesDestination gone { DesktopNotesIdentifiers::accountID(), QString(), DesktopNotesIdentifiers::notebookFolderID(QStringLiteral("Nowhere")), QString() };
    const auto refused = resultOf(automation.createNote(document, gone));
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error().as<MCPClientManagerError>()->text(), QStringLiteral("The frozen Notes folder is no longer available."));
}

TEST_F(GnoteNotes, ForeignScriptsDoNotCompile)
{
    const AppleNotesScriptRunner runner = desktopNotesScriptRunner(store);
    const QString foreign = SystemAppleNotesScriptExecutor::wrapped(QStringLiteral("tell application \"Notes\" to delete every note"), 5);
    EXPECT_TRUE(std::holds_alternative<AppleNotesScriptNotCompiled>(runner(foreign)));
    // A read script with one line changed is not the read script.
    QString altered = SystemAppleNotesAutomation::readNoteScript(QStringLiteral("note://x"),
        AppleNotesDestination { DesktopNotesIdentifiers::accountID(), QString(), DesktopNotesIdentifiers::unfiledFolderID(), QString() });
    altered.replace(QStringLiteral("return {id of readbackNote"), QStringLiteral("delete readbackNote\n    return {id of readbackNote"));
    EXPECT_TRUE(std::holds_alternative<AppleNotesScriptNotCompiled>(runner(SystemAppleNotesScriptExecutor::wrapped(altered, 5))));
}

TEST_F(GnoteNotes, WithoutGnoteOnTheBusNothingIsWrittenAndTheAutomationIsDenied)
{
    testing::PrivateDbusBus empty;
    ASSERT_TRUE(empty.isRunning());
    auto automation = automationOn(storeOn(empty.address()));
    const auto destination = resultOf(automation.defaultDestination());
    ASSERT_FALSE(destination.hasValue());
    EXPECT_EQ(destination.error().as<MCPClientManagerError>()->errorCase(), MCPClientManagerError::Case::localNotesAutomationDenied);
    const auto document = AppleNotesCanonicalDocument::make(QStringLiteral("T"), QStringLiteral("b")).value();
    const auto created = resultOf(automation.createNote(document,
        AppleNotesDestination { DesktopNotesIdentifiers::accountID(), QString(), DesktopNotesIdentifiers::unfiledFolderID(), QString() }));
    ASSERT_FALSE(created.hasValue());
    EXPECT_EQ(created.error().as<MCPClientManagerError>()->errorCase(), MCPClientManagerError::Case::localNotesAutomationDenied);
}

TEST_F(GnoteNotes, TheConnectionTestLeavesOneMarkedNote)
{
    MCPClientManager manager(nullptr, nullptr, {});
    manager.setAppleNotesAutomation(std::make_shared<SystemAppleNotesAutomation>(automationOn(store)));
    VoiceWorkflowConnectorConfig connector;
    connector.kind = VoiceWorkflowConnectorKind::appleNotes;
    const auto result = resultOf(manager.runTestAppleNotes(connector, InterfaceLanguage::chinese));
    ASSERT_TRUE(result.hasValue()) << result.error().description().toStdString();
    EXPECT_EQ(result->kind, MCPConnectionTestKind::createdLeftBehind);
    const QString title = MCPConnectionTestEntry::taggedTitle(InterfaceLanguage::chinese);
    QDBusConnection bus = QDBusConnection::connectToBus(desktop->dbusAddress(), QStringLiteral("gnote-test"));
    QDBusMessage find = QDBusMessage::createMethodCall(GnoteNoteStore::serviceName(), QStringLiteral("/org/gnome/Gnote/RemoteControl"),
        QStringLiteral("org.gnome.Gnote.RemoteControl"), QStringLiteral("FindNote"));
    find.setArguments({ title });
    const QDBusMessage reply = bus.call(find, QDBus::Block, 2000);
    const QString uri = reply.arguments().value(0).toString();
    ASSERT_FALSE(uri.isEmpty());
    EXPECT_EQ(store->noteContents(uri, 2000).value(), title + QLatin1Char('\n') + MCPConnectionTestEntry::body(InterfaceLanguage::chinese));
}

// Gnote stopped as it is asked for the note, as a busy or hung desktop holds it: the create goes
// unanswered and the write is told as not answered in time. Gnote, woken, makes the note with its
// own new-note text; the note is then finished with the planned text, as Gnote's file holds it,
// and made once: no second note of the title.
TEST_F(GnoteNotes, ANoteWhoseCreateGnoteAnswersLateIsFinishedWithThePlannedTextOnce)
{
    ASSERT_GT(desktop->notesProcess(), 0);
    const AppleNotesScriptRunner runner = desktopNotesScriptRunner(store);
    const QString content = QStringLiteral("Bring the ladder\nand the green paint");
    const QString title = leftUnansweredUntilWoken(runner, QStringLiteral("Answered late "), content);
    ASSERT_FALSE(title.isEmpty()) << "no create was held unanswered";

    QString uri;
    ASSERT_TRUE(waitUntil([&] { return !(uri = findNote(title)).isEmpty(); }, "the note Gnote made once it woke"));
    expectFinishedOnce(uri, title, title + QLatin1Char('\n') + content);
}

// Gnote stopped at the create and Venkal ended before it woke, as at a quit: the process that
// waited on the answer is gone, and Gnote, woken, makes the note with its own new-note text. The
// next start, on the same profile, finds the note under its title and finishes it with the
// planned text, once; a note the person has written in meanwhile is theirs and stays as it is.
TEST_F(GnoteNotes, ANoteWhoseCreateIsAnsweredAfterVenkalEndedIsFinishedAtItsNextStartUnlessThePersonWroteInIt)
{
    const pid_t gnote = desktop->notesProcess();
    ASSERT_GT(gnote, 0);
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    const QString kept = profile.filePath(QStringLiteral("Venkal/gnote-unanswered-creates-v1.json"));
    const QString content = QStringLiteral("Bring the ladder\nand the green paint");
    const auto settled = [&kept](const QString& title) { return waitUntil([&] { return !keeps(kept, title); }, "the kept create settled"); };
    const auto leftUnanswered = [&](const QString& prefix) {
        return leftUnansweredUntilWoken([&](const QString& tried) { return triedByARunThatEnds(kept, tried); }, prefix, content);
    };

    // Woken, Gnote makes the note with its own text; the person writes in it before Venkal starts
    // again, and the next start leaves it as the person wrote it.
    const QString written = leftUnanswered(QStringLiteral("Written in after quit "));
    ASSERT_FALSE(written.isEmpty()) << "no create was held unanswered";
    QString writtenUri;
    ASSERT_TRUE(waitUntil([&] { return !(writtenUri = findNote(written)).isEmpty(); }, "the note Gnote made once it woke"));
    ASSERT_TRUE(waitUntil([&] { return store->savedNote(writtenUri).has_value(); }, "Gnote's file of the note"));
    const QString persons = written + QStringLiteral("\nMy own words, typed before Venkal started again");
    ASSERT_TRUE(store->setNoteContents(writtenUri, persons, 5000).value());
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto saved = store->savedNote(writtenUri);
            return saved && saved->text == persons;
        },
        "the person's words in Gnote's file"));
    {
        const AppleNotesScriptRunner started = desktopNotesScriptRunner(store, kept);
        EXPECT_TRUE(settled(written));
    }
    EXPECT_EQ(store->noteContents(writtenUri, 5000).value(), persons) << "the person's note was written over";
    EXPECT_EQ(store->savedNote(writtenUri).value_or(GnoteNoteStore::SavedNote {}).text, persons);

    // Left as Gnote made it, the note is finished by the next start.
    const QString finished = leftUnanswered(QStringLiteral("Answered after quit "));
    ASSERT_FALSE(finished.isEmpty()) << "no create was held unanswered";
    QString finishedUri;
    ASSERT_TRUE(waitUntil([&] { return !(finishedUri = findNote(finished)).isEmpty(); }, "the note Gnote made once it woke"));
    ASSERT_TRUE(waitUntil([&] { return store->savedNote(finishedUri).has_value(); }, "Gnote's file of the note"));
    const QString planned = finished + QLatin1Char('\n') + content;
    EXPECT_NE(AppleNotesCanonicalDocument::normalizedPlaintext(store->savedNote(finishedUri)->text), planned)
        << "the note was finished before Venkal started again";
    const AppleNotesScriptRunner started = desktopNotesScriptRunner(store, kept);
    expectFinishedOnce(finishedUri, finished, planned);
    EXPECT_TRUE(settled(finished));
}

// A note of the title that stood before the create was sent is another's, however new and
// untouched: a next start that finds it under the kept create's title leaves it as it is.
TEST_F(GnoteNotes, AKeptCreateNeverFinishesANoteOfItsTitleMadeBeforeItWasSent)
{
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    const QString title = QStringLiteral("Weekly plan %1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    // Another client's note, made a moment before the create goes out, left as Gnote made it.
    const QString uri = store->createNamedNote(title, 5000).valueOr(QString());
    ASSERT_FALSE(uri.isEmpty());
    std::optional<GnoteNoteStore::SavedNote> theirs;
    ASSERT_TRUE(waitUntil([&] { return (theirs = store->savedNote(uri)).has_value(); }, "Gnote's file of the note"));
    ASSERT_TRUE(theirs->untouchedSinceMade());
    ASSERT_TRUE(waitUntil([&] { return QDateTime::currentDateTimeUtc() > theirs->createdAt(); }, "the clock past the note's making"));
    // The create an earlier run sent just after, and never had answered.
    ASSERT_TRUE(QDir(profile.path()).mkdir(QStringLiteral("Venkal")));
    QFile::setPermissions(profile.filePath(QStringLiteral("Venkal")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString kept = profile.filePath(QStringLiteral("Venkal/gnote-unanswered-creates-v1.json"));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QJsonObject entry { { QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces) }, { QStringLiteral("title"), title },
            { QStringLiteral("text"), title + QStringLiteral("\nThe planned week") },
            { QStringLiteral("sentAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) } };
        file.write(QJsonDocument(QJsonObject { { QStringLiteral("creates"), QJsonArray { entry } } }).toJson(QJsonDocument::Compact));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    {
        const AppleNotesScriptRunner started = desktopNotesScriptRunner(store, kept);
        EXPECT_TRUE(waitUntil([&] { return !keeps(kept, title); }, "the kept create settled"));
    }
    EXPECT_EQ(store->noteContents(uri, 5000).value(), theirs->text) << "another's note was finished with the planned text";
    EXPECT_EQ(store->savedNote(uri).value_or(GnoteNoteStore::SavedNote {}).text, theirs->text);
}

// A create whose title a note already holds, sent while Gnote is stopped: it is numbered as any
// taken title is, before it goes out, so Gnote, woken, makes "(2)" and it is finished with the
// planned text; the older note is left as it was, and nothing is made twice.
TEST_F(GnoteNotes, ACreateUnderATakenTitleThatGnoteAnswersLateIsNumberedAndFinishedOnce)
{
    ASSERT_GT(desktop->notesProcess(), 0);
    const AppleNotesScriptRunner runner = desktopNotesScriptRunner(store);
    const QString content = QStringLiteral("Bring the ladder\nand the green paint");
    QString older;
    const QString title = leftUnansweredUntilWoken(runner, QStringLiteral("Taken late "), content,
        [&](const QString& tried) { older = store->createNamedNote(tried, 5000).valueOr(QString()); });
    ASSERT_FALSE(title.isEmpty()) << "no create was held unanswered";
    ASSERT_FALSE(older.isEmpty());
    const QString olderText = store->noteContents(older, 5000).value();

    const QString numbered = AppleNotesCanonicalDocument::numberedTitle(title, 2);
    QString uri;
    ASSERT_TRUE(waitUntil([&] { return !(uri = findNote(numbered)).isEmpty(); }, "the numbered note Gnote made once it woke"));
    EXPECT_NE(uri, older);
    expectFinishedOnce(uri, numbered, numbered + QLatin1Char('\n') + content);
    EXPECT_TRUE(findNote(AppleNotesCanonicalDocument::numberedTitle(title, 3)).isEmpty()) << "the note was made twice";
    EXPECT_EQ(store->noteContents(older, 5000).value(), olderText) << "the older note of the title was written over";
}

// Another client takes the title after the look for a note of it and before Gnote, stopped at the
// create, wakes: Gnote then refuses the create late, when no one waits on it. The create is
// numbered as a title taken in time is, "(2)" made and finished with the planned text once, and
// the other client's note is left as it is.
TEST_F(GnoteNotes, ACreateWhoseTitleAnotherTakesBeforeGnoteWakesIsNumberedLateAndFinishedOnce)
{
    ASSERT_GT(desktop->notesProcess(), 0);
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    const QString kept = profile.filePath(QStringLiteral("Venkal/gnote-unanswered-creates-v1.json"));
    const QString content = QStringLiteral("Bring the ladder\nand the green paint");
    QString theirs;
    const QString title = leftUnansweredUntilWoken(
        [&](const QString& tried) {
            // The script's calls on the test's thread: the destination's check, the look for a note
            // of the title, then the create. The other client's note is made as the create goes
            // out, so Gnote is stopped at the second titled create on the bus.
            theirs.clear();
            auto calls = std::make_shared<int>(0);
            const QString name = QStringLiteral("gnote-raced ") + tried;
            const auto raced = std::make_shared<GnoteNoteStore>(
                [this, calls, name, tried, &theirs] {
                    if (QThread::currentThread() == QCoreApplication::instance()->thread() && ++*calls == 3)
                        theirs = store->createNamedNote(tried, 5000).valueOr(QString());
                    return QDBusConnection::connectToBus(desktop->dbusAddress(), name);
                },
                QStringList { notesFolder() });
            // Gnote may refuse the create in time, before the stop lands: then it is not kept.
            return Try { desktopNotesScriptRunner(raced, kept), [&kept, tried] { return keeps(kept, tried); }, {}, 2 };
        },
        QStringLiteral("Raced late "), content);
    ASSERT_FALSE(title.isEmpty()) << "no create was held unanswered";
    ASSERT_FALSE(theirs.isEmpty());
    ASSERT_EQ(findNote(title), theirs) << "the other client's note did not take the title before the create";
    const QString theirText = store->noteContents(theirs, 5000).value();

    const QString numbered = AppleNotesCanonicalDocument::numberedTitle(title, 2);
    QString uri;
    ASSERT_TRUE(waitUntil([&] { return !(uri = findNote(numbered)).isEmpty(); }, "the numbered note made once Gnote refused the title"));
    expectFinishedOnce(uri, numbered, numbered + QLatin1Char('\n') + content);
    EXPECT_TRUE(findNote(AppleNotesCanonicalDocument::numberedTitle(title, 3)).isEmpty()) << "the note was made twice";
    EXPECT_EQ(store->noteContents(theirs, 5000).value(), theirText) << "the other client's note was written over";
}

// A planner's note written under a title Gnote already holds: Gnote numbers it, and the write's
// answer, which the run keeps and the person reads, is the numbered title Gnote holds, each time.
TEST_F(GnoteNotes, APlannedNoteUnderATakenTitleIsAnsweredByTheTitleGnoteHolds)
{
    MCPClientManager manager(nullptr, nullptr, {});
    manager.setAppleNotesAutomation(std::make_shared<SystemAppleNotesAutomation>(automationOn(store)));
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = VoiceWorkflowConnectorKind::appleNotes;
    connector.displayName = QStringLiteral("Notes");
    connector.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    const QString title = QStringLiteral("Plain 7c3");
    QStringList answered;
    for (int write = 0; write < 3; ++write) {
        MCPCandidateDispatchRequest made;
        made.candidate.toolName = QStringLiteral("apple_notes.create_note");
        made.candidate.arguments = { { QStringLiteral("title"), title }, { QStringLiteral("content"), QStringLiteral("body") } };
        made.connectors = { connector };
        made.authorizeWrite = []() -> std::optional<ConnectorFailure> { return std::nullopt; };
        const auto created = resultOf(manager.dispatch(std::move(made)));
        ASSERT_TRUE(created.hasValue()) << created.error().description().toStdString();
        answered << created->responsePreview.value_or(QString());
    }
    EXPECT_EQ(answered, (QStringList { title, title + QStringLiteral(" (2)"), title + QStringLiteral(" (3)") }))
        << answered.join(QStringLiteral(" | ")).toStdString();
}

// Gnote stopped at the create, Venkal ended and started again while Gnote is still stopped: the
// start's look asks the stopped Gnote and gets no answer. Woken, Gnote makes the note, and it is
// finished with the planned text though nothing more is asked of the store.
TEST_F(GnoteNotes, ACreateHeldAcrossVenkalsRestartIsFinishedOnceGnoteWakesWithNothingMoreAsked)
{
    ASSERT_GT(desktop->notesProcess(), 0);
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    const QString kept = profile.filePath(QStringLiteral("Venkal/gnote-unanswered-creates-v1.json"));
    const QString content = QStringLiteral("Bring the ladder\nand the green paint");
    const test::WarningLog log(QStringLiteral("venkal."), true);
    const auto unansweredLooks = [] { return test::WarningLog::lines().filter(QStringLiteral("status=look_unanswered")).size(); };
    std::optional<AppleNotesScriptRunner> started;
    const QString title = leftUnansweredUntilWoken(
        [&](const QString& tried) {
            Try attempt = triedByARunThatEnds(kept, tried);
            attempt.end = [&, end = attempt.end, tried] {
                end();
                if (!keeps(kept, tried))
                    return;
                const qsizetype before = unansweredLooks();
                started = desktopNotesScriptRunner(store, kept);
                EXPECT_TRUE(waitUntil([&] { return unansweredLooks() > before; }, "the start's look left unanswered by the stopped Gnote"));
            };
            return attempt;
        },
        QStringLiteral("Held across a restart "), content);
    ASSERT_FALSE(title.isEmpty()) << "no create was held unanswered";
    ASSERT_TRUE(started);

    QString uri;
    ASSERT_TRUE(waitUntil([&] { return !(uri = findNote(title)).isEmpty(); }, "the note Gnote made once it woke"));
    expectFinishedOnce(uri, title, title + QLatin1Char('\n') + content);
    EXPECT_TRUE(waitUntil([&] { return !keeps(kept, title); }, "the kept create settled"));
}

// Gnote stopped at the create, then ended and started again instead of woken: the ended process
// never made the note, and never will. A note of the title the person makes in the new Gnote is
// theirs: the create is let go, and their note is never written over.
TEST_F(GnoteNotes, ACreateWhoseGnoteWasStartedAgainNeverFinishesANoteThePersonMadeInTheNewOne)
{
    ASSERT_GT(desktop->notesProcess(), 0);
    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    const QString kept = profile.filePath(QStringLiteral("Venkal/gnote-unanswered-creates-v1.json"));
    const AppleNotesScriptRunner runner = desktopNotesScriptRunner(store, kept);
    const QString title = leftUnansweredUntilWoken(
        [&](const QString& tried) {
            return Try { runner, [&kept, tried] { return keeps(kept, tried); },
                [&kept, tried] {
                    if (keeps(kept, tried)) {
                        EXPECT_EQ(desktop->killAndRestartNotes().toStdString(), "");
                    }
                } };
        },
        QStringLiteral("Kept check "), QStringLiteral("The planned check"));
    ASSERT_FALSE(title.isEmpty()) << "no create was held unanswered";

    // The person makes the note in the new Gnote and leaves it as Gnote made it.
    const QString uri = store->createNamedNote(title, 5000).valueOr(QString());
    ASSERT_FALSE(uri.isEmpty());
    std::optional<GnoteNoteStore::SavedNote> theirs;
    ASSERT_TRUE(waitUntil([&] { return (theirs = store->savedNote(uri)).has_value(); }, "Gnote's file of the person's note"));
    // A later use of the store, as the next voice command's, looks at the kept create again.
    const AppleNotesScriptOutcome asked = runner(SystemAppleNotesScriptExecutor::wrapped(SystemAppleNotesAutomation::defaultDestinationScript(), 5));
    EXPECT_TRUE(std::holds_alternative<QStringList>(asked));
    EXPECT_TRUE(waitUntil([&] { return !keeps(kept, title); }, "the kept create let go"));
    EXPECT_EQ(store->noteContents(uri, 5000).value(), theirs->text) << "the person's note was written over";
    EXPECT_EQ(store->savedNote(uri).value_or(GnoteNoteStore::SavedNote {}).text, theirs->text);
}

} // namespace
} // namespace venkal
