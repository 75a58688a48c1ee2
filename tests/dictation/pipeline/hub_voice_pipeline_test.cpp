// Dictations through the hub's own pipeline: the recording control's stop hands the file to
// the driver, which routes it over the hub's token front, admission and clients.

#include "tests/dictation/recording/recording_control_fixture.h"

#include "app/account/live_admission_hub_service.h"
#include "app/errors/error_center_log.h"
#include "app/assistants/history/expression_history_entry.h"
#include "app/hub/earlier_runs_history_recovery.h"
#include "app/hub/hub_user_data_state.h"
#include "app/design/hud/voice_insert_fallback_hud_view_widget.h"
#include "app/localization/localized_row_time.h"
#include "app/settings/settings_model.h"
#include "app/recording/voice_capture_feedback_event.h"
#include "audio/capture/wav_file_writer.h"
#include "dictation/pipeline/failed_recording_store.h"
#include "dictation/pipeline/hub_voice_pipeline.h"
#include "dictation/pipeline/kept_recording_session.h"
#include "insertion/hud/voice_insert_fallback_hud_controller.h"
#include "insertion/writeback/ledger/file_writeback_effect_ledger.h"
#include "platform/system/files/app_folders.h"
#include "platform/system/files/bounded_file_lock.h"
#include "tests/account/firebase_auth_service_fixture.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

namespace venkal::testing {
namespace {

using Kind = StatusHUDController::Kind;

class HubVoicePipelineTest : public RecordingControlFixture {
protected:
    void SetUp() override
    {
        runsPipeline = true;
        // The application's own admission: its lifecycle answers only for recordings it began.
        prepareHub = [this](AppState::Environment& env, HubServices& services) {
            services.admission = std::make_unique<LiveAdmissionHubService>(BackendOrigins {});
            if (identity) {
                env.auth = &identity->start();
                // Signed in before the hub starts: no guest adoption lands in the middle.
                if (guestBeforeStart)
                    identity->signInGuest();
            }
        };
    }
    bool guestBeforeStart = true;

    void TearDown() override
    {
        // The hub goes before the sign-in service it was given.
        hub.reset();
        identity.reset();
    }

    // A recording kept for the person in `store`, as a failed dictation of `operation` left it.
    static QUuid keepRecording(FailedRecordingStore& store, VoiceCaptureOperation operation, const QDateTime& keptAt,
        const std::optional<QJsonObject>& about = std::nullopt)
    {
        RecordingSession session;
        session.id = QUuid::createUuid();
        session.operation = operation;
        session.startedAt = keptAt;
        EXPECT_TRUE(store.keep(emptyTake(session.id), session.id, keptAt, about.value_or(KeptRecordingSession::describe(session))));
        return session.id;
    }
    // A kept take sent again while another take keeps the hub busy: it waits in the line. The
    // start's offer is read and put away first; the hub stays busy.
    QUuid queueAKeptTakeBehindABusyTake()
    {
        FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
        const QUuid queued = keepRecording(store, VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), QDateTime::currentDateTimeUtc());
        control->offerKeptRecordingsAtStartup();
        EXPECT_TRUE(waitUntil([&] { return EarlierRunsHistoryRecovery::of(*hub).settled(); }, "the ledger read"));
        hud().hide(StatusHUDController::DismissReason::manual);
        hub->voiceInsertFallbackHUD().hide();
        recording().setIsBusy(true);
        sendHubKeptRecordingAgain(*hub, queued);
        return queued;
    }
    // A take of an earlier run: recorded before the start as the hub's clock tells it, kept an
    // hour ago on the wall clock that the store's week of keeping counts on.
    static QUuid keepEarlierRunsTake(FailedRecordingStore& store, const QDateTime& recordedAt)
    {
        RecordingSession session;
        session.id = QUuid::createUuid();
        session.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
        session.startedAt = recordedAt;
        EXPECT_TRUE(store.keep(emptyTake(session.id), session.id, QDateTime::currentDateTimeUtc().addSecs(-3600),
            KeptRecordingSession::describe(session)));
        return session.id;
    }
    // A recorded file of no length, named by its take, as the recorder leaves one.
    static QString emptyTake(const QUuid& id)
    {
        const QString wav = QDir(QDir::tempPath()).filePath(id.toString(QUuid::WithoutBraces) + QStringLiteral(".wav"));
        QFile file(wav);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WavFileWriter::header(16000, 1, 0));
        file.close();
        return wav;
    }

    // One dictation of a second of 16 kHz audio, voiced or silent, to the end of its processing.
    void dictate(bool voiced)
    {
        makeHub();
        startRecording();
        const std::optional<QString> file = driver->currentFile();
        ASSERT_TRUE(file);
        recordedFile = *file;
        QFile wav(recordedFile);
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const int frames = 16000;
        wav.write(WavFileWriter::header(16000, 1, std::uint32_t(frames * 2)));
        QByteArray samples(frames * 2, '\0');
        for (int i = 0; voiced && i < frames; ++i) {
            const qint16 sample = qint16((i % 40 < 20) ? 6000 : -6000);
            samples[2 * i] = char(sample & 0xff);
            samples[2 * i + 1] = char((sample >> 8) & 0xff);
        }
        wav.write(samples);
        wav.close();
        // Longer than the limits under which a short take (or one the double tap started) is
        // discarded unheard.
        QThread::msleep(600);
        stopRecording();
    }

    const AppErrorLogEntry* newestError() const
    {
        const QList<AppErrorLogEntry>& entries = hub->errorCenter().appErrorLogEntries();
        return entries.isEmpty() ? nullptr : &entries.first();
    }
    void expectFailureShown(const QString& message)
    {
        EXPECT_EQ(eventCount(u"voice_process_canceled"_qs), 0) << "a failure reported as a cancel";
        EXPECT_EQ(eventCount(u"voice_process_done"_qs), 1);
        // The result follows the processing bar's short completion transition.
        ASSERT_TRUE(waitUntil([&] { return hud().currentPresentation() && hud().currentPresentation()->kind != Kind::polishing; },
            "the processing presentation to end"));
        EXPECT_EQ(hud().currentPresentation()->kind, Kind::error);
        EXPECT_EQ(hud().currentPresentation()->title.toStdString(), "Try again");
        EXPECT_EQ(hud().currentPresentation()->detail.toStdString(), message.toStdString());
        EXPECT_EQ(status().toStdString(), message.toStdString());
        const AppErrorLogEntry* entry = newestError();
        EXPECT_TRUE(hud().currentPresentation()->showsDetail) << "the panel does not name the cause";
        ASSERT_TRUE(entry) << "the error center holds no entry";
        EXPECT_EQ(entry->area, u"voice_input"_qs);
        EXPECT_EQ(entry->detail.toStdString(), message.toStdString());
        EXPECT_FALSE(QFileInfo::exists(recordedFile)) << "a recording no one keeps stayed on disk";
        expectFailureOutcome(message, false);
    }
    // The outcome a window that follows the run (the setup sheet's practice) reads on the hub.
    void expectFailureOutcome(const QString& message, bool silent)
    {
        const std::optional<VoiceCaptureFeedbackEvent>& outcome = hub->userData().lastVoiceCaptureFeedback();
        ASSERT_TRUE(outcome) << "the run's outcome is not on the hub";
        const auto* failed = std::get_if<VoiceCaptureFeedbackEvent::Failed>(&outcome->kind);
        ASSERT_NE(failed, nullptr) << "the outcome is no failure";
        EXPECT_EQ(failed->message.toStdString(), message.toStdString());
        EXPECT_EQ(failed->silentAudio, silent);
        EXPECT_EQ(outcome->operation.kind(), VoiceCaptureOperation::Kind::aiVoiceInput);
    }

    // The sign-in service with its configuration, when a test gives the hub one.
    std::unique_ptr<AuthServiceFixture> identity;
    QString recordedFile;
};

// A build without the sign-in configuration: the recording's start prepared no admission, and
// the dictation ends with the sign-in service's own text, not a cancellation.
TEST_F(HubVoicePipelineTest, WithoutTheSignInConfigurationTheFailureNamesIt)
{
    dictate(true);
    expectFailureShown(u"The Firebase sign-in configuration file is missing."_qs);
}

// Signed in, in a build without a backend: the request cannot leave, and the user reads that
// the endpoint is missing.
TEST_F(HubVoicePipelineTest, WithoutABackendTheFailureNamesTheMissingEndpoint)
{
    identity = std::make_unique<AuthServiceFixture>();
    dictate(true);
    expectFailureShown(u"The AI Dictation endpoint is missing."_qs);
}

// The offer's time is the panel's own line, not dictated words: in Japanese or Chinese a time to
// the second runs past the twelve characters a preview of words keeps, and it was drawn and read
// to a screen reader as "1月4日 10:59:0…" in a card with room to spare.
TEST_F(HubVoicePipelineTest, TheOffersTimeIsShownAndReadWholeInEveryLanguage)
{
    makeHub();
    FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    const QDateTime recorded(QDate(2027, 1, 4), QTime(10, 59, 9), QTimeZone::systemTimeZone());
    keepRecording(store, VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), recorded);
    for (const InterfaceLanguage language : { InterfaceLanguage::japanese, InterfaceLanguage::chinese,
             InterfaceLanguage::korean, InterfaceLanguage::german, InterfaceLanguage::english }) {
        AppSettings settings = hub->settingsModel().value();
        settings.interfaceLanguage = language;
        hub->settingsModel().setValue(settings);
        control->offerKeptRecordingsAtStartup();
        const std::optional<VoiceInsertFallbackHUDController::Presentation> offer = hub->voiceInsertFallbackHUD().currentPresentation();
        ASSERT_TRUE(offer) << int(language);
        const QString time = localizedRowTimeToTheSecond(recorded, language);
        EXPECT_TRUE(time.contains(u":09"_qs)) << time.toStdString();
        VoiceInsertFallbackHUDViewWidget card(*offer);
        EXPECT_EQ(card.shownPreview().toStdString(), time.toStdString()) << "drawn";
        const QString description = QAccessible::queryAccessibleInterface(&card)->text(QAccessible::Description);
        EXPECT_TRUE(description.endsWith(u"\n"_qs + time)) << "read: " << description.toStdString();
        hub->voiceInsertFallbackHUD().hide();
    }
}

// A start finds the recordings an earlier run kept for the account: the newest is offered in the
// fallback panel with "Send again" and "Discard"; Discard removes it and offers the next, and
// once none is left the panel goes. A voice command's take is offered as a dictation's; one kept
// for what this build cannot send is not offered, and History still lists it, to discard.
TEST_F(HubVoicePipelineTest, KeptRecordingsAreOfferedInTheFallbackPanelNewestFirst)
{
    makeHub();
    FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto keep = [&](VoiceCaptureOperation operation, int secondsAgo) {
        return keepRecording(store, operation, now.addSecs(-secondsAgo));
    };
    const QUuid older = keep(VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), 120);
    const QUuid newer = keep(VoiceCaptureOperation::aiVoiceInput(WritingStyle::business), 60);
    const QUuid command = keep(VoiceCaptureOperation::voiceWorkflow(), 30);
    const QUuid unsendable = keepRecording(store, VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::german),
        now.addSecs(-20), QJsonObject { { u"operation"_qs, u"aiTranslation"_qs }, { u"payload"_qs, u"klingon"_qs } });

    control->offerKeptRecordingsAtStartup();
    VoiceInsertFallbackHUDController& panel = hub->voiceInsertFallbackHUD();
    ASSERT_TRUE(panel.currentPresentation()) << "nothing offered";
    const auto offer = [&] { return *panel.currentPresentation(); };
    EXPECT_EQ(offer().title.toStdString(), "A recording wasn't sent");
    EXPECT_EQ(offer().copyTitle().toStdString(), "Send again");
    EXPECT_EQ(offer().reinsertTitle().toStdString(), "Discard");
    // Told as History tells its row, to the second: takes of one minute are told apart.
    EXPECT_EQ(offer().text.toStdString(), localizedRowTimeToTheSecond(now.addSecs(-30), InterfaceLanguage::english).toStdString());
    EXPECT_NE(offer().text.toStdString(), localizedRowTime(now.addSecs(-30), InterfaceLanguage::english).toStdString());
    ASSERT_TRUE(offer().onReinsert && offer().onCopy && offer().onClose);

    offer().onReinsert();
    EXPECT_FALSE(store.recording(command)) << "the newest that can be sent, a voice command's, was offered first";
    ASSERT_TRUE(panel.currentPresentation());
    offer().onReinsert();
    EXPECT_FALSE(store.recording(newer)) << "then the next newest";
    EXPECT_TRUE(store.recording(older));
    ASSERT_TRUE(panel.currentPresentation()) << "the next one is offered";
    offer().onReinsert();
    EXPECT_FALSE(store.recording(older));
    EXPECT_FALSE(panel.currentPresentation()) << "what cannot be sent is not offered";
    EXPECT_TRUE(store.recording(unsendable)) << "nor thrown away";
    const QList<HubKeptRecording> listed = hubKeptRecordings(*hub);
    ASSERT_EQ(listed.size(), 1) << "History lists it";
    EXPECT_EQ(listed[0].id, unsendable);
    EXPECT_FALSE(listed[0].canBeSent);
    discardHubKeptRecording(*hub, unsendable);
    EXPECT_TRUE(store.recordings().isEmpty()) << "and it can be discarded";
}

// A take killed after its words were written (History has its entry, written or made at the
// start from the ledger's kept record) reached its end: neither the start's offer nor the offer
// of what an earlier run left brings it back to send again, which would put the words in History
// twice, and it goes; a take History does not hold is still offered.
TEST_F(HubVoicePipelineTest, AKeptTakeWhoseDictationIsInHistoryIsNotOfferedAndGoes)
{
    makeHub();
    FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto inHistory = [&](const QUuid& id) {
        ExpressionHistoryEntry entry;
        entry.id = id;
        entry.createdAt = now;
        entry.outputText = QStringLiteral("Hallo von Venkal");
        QList<ExpressionHistoryEntry> history = hub->recentExpressions();
        history.prepend(entry);
        hub->storeRecentExpressions(history);
    };
    const std::optional<VoiceInsertFallbackHUDController::Presentation>& offer = hub->voiceInsertFallbackHUD().currentPresentation();

    // The start's own offer.
    const QUuid waiting = keepRecording(store, VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), now.addSecs(-120));
    const QUuid written = keepRecording(store, VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::german), now.addSecs(-60));
    inHistory(written);
    control->offerKeptRecordingsAtStartup();
    EXPECT_FALSE(store.recording(written)) << "the take whose words are in History goes";
    EXPECT_TRUE(store.recording(waiting));
    ASSERT_TRUE(offer) << "the take History does not hold is offered";
    offer->onReinsert();
    EXPECT_FALSE(store.recording(waiting)) << "the offer was of the take History does not hold";
    EXPECT_FALSE(offer);

    // What an earlier run left, kept by the start's sweep after that offer.
    const QUuid left = keepRecording(store, VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::german), now.addSecs(-30));
    inHistory(left);
    control->offerLeftoverRecordings();
    EXPECT_FALSE(store.recording(left)) << "the leftover whose words are in History goes";
    EXPECT_FALSE(offer) << "and is not offered";
    EXPECT_TRUE(hubKeptRecordings(*hub).isEmpty()) << "nor listed in History";
    EXPECT_EQ(hub->recentExpressions().size(), 2) << "History keeps both entries";
}

// A take killed once its words were in the field is kept, and the ledger keeps its words; the
// start's reading of the ledger waits while the lock is held (on a busy machine, by the start's
// own settlement). Until it has read them, History lacks the words: the take is neither offered
// nor sent again from History's row, which would put them in History twice. Once read, History
// holds them once and the take goes unsent.
TEST_F(HubVoicePipelineTest, AKeptTakeWaitsForTheStartToReadTheLedgersWordsAndIsThenNeitherOfferedNorSent)
{
    const QString ledgerPath = FileWritebackEffectLedger::defaultFilePath();
    ASSERT_FALSE(ledgerPath.isEmpty());
    // Before the start as the hub's clock tells it.
    const QDateTime earlier = hubTestEnvironment(defaults, storeDir.path(), lifecycle).now().addSecs(-600);
    RecordingSession session;
    session.id = QUuid::createUuid();
    session.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
    session.startedAt = earlier;
    DeliveredHistoryRecord delivered;
    delivered.entry.id = session.id;
    delivered.entry.createdAt = earlier;
    delivered.entry.outputText = QStringLiteral("Written before the kill, kept by the ledger.");
    FileWritebackEffectLedger earlierRun(ledgerPath, [earlier] { return earlier; });
    WritebackEffectFacts facts;
    facts.requestedAt = earlier;
    facts.keptRecord = delivered.toJson();
    ASSERT_EQ(earlierRun.beginEffect({ session.id, 1 }, facts).kind, WritebackEffectStartResult::Kind::started);
    FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    // Kept an hour ago on the wall clock that the store's week of keeping counts on.
    ASSERT_TRUE(store.keep(emptyTake(session.id), session.id, QDateTime::currentDateTimeUtc().addSecs(-3600),
        KeptRecordingSession::describe(session)));

    auto held = std::make_unique<BoundedFileLock>();
    ASSERT_EQ(held->acquire(earlierRun.lockFilePath(), 0), QString());
    makeHub();
    const auto entriesOfTheTake = [&] {
        const QList<ExpressionHistoryEntry> history = hub->recentExpressions();
        return std::count_if(history.cbegin(), history.cend(), [&](const ExpressionHistoryEntry& e) { return e.id == session.id; });
    };
    const std::optional<VoiceInsertFallbackHUDController::Presentation>& offer = hub->voiceInsertFallbackHUD().currentPresentation();
    control->offerKeptRecordingsAtStartup();
    EXPECT_FALSE(offer) << "offered before the start read the ledger's words";
    ASSERT_TRUE(store.recording(session.id));
    sendHubKeptRecordingAgain(*hub, session.id);
    EXPECT_FALSE(recording().voiceProcessingTask()) << "sent again before the start read the ledger's words";
    EXPECT_EQ(entriesOfTheTake(), 0);
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->title.toStdString(), "Waiting to send") << "the wait is not told";

    held.reset();
    ASSERT_TRUE(waitUntil([&] { return entriesOfTheTake() > 0; }, "the ledger's words in History"));
    EXPECT_TRUE(waitUntil([&] { return !store.recording(session.id); }, "the take to go"));
    EXPECT_FALSE(offer) << "the take whose words are in History was offered";
    EXPECT_TRUE(waitUntil([&] { return !recording().voiceProcessingTask(); }, "no sending left"));
    EXPECT_EQ(eventCount(u"voice_process_done"_qs), 0) << "the take was sent again";
    EXPECT_EQ(entriesOfTheTake(), 1);
    // The wait ends in words: the take was not sent, and why.
    ASSERT_TRUE(hud().currentPresentation());
    EXPECT_EQ(hud().currentPresentation()->title.toStdString(), "Already in History");
}

// Send again pressed on earlier runs' takes while the start waits for the busy ledger: each is
// told it waits, with a way out. Pressed twice, a take is sent once the ledger is read, once;
// the wait cancelled, its take stays kept and is not sent.
TEST_F(HubVoicePipelineTest, SendAgainWhileTheStartWaitsForTheLedgerIsToldAndEndsInTheSendOrAKeptTake)
{
    const QString ledgerPath = FileWritebackEffectLedger::defaultFilePath();
    ASSERT_FALSE(ledgerPath.isEmpty());
    const QDateTime earlier = hubTestEnvironment(defaults, storeDir.path(), lifecycle).now().addSecs(-600);
    FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    const QUuid sent = keepEarlierRunsTake(store, earlier);
    const QUuid cancelled = keepEarlierRunsTake(store, earlier.addSecs(10));
    FileWritebackEffectLedger ledger(ledgerPath, [] { return QDateTime::currentDateTimeUtc(); });
    auto held = std::make_unique<BoundedFileLock>();
    ASSERT_EQ(held->acquire(ledger.lockFilePath(), 0), QString());
    makeHub();
    control->offerKeptRecordingsAtStartup();

    const auto waitShown = [&]() -> const StatusHUDController::Presentation* {
        const std::optional<StatusHUDController::Presentation>& shown = hud().currentPresentation();
        return shown && shown->title == QStringLiteral("Waiting to send") ? &*shown : nullptr;
    };
    sendHubKeptRecordingAgain(*hub, sent);
    sendHubKeptRecordingAgain(*hub, sent);
    ASSERT_TRUE(waitShown()) << "the wait is not told";
    EXPECT_TRUE(waitShown()->showsDetail);
    EXPECT_TRUE(waitShown()->requestsKeyWindow) << "Escape in the window pressed in cannot reach Cancel";
    EXPECT_FALSE(recording().voiceProcessingTask());
    const auto waitsInHistory = [&](const QUuid& id) {
        const QList<HubKeptRecording> listed = hubKeptRecordings(*hub);
        return std::any_of(listed.cbegin(), listed.cend(), [&](const HubKeptRecording& k) { return k.id == id && k.waitsToBeSent; });
    };
    EXPECT_TRUE(waitsInHistory(sent)) << "History's row does not say the take waits";
    EXPECT_FALSE(waitsInHistory(cancelled));
    sendHubKeptRecordingAgain(*hub, cancelled);
    EXPECT_TRUE(waitsInHistory(cancelled));
    const StatusHUDController::Presentation* wait = waitShown();
    ASSERT_TRUE(wait);
    ASSERT_EQ(wait->actions.size(), 1);
    EXPECT_EQ(wait->actions.first().title.toStdString(), "Cancel");
    wait->actions.first().handler();
    EXPECT_FALSE(waitShown()) << "the cancelled wait is still shown";
    EXPECT_FALSE(waitsInHistory(cancelled)) << "History still says the cancelled take waits";

    held.reset();
    ASSERT_TRUE(waitUntil([&] { return eventCount(u"voice_process_done"_qs) > 0; }, "the waiting take sent"));
    EXPECT_TRUE(waitUntil([&] { return !recording().voiceProcessingTask(); }, "the send to end"));
    EXPECT_EQ(eventCount(u"voice_process_done"_qs), 1) << "pressed twice, sent twice";
    EXPECT_TRUE(store.recording(cancelled)) << "the take whose wait was cancelled went";
    EXPECT_TRUE(store.recording(sent)) << "the take that failed again went";
    EXPECT_FALSE(waitShown()) << "the wait is still told after it ended";
    EXPECT_FALSE(waitsInHistory(sent)) << "History still says the sent take waits";
}

// Earlier runs' takes sent again while the start waits for the busy ledger, and a take being
// recorded as the ledger is read: the start's offer keeps off the recording's indicator and off
// the takes already pressed, and each pressed take is sent, one after the other, none dropped.
TEST_F(HubVoicePipelineTest, TakesSentAgainDuringTheLedgerWaitOrATakeGoOneAfterTheOtherAndAreNotOffered)
{
    struct Case {
        const char* name;
        // A take is recorded when the ledger is read; the second Send again is pressed during it.
        bool recordingAsTheLedgerIsRead;
    };
    const Case cases[] = { { "idle", false }, { "recording", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ledgerPath = FileWritebackEffectLedger::defaultFilePath();
        ASSERT_FALSE(ledgerPath.isEmpty());
        const QDateTime earlier = hubTestEnvironment(defaults, storeDir.path(), lifecycle).now().addSecs(-600);
        FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
        const QUuid first = keepEarlierRunsTake(store, earlier);
        const QUuid second = keepEarlierRunsTake(store, earlier.addSecs(10));
        FileWritebackEffectLedger ledger(ledgerPath, [] { return QDateTime::currentDateTimeUtc(); });
        auto held = std::make_unique<BoundedFileLock>();
        ASSERT_EQ(held->acquire(ledger.lockFilePath(), 0), QString());
        makeHub();
        const int sentBefore = eventCount(u"voice_process_done"_qs);
        const auto sends = [&] { return eventCount(u"voice_process_done"_qs) - sentBefore; };
        int offersBeforeTheSends = 0;
        QObject::connect(&hub->voiceInsertFallbackHUD(), &VoiceInsertFallbackHUDController::presentationChanged, hub.get(), [&] {
            if (hub->voiceInsertFallbackHUD().currentPresentation() && sends() == 0)
                ++offersBeforeTheSends;
        });
        control->offerKeptRecordingsAtStartup();
        const auto waitsInHistory = [&](const QUuid& id) {
            const QList<HubKeptRecording> listed = hubKeptRecordings(*hub);
            return std::any_of(listed.cbegin(), listed.cend(), [&](const HubKeptRecording& k) { return k.id == id && k.waitsToBeSent; });
        };

        sendHubKeptRecordingAgain(*hub, first);
        if (c.recordingAsTheLedgerIsRead)
            hub->setIsRecording(true);
        else
            sendHubKeptRecordingAgain(*hub, second);
        held.reset();
        ASSERT_TRUE(waitUntil([&] { return EarlierRunsHistoryRecovery::of(*hub).settled(); }, "the ledger read"));
        if (c.recordingAsTheLedgerIsRead) {
            EXPECT_EQ(offersBeforeTheSends, 0) << "offered over the take being recorded";
            EXPECT_FALSE(recording().voiceProcessingTask());
            EXPECT_TRUE(waitsInHistory(first)) << "the take that waited for the ledger was dropped";
            sendHubKeptRecordingAgain(*hub, second);
            EXPECT_TRUE(waitsInHistory(second)) << "Send again during the take was dropped";
            EXPECT_FALSE(recording().voiceProcessingTask());
            hub->setIsRecording(false);
        }
        // Here the sends fail (no sign-in): the first's failure holds the second until the person
        // dismisses it, as they do here.
        EXPECT_TRUE(waitUntil([&] {
            if (hud().currentPresentation() && hud().currentPresentation()->kind == Kind::error)
                hud().hide(StatusHUDController::DismissReason::manual);
            return sends() == 2;
        }, "both takes sent")) << "sent: " << sends();
        EXPECT_TRUE(waitUntil([&] { return !recording().voiceProcessingTask(); }, "the sends to end"));
        EXPECT_EQ(sends(), 2);
        EXPECT_EQ(offersBeforeTheSends, 0) << "a take the person had sent again was offered";
        EXPECT_FALSE(waitsInHistory(first));
        EXPECT_FALSE(waitsInHistory(second));
        for (const QUuid& id : { first, second })
            discardHubKeptRecording(*hub, id);
        hub.reset();
    }
}

// Send again pressed while another take is under way is answered at the press: over the take's
// card (a recording) by that card's toast, which leaves the recording's indicator in place, and
// with nothing on screen by the wait's own card. Either way the wait can be cancelled (History's
// row, the card's Cancel): that take stays kept and unsent, and only the other goes after the take.
TEST_F(HubVoicePipelineTest, SendAgainDuringATakeIsToldAtThePressAndItsCancelKeepsTheTake)
{
    struct Case {
        const char* name;
        bool takesCardShown;
    };
    const Case cases[] = { { "over the recording's card", true }, { "with nothing on screen", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHub();
        FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
        const QUuid sent = keepRecording(store, VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), QDateTime::currentDateTimeUtc());
        const QUuid cancelled = keepRecording(store, VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), QDateTime::currentDateTimeUtc());
        control->offerKeptRecordingsAtStartup();
        ASSERT_TRUE(waitUntil([&] { return EarlierRunsHistoryRecovery::of(*hub).settled(); }, "the ledger read"));
        hud().hide(StatusHUDController::DismissReason::manual);
        const int sentBefore = eventCount(u"voice_process_done"_qs);
        const auto waits = [&](const QUuid& id) {
            const QList<HubKeptRecording> listed = hubKeptRecordings(*hub);
            return std::any_of(listed.cbegin(), listed.cend(), [&](const HubKeptRecording& k) { return k.id == id && k.waitsToBeSent; });
        };
        if (c.takesCardShown) {
            hub->setIsRecording(true);
            StatusHUDController::Presentation recordingCard;
            recordingCard.kind = Kind::recording;
            hud().show(recordingCard);
        } else {
            recording().setIsBusy(true);
        }

        sendHubKeptRecordingAgain(*hub, cancelled);
        ASSERT_TRUE(hud().currentPresentation()) << "the press is not told";
        if (c.takesCardShown) {
            EXPECT_EQ(hud().currentPresentation()->kind, Kind::recording) << "the recording's indicator was taken away";
            ASSERT_TRUE(hud().currentPresentation()->toast);
            EXPECT_EQ(hud().currentPresentation()->toast->message.toStdString(),
                "Waiting to send: this recording is sent once the current task is done.");
        } else {
            EXPECT_EQ(hud().currentPresentation()->title.toStdString(), "Waiting to send");
            EXPECT_EQ(hud().currentPresentation()->detail.toStdString(), "This recording is sent once the current task is done.");
            EXPECT_TRUE(hud().currentPresentation()->requestsKeyWindow) << "Escape in the window pressed in cannot reach Cancel";
        }
        EXPECT_TRUE(waits(cancelled));
        if (c.takesCardShown) {
            cancelHubKeptRecordingWait(*hub, cancelled);
            EXPECT_EQ(hud().currentPresentation()->kind, Kind::recording) << "History's cancel took the take's card";
        } else {
            const QList<StatusHUDController::Action> actions = hud().currentPresentation()->actions;
            ASSERT_EQ(actions.size(), 1);
            EXPECT_EQ(actions.first().title.toStdString(), "Cancel");
            EXPECT_TRUE(actions.first().answersEscape);
            actions.first().handler();
            EXPECT_FALSE(hud().currentPresentation()) << "the cancelled wait is still shown";
        }
        EXPECT_FALSE(waits(cancelled)) << "History still says the cancelled take waits";
        sendHubKeptRecordingAgain(*hub, sent);
        EXPECT_TRUE(waits(sent));

        if (c.takesCardShown)
            hub->setIsRecording(false);
        else
            recording().setIsBusy(false);
        ASSERT_TRUE(waitUntil([&] { return eventCount(u"voice_process_done"_qs) > sentBefore; }, "the take in the line sent"));
        EXPECT_TRUE(waitUntil([&] { return !recording().voiceProcessingTask(); }, "the send to end"));
        EXPECT_EQ(eventCount(u"voice_process_done"_qs) - sentBefore, 1) << "the cancelled take was sent too";
        EXPECT_TRUE(store.recording(cancelled)) << "the take whose wait was cancelled went";
        EXPECT_FALSE(waits(sent));
        for (const QUuid& id : { sent, cancelled })
            discardHubKeptRecording(*hub, id);
        hub.reset();
    }
}

// A take in the line waits for what the take before left for the person: its failure card (told
// and read, or dismissed) and the words in the fallback panel. Sent the moment the take ended,
// it took the screen from them, and the failure was never heard.
TEST_F(HubVoicePipelineTest, ATakeInTheLineWaitsForTheFailureCardAndTheWordsLeftForThePerson)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> leave;
        std::function<void(AppState&)> dismiss;
    };
    std::unique_ptr<QObject> preview;
    bool previewAwaits = false;
    const Case cases[] = {
        { "the failure card",
            [](AppState& h) {
                StatusHUDController::Presentation failure;
                failure.kind = Kind::error;
                failure.title = u"Try again"_qs;
                h.statusHUD().show(failure);
            },
            [](AppState& h) { h.statusHUD().hide(StatusHUDController::DismissReason::manual); } },
        // The take's processing bar fills before its failure shows: the failure is on its way.
        { "a failure coming after the processing bar",
            [](AppState& h) {
                StatusHUDController::Presentation processing;
                processing.kind = Kind::polishing;
                processing.title = u"Processing"_qs;
                h.statusHUD().show(processing);
                StatusHUDController::Presentation failure;
                failure.kind = Kind::error;
                failure.title = u"Try again"_qs;
                h.statusHUD().show(failure, std::nullopt, true);
            },
            [](AppState& h) { h.statusHUD().hide(StatusHUDController::DismissReason::manual); } },
        { "the words in the fallback panel",
            [](AppState& h) {
                VoiceInsertFallbackHUDController::Presentation words;
                words.title = u"Couldn't enter text"_qs;
                words.text = u"the words the person said"_qs;
                words.onClose = [] {};
                h.voiceInsertFallbackHUD().show(words);
            },
            [](AppState& h) { h.voiceInsertFallbackHUD().hide(); } },
        // A feature's panel (a voice command's preview waiting for its confirmation).
        { "a preview waiting for its confirmation",
            [&](AppState&) {
                previewAwaits = true;
                preview->setObjectName(previewAwaits ? u"awaits"_qs : u"done"_qs);
            },
            [&](AppState&) {
                previewAwaits = false;
                preview->setObjectName(previewAwaits ? u"awaits"_qs : u"done"_qs);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeHub();
        preview = std::make_unique<QObject>();
        previewAwaits = false;
        addHubVoicePanelThatAwaitsThePerson(*hub, *preview, [&] { return previewAwaits; },
            [&](QObject& context, std::function<void()> changed) {
                QObject::connect(preview.get(), &QObject::objectNameChanged, &context, std::move(changed));
            });
        const int sentBefore = eventCount(u"voice_process_done"_qs);
        const QUuid queued = queueAKeptTakeBehindABusyTake();
        const auto waits = [&] {
            const QList<HubKeptRecording> listed = hubKeptRecordings(*hub);
            return std::any_of(listed.cbegin(), listed.cend(), [&](const HubKeptRecording& k) { return k.id == queued && k.waitsToBeSent; });
        };
        ASSERT_TRUE(waits());

        c.leave(*hub);
        recording().setIsBusy(false);
        // The line's check is posted; what it would start runs from those events.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        EXPECT_TRUE(waits()) << "sent over what the person must read or place";
        EXPECT_FALSE(recording().voiceProcessingTask());

        c.dismiss(*hub);
        ASSERT_TRUE(waitUntil([&] { return eventCount(u"voice_process_done"_qs) > sentBefore; }, "the take in the line sent"));
        EXPECT_TRUE(waitUntil([&] { return !recording().voiceProcessingTask(); }, "the send to end"));
        EXPECT_EQ(eventCount(u"voice_process_done"_qs) - sentBefore, 1);
        discardHubKeptRecording(*hub, queued);
        hub.reset();
        preview.reset();
    }
}

// A panel that registers while a take already waits in the line (a feature's panel made after
// the press) holds the line as one registered before, and its end sends the take.
TEST_F(HubVoicePipelineTest, APanelRegisteredAfterTheTakeWaitsHoldsTheLineUntilItIsDone)
{
    makeHub();
    const int sentBefore = eventCount(u"voice_process_done"_qs);
    queueAKeptTakeBehindABusyTake();

    QObject panel;
    bool awaits = true;
    addHubVoicePanelThatAwaitsThePerson(*hub, panel, [&] { return awaits; },
        [&](QObject& context, std::function<void()> changed) {
            QObject::connect(&panel, &QObject::objectNameChanged, &context, std::move(changed));
        });
    recording().setIsBusy(false);
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(eventCount(u"voice_process_done"_qs), sentBefore) << "sent over the panel";
    EXPECT_FALSE(recording().voiceProcessingTask());

    awaits = false;
    panel.setObjectName(u"done"_qs);
    ASSERT_TRUE(waitUntil([&] { return eventCount(u"voice_process_done"_qs) > sentBefore; }, "the take sent once the panel is done"));
    EXPECT_TRUE(waitUntil([&] { return !recording().voiceProcessingTask(); }, "the send to end"));
    EXPECT_EQ(eventCount(u"voice_process_done"_qs) - sentBefore, 1);
    hub.reset();
}

// The ledger stays busy past the start's last read: its records wait for the next start (which
// finds History's entries of this run first), and a take sent again meanwhile is not dropped
// with the wait: it is sent, and the wait's card goes. The reads are made few (internal test
// mode) so that the start gives up at once.
TEST_F(HubVoicePipelineTest, ATakeWaitingWhenTheStartGivesUpOnTheLedgerIsSentNotDropped)
{
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    qputenv("VENKAL_TEST_LEDGER_READ_TRIES", "2");
    const auto restored = qScopeGuard([] {
        qunsetenv("VENKAL_INTERNAL_TEST_MODE");
        qunsetenv("VENKAL_TEST_LEDGER_READ_TRIES");
    });
    const QString ledgerPath = FileWritebackEffectLedger::defaultFilePath();
    ASSERT_FALSE(ledgerPath.isEmpty());
    RecordingSession session;
    session.id = QUuid::createUuid();
    session.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual);
    session.startedAt = hubTestEnvironment(defaults, storeDir.path(), lifecycle).now().addSecs(-600);
    FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    ASSERT_TRUE(store.keep(emptyTake(session.id), session.id, QDateTime::currentDateTimeUtc().addSecs(-3600),
        KeptRecordingSession::describe(session)));
    FileWritebackEffectLedger ledger(ledgerPath, [] { return QDateTime::currentDateTimeUtc(); });
    BoundedFileLock held;
    ASSERT_EQ(held.acquire(ledger.lockFilePath(), 0), QString());
    makeHub();
    control->offerKeptRecordingsAtStartup();
    sendHubKeptRecordingAgain(*hub, session.id);
    ASSERT_TRUE(hud().currentPresentation());
    ASSERT_EQ(hud().currentPresentation()->title.toStdString(), "Waiting to send");
    EXPECT_EQ(eventCount(u"voice_process_done"_qs), 0);

    ASSERT_TRUE(waitUntil([&] { return eventCount(u"voice_process_done"_qs) > 0; }, "the waiting take sent once the start gave up"));
    EXPECT_TRUE(held.isHeld()) << "the ledger was let go: the start did not give up";
    EXPECT_EQ(eventCount(u"voice_process_done"_qs), 1);
    EXPECT_TRUE(!hud().currentPresentation() || hud().currentPresentation()->title != QStringLiteral("Waiting to send"));
}

// While the start waits for the busy ledger, a take recorded in this run (its failure's Send
// again) has no words among the earlier runs' records: it is sent at once, not held.
TEST_F(HubVoicePipelineTest, ATakeOfThisRunIsSentAgainAtOnceWhileTheStartWaitsForTheLedger)
{
    const QString ledgerPath = FileWritebackEffectLedger::defaultFilePath();
    ASSERT_FALSE(ledgerPath.isEmpty());
    FileWritebackEffectLedger ledger(ledgerPath, [] { return QDateTime::currentDateTimeUtc(); });
    auto held = std::make_unique<BoundedFileLock>();
    ASSERT_EQ(held->acquire(ledger.lockFilePath(), 0), QString());
    makeHub();
    FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    const QUuid thisRun = keepRecording(store, VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), QDateTime::currentDateTimeUtc());
    control->offerKeptRecordingsAtStartup();
    sendHubKeptRecordingAgain(*hub, thisRun);
    EXPECT_TRUE(recording().voiceProcessingTask()) << "a take of this run held for the earlier runs' records";
    EXPECT_TRUE(waitUntil([&] { return !recording().voiceProcessingTask(); }, "the take sent again to end"));
    held.reset();
}

// A recording an earlier run left, kept at a start as the ninth, costs the oldest kept one its
// place: its offer says so, in the words a failure's panel uses, and the oldest alone went.
TEST_F(HubVoicePipelineTest, ALeftoverKeptAsTheNinthSaysTheOldestWasDiscardedInItsOffer)
{
    makeHub();
    FailedRecordingStore store(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QUuid> kept;
    for (int i = 0; i < FailedRecordingStore::kMaximumRecordings; ++i)
        kept << keepRecording(store, VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), now.addSecs(-600 + i * 10));

    // A take with sound in it, of no account, as a kill in Processing leaves one.
    QTemporaryDir temporary;
    const QString leftover = temporary.filePath(QStringLiteral("recording-%1.wav").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    QByteArray spoken;
    for (int i = 0; i < 16000; ++i) {
        const qint16 sample = (i % 40 < 20) ? 1200 : -1200;
        spoken.append(reinterpret_cast<const char*>(&sample), sizeof sample);
    }
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WavFileWriter::header(16000, 1, quint32(spoken.size())) + spoken);
    file.close();
    ASSERT_TRUE(keepHubLeftoverRecording(leftover));

    EXPECT_EQ(store.recordings().size(), FailedRecordingStore::kMaximumRecordings);
    EXPECT_FALSE(store.recording(kept.first())) << "the oldest made room";
    for (qsizetype i = 1; i < kept.size(); ++i)
        EXPECT_TRUE(store.recording(kept[i]));

    control->offerKeptRecordingsAtStartup();
    const std::optional<VoiceInsertFallbackHUDController::Presentation>& offer = hub->voiceInsertFallbackHUD().currentPresentation();
    ASSERT_TRUE(offer && offer->detail);
    EXPECT_EQ(offer->detail->toStdString(),
        "Send it again, or discard it. To keep this recording, the oldest kept recording was discarded.");
    // Said once: the next offer of it is the plain one.
    offer->onClose();
    control->offerKeptRecordingsAtStartup();
    ASSERT_TRUE(hub->voiceInsertFallbackHUD().currentPresentation());
    EXPECT_EQ(hub->voiceInsertFallbackHUD().currentPresentation()->detail.value_or(QString()).toStdString(),
        "Send it again, or discard it.");
}

// Takes of no account taken over by an account whose folder is full: the bound removes the
// oldest, and the offer that follows says so; the log alone was no word to the person.
TEST_F(HubVoicePipelineTest, ATakeOverPastTheBoundSaysTheOldestWasDiscardedInTheOffer)
{
    identity = std::make_unique<AuthServiceFixture>();
    makeHub();
    ASSERT_TRUE(waitUntil([&] { return hub->firebaseDataNamespace().has_value(); }, "the guest's data"));
    FailedRecordingStore guest(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/")
        + FailedRecordingStore::accountFolderName(hub->firebaseDataNamespace()));
    FailedRecordingStore local(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < FailedRecordingStore::kMaximumRecordings; ++i)
        keepRecording(guest, VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), now.addSecs(-600 + i * 10));
    for (int i = 0; i < 2; ++i)
        keepRecording(local, VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual), now.addSecs(-60 + i * 10));

    offerHubLeftoverRecordings(*hub);
    EXPECT_EQ(guest.recordings().size(), FailedRecordingStore::kMaximumRecordings);
    control->offerKeptRecordingsAtStartup();
    ASSERT_TRUE(waitUntil([&] { return hub->voiceInsertFallbackHUD().currentPresentation().has_value(); }, "the offer"));
    const std::optional<VoiceInsertFallbackHUDController::Presentation>& offer = hub->voiceInsertFallbackHUD().currentPresentation();
    ASSERT_TRUE(offer->detail);
    EXPECT_EQ(offer->detail->toStdString(),
        "Send it again, or discard it. To keep this recording, the oldest kept recording was discarded.");
}

// The kept words move with the data: a guest who signs up after a start without any account
// takes that start's data over, and its kept recordings with it: listed and offered under the
// guest, none left behind where no account looks.
TEST_F(HubVoicePipelineTest, AGuestWhoSignsUpLaterTakesOverTheKeptRecordingsOfTheStartBeforeAnyAccount)
{
    identity = std::make_unique<AuthServiceFixture>();
    guestBeforeStart = false;
    makeHub();
    ASSERT_FALSE(hub->firebaseDataNamespace());
    FailedRecordingStore local(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/local"));
    const QUuid kept = keepRecording(local, VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::german),
        QDateTime::currentDateTimeUtc().addSecs(-60));
    ASSERT_EQ(hubKeptRecordings(*hub).size(), 1);

    identity->signInGuest();
    ASSERT_TRUE(waitUntil([&] { return hub->firebaseDataNamespace().has_value(); }, "the guest's data"));
    const QList<HubKeptRecording> listed = hubKeptRecordings(*hub);
    ASSERT_EQ(listed.size(), 1) << "the guest's History lists the recording";
    EXPECT_EQ(listed[0].id, kept);
    EXPECT_TRUE(local.recordings().isEmpty());
    const FailedRecordingStore guest(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/")
        + FailedRecordingStore::accountFolderName(hub->firebaseDataNamespace()));
    ASSERT_EQ(guest.kept().size(), 1);
    EXPECT_EQ(guest.kept()[0].about.value(u"operation"_qs).toString(), u"aiTranslation"_qs) << "what it was for moved with it";
}

// A take whose account went while it was under way (a refused sign-in) belongs to no account the
// program can still reach: it is listed to send or discard where the person is now, signed out
// or the guest that follows, and never left in the folder of an account nobody here signs in to.
TEST_F(HubVoicePipelineTest, ATakeWhoseAccountWentIsListedWhereThePersonIsNow)
{
    identity = std::make_unique<AuthServiceFixture>();
    guestBeforeStart = false;
    makeHub();
    ASSERT_FALSE(hub->firebaseDataNamespace());
    const QString gone = QStringLiteral("firebase.person-1.live");
    const FailedRecordingStore goneFolder(AppFolders::applicationSupport() + QStringLiteral("/Venkal/FailedRecordings/")
        + FailedRecordingStore::accountFolderName(gone));
    const auto listed = [&] {
        QList<QUuid> ids;
        for (const HubKeptRecording& kept : hubKeptRecordings(*hub))
            ids << kept.id;
        return ids;
    };
    const auto keepTakeOfTheGoneAccount = [&] {
        RecordingSession session;
        session.id = QUuid::createUuid();
        session.operation = VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
        session.startedAt = QDateTime::currentDateTimeUtc();
        session.homeWorkflowActivityScope.firebaseDataNamespace = gone;
        EXPECT_TRUE(keepHubRecording(*hub, emptyTake(session.id), session));
        return session.id;
    };

    const QUuid keptSignedOut = keepTakeOfTheGoneAccount();
    EXPECT_EQ(listed(), QList<QUuid> { keptSignedOut }) << "listed while nobody is signed in";
    identity->signInGuest();
    ASSERT_TRUE(waitUntil([&] { return hub->firebaseDataNamespace().has_value(); }, "the guest's data"));
    EXPECT_EQ(listed(), QList<QUuid> { keptSignedOut }) << "the guest that follows lists it";

    const QUuid keptUnderTheGuest = keepTakeOfTheGoneAccount();
    EXPECT_EQ(listed().size(), 2) << "one kept once the guest had taken the account's place";
    EXPECT_TRUE(listed().contains(keptUnderTheGuest));
    EXPECT_TRUE(goneFolder.recordings().isEmpty()) << "nothing waits where nobody looks";

    discardHubKeptRecording(*hub, keptSignedOut);
    EXPECT_EQ(listed(), QList<QUuid> { keptUnderTheGuest }) << "and each can be discarded";
}

// In internal test mode a failed recording worth keeping is kept private, and the error center
// names the copy.
TEST_F(HubVoicePipelineTest, AKeptFailedRecordingIsNamedInTheErrorCenter)
{
    qputenv("VENKAL_INTERNAL_TEST_MODE", "1");
    dictate(false);
    const AppErrorLogEntry* entry = newestError();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->title, u"No microphone audio captured"_qs);
    const QString kept = entry->context.value(u"preserved_audio_path"_qs);
    ASSERT_FALSE(kept.isEmpty()) << "the entry does not name the kept recording";
    ASSERT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(QFileInfo(kept).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_FALSE(QFileInfo::exists(recordedFile)) << "the original stays only as the kept copy";
    expectFailureOutcome(entry->detail, true);
}

} // namespace
} // namespace venkal::testing
