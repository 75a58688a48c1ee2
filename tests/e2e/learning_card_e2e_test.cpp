// A voice translation's learning card read aloud, with the real program on a private desktop
// (tests/support/desktop/dictation_session.h) and a private speech service with the desktop's stock
// espeak-ng module and its thirteen thousand voices: "Read aloud" pressed over the accessibility
// bus gets the card's text spoken ("speech_started" in the analytics sink's lines), the card left
// alone with the pointer away collapses to its pending entry after its time, and a card that made
// way for a dictation comes back with the time it had left.
#include "tests/e2e/e2e_session_options.h"
#include "tests/support/desktop/accessibility_event_recorder.h"
#include "tests/support/desktop/target_app.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/dictation_session.h"
#include "tests/support/desktop/program_threads.h"
#include "tests/support/desktop/stop_process_when.h"
#include "tests/support/services/private_pulse_server.h"
#include "tests/support/services/private_speech_service.h"
#include "tests/support/runner/test_wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace venkal::testing {
namespace {

const QString kLearningTranslation = QStringLiteral("Translated speech from the test backend.");
constexpr char kLearningCardRole[] = "venkal-learning-card-hud";

class LearningCardEndToEnd : public E2eWindowTest {
protected:
    // The card's reading actions as the analytics sink logged them, with the program's clock
    // (seconds since its start) of each, in order.
    struct CardAction {
        double at = 0;
        QString action;
    };
    QList<CardAction> cardActions()
    {
        static const QRegularExpression line(QStringLiteral(
            "^\\s*([0-9.]+) venkal\\.analytics debug: translation_learning_card_interaction[^\\n]*action=\"([a-z_]+)\""),
            QRegularExpression::MultilineOption);
        QList<CardAction> actions;
        const QString output = QString::fromUtf8(session->venkal().output());
        for (QRegularExpressionMatchIterator it = line.globalMatch(output); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            actions.append({ match.captured(1).toDouble(), match.captured(2) });
        }
        return actions;
    }
    qsizetype countOf(const QString& action)
    {
        const QList<CardAction> actions = cardActions();
        return std::count_if(actions.begin(), actions.end(), [&](const CardAction& seen) { return seen.action == action; });
    }
    std::optional<CardAction> first(const QString& action)
    {
        const QList<CardAction> actions = cardActions();
        const auto found = std::find_if(actions.begin(), actions.end(), [&](const CardAction& seen) { return seen.action == action; });
        return found == actions.end() ? std::nullopt : std::optional<CardAction>(*found);
    }
    std::string log() { return session->venkal().output().right(4000).toStdString(); }
};

TEST_F(LearningCardEndToEnd, TheCardIsReadAloudHidesByItselfAndComesBackAfterADictationWithItsTimeLeft)
{
    PrivateSpeechService speech(PrivateSpeechService::Voices::espeakNg);
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/speech-dispatcher-modules/sd_espeak-ng")))
        GTEST_SKIP() << "speech-dispatcher's espeak-ng module is not installed";
    ASSERT_TRUE(speech.start()) << speech.error().toStdString();

    DictationSession::Options options = e2eBuildSessionOptions();
    options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("learner-1") };
    options.officialCatalog = QStringLiteral("studio");
    options.learningExtension = true;
    // Answered already: the correction-learning question after the plain dictation would be a
    // panel that keeps the card away until it is answered.
    options.correctionLearningConsent = QStringLiteral("disabled");
    options.environment.insert(QStringLiteral("SPEECHD_ADDRESS"), speech.address());
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // The pointer far from where the card comes up.
    ASSERT_TRUE(session->desktop().xdotool({ QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0") }).succeeded());

    const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
    ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
    const QString dictated = session->dictateWithShortcut(QStringLiteral("ctrl+alt"), clip);
    ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
    ASSERT_TRUE(session->target().waitForLine(
        e2eFieldLineHolding(QStringLiteral("singleLine"), kLearningTranslation), "the translation lands in the target's field"))
        << log();
    ASSERT_TRUE(waitUntil([&] { return session->windowWithRoleShown(kLearningCardRole); }, "the learning card's panel")) << log();

    // Read aloud: the voices listed once, away from the window, and the text spoken.
    ASSERT_TRUE(press(*venkal, QStringLiteral("Read aloud"))) << shownTopLevels().toStdString();
    EXPECT_TRUE(waitUntil([&] { return countOf(QStringLiteral("speech_started")) == 1; }, "speech_started")) << log();
    // The speech library starts its reader thread from the card's speech thread, and a thread
    // takes the name of the one that starts it: the two read as one unless the reader is named
    // for itself, which it is only while the connection opens.
    QMap<qint64, QString> threads;
    const auto named = [&](const QString& name) { return std::count(threads.cbegin(), threads.cend(), name); };
    EXPECT_TRUE(waitUntil(
        [&] {
            threads = threadNamesOfProcess(session->venkal().pid());
            return named(QStringLiteral("speech-reader")) == 1;
        },
        "the speech library's reader thread"))
        << describeThreads(threads).toStdString();
    EXPECT_EQ(named(QStringLiteral("venkal.speech")), 1) << describeThreads(threads).toStdString();

    // Left alone with the pointer away, the card collapses to its pending entry after its time.
    ASSERT_TRUE(waitUntil([&] { return countOf(QStringLiteral("toast_auto_hidden")) == 1; }, "the card hidden by itself")) << log();
    // Its twelve seconds on screen at least (more when something made it give way meanwhile).
    const std::optional<CardAction> shown = first(QStringLiteral("toast_shown"));
    const std::optional<CardAction> hidden = first(QStringLiteral("toast_auto_hidden"));
    ASSERT_TRUE(shown && hidden);
    EXPECT_GE(hidden->at - shown->at, 11.5);
    EXPECT_TRUE(session->windowWithRoleShown(kLearningCardRole)) << "the pending entry stays";

    // Opened again, and making way for a dictation while its countdown runs: back afterwards,
    // with the time it had left, not collapsed at once.
    const SpokenClip plain = SpokenClip::make(QStringLiteral("a plain dictation"), session->logDirectory());
    ASSERT_TRUE(plain.error.isEmpty()) << plain.error.toStdString();
    ASSERT_TRUE(press(*venkal, QStringLiteral("Open learning tips"))) << shownTopLevels().toStdString();
    ASSERT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Read aloud")).has_value(); }, "the card opened"));
    // Into the field, so that the dictation ends without a panel that would keep the card away.
    ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
    const qsizetype shownBefore = countOf(QStringLiteral("toast_shown"));
    const QString plainDictated = session->dictate(plain);
    ASSERT_TRUE(plainDictated.isEmpty()) << plainDictated.toStdString();
    // A busy machine may miss the write's deadline: the text then waits in the fallback panel,
    // which the card makes way for too, until it is closed.
    if (session->windowWithRoleShown("venkal-insert-fallback-hud")) {
        ASSERT_TRUE(press(*venkal, QStringLiteral("Close")));
        ASSERT_TRUE(waitUntil([&] { return !session->windowWithRoleShown("venkal-insert-fallback-hud"); }, "the fallback panel closed"));
    }
    ASSERT_TRUE(waitUntil([&] { return countOf(QStringLiteral("toast_shown")) > shownBefore; }, "the card back after the dictation"))
        << log();
    ASSERT_TRUE(waitUntil([&] { return countOf(QStringLiteral("toast_auto_hidden")) == 2; }, "the card hidden again"))
        << shownTopLevels().toStdString() << "\n" << log();
    // However long the dictation took (on a slow machine the card's time may have run out before
    // it), no card ever collapses as it comes up.
    const QList<CardAction> actions = cardActions();
    for (qsizetype index = 0; index + 1 < actions.size(); ++index) {
        if (actions.at(index).action == QLatin1String("toast_shown") && actions.at(index + 1).action == QLatin1String("toast_auto_hidden")) {
            EXPECT_GT(actions.at(index + 1).at - actions.at(index).at, 0.5) << "collapsed as it came up at " << actions.at(index).at << "\n" << log();
        }
    }
    EXPECT_TRUE(session->criticalLines().isEmpty()) << session->criticalLines().join(u'\n').toStdString();
}

// The shortcut pressed with no microphone while a panel waits for the person, each brought by a
// first dictation: the question whether to learn from corrections (after words written into a
// field), and the fallback panel with the whole of a text the field cut. The answer comes where
// the person acted, on the status panel, read by a screen reader as it comes up.
TEST_F(LearningCardEndToEnd, WithoutAMicrophoneTheShortcutIsAnsweredOnTheStatusPanelWhateverPanelWaits)
{
    QString longText;
    while (longText.size() < 40'000)
        longText += QStringLiteral("Sentence %1 of a long result. ").arg(longText.size(), 5, 10, QLatin1Char('0'));
    struct Case {
        const char* panel;
        std::optional<QString> answer;
    };
    const Case cases[] = {
        { "the question whether to learn from corrections", std::nullopt },
        { "the fallback panel with what the field could not keep", longText.trimmed() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        const QString started = start();
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
        ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();
        if (c.answer) {
            ASSERT_TRUE(session->setBackendScenario(QStringLiteral("ok"), *c.answer));
        }
        ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
        const QString dictated = session->dictate(clip);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        // A busy machine may miss the write's deadline: the words then wait in the fallback
        // panel, which is as much a panel that waits for the person.
        const auto waits = [&] {
            return session->windowWithRoleShown("venkal-insert-fallback-hud")
                || (!c.answer && tree->firstNamed(*venkal, QStringLiteral("Turn on")).has_value());
        };
        ASSERT_TRUE(waitUntil(waits, c.panel)) << shownTopLevels().toStdString() << "\n" << log();
        ASSERT_TRUE(waitUntil([&] { return !session->statusHudShown(); }, "the status panel gone after the dictation"));

        // The recorder reads the tree, which goes with its session.
        {
            AccessibilityEventRecorder heard(*tree);
            ASSERT_TRUE(heard.error().isEmpty()) << heard.error().toStdString();
            const QString removed = session->pulse().pactl({ QStringLiteral("unload-module"), QStringLiteral("module-pipe-source") });
            ASSERT_TRUE(removed.isEmpty()) << removed.toStdString();
            const qsizetype from = heard.events().size();
            const qsizetype logFrom = session->venkal().output().size();
            ASSERT_GE(session->doubleTapControl(), 0) << "xdotool could not press the shortcut";
            EXPECT_TRUE(waitUntil([&] { return heard.alert(QStringLiteral("No microphone detected"), from).has_value(); },
                "the missing microphone told on the status panel"))
                << "alerts a screen reader was given: " << heard.alertsAnnounced().join(QStringLiteral(" | ")).toStdString() << "\n"
                << session->venkal().output().mid(logFrom).right(4000).toStdString();
            EXPECT_TRUE(session->statusHudShown()) << shownTopLevels().toStdString();
        }
        venkal.reset();
        tree.reset();
        session.reset();
    }
}

// Translations whose learning cards show, one a round, with Venkal killed (SIGKILL) at the
// moments of killSweepMoments(), counted from the card's panel coming up: the moment it is up, and
// the times after. The History is heavy (a 48 MB member of its first entry's own), so that the write
// of the card is still going at the early kills. Wherever the kill lands, the card was on the screen
// before it, so the next start's History holds each translation once with its card, whole (the
// heavy member kept), with no change left waiting; the rows of the full History offer the tip.
// Then kills placed at the store folder's writes from the card's line on (see there).
// A signed-in account only: a guest's translation asks for no card (the card's own rule, held by
// the learning card lifecycle's unit table).
TEST_F(LearningCardEndToEnd, ACardShownAndKilledAtOnceIsOnItsEntryAtTheNextStart)
{
    DictationSession::Options options = e2eBuildSessionOptions();
    options.signedInAccount = DictationSession::Options::SignedInAccount { QStringLiteral("learner-1") };
    options.officialCatalog = QStringLiteral("studio");
    options.learningExtension = true;
    options.correctionLearningConsent = QStringLiteral("disabled");
    const QString started = start(options);
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    // A first entry, for the heavy member to go into.
    const SpokenClip plain = SpokenClip::make(QStringLiteral("a plain dictation"), session->logDirectory());
    ASSERT_TRUE(plain.error.isEmpty()) << plain.error.toStdString();
    ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
    const QString plainDictated = session->dictate(plain);
    ASSERT_TRUE(plainDictated.isEmpty()) << plainDictated.toStdString();
    const QString historyPath = session->storeDocumentPath(QStringLiteral("venkal.expression-history.v1"));
    const auto storedEntries = [&] {
        QFile file(historyPath);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array().size() : 0;
    };
    ASSERT_TRUE(waitUntil([&] { return storedEntries() == 1; }, "the plain dictation in the stored History")) << log();
    const auto [heavyPath, heavy] = startOnAHeavyHistory();
    ASSERT_TRUE(heavy.isEmpty()) << heavy.toStdString();
    ASSERT_EQ(heavyPath, historyPath);
    // The stored History read whole: the heavy member still on its entry.
    const auto storedWhole = [&] {
        QFile file(historyPath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
        return std::any_of(entries.begin(), entries.end(),
            [](const QJsonValue& entry) { return entry.toObject().contains(QLatin1String("heavyMemberOfALaterVersion")); });
    };
    const QString data = session->desktop().environment().value(QStringLiteral("XDG_DATA_HOME"));
    const SpokenClip clip = SpokenClip::make(QStringLiteral("hello from venkal"), session->logDirectory());
    ASSERT_TRUE(clip.error.isEmpty()) << clip.error.toStdString();

    // After a kill, the next start: every translation's entry once with its card, no change left
    // waiting, the heavy member still there.
    const auto restartedHoldsEveryCard = [&](qsizetype cards) {
        ASSERT_EQ(session->restartVenkal(), QString());
        QList<QJsonObject> entries;
        qsizetype withCards = 0;
        EXPECT_TRUE(waitUntil(
            [&] {
                entries = e2eHistoryEntries(data, kLearningTranslation);
                withCards = std::count_if(entries.cbegin(), entries.cend(),
                    [](const QJsonObject& entry) { return entry.value(QLatin1String("learningCard")).isObject(); });
                return entries.size() == cards && withCards == cards && !QFileInfo::exists(historyPath + QStringLiteral(".changes"));
            },
            "each translation's entry stored once with its card, and no change left waiting"))
            << entries.size() << " entries of the translations, " << withCards << " with a card, after " << cards
            << " cards shown; a card the person saw is lost after the kill\n"
            << log();
        EXPECT_TRUE(storedWhole()) << "the History was torn by the kill: its heavy member is gone";
        ASSERT_EQ(attachAccessibility(), QString());
    };

    const QList<KillMoment> moments = killSweepMoments();
    for (qsizetype round = 0; round < moments.size(); ++round) {
        SCOPED_TRACE(describeKillMoment(moments.at(round)));
        ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
        // This round's card, not one a start may bring up again.
        const qsizetype cardsShownBefore = countOf(QStringLiteral("toast_shown"));
        const auto thisRoundsCard = [&] {
            return countOf(QStringLiteral("toast_shown")) > cardsShownBefore && session->windowWithRoleShown(kLearningCardRole);
        };
        const QString dictated = session->dictateWithShortcut(QStringLiteral("ctrl+alt"), clip);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        // The heavy History's write is under way as the translation is written, so a busy machine's
        // disk may make the write miss its deadline: the text then waits in the fallback panel, which
        // the card makes way for, until it is closed. The entry and its card are the same either way.
        ASSERT_TRUE(waitUntil(
            [&] { return thisRoundsCard() || session->windowWithRoleShown("venkal-insert-fallback-hud"); },
            "the learning card's panel, or the fallback panel it makes way for"))
            << log();
        if (!thisRoundsCard()) {
            ASSERT_TRUE(press(*venkal, QStringLiteral("Close")));
        }
        ASSERT_TRUE(waitUntil(thisRoundsCard, "the learning card's panel")) << log();
        QElapsedTimer sinceTheCard;
        sinceTheCard.start();
        bool asked = false;
        ASSERT_TRUE(killAtMoment(moments.at(round), sinceTheCard, [&] { return session->windowWithRoleShown(kLearningCardRole); }, asked));
        restartedHoldsEveryCard(round + 1);
        if (HasFatalFailure())
            return;
    }
    // Kills placed by the store folder's writes, not by a time: once the card's line in History's
    // change record is written, then at each write of the folder after it: the entry's own History
    // write (under way as the line came), the workspace's, then the History write that holds the
    // line (its new file made, renamed over the document), whose rename comes before the drop of
    // the line. A round whose write never comes (fewer writes, one History write for both) kills
    // once the line is dropped. Wherever the kill lands, the card is on its entry once at the next
    // start.
    const QString storeFolder = QFileInfo(historyPath).absolutePath();
    const QString recordName = QFileInfo(historyPath).fileName() + QStringLiteral(".changes");
    constexpr int placedKills = 10;
    for (int writesAfterTheLine = 0; writesAfterTheLine < placedKills; ++writesAfterTheLine) {
        SCOPED_TRACE("killed at the write " + std::to_string(writesAfterTheLine) + " of the store folder after the card's line");
        ASSERT_EQ(session->focusTarget(QStringLiteral("singleLine")), QString());
        // Writes seen since the line (-1 before it); the watch's thread alone counts them.
        std::atomic<int> afterTheLine = -1;
        const auto watch = StopProcessWhen::writeInFolders({ storeFolder }, pid_t(session->venkal().pid()),
            [&](const StopProcessWhen::FolderWrite& write) {
                // The line is whole once its file is closed after the append.
                if (afterTheLine < 0 && write.name == recordName && write.what == QLatin1String("written"))
                    afterTheLine = 0;
                else if (afterTheLine >= 0)
                    ++afterTheLine;
                return afterTheLine == writesAfterTheLine;
            });
        const QString dictated = session->dictateWithShortcut(QStringLiteral("ctrl+alt"), clip);
        ASSERT_TRUE(dictated.isEmpty()) << dictated.toStdString();
        ASSERT_TRUE(waitUntil(
            [&] { return watch->stopped() || (afterTheLine >= 0 && !QFileInfo::exists(storeFolder + QLatin1Char('/') + recordName)); },
            "Venkal stopped at the placed write of its store folder, or the card's line dropped"))
            << log();
        QStringList seen;
        for (const StopProcessWhen::FolderWrite& write : watch->writes())
            seen.append(QString(write.name).replace(QFileInfo(historyPath).fileName(), QStringLiteral("History")) + QLatin1Char(' ') + write.what);
        std::fprintf(stdout, "e2e: %s after %s\n", watch->stopped() ? "stopped" : "the line dropped", qPrintable(seen.join(QStringLiteral(", "))));
        std::fflush(stdout);
        ASSERT_TRUE(session->killVenkal());
        restartedHoldsEveryCard(moments.size() + writesAfterTheLine + 1);
        if (HasFatalFailure())
            return;
    }
    // And the window shows it: a translation's row in the full History offers its learning tip.
    ASSERT_TRUE(press(*venkal, QStringLiteral("Dashboard"))) << shownTopLevels().toStdString();
    // History lies below the cards at the window's height: the page is scrolled to it as a person does.
    WheelSweep sweep;
    ASSERT_TRUE(pressUntil(
        QStringLiteral("View all"), [&] { return tree->firstNamed(*venkal, QStringLiteral("Clear all history")).has_value(); },
        "the full History from the Dashboard's View all", &sweep));
    EXPECT_TRUE(waitUntil([&] { return tree->firstNamed(*venkal, QStringLiteral("Learning tip")).has_value(); },
        "the learning tip on a translation's row in History"))
        << shownTopLevels().toStdString();
}

} // namespace
} // namespace venkal::testing
