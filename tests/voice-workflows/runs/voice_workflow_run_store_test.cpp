// The run and step ledgers and the stored unknown-outcome decision, read back from the
// defaults document on disk.

#include "platform/fake/in_memory_user_defaults.h"
#include "platform/linux/json_user_defaults.h"
#include "voice-workflows/plan/voice_workflow_plan_step.h"
#include "voice-workflows/runs/voice_workflow_run_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace venkal {
namespace {

using Status = VoiceWorkflowPlanStepLedgerStatus;

const QDateTime runEpoch = QDateTime(QDate(2026, 12, 19), QTime(10, 0), QTimeZone::utc());

class RunStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<JsonUserDefaults> open()
    {
        return std::make_shared<JsonUserDefaults>(QStringLiteral("app.venkal.runs-test"), folder.path(),
            std::chrono::milliseconds(0));
    }

    // What a fresh process finds in the document.
    QJsonValue onDisk(const QString& key)
    {
        defaults->synchronize();
        const auto bytes = open()->dataValue(key);
        if (!bytes)
            return QJsonValue::Undefined;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes);
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }

    VoiceWorkflowRunStore::StepRecord record(const QUuid& run, const QString& step, Status status, int minutes = 0)
    {
        VoiceWorkflowRunStore::StepRecord r;
        r.runID = run;
        r.stepID = step;
        r.stepIndex = step.right(1).toInt();
        r.status = status;
        r.at = runEpoch.addSecs(60 * minutes);
        return r;
    }

    VoiceWorkflowRunEntry run(const QUuid& id, VoiceWorkflowRunStatus status)
    {
        return VoiceWorkflowRunEntry { id, runEpoch, runEpoch, status, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt };
    }

    QTemporaryDir folder;
    std::shared_ptr<JsonUserDefaults> defaults = open();
    VoiceWorkflowRunStore store { defaults };
};

TEST_F(RunStoreTest, RunEntriesAreStoredWithReferenceDatesUpperCaseIdsAndNoPrivateText)
{
    const QUuid id = QUuid::createUuid();
    VoiceWorkflowRunEntry entry = run(id, VoiceWorkflowRunStatus::dispatching);
    entry.createdAt = QDateTime::fromMSecsSinceEpoch(978307200000 + 1500, QTimeZone::utc());
    entry.intentCategory = VoiceWorkflowIntentCategory::task;
    entry.destinationName = QStringLiteral("Work calendar");
    entry.transcriptPreview = QStringLiteral("buy milk");
    entry.toolName = QStringLiteral("create_task");
    store.append(entry);

    const QJsonObject stored = onDisk(VoiceWorkflowRunStore::key).toArray().at(0).toObject();
    EXPECT_EQ(stored.value("id").toString(), id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(stored.value("createdAt").toDouble(), 1.5);
    EXPECT_EQ(stored.value("status").toString(), QStringLiteral("dispatching"));
    EXPECT_EQ(stored.value("intentCategory").toString(), QStringLiteral("task"));
    EXPECT_FALSE(stored.contains("destinationName"));
    EXPECT_FALSE(stored.contains("transcriptPreview"));
    EXPECT_FALSE(stored.contains("errorCode")) << "absent optionals are left out, never null";

    VoiceWorkflowRunEntry expected = entry;
    expected.destinationName.reset();
    expected.transcriptPreview.reset();
    defaults->synchronize();
    EXPECT_EQ(VoiceWorkflowRunStore(open()).entry(id), expected);
}

TEST_F(RunStoreTest, LowerCaseIdsAreRead)
{
    const QUuid id = QUuid::createUuid();
    const QByteArray stored = QStringLiteral(R"([{"id":"%1","createdAt":0,"updatedAt":2,"status":"started"}])")
                                  .arg(id.toString(QUuid::WithoutBraces).toLower())
                                  .toUtf8();
    defaults->set(VoiceWorkflowRunStore::key, stored);
    ASSERT_TRUE(store.entry(id));
    EXPECT_EQ(store.entry(id)->updatedAt, QDateTime::fromMSecsSinceEpoch(978307202000, QTimeZone::utc()));
}

TEST_F(RunStoreTest, FinalRunEntriesAreNeverReplacedAndTheLedgerKeepsTheNewestFifty)
{
    const QUuid done = QUuid::createUuid();
    store.append(run(done, VoiceWorkflowRunStatus::dispatched));
    VoiceWorkflowRunEntry other = run(done, VoiceWorkflowRunStatus::failed);
    other.errorCode = QStringLiteral("late");
    store.append(other);
    EXPECT_EQ(store.entry(done)->status, VoiceWorkflowRunStatus::dispatched);

    const QUuid open = QUuid::createUuid();
    store.append(run(open, VoiceWorkflowRunStatus::dispatching));
    QList<QUuid> ids { open, done };
    for (int i = 0; i < 48; ++i) {
        ids.prepend(QUuid::createUuid());
        store.append(run(ids.first(), VoiceWorkflowRunStatus::started));
    }
    // Appending the open run again moves it to the front, so the oldest (done) falls off next.
    store.append(run(open, VoiceWorkflowRunStatus::awaitingUser));
    store.append(run(QUuid::createUuid(), VoiceWorkflowRunStatus::started));
    const QList<VoiceWorkflowRunEntry> ledger = store.loadRunLedger();
    ASSERT_EQ(ledger.size(), 50);
    EXPECT_EQ(ledger.at(1).id, open);
    EXPECT_EQ(ledger.at(1).status, VoiceWorkflowRunStatus::awaitingUser);
    EXPECT_FALSE(store.entry(done));
    EXPECT_EQ(onDisk(VoiceWorkflowRunStore::key).toArray().size(), 50);
}

TEST_F(RunStoreTest, StepRecordsKeepIdentitiesButNotErrorsAndDropPreviews)
{
    const QUuid runID = QUuid::createUuid();
    const QUuid connector = QUuid::createUuid();
    auto first = record(runID, QStringLiteral("s1"), Status::dispatching);
    first.backendRunID = QStringLiteral("backend-run");
    first.connectorID = connector;
    first.toolName = QStringLiteral("create_page");
    first.errorCode = QStringLiteral("slow");
    first.destinationName = QStringLiteral("Inbox");
    first.responsePreview = QStringLiteral("made page");
    store.recordStepStatus(first);
    auto second = record(runID, QStringLiteral("s1"), Status::dispatched, 3);
    second.effectTerminal = VoiceCommandEffectTerminal::created;
    store.recordStepStatus(second);

    const QList<VoiceWorkflowPlanStepLedgerEntry> ledger = store.loadStepLedger();
    ASSERT_EQ(ledger.size(), 1);
    const VoiceWorkflowPlanStepLedgerEntry& entry = ledger.first();
    EXPECT_EQ(entry.status, Status::dispatched);
    EXPECT_EQ(entry.toolName, QStringLiteral("create_page"));
    EXPECT_EQ(entry.connectorID, connector);
    EXPECT_EQ(entry.backendRunID, QStringLiteral("backend-run"));
    EXPECT_EQ(entry.errorCode, std::nullopt);
    EXPECT_EQ(entry.createdAt, runEpoch);
    EXPECT_EQ(entry.updatedAt, runEpoch.addSecs(180));
    EXPECT_EQ(entry.id(), QStringLiteral("backend-run:s1"));

    const QJsonObject stored = onDisk(VoiceWorkflowRunStore::stepLedgerKey).toArray().at(0).toObject();
    EXPECT_EQ(stored.value("runID").toString(), runID.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(stored.value("connectorID").toString(), connector.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(stored.value("effectTerminal").toString(), QStringLiteral("created"));
    EXPECT_EQ(stored.value("status").toString(), QStringLiteral("dispatched"));
    EXPECT_FALSE(stored.contains("destinationName"));
    EXPECT_FALSE(stored.contains("responsePreview"));
    EXPECT_FALSE(stored.contains("errorCode"));

    VoiceWorkflowPlanStepLedgerEntry blank = entry;
    blank.backendRunID = QStringLiteral("  ");
    EXPECT_EQ(blank.id(), runID.toString(QUuid::WithoutBraces).toLower() + QStringLiteral(":s1"));
}

TEST_F(RunStoreTest, QueriesOverTheStepLedger)
{
    const QUuid runID = QUuid::createUuid();
    const QUuid otherRun = QUuid::createUuid();
    store.recordStepStatus(record(runID, QStringLiteral("s3"), Status::failed));
    store.recordStepStatus(record(runID, QStringLiteral("s1"), Status::dispatched));
    store.recordStepStatus(record(runID, QStringLiteral("s2"), Status::skipped));
    store.recordStepStatus(record(runID, QStringLiteral("s4"), Status::outcomeUnknown));
    store.recordStepStatus(record(otherRun, QStringLiteral("s5"), Status::dispatched));

    QStringList order;
    for (const auto& entry : store.stepLedgerEntries(runID))
        order.append(entry.stepID);
    EXPECT_EQ(order, (QStringList { "s1", "s2", "s3", "s4" }));
    EXPECT_EQ(store.dispatchedStepCount(runID), 1);
    EXPECT_TRUE(store.hasDispatchedStep(runID, QStringLiteral("s1")));
    EXPECT_FALSE(store.hasDispatchedStep(runID, QStringLiteral("s3")));

    const auto step = [](const char* id) {
        VoiceWorkflowPlanStep s;
        s.id = QString::fromLatin1(id);
        return s;
    };
    const QList<VoiceWorkflowPlanStep> plan { step("s1"), step("s2"), step("s3"), step("s4"), step("s5"), step("s6") };
    QStringList pending;
    for (const auto& s : store.pendingSteps(plan, runID))
        pending.append(s.id);
    EXPECT_EQ(pending, (QStringList { "s3", "s5", "s6" })) << "failed and unattempted only; s5 is another run's";
    EXPECT_TRUE(store.hasUncertainStep(plan, runID));
    EXPECT_FALSE(store.hasUncertainStep({ step("s1"), step("s3") }, runID));
    EXPECT_FALSE(store.hasUncertainStep({}, runID));
}

// The store keeps what it last read or wrote decoded, but the stored value stays the truth: a
// second store (or anything else writing the defaults) is seen at once, and the text written by
// reusing earlier encodings is the text a store encoding everything afresh writes.
TEST_F(RunStoreTest, AnotherWriterIsSeenAndReusedEncodingsWriteTheSameText)
{
    const QUuid runID = QUuid::createUuid();
    VoiceWorkflowRunStore other { defaults };
    store.recordStepStatus(record(runID, QStringLiteral("s1"), Status::dispatching));
    ASSERT_EQ(other.stepLedgerEntry(runID, QStringLiteral("s1"))->status, Status::dispatching);

    other.recordStepStatus(record(runID, QStringLiteral("s1"), Status::dispatched, 1));
    EXPECT_EQ(store.stepLedgerEntry(runID, QStringLiteral("s1"))->status, Status::dispatched);
    store.append(run(runID, VoiceWorkflowRunStatus::dispatching));
    other.append(run(runID, VoiceWorkflowRunStatus::dispatched));
    EXPECT_EQ(store.entry(runID)->status, VoiceWorkflowRunStatus::dispatched);

    // A value written by hand (a restore, say) is read as it stands.
    defaults->set(VoiceWorkflowRunStore::stepLedgerKey, QByteArray("[]"));
    EXPECT_FALSE(store.stepLedgerEntry(runID, QStringLiteral("s1")).has_value());

    for (int i = 0; i < 6; ++i)
        store.recordStepStatus(record(runID, QStringLiteral("s%1").arg(i), Status::dispatching, i));
    store.recordStepStatus(record(runID, QStringLiteral("s3"), Status::failed, 9));
    const QByteArray reused = *defaults->dataValue(VoiceWorkflowRunStore::stepLedgerKey);

    // A store of its own decodes the value; encoding those entries afresh gives the same bytes.
    QByteArray afresh = "[";
    const QList<VoiceWorkflowPlanStepLedgerEntry> decoded = VoiceWorkflowRunStore { defaults }.loadStepLedger();
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        if (i > 0)
            afresh.append(',');
        decoded.at(i).appendJson(afresh);
    }
    afresh.append(']');
    EXPECT_EQ(reused, afresh);
    EXPECT_EQ(decoded.at(0).stepID, QStringLiteral("s3"));
    EXPECT_EQ(decoded.at(0).status, Status::failed);
}

// A launch's first write keeps each unchanged entry's text as it was stored and encodes only the
// changed one: the value still reads back whole, also where another writer laid it out and where
// an identifier holds the characters that delimit entries.
TEST_F(RunStoreTest, ALaunchWritesUnchangedEntriesBackAsStored)
{
    const QUuid runID = QUuid::createUuid();
    const QStringList steps { QStringLiteral("s0 \"}],[{\\"), QStringLiteral("s1"), QStringLiteral("s2 {[")};
    QJsonArray array;
    QByteArray ours = "[";
    for (const QString& id : steps) {
        VoiceWorkflowPlanStepLedgerEntry entry;
        entry.runID = runID;
        entry.stepID = id;
        entry.status = Status::dispatched;
        entry.createdAt = entry.updatedAt = runEpoch;
        array.append(entry.encode());
        if (ours.size() > 1)
            ours.append(',');
        entry.appendJson(ours);
    }
    ours.append(']');
    for (const bool otherWriter : { true, false }) {
        SCOPED_TRACE(otherWriter ? "laid out by another writer" : "written by a store");
        defaults->set(VoiceWorkflowRunStore::stepLedgerKey,
            otherWriter ? QJsonDocument(array).toJson(QJsonDocument::Indented) : ours);
        VoiceWorkflowRunStore launched { defaults };
        launched.recordStepStatus(record(runID, QStringLiteral("s1"), Status::failed, 5));

        const QByteArray written = *defaults->dataValue(VoiceWorkflowRunStore::stepLedgerKey);
        const QList<VoiceWorkflowPlanStepLedgerEntry> decoded = VoiceWorkflowRunStore { defaults }.loadStepLedger();
        ASSERT_EQ(decoded.size(), 3) << written.toStdString();
        QStringList ids;
        for (const auto& entry : decoded)
            ids.append(entry.stepID);
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), QSet<QString>(steps.begin(), steps.end()));
        for (const auto& entry : decoded)
            EXPECT_EQ(entry.status, entry.stepID == QStringLiteral("s1") ? Status::failed : Status::dispatched);
        // The other writer's layout survives in the entries nobody changed.
        EXPECT_EQ(written.contains("\n        \""), otherWriter) << written.toStdString();
        if (!otherWriter) {
            QByteArray afresh = "[";
            for (qsizetype i = 0; i < decoded.size(); ++i) {
                if (i > 0)
                    afresh.append(',');
                decoded.at(i).appendJson(afresh);
            }
            afresh.append(']');
            EXPECT_EQ(written, afresh);
        }
    }
}

TEST_F(RunStoreTest, TheStepLimitNeverDropsAWriteThatMayHaveHappened)
{
    const QUuid runID = QUuid::createUuid();
    const auto seed = [&](const QList<VoiceWorkflowRunStore::StepRecord>& newestFirst) {
        QJsonArray array;
        for (const auto& r : newestFirst) {
            VoiceWorkflowPlanStepLedgerEntry entry;
            entry.runID = r.runID;
            entry.stepID = r.stepID;
            entry.status = r.status;
            entry.createdAt = entry.updatedAt = r.at;
            array.append(entry.encode());
        }
        defaults->set(VoiceWorkflowRunStore::stepLedgerKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    };
    QList<VoiceWorkflowRunStore::StepRecord> ledger;
    for (int i = 399; i >= 2; --i)
        ledger.append(record(runID, QStringLiteral("done-%1").arg(i), Status::dispatched));
    ledger.append(record(runID, QStringLiteral("sending"), Status::dispatching));
    ledger.append(record(runID, QStringLiteral("done-1"), Status::skipped));
    ledger.append(record(runID, QStringLiteral("uncertain"), Status::outcomeUnknown));
    ledger.append(record(runID, QStringLiteral("done-0"), Status::failed));
    seed(ledger);

    store.recordStepStatus(record(runID, QStringLiteral("new-1"), Status::dispatched));
    store.recordStepStatus(record(runID, QStringLiteral("new-2"), Status::failed));
    EXPECT_EQ(store.loadStepLedger().size(), 400);
    EXPECT_TRUE(store.stepLedgerEntry(runID, QStringLiteral("uncertain")));
    EXPECT_TRUE(store.stepLedgerEntry(runID, QStringLiteral("sending")));
    EXPECT_FALSE(store.stepLedgerEntry(runID, QStringLiteral("done-0")));
    EXPECT_FALSE(store.stepLedgerEntry(runID, QStringLiteral("done-1")));
    EXPECT_FALSE(store.stepLedgerEntry(runID, QStringLiteral("done-2")));
    EXPECT_FALSE(store.stepLedgerEntry(runID, QStringLiteral("done-3")));
    EXPECT_TRUE(store.stepLedgerEntry(runID, QStringLiteral("done-4")));

    // A ledger of uncertain writes grows past the limit rather than forget one, and the record
    // just made is never the one that falls off.
    ledger.clear();
    for (int i = 0; i < 400; ++i)
        ledger.append(record(runID, QStringLiteral("unknown-%1").arg(i), Status::outcomeUnknown));
    seed(ledger);
    store.recordStepStatus(record(runID, QStringLiteral("written"), Status::dispatched));
    EXPECT_EQ(store.loadStepLedger().size(), 401);
    EXPECT_TRUE(store.hasDispatchedStep(runID, QStringLiteral("written")));
}

TEST_F(RunStoreTest, AnUnreadableEntryDoesNotEmptyTheLedgerAndTheValueIsKeptAsideOnce)
{
    const QUuid runID = QUuid::createUuid();
    const QString run = runID.toString(QUuid::WithoutBraces);
    const QByteArray stored = QStringLiteral(
        R"([{"runID":"%1","stepID":"s1","stepIndex":0,"status":"dispatching","createdAt":1,"updatedAt":1},)"
        R"({"runID":"%1","stepID":"s2","stepIndex":1,"status":"sent_somewhere","createdAt":1,"updatedAt":1},)"
        R"({"runID":"%1","stepID":"s3","stepIndex":2,"status":"outcome_unknown","createdAt":1,"updatedAt":1}])")
                                  .arg(run)
                                  .toUtf8();
    defaults->set(VoiceWorkflowRunStore::stepLedgerKey, stored);

    EXPECT_EQ(store.stepLedgerEntry(runID, QStringLiteral("s1"))->status, Status::dispatching);
    EXPECT_EQ(store.loadStepLedger().size(), 2);
    store.recordStepStatus(record(runID, QStringLiteral("s4"), Status::failed));
    EXPECT_EQ(store.loadStepLedger().size(), 3) << "the next write keeps what could be read";

    QStringList aside;
    for (const QString& key : defaults->keys()) {
        if (key.startsWith(VoiceWorkflowRunStore::stepLedgerKey + QStringLiteral(".corrupt-")))
            aside.append(key);
    }
    ASSERT_EQ(aside.size(), 1) << "read three times, kept aside once";
    EXPECT_EQ(defaults->dataValue(aside.first()), stored);

    // Not an array at all: empty, and kept aside as well.
    defaults->set(VoiceWorkflowRunStore::key, QByteArray("{\"oops\":1}"));
    EXPECT_TRUE(store.loadRunLedger().isEmpty());
    EXPECT_EQ(defaults->keys().filter(VoiceWorkflowRunStore::key + QStringLiteral(".corrupt-")).size(), 1);
}

TEST_F(RunStoreTest, ReconcileClosesOpenRunsByWhatTheirStepsShowBeforeAnyStepChanges)
{
    const QUuid waiting = QUuid::createUuid();
    const QUuid partial = QUuid::createUuid();
    const QUuid uncertain = QUuid::createUuid();
    const QUuid sending = QUuid::createUuid();
    const QUuid finished = QUuid::createUuid();
    store.append(run(finished, VoiceWorkflowRunStatus::dispatched));
    store.append(run(sending, VoiceWorkflowRunStatus::dispatching));
    store.append(run(uncertain, VoiceWorkflowRunStatus::classified));
    store.append(run(partial, VoiceWorkflowRunStatus::dispatching));
    store.append(run(waiting, VoiceWorkflowRunStatus::awaitingUser));
    // `partial` is a dispatching run: uncertain by its own status.
    store.recordStepStatus(record(uncertain, QStringLiteral("s1"), Status::dispatching));
    store.recordStepStatus(record(uncertain, QStringLiteral("s2"), Status::dispatched));
    store.recordStepStatus(record(finished, QStringLiteral("s1"), Status::dispatching));
    const QUuid partial2 = QUuid::createUuid();
    store.append(run(partial2, VoiceWorkflowRunStatus::started));
    store.recordStepStatus(record(partial2, QStringLiteral("s1"), Status::dispatched));
    store.recordStepStatus(record(partial2, QStringLiteral("s2"), Status::failed));

    VoiceWorkflowUnknownOutcomeDecisionEvent decision { QStringLiteral("d1"),
        VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining, QStringLiteral("run"), 1, { "a" }, 1, runEpoch };
    ASSERT_TRUE(store.saveUnknownOutcomeDecision(decision));

    const QDateTime at = runEpoch.addMSecs(2599);
    const QList<VoiceWorkflowRunEntry> changed = store.reconcileInterruptedRuns(at, QStringLiteral("app_restarted_before_write"),
        QStringLiteral("app_restarted_with_partial_result"), QStringLiteral("app_restarted_after_request"));
    QList<QUuid> changedIDs;
    for (const auto& entry : changed)
        changedIDs.append(entry.id);
    EXPECT_EQ(changedIDs, (QList<QUuid> { partial2, waiting, partial, uncertain, sending })) << "ledger order";

    defaults->synchronize();
    VoiceWorkflowRunStore reread(open());
    const auto expect = [&](const QUuid& id, VoiceWorkflowRunStatus status, const char* code) {
        const auto entry = reread.entry(id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->status, status);
        EXPECT_EQ(entry->errorCode, QString::fromLatin1(code));
        EXPECT_EQ(entry->durationMilliseconds, 2599);
        EXPECT_EQ(entry->updatedAt, at);
    };
    expect(waiting, VoiceWorkflowRunStatus::canceled, "app_restarted_before_write");
    expect(partial2, VoiceWorkflowRunStatus::partiallyDispatched, "app_restarted_with_partial_result");
    expect(partial, VoiceWorkflowRunStatus::outcomeUnknown, "app_restarted_after_request");
    expect(uncertain, VoiceWorkflowRunStatus::outcomeUnknown, "app_restarted_after_request");
    expect(sending, VoiceWorkflowRunStatus::outcomeUnknown, "app_restarted_after_request");
    EXPECT_EQ(reread.entry(finished)->status, VoiceWorkflowRunStatus::dispatched);
    EXPECT_EQ(reread.entry(finished)->errorCode, std::nullopt);

    // Every write under way, of a final run too, is now of unknown outcome.
    for (const QUuid& id : { uncertain, finished }) {
        const auto step = reread.stepLedgerEntry(id, QStringLiteral("s1"));
        EXPECT_EQ(step->status, Status::outcomeUnknown);
        EXPECT_EQ(step->errorCode, QStringLiteral("app_restarted_after_request"));
        EXPECT_EQ(step->updatedAt, at);
    }
    EXPECT_EQ(reread.stepLedgerEntry(uncertain, QStringLiteral("s2"))->status, Status::dispatched);
    EXPECT_FALSE(reread.loadUnknownOutcomeDecision());
    EXPECT_TRUE(store.saveUnknownOutcomeDecision(decision)) << "the deleted decision may be saved again";

    // Nothing left to close: neither ledger is written, the decision still goes.
    const QByteArray runsBefore = *defaults->dataValue(VoiceWorkflowRunStore::key);
    const QByteArray stepsBefore = *defaults->dataValue(VoiceWorkflowRunStore::stepLedgerKey);
    EXPECT_TRUE(store.reconcileInterruptedRuns(at.addSecs(5), "a", "b", "c").isEmpty());
    EXPECT_EQ(*defaults->dataValue(VoiceWorkflowRunStore::key), runsBefore);
    EXPECT_EQ(*defaults->dataValue(VoiceWorkflowRunStore::stepLedgerKey), stepsBefore);
    EXPECT_FALSE(store.loadUnknownOutcomeDecision());
}

// A stored entry that holds a destination name or a response preview (another version wrote
// them) loses both at the reconcile of the launch, settled or not; the rest of it stays.
TEST_F(RunStoreTest, ReconcileDropsStoredDestinationNamesAndResponsePreviewsFromEveryEntry)
{
    const QUuid runID = QUuid::createUuid();
    QJsonArray array;
    for (const auto& [step, status] : { std::pair { "s0", Status::dispatched }, std::pair { "s1", Status::dispatching },
             std::pair { "s2", Status::failed } }) {
        VoiceWorkflowPlanStepLedgerEntry entry;
        entry.runID = runID;
        entry.stepID = QString::fromLatin1(step);
        entry.status = status;
        entry.toolName = QStringLiteral("create_page");
        entry.createdAt = entry.updatedAt = runEpoch;
        QJsonObject object = entry.encode();
        object.insert(QStringLiteral("destinationName"), QStringLiteral("Private inbox"));
        if (entry.stepID != QLatin1String("s2"))
            object.insert(QStringLiteral("responsePreview"), QStringLiteral("made page Buy milk"));
        array.append(object);
    }
    defaults->set(VoiceWorkflowRunStore::stepLedgerKey, QJsonDocument(array).toJson(QJsonDocument::Compact));

    for (const bool anyOpen : { true, false }) {
        SCOPED_TRACE(anyOpen ? "beside a write under way" : "with nothing left to close");
        if (!anyOpen) {
            // The same entries, settled, as another version left them.
            QJsonArray settled = array;
            QJsonObject open = settled.at(1).toObject();
            open.insert(QStringLiteral("status"), QStringLiteral("dispatched"));
            settled.replace(1, open);
            defaults->set(VoiceWorkflowRunStore::stepLedgerKey, QJsonDocument(settled).toJson(QJsonDocument::Compact));
        }
        VoiceWorkflowRunStore launched { defaults };
        launched.reconcileInterruptedRuns(runEpoch.addSecs(60), "a", "b", "c");

        const QByteArray written = *defaults->dataValue(VoiceWorkflowRunStore::stepLedgerKey);
        EXPECT_FALSE(written.contains("destinationName")) << written.toStdString();
        EXPECT_FALSE(written.contains("responsePreview")) << written.toStdString();
        EXPECT_FALSE(written.contains("Private inbox")) << written.toStdString();
        const QList<VoiceWorkflowPlanStepLedgerEntry> decoded = VoiceWorkflowRunStore { defaults }.loadStepLedger();
        ASSERT_EQ(decoded.size(), 3) << written.toStdString();
        for (const auto& entry : decoded) {
            EXPECT_EQ(entry.toolName, QStringLiteral("create_page"));
            EXPECT_EQ(entry.status, entry.stepID == QLatin1String("s1") ? (anyOpen ? Status::outcomeUnknown : Status::dispatched)
                                     : entry.stepID == QLatin1String("s0")  ? Status::dispatched
                                                                            : Status::failed);
        }
    }
}

// A step's record around a write is on disk when the call returns, with the run's entry written
// before it: a process killed right after the request left (the defaults document writes others
// in its own time) still leaves the restart a run whose write may have happened, and a write
// that happened is never read as one that was not attempted.
TEST_F(RunStoreTest, AStepRecordIsOnDiskAtOnceWithTheRunEntryBeforeIt)
{
    const auto lazy = std::make_shared<JsonUserDefaults>(QStringLiteral("app.venkal.runs-test"), folder.path(), std::chrono::hours(1));
    VoiceWorkflowRunStore writing(lazy);
    const QUuid id = QUuid::createUuid();
    writing.append(run(id, VoiceWorkflowRunStatus::dispatching));
    for (const Status status : { Status::dispatching, Status::dispatched, Status::outcomeUnknown }) {
        writing.recordStepStatus(record(id, QStringLiteral("s1"), status));
        // What a fresh process finds, the writer's own flush still an hour away.
        VoiceWorkflowRunStore restarted(open());
        const auto step = restarted.stepLedgerEntry(id, QStringLiteral("s1"));
        ASSERT_TRUE(step) << qPrintable(rawValue(status));
        EXPECT_EQ(step->status, status);
        const auto entry = restarted.entry(id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->status, VoiceWorkflowRunStatus::dispatching);
    }
}

TEST_F(RunStoreTest, DurationIsZeroBeforeTheStartAndSaturatesBeyondSixtyFourBits)
{
    using voice_workflow_ledger_json::durationMilliseconds;
    EXPECT_EQ(durationMilliseconds(runEpoch, runEpoch.addSecs(-5)), 0);
    EXPECT_EQ(durationMilliseconds(runEpoch, runEpoch.addMSecs(1)), 1);
    const QDateTime earliest = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() + 1, QTimeZone::utc());
    const QDateTime latest = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max() - 1, QTimeZone::utc());
    EXPECT_EQ(durationMilliseconds(earliest, latest), std::numeric_limits<qint64>::max());

    // A stored date far outside any real range makes that entry unreadable, not the clock wrap.
    const QUuid id = QUuid::createUuid();
    defaults->set(VoiceWorkflowRunStore::key,
        QStringLiteral(R"([{"id":"%1","createdAt":-1e300,"updatedAt":0,"status":"started"}])")
            .arg(id.toString(QUuid::WithoutBraces))
            .toUtf8());
    EXPECT_FALSE(store.entry(id));
}

TEST_F(RunStoreTest, UnknownOutcomeDecisionsAreSavedOnceEach)
{
    VoiceWorkflowUnknownOutcomeDecisionEvent event { QStringLiteral("d-1"),
        VoiceWorkflowUnknownOutcomeDecisionKind::continueUnrelated, QStringLiteral("run-1"), 2, { "b", "a", "b" }, 3,
        runEpoch };
    EXPECT_TRUE(store.saveUnknownOutcomeDecision(event));
    EXPECT_FALSE(store.saveUnknownOutcomeDecision(event));
    const QJsonObject stored = onDisk(VoiceWorkflowRunStore::unknownDecisionKey).toObject();
    EXPECT_EQ(stored.value("eventKind").toString(), QStringLiteral("continue_unrelated"));
    EXPECT_EQ(stored.value("createdAt").toDouble(), voice_workflow_ledger_json::referenceSeconds(runEpoch));
    EXPECT_EQ(stored.value("unknownOutcomeIDs").toArray().size(), 3) << "stored as given";
    EXPECT_EQ(VoiceWorkflowRunStore(open()).loadUnknownOutcomeDecision(), event) << "onDisk synchronized";

    VoiceWorkflowUnknownOutcomeDecisionEvent padded = event;
    padded.decisionID = QStringLiteral(" d-1 ");
    EXPECT_TRUE(store.saveUnknownOutcomeDecision(padded)) << "ids are compared exactly";
    EXPECT_EQ(store.loadUnknownOutcomeDecision()->decisionID, QStringLiteral(" d-1 "));

    VoiceWorkflowUnknownOutcomeDecisionEvent blank = event;
    blank.decisionID = QStringLiteral(" \n");
    EXPECT_FALSE(store.saveUnknownOutcomeDecision(blank));
    VoiceWorkflowUnknownOutcomeDecisionEvent invalid = event;
    invalid.decisionID = QStringLiteral("d-2");
    invalid.unknownGateRevision = 0;
    EXPECT_FALSE(store.saveUnknownOutcomeDecision(invalid));

    defaults->set(VoiceWorkflowRunStore::unknownDecisionKey,
        QByteArray(R"({"decisionID":"x","eventKind":"keep_going","backendRunID":"r","planVersion":1,)"
                   R"("unknownOutcomeIDs":["a"],"unknownGateRevision":1,"createdAt":0})"));
    EXPECT_FALSE(store.loadUnknownOutcomeDecision());
    EXPECT_TRUE(store.saveUnknownOutcomeDecision(event));
    store.clearUnknownOutcomeDecision();
    EXPECT_FALSE(defaults->contains(VoiceWorkflowRunStore::unknownDecisionKey));
}

TEST(VoiceWorkflowUnknownOutcomeGate, ValidityAndBinding)
{
    const VoiceWorkflowUnknownOutcomeGate valid { QStringLiteral("run"), 1, { "a", "b" }, 2 };
    EXPECT_TRUE(valid.isValid());
    const struct {
        VoiceWorkflowUnknownOutcomeGate gate;
        const char* why;
    } invalid[] = {
        { { QStringLiteral("run"), 1, { "b", "a" }, 2 }, "descending" },
        { { QStringLiteral("run"), 1, { "a", "a" }, 2 }, "repeat" },
        { { QStringLiteral("run"), 1, {}, 2 }, "no outcome" },
        { { QStringLiteral("run"), 0, { "a" }, 2 }, "version 0" },
        { { QStringLiteral("run"), 1, { "a" }, 0 }, "revision 0" },
        { { QStringLiteral(" \t"), 1, { "a" }, 1 }, "blank run" },
    };
    for (const auto& c : invalid)
        EXPECT_FALSE(c.gate.isValid()) << c.why;

    VoiceWorkflowUnknownOutcomeDecisionEvent event { QStringLiteral("d"),
        VoiceWorkflowUnknownOutcomeDecisionKind::stopRemaining, QStringLiteral("run"), 1, { "b", "a", "b" }, 2, runEpoch };
    EXPECT_TRUE(event.isBound(valid));
    event.unknownGateRevision = 1;
    EXPECT_FALSE(event.isBound(valid));
    event.unknownGateRevision = 2;
    event.backendRunID = QStringLiteral("run ");
    EXPECT_FALSE(event.isBound(valid)) << "the run id is compared untrimmed";
    event.backendRunID = QStringLiteral("run");
    event.decisionID = QStringLiteral("  ");
    EXPECT_FALSE(event.isBound(valid));
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

TEST(VoiceWorkflowLedgerJson, TheWrittenTextIsTheEncodedObject)
{
    VoiceWorkflowPlanStepLedgerEntry step;
    step.runID = QUuid::createUuid();
    step.backendRunID = QStringLiteral("run \"quoted\" \\ \n\t\x01 ünïcode 日本");
    step.stepID = QStringLiteral("s/1");
    step.stepIndex = -3;
    step.status = VoiceWorkflowPlanStepLedgerStatus::outcomeUnknown;
    step.effectTerminal = VoiceCommandEffectTerminal::notCreated;
    step.connectorID = QUuid::createUuid();
    step.serverID = QStringLiteral("");
    step.toolName = QStringLiteral("create_task");
    step.errorCode = QStringLiteral("e");
    step.createdAt = QDateTime::fromMSecsSinceEpoch(978307200000 - 1, QTimeZone::utc());
    step.updatedAt = QDateTime::fromMSecsSinceEpoch(1766000000123, QTimeZone::utc());
    QByteArray text;
    step.appendJson(text);
    EXPECT_EQ(QJsonDocument::fromJson(text).object(), step.encode()) << text.toStdString();
    EXPECT_EQ(VoiceWorkflowPlanStepLedgerEntry::decode(QJsonDocument::fromJson(text).object()).value(), step);

    VoiceWorkflowRunEntry run { QUuid::createUuid(), step.createdAt, step.updatedAt, VoiceWorkflowRunStatus::canceled,
        VoiceWorkflowIntentCategory::emailDraft, std::nullopt, QStringLiteral("t"), std::nullopt, QStringLiteral("c"),
        std::numeric_limits<qint64>::max() };
    text.clear();
    run.appendJson(text);
    EXPECT_EQ(QJsonDocument::fromJson(text).object(), run.encode()) << text.toStdString();
    EXPECT_EQ(VoiceWorkflowRunEntry::decode(QJsonDocument::fromJson(text).object()).value(), run);
}

} // namespace
} // namespace venkal
