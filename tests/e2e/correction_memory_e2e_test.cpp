// What the correction card's "Remember" keeps, across a kill of the real program on a private
// desktop: a name misheard in a dictation, mended by the person in the target's field and
// remembered from the card, is kept in the correction evidence and, the second time, as a term of
// the personal dictionary. Venkal is killed (SIGKILL) at the sweep's moments counted from the
// answer and started again on the same profile; the stores are read as the program reads them.
#include "tests/e2e/e2e_session_options.h"

#include "learning/dictionary/dictionary_learning_state_store.h"
#include "platform/system/files/change_record.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace venkal::testing {
namespace {

// What the account's stores hold for one mended name, as the program reads them at a start.
struct RememberedName {
    // The documents decode (a store torn by a kill does not).
    bool whole = true;
    // The evidence records of the pair, and the confirmations of the first.
    qsizetype evidenceRecords = 0;
    qint64 confirmations = 0;
    // The dictionary's entries for the name, and those of them that mend the misheard word.
    qsizetype entries = 0;
    qsizetype entriesMendingIt = 0;
    // The uses the entry mending it counts (each answer is one), and how it is applied.
    qint64 uses = 0;
    QString mode;

    std::string describe() const
    {
        return std::string(whole ? "whole" : "TORN") + ", " + std::to_string(evidenceRecords) + " evidence record(s) with "
            + std::to_string(confirmations) + " confirmation(s), " + std::to_string(entries) + " dictionary entr(ies), "
            + std::to_string(entriesMendingIt) + " mending the misheard word (" + std::to_string(uses) + " use(s), "
            + (mode.isEmpty() ? std::string("none") : mode.toStdString()) + ")";
    }
};

class CorrectionMemoryEndToEnd : public E2eWindowTest {
protected:
    // The stored `document`'s list under `member`: a missing document is empty, and whole.
    static bool storedObject(const QJsonDocument& document, const QString& member, QJsonArray& list)
    {
        if (document.isNull())
            return true;
        if (!document.isObject() || !document.object().value(member).isArray())
            return false;
        list = document.object().value(member).toArray();
        return true;
    }

    RememberedName storedFor(const QString& misheard, const QString& name)
    {
        RememberedName read;
        QJsonArray records;
        QJsonArray entries;
        QJsonArray pending;
        // One read of the defaults for all three: read one by one, a write of the program's
        // between two reads would show the dictionary of one moment with the evidence of another.
        const QList<QJsonDocument> stored = session->storedAccountDocuments({ QStringLiteral("venkal.correction-learning-evidence.v1"),
            QStringLiteral("venkal.personal-dictionary.v1"), QStringLiteral("venkal.dictionary-learning-state.v1") });
        read.whole = storedObject(stored.at(0), QStringLiteral("records"), records)
            && storedObject(stored.at(1), QStringLiteral("entries"), entries);
        const QJsonDocument& state = stored.at(2);
        read.whole = read.whole && (state.isNull() || state.isObject());
        for (const QJsonValue& value : records) {
            const QJsonObject pair = value.toObject().value(QStringLiteral("pair")).toObject();
            if (pair.value(QStringLiteral("observed")).toString() == misheard && pair.value(QStringLiteral("preferred")).toString() == name) {
                if (read.evidenceRecords++ == 0)
                    read.confirmations = value.toObject().value(QStringLiteral("confirmationCount")).toInteger();
            }
        }
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            if (entry.value(QStringLiteral("preferred")).toString() != name)
                continue;
            ++read.entries;
            if (entry.value(QStringLiteral("aliases")).toArray().contains(misheard) && read.entriesMendingIt++ == 0) {
                read.uses = entry.value(QStringLiteral("usageCount")).toInteger();
                read.mode = entry.value(QStringLiteral("applicationMode")).toString();
            }
        }
        return read;
    }

    bool shows(const QString& name) { return tree->firstNamed(*venkal, name).has_value(); }

    // The sweep's account started with correction learning on, its logs' folder told. Empty, else
    // why not.
    QString startWithLearningOn(bool signedIn)
    {
        DictationSession::Options options = sweptAccount(signedIn);
        options.correctionLearningConsent = QStringLiteral("enabled");
        if (const QString started = start(options); !started.isEmpty())
            return started;
        std::fprintf(stdout, "e2e: logs in %s\n", qPrintable(session->logDirectory()));
        std::fflush(stdout);
        return {};
    }

    // One answer: the name dictated misheard into the target, mended there and, when the card
    // `asks` (a pair confirmed twice is learned without asking), "Remember" pressed on it.
    // Empty, else why not.
    QString rememberTheMend(const QString& misheard, const QString& name, bool asks = true)
    {
        const QString said = QStringLiteral("Send the slides to %1.").arg(misheard);
        const QString written = QStringLiteral("Note: %1 (draft)").arg(said);
        const QString mended = QString(written).replace(misheard, name);
        if (QString failed = dictateIntoTheTarget(QStringLiteral("singleLine"), said.toLower().chopped(1), said, written,
                QStringLiteral("Note:  (draft)"), E2eDelivery::readBack);
            !failed.isEmpty())
            return failed;
        if (QString failed = mendInTheTarget(QStringLiteral("singleLine"), written.indexOf(misheard), name, mended, QStringLiteral("multiLine"));
            !failed.isEmpty())
            return failed;
        if (asks && !press(*venkal, QStringLiteral("Remember")))
            return QStringLiteral("the correction card never asked");
        return {};
    }

    // The documents as a kill leaves them after the program wrote the undo's block and demotion
    // note and before it saved the dictionary that demotes the pair: Venkal killed, its learning
    // state rewritten so, and Venkal started again. Empty, else why not.
    QString leaveTheUndoNotedOnly(const QString& misheard, const QString& name)
    {
        if (!session->killVenkal())
            return QStringLiteral("Venkal was not killed");
        // As the program reads it: the document with its change record's lines applied, which
        // then go with the rewrite.
        const QString path = session->storeDocumentPath(DictionaryLearningStateStore::storageKey());
        QFile file(path);
        QJsonObject document;
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                return QStringLiteral("cannot read ") + path;
            document = QJsonDocument::fromJson(file.readAll()).object();
            file.close();
        }
        ChangeRecord record(path + QStringLiteral(".changes"));
        record.applyTo(document);
        QStringList skipped;
        auto read = DictionaryLearningStateStore::decode(QJsonDocument(document).toJson(QJsonDocument::Compact), skipped);
        if (!read || !skipped.isEmpty())
            return QStringLiteral("the learning state does not read whole: ") + path;
        record.discard();
        DictionaryLearningState state = std::move(read).value();
        state.suppress(DictionaryLearningSuppressionKind::promotionBlocked, misheard, name, QDateTime::currentDateTimeUtc());
        state.notePendingDemotion(CorrectionPair(misheard, name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(DictionaryLearningStateStore::encode(state)) <= 0)
            return QStringLiteral("cannot write ") + path;
        file.close();
        if (const QString restarted = session->restartVenkal(); !restarted.isEmpty())
            return restarted;
        return attachAccessibility();
    }
};

// Each round a name of its own is misheard, mended and remembered until the dictionary holds it
// (twice, when no kill took an answer back); a kill lands after each "Remember". After the
// restart the name's evidence and its dictionary entry are as before the answer or as answered,
// exactly once, never one without the other; once the card had gone before the kill, as answered.
TEST_F(CorrectionMemoryEndToEnd, ARememberedCorrectionOutlivesAKillAsBeforeOrAsAnsweredAndNeverHalf)
{
    const QList<KillMoment> moments = killSweepMoments();
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(describeSweptAccount(signedIn));
        const QString started = startWithLearningOn(signedIn);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        for (qsizetype round = 0; round < moments.size(); ++round) {
            const KillMoment moment = moments.at(round);
            // Names of one shape, which the observer takes for a misheard word mended.
            static const QString consonants = QStringLiteral("bcdfghkmnprstvz");
            const QString stem = QStringLiteral("Ven") + consonants.at(round % consonants.size())
                + (round >= consonants.size() ? QStringLiteral("r") : QString());
            const QString name = stem + QStringLiteral("al");
            const QString misheard = stem + QStringLiteral("ul");
            SCOPED_TRACE(describeKillMoment(moment) + ", " + name.toStdString());
            RememberedName before = storedFor(misheard, name);
            bool lost = false;
            for (int answer = 1; before.confirmations < 2 && answer <= 4; ++answer) {
                SCOPED_TRACE(answer);
                const QString failed = rememberTheMend(misheard, name);
                ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
                QElapsedTimer sinceTheAnswer;
                sinceTheAnswer.start();
                bool shown = false;
                ASSERT_TRUE(killAtMoment(lost ? KillMoment() : moment, sinceTheAnswer, [&] { return !shows(QStringLiteral("Remember")); }, shown));

                ASSERT_EQ(session->restartVenkal(), QString());
                ASSERT_EQ(attachAccessibility(), QString());
                const RememberedName after = storedFor(misheard, name);
                std::fprintf(stdout, "e2e: before the answer %s; after the restart %s\n", before.describe().c_str(), after.describe().c_str());
                std::fflush(stdout);
                EXPECT_TRUE(after.whole) << after.describe();
                EXPECT_LE(after.evidenceRecords, 1) << "the correction kept twice: " << after.describe();
                EXPECT_LE(after.entries, 1) << "the name in the dictionary twice: " << after.describe();
                EXPECT_TRUE(after.confirmations == before.confirmations || after.confirmations == before.confirmations + 1)
                    << "the answer counted other than once: " << after.describe() << " (before: " << before.describe() << ")";
                if (shown) {
                    EXPECT_EQ(after.confirmations, before.confirmations + 1)
                        << "the answer the card showed taken is gone after the kill: " << after.describe();
                }
                // The entry and the evidence it rests on come with one answer: one without the
                // other, or one counting the answer and the other not, is half of it.
                EXPECT_EQ(after.confirmations >= 1, after.entriesMendingIt == 1) << "half an answer: " << after.describe();
                EXPECT_TRUE(after.entriesMendingIt == 0 || after.uses == after.confirmations) << "half an answer: " << after.describe();
                // The second answer promotes the name to a protected term in the same change:
                // confirmed twice and still a contextual candidate is half of it, and nothing
                // would promote it later.
                EXPECT_TRUE(after.entriesMendingIt == 0
                    || after.mode == (after.confirmations >= 2 ? QStringLiteral("protectedTerm") : QStringLiteral("contextualCandidate")))
                    << "half an answer: " << after.describe();
                // An answer the kill took back before it was taken is given again: a kill at once
                // lands there every time, so the next one waits for the card to go.
                lost = !shown && after.confirmations == before.confirmations;
                before = after;
            }
            EXPECT_EQ(before.confirmations, 2) << "the name never became a term: " << before.describe();
            EXPECT_EQ(before.mode, QStringLiteral("protectedTerm")) << "the name never became a protected term: " << before.describe();
        }
        endSweptAccount(signedIn);
    }
}

// A name promoted by its second "Remember" and undone from the card: Venkal killed at the sweep's
// moments from the Undo, and once with the documents as a kill leaves them between the learning
// state's write and the dictionary's. After the restart the name is a contextual candidate again
// (always once the card had gone, or the undo had reached a store) and its next confirmation
// leaves it one: never demoted and still promotable, never promoted with the undo taken.
TEST_F(CorrectionMemoryEndToEnd, AnUndonePromotionOutlivesAKillUndoneAndStaysUndone)
{
    struct Kill {
        KillMoment moment;
        bool betweenTheStores = false;
    };
    QList<Kill> kills;
    for (const KillMoment moment : killSweepMoments())
        kills.append({ moment });
    kills.append({ std::nullopt, true });
    const QString contextual = QStringLiteral("contextualCandidate");
    for (const bool signedIn : { false, true }) {
        SCOPED_TRACE(describeSweptAccount(signedIn));
        const QString started = startWithLearningOn(signedIn);
        ASSERT_TRUE(started.isEmpty()) << started.toStdString();
        for (qsizetype round = 0; round < kills.size(); ++round) {
            const Kill kill = kills.at(round);
            static const QString consonants = QStringLiteral("bdfgkmnprstvz");
            const QString stem = QStringLiteral("Mor") + consonants.at(round % consonants.size());
            const QString name = stem + QStringLiteral("en");
            const QString misheard = stem + QStringLiteral("on");
            SCOPED_TRACE((kill.betweenTheStores ? std::string("killed between the stores' writes") : describeKillMoment(kill.moment))
                + ", " + name.toStdString());
            for (int answer = 1; answer <= 2; ++answer) {
                SCOPED_TRACE(answer);
                const QString failed = rememberTheMend(misheard, name);
                ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
                ASSERT_TRUE(waitUntil([&] { return storedFor(misheard, name).confirmations == answer && !shows(QStringLiteral("Remember")); },
                    "the answer stored and the card's question gone"));
            }
            ASSERT_EQ(storedFor(misheard, name).mode, QStringLiteral("protectedTerm")) << storedFor(misheard, name).describe();

            bool shown = false;
            if (kill.betweenTheStores) {
                const QString left = leaveTheUndoNotedOnly(misheard, name);
                ASSERT_TRUE(left.isEmpty()) << left.toStdString();
            } else {
                ASSERT_TRUE(press(*venkal, QStringLiteral("Undo"))) << "the promoted card offered no Undo";
                QElapsedTimer sinceTheUndo;
                sinceTheUndo.start();
                ASSERT_TRUE(killAtMoment(kill.moment, sinceTheUndo, [&] { return !shows(QStringLiteral("Undo")); }, shown));
                ASSERT_EQ(session->restartVenkal(), QString());
                ASSERT_EQ(attachAccessibility(), QString());
            }
            const RememberedName restarted = storedFor(misheard, name);
            std::fprintf(stdout, "e2e: after the restart %s\n", restarted.describe().c_str());
            std::fflush(stdout);
            EXPECT_TRUE(restarted.whole) << restarted.describe();
            ASSERT_EQ(restarted.entriesMendingIt, 1) << restarted.describe();
            EXPECT_EQ(restarted.confirmations, 2) << restarted.describe();
            if (shown || kill.betweenTheStores) {
                EXPECT_EQ(restarted.mode, contextual) << "the undo the card showed taken, or its store noted, is lost: " << restarted.describe();
            }

            // Undone, the name stays a contextual candidate through its next confirmation, which
            // it takes without asking: its block holds. (Still promoted, the name is mended in the
            // result itself and gives no confirmation to take.)
            if (restarted.mode == contextual) {
                const QString failed = rememberTheMend(misheard, name, false);
                ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
                ASSERT_TRUE(waitUntil([&] { return storedFor(misheard, name).confirmations == 3; }, "the third answer stored"));
                const RememberedName confirmed = storedFor(misheard, name);
                std::fprintf(stdout, "e2e: after the next confirmation %s\n", confirmed.describe().c_str());
                std::fflush(stdout);
                EXPECT_EQ(confirmed.mode, contextual) << "the undone name was promoted again: " << confirmed.describe();
            }
        }
        endSweptAccount(signedIn);
    }
}

} // namespace
} // namespace venkal::testing
