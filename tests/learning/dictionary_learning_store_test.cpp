#include "app/hub/hub_user_data_state.h"
#include "app/storage/background_file_store.h"
#include "learning/dictionary/dictionary_learning_model.h"
#include "learning/dictionary/dictionary_learning_state_store.h"
#include "platform/fake/in_memory_user_defaults.h"
#include "tests/app/storage/held_writer.h"
#include "tests/support/files/file_permissions.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace venkal {
namespace {

using namespace std::chrono_literals;

const QDateTime kStoreNow(QDate(2026, 12, 18), QTime(12, 0), QTimeZone::utc());
const QString kAccountA = QStringLiteral("account-a");
const QString kAccountB = QStringLiteral("account-b");

// The real file store in the test's own XDG data folder; writes wait for flushAll().
class DictionaryLearningStoreTest : public ::testing::Test {
protected:
    DictionaryLearningStoreTest()
    {
        useAccount(kAccountA);
    }

    void useAccount(const std::optional<QString>& account) { store.storage().setNamespace(account, std::nullopt, false); }
    QString pathOf(const std::optional<QString>& account) const
    {
        const QString key = DictionaryLearningStateStore::storageKey()
            + (account ? QStringLiteral(".session.") + *account : QString());
        return files->fileURL(key);
    }
    std::optional<QByteArray> stored(const std::optional<QString>& account) const { return test::readFile(pathOf(account)); }
    void place(const std::optional<QString>& account, const QByteArray& bytes)
    {
        ASSERT_TRUE(files->writeVerified(bytes, QString(DictionaryLearningStateStore::storageKey()
                                                    + (account ? QStringLiteral(".session.") + *account : QString()))));
    }
    QStringList asideCopies() const
    {
        return QDir(files->directory()).entryList({ QStringLiteral("*.corrupt-*") }, QDir::Files);
    }

    static CorrectionCandidate candidate(const QString& observed, const QString& preferred)
    {
        return { observed, preferred, CorrectionCandidateKind::orthographicPreference };
    }

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<BackgroundFileStore> files = std::make_shared<BackgroundFileStore>(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Store"), 1h,
        BackgroundFileStore::standardQueueLabel());
    DictionaryLearningStateStore store { defaults, files };
    HubUserDataState userData;
    DictionaryLearningModel model { userData, store };
};

TEST_F(DictionaryLearningStoreTest, AStateRoundTripsWithItsOptionalFieldsLeftOut)
{
    DictionaryLearningState state;
    state.deferCandidate(candidate(QStringLiteral("colour"), QStringLiteral("color")),
        DictionaryLearningPendingSource::history, std::nullopt, std::nullopt, kStoreNow);
    state.deferCandidate(candidate(QStringLiteral("teh"), QStringLiteral("the")),
        DictionaryLearningPendingSource::observation, QStringLiteral("org.example.editor"), QUuid::createUuid(),
        kStoreNow.addSecs(-5));
    state.suppress(DictionaryLearningSuppressionKind::neverSuggest, std::nullopt, QStringLiteral("Foo"), kStoreNow);
    state.suppress(DictionaryLearningSuppressionKind::promotionBlocked, QStringLiteral("x"), QStringLiteral("Y"), kStoreNow);
    state.recordUsage({ QStringLiteral("color") }, kStoreNow);
    // No waiting demotion: the document is as an earlier version writes it.
    EXPECT_FALSE(DictionaryLearningStateStore::encode(state).contains("pendingDemotions"));
    state.notePendingDemotion(CorrectionPair(QStringLiteral("x"), QStringLiteral("Y")));
    const QByteArray bytes = DictionaryLearningStateStore::encode(state);
    EXPECT_FALSE(bytes.contains("\"appIdentifier\":null"));
    EXPECT_EQ(bytes.count("dictationID"), 1);
    EXPECT_EQ(bytes.count("observedKey"), 1);

    QStringList skipped;
    const auto decoded = DictionaryLearningStateStore::decode(bytes, skipped);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, state);
    EXPECT_TRUE(skipped.isEmpty());

    for (const QByteArray& minimal : { QByteArray("{}"), QByteArray("{\"schemaVersion\":1,\"pending\":null}") }) {
        const auto read = DictionaryLearningStateStore::decode(minimal, skipped);
        ASSERT_TRUE(read) << minimal.constData();
        EXPECT_EQ(*read, DictionaryLearningState::empty());
    }
}

TEST_F(DictionaryLearningStoreTest, ADamagedRecordIsLeftOutAndTheOriginalKeptAsideOnce)
{
    const QByteArray damaged = R"({"schemaVersion":1,"pending":[
        {"id":"6F1C1D4E-2B6A-4C55-9E0B-5C2D7F1A9B01","observed":"teh","preferred":"the","kind":"contextual_correction","source":"observation","createdAt":787752000},
        {"id":"6F1C1D4E-2B6A-4C55-9E0B-5C2D7F1A9B02","observed":"a","preferred":"b","kind":"future_kind","source":"observation","createdAt":787752000}],
        "suppressions":[{"kind":"rejected","preferredKey":"x","createdAt":"yesterday"},{"kind":"rejected","preferredKey":"y","createdAt":1}],
        "usageByTermKey":{"the":{"count":3,"lastUsedAt":787752000},"bad":{"count":"many","lastUsedAt":1}},
        "pendingDemotions":[{"observed":"teh"},{"observed":"teh","preferred":"the"}]})";
    place(kAccountA, damaged);

    const DictionaryLearningState loaded = store.load();
    ASSERT_EQ(loaded.pending.size(), 1);
    EXPECT_EQ(loaded.pending.first().observed, QStringLiteral("teh"));
    ASSERT_EQ(loaded.suppressions.size(), 1);
    EXPECT_EQ(loaded.suppressions.first().preferredKey, QStringLiteral("y"));
    EXPECT_EQ(loaded.usageByTermKey.keys(), QStringList { QStringLiteral("the") });
    EXPECT_EQ(loaded.pendingDemotions, QList<CorrectionPair> { CorrectionPair(QStringLiteral("teh"), QStringLiteral("the")) });
    ASSERT_EQ(asideCopies().size(), 1);
    EXPECT_EQ(test::readFile(files->directory() + QLatin1Char('/') + asideCopies().first()), damaged);

    // Read again (the next launch): no second copy.
    store.load();
    EXPECT_EQ(asideCopies().size(), 1);
}

TEST_F(DictionaryLearningStoreTest, UnreadableOrNewerDocumentsLoadEmptyAndAreReplacedOnlyAfterACopy)
{
    const QList<QByteArray> documents { QByteArray("not json"), QByteArray("[1]"), QByteArray("{\"schemaVersion\":\"1\"}"),
        QByteArray("{\"pending\":{}}"), QByteArray("{\"schemaVersion\":2,\"usageByTermKey\":{}}") };
    for (const QByteArray& document : documents) {
        SCOPED_TRACE(document.constData());
        for (const QString& copy : asideCopies())
            QFile::remove(files->directory() + QLatin1Char('/') + copy);
        place(kAccountA, document);
        model.reload({}, {}, kStoreNow);
        EXPECT_EQ(model.state(), DictionaryLearningState::empty());
        files->flushAll();
        // Pruning an empty state changes nothing: the document stays until a real change.
        EXPECT_EQ(stored(kAccountA), document);
        EXPECT_EQ(asideCopies().size(), 1);
        model.mutate(kStoreNow, [](DictionaryLearningState& state) {
            state.suppress(DictionaryLearningSuppressionKind::rejected, QStringLiteral("a"), QStringLiteral("b"), kStoreNow);
        });
        files->flushAll();
        EXPECT_TRUE(stored(kAccountA)->contains("\"schemaVersion\":1"));
    }
}

TEST_F(DictionaryLearningStoreTest, AnOlderSchemaVersionIsKeptAsRead)
{
    place(kAccountA, "{\"schemaVersion\":0}");
    model.reload({}, {}, kStoreNow);
    EXPECT_EQ(model.state().schemaVersion, 0);
    model.mutate(kStoreNow, [](DictionaryLearningState& state) { state.recordUsage({ QStringLiteral("k") }, kStoreNow); });
    files->flushAll();
    EXPECT_TRUE(stored(kAccountA)->contains("\"schemaVersion\":0"));
    EXPECT_TRUE(asideCopies().isEmpty());
}

TEST_F(DictionaryLearningStoreTest, AMutationThatChangesNothingNeitherNotifiesNorWrites)
{
    model.reload({}, {}, kStoreNow);
    QSignalSpy changed(&userData, &HubUserDataState::dictionaryLearningChanged);
    model.mutate(kStoreNow, [](DictionaryLearningState&) { });
    model.mutate(kStoreNow, [](DictionaryLearningState& state) { state.clearSuggestionSuppressions(QStringLiteral("x")); });
    files->flushAll();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(stored(kAccountA));

    // An item that expired since the last change is a change of its own.
    model.mutate(kStoreNow.addDays(-40), [](DictionaryLearningState& state) {
        state.deferCandidate(candidate(QStringLiteral("old"), QStringLiteral("Old")),
            DictionaryLearningPendingSource::observation, std::nullopt, std::nullopt, kStoreNow.addDays(-40));
    });
    files->flushAll();
    ASSERT_TRUE(stored(kAccountA));
    EXPECT_EQ(changed.count(), 1);
    model.mutate(kStoreNow, [](DictionaryLearningState&) { });
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(model.state().pending.isEmpty());
    files->flushAll();
    EXPECT_FALSE(stored(kAccountA)->contains("old"));
}

TEST_F(DictionaryLearningStoreTest, WritesQueuedBeforeAnAccountChangeLandUnderTheOldAccount)
{
    model.reload({}, {}, kStoreNow);
    model.mutate(kStoreNow, [](DictionaryLearningState& state) { state.recordUsage({ QStringLiteral("alpha") }, kStoreNow); });
    model.mutate(kStoreNow, [](DictionaryLearningState& state) { state.recordUsage({ QStringLiteral("beta") }, kStoreNow); });
    useAccount(kAccountB);
    // The account change reloads before the file store got round to writing.
    model.reload({}, {}, kStoreNow);
    EXPECT_EQ(model.state(), DictionaryLearningState::empty());
    files->flushAll();
    const std::optional<QByteArray> old = stored(kAccountA);
    ASSERT_TRUE(old);
    // One write with the later state.
    EXPECT_TRUE(old->contains("alpha") && old->contains("beta"));
    EXPECT_FALSE(stored(kAccountB));

    useAccount(kAccountA);
    model.reload({ PersonalDictionaryEntry::make(QUuid::createUuid(), QStringLiteral("Alpha"), {}, QString(),
                     PersonalDictionaryEntrySource::manual, PersonalDictionaryApplicationMode::protectedTerm) },
        {}, kStoreNow);
    EXPECT_EQ(model.state().usageByTermKey.keys(), QStringList { QStringLiteral("alpha") });
    // The pruned state is written back.
    files->flushAll();
    EXPECT_FALSE(stored(kAccountA)->contains("beta"));
}

TEST_F(DictionaryLearningStoreTest, AReloadThatPrunesNothingWritesNothing)
{
    const QByteArray document = "{\"schemaVersion\":1,\"pending\":[],\"suppressions\":[],\"usageByTermKey\":{}}";
    place(kAccountA, document);
    const std::optional<OwnedFiles::FileIdentity> before = files->identity(
        DictionaryLearningStateStore::storageKey() + QStringLiteral(".session.") + kAccountA);
    model.reload({}, {}, kStoreNow);
    files->flushAll();
    EXPECT_EQ(files->identity(DictionaryLearningStateStore::storageKey() + QStringLiteral(".session.") + kAccountA), before);
}

// The person's answer to a suggestion leaves the window at once; the file store's writer never
// gets to it (a kill right after the answer): the next start reads the state as the window left
// it all the same, and its first write puts that into the document and drops the record.
TEST_F(DictionaryLearningStoreTest, ASuggestionAnsweredAndKilledBeforeTheWriteStaysAnsweredAtTheNextStart)
{
    struct Answer {
        const char* name;
        std::function<void(DictionaryLearningState&, const QUuid& first)> edit;
    };
    const std::vector<Answer> answers {
        { "turned down", [](DictionaryLearningState& state, const QUuid& first) {
             const std::optional<DictionaryLearningPendingItem> item = state.removePending(first);
             state.suppress(DictionaryLearningSuppressionKind::rejected, item->observed, item->preferred, kStoreNow);
         } },
        { "taken into the dictionary", [](DictionaryLearningState& state, const QUuid& first) { state.removePending(first); } },
        { "all cleared as learning is turned off", [](DictionaryLearningState& state, const QUuid&) { state.pending.clear(); } },
        { "a promotion undone, its demotion noted", [](DictionaryLearningState& state, const QUuid&) {
             state.suppress(DictionaryLearningSuppressionKind::promotionBlocked, QStringLiteral("teh"), QStringLiteral("the"), kStoreNow);
             state.notePendingDemotion(CorrectionPair(QStringLiteral("teh"), QStringLiteral("the")));
         } },
    };
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        DictionaryLearningState earlier;
        earlier.deferCandidate(candidate(QStringLiteral("colour"), QStringLiteral("color")),
            DictionaryLearningPendingSource::observation, std::nullopt, std::nullopt, kStoreNow);
        earlier.deferCandidate(candidate(QStringLiteral("teh"), QStringLiteral("the")),
            DictionaryLearningPendingSource::observation, std::nullopt, std::nullopt, kStoreNow);
        ASSERT_NO_FATAL_FAILURE(place(kAccountA, DictionaryLearningStateStore::encode(earlier)));

        // The start the kill ends: its writer held from the answer on.
        const auto killed = std::make_shared<BackgroundFileStore>(files->directory(), 1h, BackgroundFileStore::standardQueueLabel());
        DictionaryLearningStateStore before(defaults, killed);
        before.storage().setNamespace(kAccountA, std::nullopt, false);
        DictionaryLearningState answered = before.load();
        ASSERT_EQ(answered, earlier);
        testing::HeldWriter held(*killed);
        answer.edit(answered, earlier.pending.first().id);
        before.write(answered);
        ASSERT_EQ(stored(kAccountA), DictionaryLearningStateStore::encode(earlier)) << "the held writer wrote after all";

        const auto next = std::make_shared<BackgroundFileStore>(files->directory(), 1h, BackgroundFileStore::standardQueueLabel());
        DictionaryLearningStateStore restarted(defaults, next);
        restarted.storage().setNamespace(kAccountA, std::nullopt, false);
        // As the document would read, for a failure's message.
        const auto text = [](const DictionaryLearningState& state) { return DictionaryLearningStateStore::encode(state).toStdString(); };
        EXPECT_EQ(text(restarted.load()), text(answered)) << "the answer the window showed is undone after the kill";
        const QString key = DictionaryLearningStateStore::storageKey() + QStringLiteral(".session.") + kAccountA;
        ASSERT_TRUE(next->writeNow(key));
        EXPECT_EQ(stored(kAccountA).value_or(QByteArray()).toStdString(), text(answered)) << "the start did not write the answer";
        EXPECT_FALSE(QFile::exists(next->recordURL(key))) << "the record outlived the document that holds it";
        held.release();
    }
}

} // namespace
} // namespace venkal
