#include "dictation/pipeline/failed_recording_store.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/agents/expression_agent.h"
#include "dictation/pipeline/kept_recording_session.h"
#include "platform/system/files/owned_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

namespace venkal {
namespace {

QString writeRecording(const QString& path, const QByteArray& bytes = QByteArray("RIFF....WAVE"))
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

// A failed dictation's recording is moved into the account's folder, readable by the owner
// alone, found by its dictation, and gone once sent or discarded.
TEST(FailedRecordingStore, KeepsARecordingPrivateUntilItIsRemoved)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("FailedRecordings/guest-1"));
    FailedRecordingStore store(folder);
    const QUuid dictation = QUuid::createUuid();
    const QString source = writeRecording(dir.filePath(QStringLiteral("venkal-recording.wav")), "the words");
    ::umask(022);
    const std::optional<QString> kept = store.keep(source, dictation, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(kept);
    EXPECT_FALSE(QFile::exists(source)) << "moved, not copied: no second copy of the voice stays";
    EXPECT_EQ(modeOf(*kept), mode_t(0600));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    QFile read(*kept);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("the words"));
    EXPECT_EQ(store.recording(dictation), kept);
    EXPECT_EQ(store.recordings(), QStringList { *kept });
    // Kept again from where it is kept (a second failure of the same dictation): unchanged.
    EXPECT_EQ(store.keep(*kept, dictation, QDateTime::currentDateTimeUtc()), kept);
    EXPECT_TRUE(QFile::exists(*kept));
    EXPECT_TRUE(store.remove(dictation));
    EXPECT_FALSE(QFile::exists(*kept));
    EXPECT_FALSE(store.recording(dictation));
    EXPECT_FALSE(store.remove(dictation));
}

// At most eight recordings, none older than a week: the oldest go first; files of other names
// in the folder are not the store's and stay.
TEST(FailedRecordingStore, IsBoundedInCountAndAge)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kept"));
    FailedRecordingStore store(folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QUuid> dictations;
    for (int i = 0; i < 9; ++i) {
        dictations << QUuid::createUuid();
        const QString source = writeRecording(dir.filePath(QStringLiteral("r%1.wav").arg(i)));
        ASSERT_TRUE(store.keep(source, dictations.last(), now.addSecs(i - 20)));
    }
    EXPECT_EQ(store.recordings().size(), FailedRecordingStore::kMaximumRecordings);
    EXPECT_FALSE(store.recording(dictations.first())) << "the oldest went first";
    EXPECT_TRUE(store.recording(dictations.last()));

    const QString foreign = writeRecording(QDir(folder).filePath(QStringLiteral("notes.txt")));
    const QUuid fresh = QUuid::createUuid();
    // A week and a day later every earlier recording is past its age.
    ASSERT_TRUE(store.keep(writeRecording(dir.filePath(QStringLiteral("late.wav"))), fresh, now.addDays(8)));
    EXPECT_EQ(store.recordings(), QStringList { *store.recording(fresh) });
    EXPECT_TRUE(QFile::exists(foreign));
}

// A keep that made room by removing an older take says so (the person was still offered it);
// one past its age is no such loss of room.
TEST(FailedRecordingStore, AKeepTellsHowManyOlderRecordingsItsRoomCost)
{
    QTemporaryDir dir;
    FailedRecordingStore store(dir.filePath(QStringLiteral("kept")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < FailedRecordingStore::kMaximumRecordings; ++i) {
        int displaced = -1;
        ASSERT_TRUE(store.keep(writeRecording(dir.filePath(QStringLiteral("r%1.wav").arg(i))), QUuid::createUuid(),
            now.addSecs(i - 20), {}, nullptr, &displaced));
        EXPECT_EQ(displaced, 0) << "within the bound, take " << i;
    }
    int displaced = -1;
    ASSERT_TRUE(store.keep(writeRecording(dir.filePath(QStringLiteral("ninth.wav"))), QUuid::createUuid(), now, {}, nullptr, &displaced));
    EXPECT_EQ(displaced, 1);
    displaced = -1;
    ASSERT_TRUE(store.keep(writeRecording(dir.filePath(QStringLiteral("late.wav"))), QUuid::createUuid(), now.addDays(8), {}, nullptr, &displaced));
    EXPECT_EQ(displaced, 0) << "the others went for their age";
}

// What a recording was for is kept beside it, private too, so that a later start finds it and
// sends it again as the same dictation; it goes with the recording, however the recording goes.
TEST(FailedRecordingStore, AKeptRecordingIsFoundAgainWithWhatItWasFor)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kept"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    RecordingSession session;
    session.id = QUuid::createUuid();
    session.operation = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::japanese);
    session.agentID = QUuid::createUuid();
    session.dictationMode = DictationMode::fast;
    session.startedAt = now.addSecs(-30);
    session.deliveryRoute = VoiceWritebackDeliveryRoute::unifiedResultTime;
    {
        FailedRecordingStore store(folder);
        ASSERT_TRUE(store.keep(writeRecording(dir.filePath(QStringLiteral("r.wav"))), session.id, now,
            KeptRecordingSession::describe(session)));
    }
    // A new run of the program: a new store over the same folder.
    FailedRecordingStore store(folder);
    const QList<FailedRecordingStore::Kept> kept = store.kept();
    ASSERT_EQ(kept.size(), 1) << "the description is no recording of its own";
    EXPECT_EQ(kept[0].dictationID, session.id);
    EXPECT_EQ(kept[0].path, *store.recording(session.id));
    const QString description = QDir(folder).filePath(session.id.toString(QUuid::WithoutBraces) + QStringLiteral(".json"));
    EXPECT_EQ(modeOf(description), mode_t(0600));
    const std::optional<RecordingSession> restored
        = KeptRecordingSession::restore(kept[0].dictationID, kept[0].about, kept[0].keptAt, QStringLiteral("session.firebase.person-1"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->id, session.id) << "the same request";
    EXPECT_EQ(restored->operation, session.operation);
    EXPECT_EQ(restored->agentID, session.agentID);
    EXPECT_EQ(restored->dictationMode, session.dictationMode);
    EXPECT_EQ(restored->startedAt.toMSecsSinceEpoch(), session.startedAt.toMSecsSinceEpoch());
    EXPECT_EQ(restored->deliveryRoute, VoiceWritebackDeliveryRoute::manualCopyOnly) << "its field went with the last run";
    EXPECT_EQ(restored->homeWorkflowActivityScope.firebaseDataNamespace, QStringLiteral("session.firebase.person-1"))
        << "its words are accounted to the account whose folder holds it";
    EXPECT_EQ(restored->homeWorkflowActivityScope.agentID, session.agentID);

    EXPECT_TRUE(store.remove(session.id));
    EXPECT_FALSE(QFile::exists(description)) << "the description goes with its recording";
    // Pruned by age, the description goes too.
    ASSERT_TRUE(store.keep(writeRecording(dir.filePath(QStringLiteral("s.wav"))), session.id, now, KeptRecordingSession::describe(session)));
    ASSERT_TRUE(store.keep(writeRecording(dir.filePath(QStringLiteral("t.wav"))), QUuid::createUuid(), now.addDays(8)));
    EXPECT_FALSE(QFile::exists(description));
}

TEST(KeptRecordingSession, OnlyWhatCanBeSentAgainIsRestored)
{
    const QUuid id = QUuid::createUuid();
    const QDateTime keptAt = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* name;
        const char* about;
        std::optional<VoiceCaptureOperation> operation;
    };
    const Case cases[] = {
        { "a dictation", R"({"operation":"aiVoiceInput","payload":"business"})", VoiceCaptureOperation::aiVoiceInput(WritingStyle::business) },
        { "a recording kept without a description is a dictation", "{}", VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual) },
        { "a smart reply", R"({"operation":"aiSmartReply","payload":"highEQ"})", VoiceCaptureOperation::aiSmartReply(SmartReplyStyle::highEQ) },
        { "a voice command, to the planner again", R"({"operation":"voiceWorkflow"})", VoiceCaptureOperation::voiceWorkflow() },
        { "an unknown operation", R"({"operation":"somethingElse"})", std::nullopt },
        { "a translation without its language", R"({"operation":"aiTranslation","payload":"klingon"})", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RecordingSession> restored
            = KeptRecordingSession::restore(id, QJsonDocument::fromJson(c.about).object(), keptAt, std::nullopt);
        ASSERT_EQ(restored.has_value(), c.operation.has_value());
        if (restored) {
            EXPECT_EQ(restored->operation, *c.operation);
            EXPECT_EQ(restored->startedAt, keptAt) << "without its time, the time it was kept";
        }
    }
    EXPECT_FALSE(KeptRecordingSession::restore(QUuid(), {}, keptAt, std::nullopt)) << "no dictation without its identifier";
}

// A Smart Actions instruction is kept with the content it was about, as privately as its
// recording and gone with it, and comes back as the same instruction on that content. One kept
// without it (before its content was kept, or unreadable, or spoken to the cast) is no voice
// command: it is listed to discard, never sent.
TEST(KeptRecordingSession, ASmartActionsInstructionComesBackWithItsContentOrNotAtAll)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kept"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QUuid smartActions = built_in_expression_agent_kind::id(BuiltInExpressionAgentKind::smartTranslate);
    RecordingSession session;
    session.id = QUuid::createUuid();
    session.operation = VoiceCaptureOperation::voiceWorkflow();
    session.agentID = smartActions;
    session.startedAt = now.addSecs(-10);
    VoiceInstructionContent content;
    content.sourceText = QStringLiteral("Budget review \"moved\" to Friday\n— Ana owns the slides 😀");
    content.sourceKind = ContentActionSourceKind::pdfText;
    content.sourceSnapshotID = QUuid::createUuid();
    session.voiceInstruction = content;
    FailedRecordingStore store(folder);
    ASSERT_TRUE(store.keep(writeRecording(dir.filePath(QStringLiteral("r.wav"))), session.id, now, KeptRecordingSession::describe(session)));
    const QString description = QDir(folder).filePath(session.id.toString(QUuid::WithoutBraces) + QStringLiteral(".json"));
    EXPECT_EQ(modeOf(description), mode_t(0600)) << "the content is the person's alone, as the recording is";
    const QList<FailedRecordingStore::Kept> kept = FailedRecordingStore(folder).kept();
    ASSERT_EQ(kept.size(), 1);
    const std::optional<RecordingSession> restored = KeptRecordingSession::restore(kept[0].dictationID, kept[0].about, kept[0].keptAt, std::nullopt);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->operation, VoiceCaptureOperation::voiceWorkflow());
    EXPECT_EQ(restored->agentID, smartActions);
    EXPECT_EQ(restored->voiceInstruction, content);
    EXPECT_TRUE(store.remove(session.id));
    EXPECT_FALSE(QFile::exists(description)) << "the content goes with its recording";

    const QString agent = smartActions.toString(QUuid::WithoutBraces);
    const QString otherAgent = QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct Case {
        const char* name;
        QString about;
        bool restored;
    };
    const Case cases[] = {
        { "kept before its content was", QStringLiteral(R"({"operation":"voiceWorkflow","agentID":"%1"})").arg(agent), false },
        { "an empty content", QStringLiteral(R"({"operation":"voiceWorkflow","agentID":"%1","voiceInstruction":{"sourceText":" ","sourceKind":"manualText"}})").arg(agent), false },
        { "a content of an unknown kind", QStringLiteral(R"({"operation":"voiceWorkflow","agentID":"%1","voiceInstruction":{"sourceText":"x","sourceKind":"video"}})").arg(otherAgent), false },
        { "spoken to the cast", QStringLiteral(R"({"operation":"voiceWorkflow","agentID":"%1","voiceInstruction":{"sourceText":"x","sourceKind":"manualText","castsTheContent":true}})").arg(agent), false },
        { "a voice command of its own assistant", QStringLiteral(R"({"operation":"voiceWorkflow","agentID":"%1"})").arg(otherAgent), true },
        { "an instruction of another assistant with its content", QStringLiteral(R"({"operation":"voiceWorkflow","agentID":"%1","voiceInstruction":{"sourceText":"x","sourceKind":"selectedText"}})").arg(otherAgent), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RecordingSession> back
            = KeptRecordingSession::restore(session.id, QJsonDocument::fromJson(c.about.toUtf8()).object(), now, std::nullopt);
        EXPECT_EQ(back.has_value(), c.restored);
    }
}

// Restores the file size limit (and the signal a write past it raises) when the test ends.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previousSignal = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, previousSignal);
    }
    rlimit saved {};
    sighandler_t previousSignal = SIG_DFL;
};

// A recording from another file system is copied: the copy is whole, private and under its
// own name, or there is none. A disk that stops the copy part way (here a file size limit, as
// a full disk would) leaves no cut recording to be offered and sent as if it were the words,
// and says why.
TEST(FailedRecordingStore, ACopyIsWholeOrThereIsNone)
{
    QTemporaryDir dir;
    QTemporaryDir other(QStringLiteral("/dev/shm/kept-source-XXXXXX"));
    struct stat here {}, there {};
    if (!other.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to record on";
    const QByteArray speech(200 * 1024, 'w');
    const QString folder = dir.filePath(QStringLiteral("kept"));
    FailedRecordingStore store(folder);
    ASSERT_TRUE(OwnedFiles::makePrivateFolder(folder));
    RecordingSession session;
    session.id = QUuid::createUuid();
    session.operation = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::japanese);

    const QString cut = writeRecording(QDir(other.path()).filePath(QStringLiteral("cut.wav")), speech);
    int error = 0;
    {
        const FileSizeLimit limit(60 * 1024);
        EXPECT_FALSE(store.keep(cut, session.id, QDateTime::currentDateTimeUtc(), KeptRecordingSession::describe(session), &error));
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "neither a cut copy nor its description is left";
    EXPECT_TRUE(store.kept().isEmpty());

    ::umask(022);
    const std::optional<QString> kept
        = store.keep(cut, session.id, QDateTime::currentDateTimeUtc(), KeptRecordingSession::describe(session), &error);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(QFile::exists(cut)) << "the source goes once the copy is whole";
    EXPECT_EQ(modeOf(*kept), mode_t(0600));
    QFile read(*kept);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), speech);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2) << "the recording and its description";
}

// A start clears what a killed run left: a Send again's copy, a keep's copy in progress, and
// recordings past the bound; the kept recordings within it stay.
TEST(FailedRecordingStore, AStartClearsWhatAnInterruptedRunLeft)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("kept"));
    FailedRecordingStore store(folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QUuid> dictations;
    for (int i = 0; i < FailedRecordingStore::kMaximumRecordings; ++i) {
        dictations << QUuid::createUuid();
        ASSERT_TRUE(store.keep(writeRecording(dir.filePath(QStringLiteral("r%1.wav").arg(i))), dictations.last(), now.addSecs(i - 60)));
    }
    const QString sending = QDir(folder).filePath(QStringLiteral(".sending-") + QFileInfo(*store.recording(dictations[0])).fileName());
    const QString keeping = QDir(folder).filePath(QStringLiteral(".keeping-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".wav.Ab12Cd"));
    writeRecording(sending);
    writeRecording(keeping);
    // One past the bound, dated before the others, as a run of an older build could leave it.
    const QUuid oldest = QUuid::createUuid();
    const QString extra = writeRecording(QDir(folder).filePath(oldest.toString(QUuid::WithoutBraces) + QStringLiteral(".wav")));
    QFile extraFile(extra);
    ASSERT_TRUE(extraFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(extraFile.setFileTime(now.addSecs(-3600), QFileDevice::FileModificationTime));
    extraFile.close();
    const QString foreign = writeRecording(QDir(folder).filePath(QStringLiteral("notes.txt")));

    store.tidy(now);
    EXPECT_FALSE(QFile::exists(sending));
    EXPECT_FALSE(QFile::exists(keeping));
    EXPECT_FALSE(store.recording(oldest)) << "past the bound";
    EXPECT_EQ(store.recordings().size(), FailedRecordingStore::kMaximumRecordings);
    for (const QUuid& dictation : dictations)
        EXPECT_TRUE(store.recording(dictation));
    EXPECT_TRUE(QFile::exists(foreign));
}

// Another account's data taken over brings its kept recordings, each with what it was for; a
// recording this folder already holds stays as it is, and the bound holds after.
TEST(FailedRecordingStore, TakingOverAnotherFolderMovesItsRecordingsWithWhatTheyWereFor)
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    FailedRecordingStore theirs(dir.filePath(QStringLiteral("earlier-guest")));
    FailedRecordingStore ours(dir.filePath(QStringLiteral("guest")));
    RecordingSession translation;
    translation.id = QUuid::createUuid();
    translation.operation = VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::german);
    ASSERT_TRUE(theirs.keep(writeRecording(dir.filePath(QStringLiteral("a.wav")), "theirs"), translation.id, now.addSecs(-10),
        KeptRecordingSession::describe(translation)));
    const QUuid both = QUuid::createUuid();
    ASSERT_TRUE(theirs.keep(writeRecording(dir.filePath(QStringLiteral("b.wav")), "their copy"), both, now.addSecs(-20)));
    ASSERT_TRUE(ours.keep(writeRecording(dir.filePath(QStringLiteral("c.wav")), "our copy"), both, now.addSecs(-20)));
    for (int i = 0; i < FailedRecordingStore::kMaximumRecordings - 1; ++i)
        ASSERT_TRUE(ours.keep(writeRecording(dir.filePath(QStringLiteral("o%1.wav").arg(i))), QUuid::createUuid(), now.addSecs(-100 - i)));

    EXPECT_EQ(ours.takeOver(theirs, now), 1);
    EXPECT_EQ(ours.recordings().size(), FailedRecordingStore::kMaximumRecordings) << "the bound holds";
    const QList<FailedRecordingStore::Kept> kept = ours.kept();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept[0].dictationID, translation.id) << "the newest";
    EXPECT_EQ(kept[0].about, KeptRecordingSession::describe(translation));
    EXPECT_EQ(modeOf(kept[0].path), mode_t(0600));
    QFile same(*ours.recording(both));
    ASSERT_TRUE(same.open(QIODevice::ReadOnly));
    EXPECT_EQ(same.readAll(), QByteArray("our copy"));
    EXPECT_FALSE(theirs.recording(translation.id));
    EXPECT_EQ(ours.takeOver(FailedRecordingStore(dir.filePath(QStringLiteral("none"))), now), 0);
}

// The bound makes room only for a new take, and says how much it removed. A take sent again
// from its copy and failing again is the same take in its place: no other goes, nothing is
// counted. A take-over past the bound counts every take it removed, for the person to be told.
TEST(FailedRecordingStore, TheBoundRemovesOnlyForANewTakeAndCountsWhatItRemoved)
{
    enum class Road { sentAgainFailsAgain, takeOver };
    struct Case {
        const char* name;
        Road road;
        int ours;
        int theirsOrResent; // takes of the other folder, or which kept take (0 the newest) is sent again
        int displaced;
    };
    const Case cases[] = {
        { "sent again at 8 kept, a middle one", Road::sentAgainFailsAgain, 8, 3, 0 },
        { "sent again at 8 kept, the oldest", Road::sentAgainFailsAgain, 8, 7, 0 },
        { "sent again at 3 kept", Road::sentAgainFailsAgain, 3, 1, 0 },
        { "take-over of 1 into 6", Road::takeOver, 6, 1, 0 },
        { "take-over of 4 into 6", Road::takeOver, 6, 4, 2 },
        { "take-over of 2 into 8", Road::takeOver, 8, 2, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        FailedRecordingStore ours(dir.filePath(QStringLiteral("guest")));
        QList<QUuid> oursKept; // newest first
        for (int i = 0; i < c.ours; ++i) {
            oursKept << QUuid::createUuid();
            ASSERT_TRUE(ours.keep(writeRecording(dir.filePath(QStringLiteral("o%1.wav").arg(i))), oursKept.last(), now.addSecs(-100 - i)));
        }
        int displaced = -1;
        if (c.road == Road::sentAgainFailsAgain) {
            const QUuid resent = oursKept[c.theirsOrResent];
            const QString kept = *ours.recording(resent);
            const QString copy = QFileInfo(kept).dir().filePath(QStringLiteral(".sending-") + QFileInfo(kept).fileName());
            ASSERT_TRUE(QFile::copy(kept, copy));
            EXPECT_EQ(ours.keep(copy, resent, now, {}, nullptr, &displaced), kept);
            EXPECT_FALSE(QFile::exists(copy));
            EXPECT_EQ(ours.recordings().first(), kept) << "kept again now, so the newest";
        } else {
            FailedRecordingStore theirs(dir.filePath(QStringLiteral("local")));
            for (int i = 0; i < c.theirsOrResent; ++i)
                ASSERT_TRUE(theirs.keep(writeRecording(dir.filePath(QStringLiteral("t%1.wav").arg(i))), QUuid::createUuid(), now.addSecs(-10 - i)));
            EXPECT_EQ(ours.takeOver(theirs, now, &displaced), c.theirsOrResent);
        }
        EXPECT_EQ(displaced, c.displaced);
        const int total = c.road == Road::takeOver ? c.ours + c.theirsOrResent : c.ours;
        EXPECT_EQ(ours.recordings().size(), std::min(total, int(FailedRecordingStore::kMaximumRecordings)));
        // What went is the oldest of ours, and only as many as counted.
        for (int i = 0; i < c.ours; ++i)
            EXPECT_EQ(ours.recording(oursKept[i]).has_value(), i < c.ours - c.displaced) << "our take " << i;
    }
}

// A take sent again that fails again while its working copy cannot take the kept one's place
// (the copy gone, or the disk without room for what it was for: a file size limit here refuses
// the write as a full disk does) is still the kept take: the one kept before is answered, whole
// and with what it was for, and the copy goes.
TEST(FailedRecordingStore, ATakeSentAgainWhoseCopyCannotTakeItsPlaceStaysKeptAsItWas)
{
    for (const bool copyGone : { true, false }) {
        SCOPED_TRACE(copyGone ? "the working copy gone" : "no room for what it was for");
        QTemporaryDir dir;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        FailedRecordingStore store(dir.filePath(QStringLiteral("guest")));
        const QUuid id = QUuid::createUuid();
        const QJsonObject about { { QStringLiteral("operation"), QStringLiteral("voice_input") } };
        const QByteArray words("RIFF....WAVE the words");
        const std::optional<QString> kept = store.keep(writeRecording(dir.filePath(QStringLiteral("a.wav")), words), id, now, about);
        ASSERT_TRUE(kept);
        const QString copy = QFileInfo(*kept).dir().filePath(QStringLiteral(".sending-") + QFileInfo(*kept).fileName());
        ASSERT_TRUE(QFile::copy(*kept, copy));
        const QJsonObject resentAbout { { QStringLiteral("operation"), QStringLiteral("voice_input") }, { QStringLiteral("again"), true } };
        int error = -1;
        std::optional<QString> keptAgain;
        if (copyGone) {
            ASSERT_TRUE(QFile::remove(copy));
            keptAgain = store.keep(copy, id, now, resentAbout, &error);
        } else {
            rlimit unlimited {};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limited { 1, unlimited.rlim_max };
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
            keptAgain = store.keep(copy, id, now, resentAbout, &error);
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
            std::signal(SIGXFSZ, previous);
        }
        EXPECT_EQ(keptAgain, kept) << "the take kept before answered as not kept, error " << error;
        EXPECT_FALSE(QFile::exists(copy)) << "the working copy left";
        QFile file(*kept);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), words) << "the take is whole";
        ASSERT_EQ(store.kept().size(), 1);
        EXPECT_EQ(store.kept().first().about.value(QStringLiteral("operation")).toString(), QStringLiteral("voice_input"))
            << "what it was for is still beside it";
    }
}

TEST(FailedRecordingStore, KeepsNothingWithoutARecordingOrAFolder)
{
    QTemporaryDir dir;
    EXPECT_FALSE(FailedRecordingStore(dir.filePath(QStringLiteral("kept")))
                     .keep(dir.filePath(QStringLiteral("missing.wav")), QUuid::createUuid(), QDateTime::currentDateTimeUtc()));
    EXPECT_FALSE(FailedRecordingStore(QString()).keep(
        writeRecording(dir.filePath(QStringLiteral("a.wav"))), QUuid::createUuid(), QDateTime::currentDateTimeUtc()));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("a.wav")))) << "a recording that could not be kept stays where it was";
}

// The account's folder is named by its data namespace, and a start before any account reads
// "local": the names earlier runs kept recordings under are found again, and a namespace
// never names a folder outside FailedRecordings, a hidden one or none.
TEST(FailedRecordingStore, NamesTheAccountsFolderOnlyWithTheCharactersAFileNameKeeps)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        std::optional<QString> dataNamespace;
        QString folder;
    } cases[] = {
        { std::nullopt, QStringLiteral("local") },
        { QStringLiteral("uid-AZaz09._"), QStringLiteral("uid-AZaz09._") },
        { QStringLiteral("a/b c\\d"), QStringLiteral("a_b_c_d") },
        { QStringLiteral("../up"), QStringLiteral("account.._up") },
        { QStringLiteral(".hidden"), QStringLiteral("account.hidden") },
        { QString(), QStringLiteral("account") },
        { QString::fromUtf8("m\xC3\xBCller"), QStringLiteral("m_ller") },
        { QStringLiteral("a") + emoji + QStringLiteral("z"), QStringLiteral("a_z") },
        { QString(QChar(0xD800)) + QStringLiteral("x") + QString(QChar(0xDC00)), QStringLiteral("_x_") },
        { emoji.left(1), QStringLiteral("_") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailedRecordingStore::accountFolderName(c.dataNamespace).toStdString(), c.folder.toStdString())
            << c.dataNamespace.value_or(QStringLiteral("(none)")).toStdString();
}

} // namespace
} // namespace venkal
