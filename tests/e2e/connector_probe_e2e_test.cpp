// The connector probe, the developer's way into each desktop store, on the test desktop's own
// stores: what it writes reads back from each store as that store's application reads it.
#include "tests/e2e/e2e_everyday_titles.h"
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/desktop_default_application.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/services/eds_task_list_reader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

namespace venkal::testing {
namespace {

class ConnectorProbeEndToEnd : public E2eSessionTest {
protected:
    // One probe command in the desktop's environment: its JSON answer, or a failure naming why.
    void probe(const QStringList& arguments)
    {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QProcess run;
        run.setProcessEnvironment(session->desktop().environment());
        run.start(buildTreePath(QStringLiteral(VENKAL_E2E_CONNECTOR_PROBE)), arguments);
        ASSERT_TRUE(run.waitForFinished(120000)) << "the probe did not end";
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString() << run.readAllStandardError().toStdString();
    }
};

// Everyday titles (other scripts, a no-break space before a colon, decomposed accents, an emoji
// with a skin tone, a right-to-left override, Russian, 31 accents) written by the probe into
// Gnote, the vault, the mail Drafts folder and the task list, each title as the text too: each
// store holds the one title every store keeps (the override removed, the accents composed), read
// back from the store itself (Gnote's bus, the vault file's front matter, an independent mail
// parser on the Maildir file, the data server's task list).
TEST_F(ConnectorProbeEndToEnd, EverydayTitlesWrittenByTheProbeReadBackFromEachStoreAsTheOneStoredTitle)
{
    QStringList planned;
    QStringList expected;
    e2eEverydayTitleLists(e2eEverydayTitles(true), planned, expected);
    DictationSession::Options options = e2eBuildSessionOptions();
    options.notes = true;
    options.vaultConnector = true;
    options.mailConnector = true;
    options.remindersConnector = true;
    session = std::make_unique<DictationSession>(std::move(options));
    const QString started = session->start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const QString bus = session->desktop().dbusAddress();
    const QStringList notesBefore = e2eGnoteNotes(bus);
    // The vault and the task list take the planner's candidate's first sentence; none of these
    // titles has a mark before white space ("Invoice fdp.exe" stays whole), so each is kept whole.

    for (const QString& title : planned) {
        ASSERT_NO_FATAL_FAILURE(probe({ QStringLiteral("note"), QStringLiteral("--title"), title, QStringLiteral("--content"), title }));
        ASSERT_NO_FATAL_FAILURE(probe({ QStringLiteral("obsidian"), QStringLiteral("--vault"), session->vaultFolder(), QStringLiteral("--title"),
            title, QStringLiteral("--content"), title }));
        ASSERT_NO_FATAL_FAILURE(probe({ QStringLiteral("mail"), QStringLiteral("--account"), QStringLiteral("venkal-e2e-mail"),
            QStringLiteral("--sender"), DictationSession::mailAccountAddress(), QStringLiteral("--subject"), title,
            QStringLiteral("--body"), title }));
        ASSERT_NO_FATAL_FAILURE(probe({ QStringLiteral("reminder"), QStringLiteral("--title"), title }));
    }

    QStringList inGnote;
    for (const QString& uri : e2eGnoteNotes(bus)) {
        if (!notesBefore.contains(uri))
            inGnote << e2eGnoteNoteText(bus, uri).section(QLatin1Char('\n'), 0, 0);
    }
    inGnote.sort();
    EXPECT_EQ(inGnote, expected) << e2eCodePoints(inGnote).toStdString();

    QStringList inVault;
    for (const QString& file : vaultFiles()) {
        QFile note(QDir(session->vaultFolder()).filePath(file));
        ASSERT_TRUE(note.open(QIODevice::ReadOnly)) << file.toStdString();
        for (const QByteArray& line : note.readAll().split('\n')) {
            if (line.startsWith("title: ")) {
                // The front matter's value is a JSON string.
                inVault << QJsonDocument::fromJson("[" + line.mid(7) + "]").array().at(0).toString();
                break;
            }
        }
    }
    inVault.sort();
    EXPECT_EQ(inVault, expected) << e2eCodePoints(inVault).toStdString();

    QString unread;
    const QList<E2eReadDraft> drafts
        = e2eDraftsAsAMailParserReadsThem(ApplicationFolders::of(session->desktop().environment()).data, unread);
    ASSERT_TRUE(unread.isEmpty()) << unread.toStdString();
    ASSERT_EQ(drafts.size(), planned.size()) << "drafts saved";
    QStringList subjects;
    QStringList bodies;
    for (const E2eReadDraft& draft : drafts) {
        subjects << draft.subject;
        bodies << draft.body.trimmed();
    }
    subjects.sort();
    bodies.sort();
    EXPECT_EQ(subjects, expected) << e2eCodePoints(subjects).toStdString();
    EXPECT_EQ(bodies, expected) << e2eCodePoints(bodies).toStdString();

    EdsTaskListReader tasks(bus);
    const std::optional<QList<EdsTaskListReader::Task>> read = tasks.tasks(DictationSession::taskListSource());
    ASSERT_TRUE(read.has_value()) << tasks.error().toStdString();
    QStringList inTasks;
    for (const EdsTaskListReader::Task& task : *read)
        inTasks << task.summary;
    inTasks.sort();
    EXPECT_EQ(inTasks, expected) << e2eCodePoints(inTasks).toStdString();
    std::fprintf(stdout, "e2e: Gnote %s\ne2e: the vault %s\ne2e: the drafts %s\ne2e: the task list %s\n", qPrintable(e2eCodePoints(inGnote)),
        qPrintable(e2eCodePoints(inVault)), qPrintable(e2eCodePoints(subjects)), qPrintable(e2eCodePoints(inTasks)));
    std::fflush(stdout);
}

} // namespace
} // namespace venkal::testing
