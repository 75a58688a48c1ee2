#include "app/assistants/history/expression_history_store.h"
#include "app/assistants/workspace/expression_workspace_store.h"
#include "app/learning/cards/learning_card_outcome.h"
#include "app/learning/cards/learning_card_text_basis.h"
#include "app/learning/personal_dictionary_store.h"
#include "app/onboarding/venkal_onboarding_progress.h"
#include "app/settings/settings_store.h"
#include "app/storage/background_file_store.h"
#include "app/workflows/connected_app_transport_preference_store.h"
#include "platform/fake/in_memory_secret_store.h"
#include "platform/linux/json_user_defaults.h"
#include "platform/system/process/after_first_window.h"
#include "tests/app/storage/held_writer.h"
#include "tests/support/files/file_permissions.h"
#include "tests/support/runner/test_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace venkal {
namespace {

using namespace std::chrono_literals;

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct HistoryChange;

// Each store a person changes by one action, over a defaults domain and a file store whose
// coalescing delays never come due in a test's time (the file store's timer is never fired,
// the domain's delay is an hour): whatever reaches the disk got there because the save asked
// for it. A later start reads only the disk, so that is what a kill right after the action
// leaves.
class OneActionSavesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_defaults = std::make_shared<JsonUserDefaults>(QStringLiteral("com.example.saves"), m_root.filePath("defaults"), 1h);
        m_files = std::make_shared<BackgroundFileStore>(m_root.filePath("Store"), 1h, QStringLiteral("com.example.saves"),
            [](BackgroundFileStore::Clock::duration, std::function<void()>) { });
    }

    // The value under the key as the domain's document on disk holds it.
    QVariant onDisk(const QString& key) const
    {
        return JsonUserDefaults(QStringLiteral("com.example.saves"), m_root.filePath("defaults")).object(key);
    }
    QByteArray fileOf(const QString& storageKey) const { return fileBytes(m_files->fileURL(storageKey)); }
    // A file store over `folder` as one start of the program opens it, its timer never fired.
    static std::shared_ptr<BackgroundFileStore> filesIn(const QTemporaryDir& folder)
    {
        return std::make_shared<BackgroundFileStore>(folder.filePath("Store"), 1h, QStringLiteral("com.example.saves"),
            [](BackgroundFileStore::Clock::duration, std::function<void()>) { });
    }
    // `value` (changed by `before`, when given) saved by a store of the given kind at an earlier
    // start and written; then the file store of the start that the test kills, over the same folder
    // (no key when the earlier start could not write it).
    struct NextStart {
        QString key;
        std::shared_ptr<BackgroundFileStore> files;
        // The document as that start finds it.
        QByteArray document;
    };
    template <class Store, class Value>
    NextStart startAfterSaving(const QTemporaryDir& folder, Value& value, const std::function<void(Value&)>& before)
    {
        if (before)
            before(value);
        const auto earlier = filesIn(folder);
        Store stored(m_defaults, earlier);
        stored.save(value);
        const QString key = stored.storage().currentStorageKey(Store::storageKey());
        if (!earlier->writeNow(key) || QFile::exists(earlier->recordURL(key))) {
            ADD_FAILURE() << "the earlier start's document was not written whole, its record gone";
            return {};
        }
        const auto next = filesIn(folder);
        return { key, next, fileBytes(next->fileURL(key)) };
    }

    // `delivered` put at the top of the shown `history` and saved, then `change` made to it and
    // saved: the two saves of a dictation and what the person did next, which a held writer keeps
    // from the disk as a kill would.
    static void deliverThenChange(ExpressionHistoryStore& store, QList<ExpressionHistoryEntry>& history,
        const ExpressionHistoryEntry& delivered, const std::function<void(QList<ExpressionHistoryEntry>&)>& change)
    {
        history.prepend(delivered);
        store.save(history);
        change(history);
        store.save(history);
    }

    void expectTheShownHistoryAtTheNextStart(
        const HistoryChange& change, std::initializer_list<std::pair<const char*, int>> outputs, const char* lost);

    QTemporaryDir m_root;
    std::shared_ptr<JsonUserDefaults> m_defaults;
    std::shared_ptr<BackgroundFileStore> m_files;
};

PersonalDictionaryEntry term(const QString& preferred)
{
    return PersonalDictionaryEntry::make(QUuid::createUuid(), preferred, {}, {}, PersonalDictionaryEntrySource::manual,
        PersonalDictionaryApplicationMode::protectedTerm);
}

// A term deleted in the Studio stays deleted: the second save, the deletion, is on disk too,
// so the worker does not stop after its first prompt write.
TEST_F(OneActionSavesTest, ADictionaryTermAddedAndThenDeletedIsSoOnDisk)
{
    PersonalDictionaryStore store(m_defaults);
    const PersonalDictionaryEntry kept = term(QStringLiteral("Kubernetes"));
    const PersonalDictionaryEntry deleted = term(QStringLiteral("Zanzibar"));
    const QString key = store.storage().currentStorageKey(PersonalDictionaryStore::storageKey());
    const auto terms = [&] {
        const auto decoded = PersonalDictionaryStore::decode(onDisk(key).toByteArray());
        QStringList preferred;
        for (const PersonalDictionaryEntry& entry : decoded.value_or(QList<PersonalDictionaryEntry> {}))
            preferred.append(entry.preferred);
        return preferred;
    };

    ASSERT_TRUE(store.saveReportingFailure({ kept, deleted }));
    ASSERT_TRUE(testing::waitUntil([&] { return terms() == QStringList { "Kubernetes", "Zanzibar" }; }, "the added term on disk"));
    ASSERT_TRUE(store.saveReportingFailure({ kept }));
    EXPECT_TRUE(testing::waitUntil([&] { return terms() == QStringList { "Kubernetes" }; }, "the deletion on disk"));
}

TEST_F(OneActionSavesTest, ASettingAndASetupStepAreOnDiskWithoutTheDomainsDelay)
{
    auto secrets = std::make_shared<InMemorySecretStore>();
    SettingsStore settings(m_defaults, secrets, [] { return QStringList { "en-GB" }; },
        [] { return QDateTime(QDate(2026, 3, 9), QTime(23, 30), QTimeZone::utc()); });
    AppSettings changed = settings.load();
    changed.interfaceLanguage = changed.interfaceLanguage == InterfaceLanguage::english ? InterfaceLanguage::chinese
                                                                                        : InterfaceLanguage::english;
    ASSERT_TRUE(testing::resultOf(settings.save(changed)));
    EXPECT_TRUE(testing::waitUntil([&] {
        const QVariant stored = onDisk(SettingsStore::key);
        return stored.isValid() && stored.toByteArray() == m_defaults->dataValue(SettingsStore::key);
    }, "the changed setting on disk"));

    VenkalOnboardingProgress progress(m_defaults);
    progress.setSmartActionsDemoCompleted(true);
    EXPECT_TRUE(testing::waitUntil(
        [&] { return onDisk(VenkalOnboardingProgress::smartActionsDemoCompletedKey).toBool(); }, "the finished step on disk"));
}

// The History (an entry, then its learning card's save of the same list) and the workspace (an
// assistant, a snippet, the setup sheet's progress) are documents of the file store.
TEST_F(OneActionSavesTest, AHistorySaveAndAWorkspaceSaveAreOnDiskWithoutTheFileStoresDelay)
{
    ExpressionHistoryStore history(m_defaults, m_files);
    const QString historyKey = history.storage().currentStorageKey(ExpressionHistoryStore::storageKey());
    for (const QString& output : { QStringLiteral("first-entry-text"), QStringLiteral("the-entry-with-its-card") }) {
        ExpressionHistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.createdAt = QDateTime(QDate(2026, 12, 16), QTime(11, 59), QTimeZone::utc());
        entry.outputText = output;
        history.save({ entry });
        EXPECT_TRUE(testing::waitUntil([&] { return fileOf(historyKey).contains(output.toUtf8()); }, "the history save on disk"));
    }

    ExpressionWorkspaceStore workspaces(m_defaults, m_files);
    ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace(InterfaceLanguage::english);
    const QDateTime made(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc());
    workspace.commonTexts.append({ QUuid::createUuid(), QStringLiteral("Sign-off"), QStringLiteral("snippet-body-kept"), made, made, 0, {} });
    workspaces.save(workspace);
    const QString workspaceKey = workspaces.storage().currentStorageKey(ExpressionWorkspaceStore::storageKey());
    EXPECT_TRUE(testing::waitUntil([&] { return fileOf(workspaceKey).contains("snippet-body-kept"); }, "the new snippet on disk"));
}


struct WorkspaceChange {
    const char* name;
    std::function<void(ExpressionWorkspace&)> before;
    // One or more saves, each a change the window shows done at once.
    std::vector<std::function<void(ExpressionWorkspace&)>> saves;
    // A member of the document the saves leave as it was.
    QByteArray untouched;
};

CommonTextSnippet snippet(const QString& body)
{
    const QDateTime made(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc());
    return { QUuid::createUuid(), QStringLiteral("Sign-off"), body, made, made, 0, {} };
}

// A workspace change the window showed done, with the writer never getting to it (a kill right
// after the action): the next start reads it all the same, and writes it into the document.
TEST_F(OneActionSavesTest, AWorkspaceChangeTheWriterNeverWroteIsThereAtTheNextStart)
{
    const CommonTextSnippet kept = snippet(QStringLiteral("snippet-kept"));
    const std::vector<WorkspaceChange> changes {
        { "a snippet added", {}, { [](ExpressionWorkspace& w) { w.commonTexts.append(snippet(QStringLiteral("snippet-added"))); } }, "\"agents\"" },
        { "a snippet deleted", [&](ExpressionWorkspace& w) { w.commonTexts.append(kept); },
            { [](ExpressionWorkspace& w) { w.commonTexts.clear(); } }, "\"agents\"" },
        { "a setting switched off", {}, { [](ExpressionWorkspace& w) { w.inputPreferences.contextSharingEnabled = false; } }, "\"agents\"" },
        { "an assistant's instructions saved", {},
            { [](ExpressionWorkspace& w) { w.agents.first().instructions = QStringLiteral("instructions-saved"); } },
            "\"inputPreferences\"" },
        { "the setup sheet's step reached", {},
            { [](ExpressionWorkspace& w) { w.onboardingProgress = ExpressionWorkspace::OnboardingProgress { 3, {}, true }; } },
            "\"agents\"" },
        { "the setup sheet finished, its progress gone",
            [](ExpressionWorkspace& w) { w.onboardingProgress = ExpressionWorkspace::OnboardingProgress { 3, {}, {} }; },
            { [](ExpressionWorkspace& w) {
                w.onboardingProgress.reset();
                w.hasCompletedOnboarding = true;
            } },
            "\"agents\"" },
        { "two changes, one after the other", {},
            { [](ExpressionWorkspace& w) { w.commonTexts.append(snippet(QStringLiteral("snippet-first"))); },
                [](ExpressionWorkspace& w) { w.inputPreferences.smartCorrectionEnabled = false; } },
            "\"agents\"" },
    };
    for (const WorkspaceChange& change : changes) {
        SCOPED_TRACE(change.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const auto filesAt = [&] { return filesIn(folder); };
        ExpressionWorkspace workspace = ExpressionWorkspace::defaultWorkspace(InterfaceLanguage::english);
        const auto [key, killed, unchanged] = startAfterSaving<ExpressionWorkspaceStore>(folder, workspace, change.before);
        ASSERT_FALSE(key.isEmpty());
        ExpressionWorkspaceStore before(m_defaults, killed);
        ASSERT_TRUE(before.loadRaw(InterfaceLanguage::english).has_value());
        testing::HeldWriter held(*killed);
        for (const auto& save : change.saves) {
            save(workspace);
            before.save(workspace);
        }
        EXPECT_FALSE(fileBytes(killed->recordURL(key)).contains(change.untouched))
            << "the record holds a member the change left as it was";
        ASSERT_EQ(fileBytes(killed->fileURL(key)), unchanged) << "the held writer wrote after all";

        const auto next = filesAt();
        ExpressionWorkspaceStore restarted(m_defaults, next);
        const std::optional<ExpressionWorkspace> read = restarted.loadRaw(InterfaceLanguage::english);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->toJson(), workspace.normalized().toJson()) << "the change the window showed is lost";
        ASSERT_TRUE(next->writeNow(key));
        EXPECT_EQ(ExpressionWorkspace::decode(fileBytes(next->fileURL(key)))->toJson(), workspace.normalized().toJson())
            << "the start did not write the change into the document";
        EXPECT_FALSE(QFile::exists(next->recordURL(key))) << "the record outlived the document that holds it";
        held.release();
    }
}

struct DefaultsChange {
    const char* name;
    // The state the window shows before the action, written at an earlier start.
    std::function<void(const std::shared_ptr<UserDefaults>&)> before;
    // The one action, the window showing it done.
    std::function<void(const std::shared_ptr<UserDefaults>&)> action;
    // Whether a start over these defaults shows the action done.
    std::function<bool(const std::shared_ptr<UserDefaults>&)> shownDone;
};

// The domain's writer never starts while the program's first window is held back: a change
// made then is what a kill before its write leaves.
struct WriterHeldForTheWindow {
    WriterHeldForTheWindow() { AfterFirstWindow::hold(); }
    ~WriterHeldForTheWindow() { AfterFirstWindow::release(); }
};

AppSettings settingsOf(const std::shared_ptr<UserDefaults>& defaults)
{
    return SettingsStore(defaults, std::make_shared<InMemorySecretStore>(), [] { return QStringList { "en-GB" }; },
        [] { return QDateTime(QDate(2026, 3, 9), QTime(23, 30), QTimeZone::utc()); })
        .load();
}

// A change of the defaults domain the window showed done, its write never made (a kill right
// after the action): the next start shows it all the same, and writes it into the document.
TEST_F(OneActionSavesTest, ADefaultsChangeTheWriterNeverWroteIsThereAtTheNextStart)
{
    const PersonalDictionaryEntry kept = term(QStringLiteral("Kubernetes"));
    const PersonalDictionaryEntry deleted = term(QStringLiteral("Zanzibar"));
    const auto terms = [](const std::shared_ptr<UserDefaults>& defaults) {
        QStringList preferred;
        for (const PersonalDictionaryEntry& entry : PersonalDictionaryStore(defaults).load())
            preferred.append(entry.preferred);
        return preferred;
    };
    const auto saveSettings = [](const std::shared_ptr<UserDefaults>& defaults, InterfaceLanguage language) {
        SettingsStore settings(defaults, std::make_shared<InMemorySecretStore>(), [] { return QStringList { "en-GB" }; },
            [] { return QDateTime(QDate(2026, 3, 9), QTime(23, 30), QTimeZone::utc()); });
        AppSettings changed = settings.load();
        changed.interfaceLanguage = language;
        ASSERT_TRUE(testing::resultOf(settings.save(changed)));
    };
    const ConnectedAppTransportPreferenceKey flomoOfTheAccount { QStringLiteral("uid-1"), QStringLiteral("live"), ConnectedAppID::flomo };
    const auto transports = [](const std::shared_ptr<UserDefaults>& defaults) {
        return ConnectedAppTransportPreferenceStore(*defaults, ConnectedAppTransportPreferenceStore::standardStorageKey());
    };
    const std::vector<DefaultsChange> changes {
        { "a dictionary term deleted",
            [&](const auto& defaults) { ASSERT_TRUE(PersonalDictionaryStore(defaults).saveReportingFailure({ kept, deleted })); },
            [&](const auto& defaults) { ASSERT_TRUE(PersonalDictionaryStore(defaults).saveReportingFailure({ kept })); },
            [&](const auto& defaults) { return terms(defaults) == QStringList { "Kubernetes" }; } },
        { "a dictionary term added", {},
            [&](const auto& defaults) { ASSERT_TRUE(PersonalDictionaryStore(defaults).saveReportingFailure({ kept })); },
            [&](const auto& defaults) { return terms(defaults) == QStringList { "Kubernetes" }; } },
        { "the interface language switched",
            [&](const auto& defaults) { saveSettings(defaults, InterfaceLanguage::english); },
            [&](const auto& defaults) { saveSettings(defaults, InterfaceLanguage::chinese); },
            [](const auto& defaults) { return settingsOf(defaults).interfaceLanguage == InterfaceLanguage::chinese; } },
        { "a setup step finished", {},
            [](const auto& defaults) { VenkalOnboardingProgress(defaults).setSmartActionsDemoCompleted(true); },
            [](const auto& defaults) { return VenkalOnboardingProgress(defaults).smartActionsDemoCompleted(); } },
        { "a way to reach an app chosen", {},
            [&](const auto& defaults) {
                transports(defaults).recordExplicit(flomoOfTheAccount, ConnectedAppTransportKind::webhook, QDateTime::currentDateTimeUtc());
            },
            [&](const auto& defaults) {
                return transports(defaults).preferredTransports(flomoOfTheAccount.accountScope, flomoOfTheAccount.environment)
                    .value(ConnectedAppID::flomo) == ConnectedAppTransportKind::webhook;
            } },
    };
    const QString untouchedKey = QStringLiteral("example.untouched");
    for (const DefaultsChange& change : changes) {
        SCOPED_TRACE(change.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const auto domainAt = [&] {
            return std::make_shared<JsonUserDefaults>(QStringLiteral("com.example.saves"), folder.filePath("defaults"), 1h);
        };
        {
            const auto earlier = domainAt();
            earlier->set(untouchedKey, QStringLiteral("untouched-value"));
            if (change.before)
                change.before(earlier);
            earlier->synchronize();
            ASSERT_FALSE(QFile::exists(earlier->filePath() + ".changes")) << "a written document holds its record";
        }

        WriterHeldForTheWindow held;
        const auto killed = domainAt();
        const QByteArray unchanged = fileBytes(killed->filePath());
        change.action(killed);
        ASSERT_TRUE(change.shownDone(killed));
        ASSERT_EQ(fileBytes(killed->filePath()), unchanged) << "the held writer wrote after all";
        EXPECT_FALSE(fileBytes(killed->filePath() + ".changes").contains("untouched-value"))
            << "the record holds a value the change left as it was";

        const auto next = domainAt();
        EXPECT_TRUE(change.shownDone(next)) << "the change the window showed is lost";
        EXPECT_EQ(next->object(untouchedKey), QStringLiteral("untouched-value"));
        next->synchronize();
        EXPECT_FALSE(QFile::exists(next->filePath() + ".changes")) << "the record outlived the document that holds it";
        EXPECT_TRUE(change.shownDone(domainAt())) << "the start did not write the change into the document";
    }
}

LearningCardOutcome cardOutcome(LearningCardStatus status, qint64 chars)
{
    LearningCardOutcome outcome;
    outcome.status = status;
    outcome.chars = chars;
    outcome.durationMs = 1200;
    return outcome;
}

// An entry of History made on the test's day, at 11:`minute`.
ExpressionHistoryEntry historyEntry(const char* output, int minute)
{
    ExpressionHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = QDateTime(QDate(2026, 12, 16), QTime(11, minute), QTimeZone::utc());
    entry.outputText = QString::fromLatin1(output);
    return entry;
}

struct HistoryChange {
    const char* name;
    std::function<void(QList<ExpressionHistoryEntry>&)> before;
    // One or more saves, each a change the window shows at once.
    std::vector<std::function<void(QList<ExpressionHistoryEntry>&)>> saves;
};

// History of entries with `outputs` (at 11:`minute`), changed by `change.before` and written at an
// earlier start; then the saves of `change` made at the next start, its writer held (a kill right
// after them): the start after that reads what the window showed, and writes it into the document.
// What the saves record names entries by their ids, never the rest of History.
void OneActionSavesTest::expectTheShownHistoryAtTheNextStart(
    const HistoryChange& change, std::initializer_list<std::pair<const char*, int>> outputs, const char* lost)
{
    SCOPED_TRACE(change.name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QList<ExpressionHistoryEntry> history;
    for (const auto& [output, minute] : outputs)
        history.append(historyEntry(output, minute));
    const auto [key, killed, unchanged] = startAfterSaving<ExpressionHistoryStore>(folder, history, change.before);
    ASSERT_FALSE(key.isEmpty());
    ExpressionHistoryStore before(m_defaults, killed);
    // As a start reads them: the output's count is made on load.
    history = before.load();
    ASSERT_EQ(history.size(), qsizetype(outputs.size()));
    testing::HeldWriter held(*killed);
    for (const auto& save : change.saves) {
        save(history);
        before.save(history);
    }
    ASSERT_EQ(fileBytes(killed->fileURL(key)), unchanged) << "the held writer wrote after all";
    EXPECT_FALSE(fileBytes(killed->recordURL(key)).contains("entry-text")) << "the record holds more of History than ids";

    const auto next = filesIn(folder);
    ExpressionHistoryStore restarted(m_defaults, next);
    EXPECT_EQ(restarted.load(), history) << lost;
    ASSERT_TRUE(next->writeNow(key));
    EXPECT_FALSE(QFile::exists(next->recordURL(key))) << "the record outlived the document that holds it";
    EXPECT_EQ(ExpressionHistoryStore(m_defaults, filesIn(folder)).load(), history)
        << "the start did not write the change into the document";
    held.release();
}

// A learning card the window showed, its History write never made (a kill right after it): the
// next start shows it all the same, and writes it into the document. What the save records
// names the entry by its id and holds its learning card only, never the rest of History.
TEST_F(OneActionSavesTest, ALearningCardTheWriterNeverWroteIsThereAtTheNextStart)
{
    const std::vector<HistoryChange> changes {
        { "a card shown", {}, { [](auto& h) { h[1].learningCard = cardOutcome(LearningCardStatus::empty, 11); } } },
        { "a card and its basis shown", {},
            { [](auto& h) {
                h[0].learningCard = cardOutcome(LearningCardStatus::empty, 12);
                h[0].learningCardBasis = LearningCardTextBasis { QStringLiteral("basis-source"), QStringLiteral("basis-translation") };
            } } },
        { "a card replaced by its later outcome", [](auto& h) { h[1].learningCard = cardOutcome(LearningCardStatus::empty, 13); },
            { [](auto& h) { h[1].learningCard = cardOutcome(LearningCardStatus::failed, 14); } } },
        { "a card taken off", [](auto& h) { h[1].learningCard = cardOutcome(LearningCardStatus::empty, 15); },
            { [](auto& h) { h[1].learningCard = std::nullopt; } } },
        { "two cards, one after the other", {},
            { [](auto& h) { h[0].learningCard = cardOutcome(LearningCardStatus::empty, 16); },
                [](auto& h) { h[1].learningCard = cardOutcome(LearningCardStatus::failed, 17); } } },
    };
    for (const HistoryChange& change : changes) {
        expectTheShownHistoryAtTheNextStart(
            change, { { "newer-entry-text", 30 }, { "older-entry-text", 10 } }, "the card the window showed is lost");
    }
}

// A kill between History's write and the drop of the card lines that write holds: a card shown
// (a line), then taken off by a save that also puts a new entry first, which records no line (it
// changed more than cards). The next start keeps the card off, as the document holds it.
TEST_F(OneActionSavesTest, ACardLineTheWrittenHistoryHoldsIsNotAppliedAgainAfterAKillBeforeItsDrop)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QList<ExpressionHistoryEntry> history { historyEntry("older-entry-text", 10) };
    const auto [key, killed, unchanged] = startAfterSaving<ExpressionHistoryStore>(folder, history, {});
    ASSERT_FALSE(key.isEmpty());
    if (!test::keepsFileMarks(folder.filePath("Store")))
        GTEST_SKIP() << "the folder's file system keeps no extended attributes";
    ExpressionHistoryStore before(m_defaults, killed);
    history = before.load();
    QByteArray recordAtTheKill;
    {
        testing::HeldWriter held(*killed);
        history[0].learningCard = cardOutcome(LearningCardStatus::empty, 31);
        before.save(history);
        recordAtTheKill = fileBytes(killed->recordURL(key));
        ASSERT_FALSE(recordAtTheKill.isEmpty()) << "the card was not recorded";
        history[0].learningCard = std::nullopt;
        history.prepend(historyEntry("newer-entry-text", 40));
        before.save(history);
    }
    ASSERT_TRUE(killed->writeNow(key));
    ASSERT_FALSE(QFile::exists(killed->recordURL(key))) << "the document holds the card's line";
    // The record as a kill before its drop leaves it.
    QFile record(killed->recordURL(key));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    ASSERT_EQ(record.write(recordAtTheKill), recordAtTheKill.size());
    record.close();

    ExpressionHistoryStore restarted(m_defaults, filesIn(folder));
    const QList<ExpressionHistoryEntry> read = restarted.load();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].id, history[0].id);
    EXPECT_EQ(read[1].id, history[1].id);
    EXPECT_EQ(read[1].learningCard, history[1].learningCard) << "the card taken off came back at the start";
    ExpressionHistoryEntry again = history[1];
    EXPECT_FALSE(restarted.takeRecordedLearning(again)) << "the card held by the document was handed over again";
}

// A card shown on an entry whose own write the kill cut short too: the next start's History
// lacks the entry, which its delivery's kept record puts back later in that start. The card
// waits for it in the record, goes onto it once, and is written with it.
TEST_F(OneActionSavesTest, ACardOnAnEntryTheWriterNeverWroteGoesOntoItWhenTheEntryComesBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QList<ExpressionHistoryEntry> history { historyEntry("older-entry-text", 10) };
    const auto [key, killed, unchanged] = startAfterSaving<ExpressionHistoryStore>(folder, history, {});
    ASSERT_FALSE(key.isEmpty());
    ExpressionHistoryStore before(m_defaults, killed);
    history = before.load();
    const ExpressionHistoryEntry delivered = historyEntry("newer-entry-text", 30);
    testing::HeldWriter held(*killed);
    deliverThenChange(before, history, delivered, [](auto& h) { h[0].learningCard = cardOutcome(LearningCardStatus::empty, 21); });
    ASSERT_EQ(fileBytes(killed->fileURL(key)), unchanged) << "the held writer wrote after all";

    const auto next = filesIn(folder);
    ExpressionHistoryStore restarted(m_defaults, next);
    const QList<ExpressionHistoryEntry> read = restarted.load();
    ASSERT_EQ(read.size(), 1) << "the entry's own write was made after all";
    EXPECT_TRUE(QFile::exists(next->recordURL(key))) << "the card went with the record before its entry came back";
    ExpressionHistoryEntry recovered = delivered;
    ASSERT_TRUE(restarted.takeRecordedLearning(recovered)) << "the card the window showed is lost";
    EXPECT_EQ(recovered.learningCard, history[0].learningCard);
    ExpressionHistoryEntry again = delivered;
    EXPECT_FALSE(restarted.takeRecordedLearning(again)) << "the card was given twice";
    EXPECT_FALSE(again.learningCard.value().has_value());
    restarted.save({ recovered, read.constFirst() });
    ASSERT_TRUE(next->writeNow(key));
    EXPECT_FALSE(QFile::exists(next->recordURL(key))) << "the record outlived the document that holds it";
    const QList<ExpressionHistoryEntry> written = ExpressionHistoryStore(m_defaults, filesIn(folder)).load();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written.constFirst().learningCard, history[0].learningCard) << "the card was not written with its entry";
    held.release();
}

// An entry deleted from History, the window's row gone at once, its History write never made (a
// kill right after the delete): the next start lists it deleted all the same, and writes that.
// What the save records names the entries by their ids, never their texts.
TEST_F(OneActionSavesTest, AHistoryEntryTheWriterNeverWroteDeletedStaysDeletedAtTheNextStart)
{
    const auto without = [](QList<ExpressionHistoryEntry>& h, qsizetype at) { h.removeAt(at); };
    const std::vector<HistoryChange> changes {
        { "an entry deleted", {}, { [&](auto& h) { without(h, 1); } } },
        { "an entry with its card deleted", [](auto& h) { h[0].learningCard = cardOutcome(LearningCardStatus::empty, 18); },
            { [&](auto& h) { without(h, 0); } } },
        { "a card shown, then another entry deleted", {},
            { [](auto& h) { h[2].learningCard = cardOutcome(LearningCardStatus::empty, 19); }, [&](auto& h) { without(h, 0); } } },
        { "two entries deleted, one after the other", {}, { [&](auto& h) { without(h, 2); }, [&](auto& h) { without(h, 0); } } },
        { "the whole History cleared", {}, { [](auto& h) { h.clear(); } } },
    };
    for (const HistoryChange& change : changes) {
        expectTheShownHistoryAtTheNextStart(change,
            { { "newest-entry-text", 40 }, { "newer-entry-text", 30 }, { "older-entry-text", 10 } },
            "a deleted entry came back at the start");
    }
}

// An entry deleted before its own write, both cut short by the kill: its delivery's kept record
// would put it back later in the next start; the record's delete keeps it out, once.
TEST_F(OneActionSavesTest, AnEntryDeletedBeforeItsOwnWriteIsNotPutBackByItsDelivery)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QList<ExpressionHistoryEntry> history { historyEntry("older-entry-text", 10) };
    const auto [key, killed, unchanged] = startAfterSaving<ExpressionHistoryStore>(folder, history, {});
    ASSERT_FALSE(key.isEmpty());
    ExpressionHistoryStore before(m_defaults, killed);
    history = before.load();
    const ExpressionHistoryEntry delivered = historyEntry("newer-entry-text", 30);
    testing::HeldWriter held(*killed);
    deliverThenChange(before, history, delivered, [](auto& h) { h.removeFirst(); });
    ASSERT_EQ(fileBytes(killed->fileURL(key)), unchanged) << "the held writer wrote after all";

    ExpressionHistoryStore restarted(m_defaults, filesIn(folder));
    EXPECT_EQ(restarted.load(), history);
    EXPECT_TRUE(restarted.takeRecordedRemoval(delivered.id)) << "the delivery would put the deleted entry back";
    EXPECT_FALSE(restarted.takeRecordedRemoval(delivered.id)) << "the delete was handed over twice";
    EXPECT_FALSE(restarted.takeRecordedRemoval(history.constFirst().id)) << "an entry still listed read as deleted";
    held.release();
}

// A new profile's first History entry, its card shown or the entry deleted, and a kill before
// History was ever written: the next start finds no document, only the record. The record is
// History's to replay, never patched into a document of members that History cannot read (told
// as damaged, kept aside, the card or delete gone): the card goes onto the entry when its
// delivery puts it back, the delete keeps it out.
TEST_F(OneActionSavesTest, AFirstHistoryKilledBeforeItsWriteKeepsItsEntrysCardOrDelete)
{
    struct Case {
        const char* name;
        bool deleted;
    };
    for (const Case& change : { Case { "its card shown", false }, Case { "the entry deleted", true } }) {
        SCOPED_TRACE(change.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const auto killed = filesIn(folder);
        ExpressionHistoryStore before(m_defaults, killed);
        const QString key = before.storage().currentStorageKey(ExpressionHistoryStore::storageKey());
        QList<ExpressionHistoryEntry> history = before.load();
        ASSERT_TRUE(history.isEmpty());
        const ExpressionHistoryEntry delivered = historyEntry("first-entry-text", 30);
        testing::HeldWriter held(*killed);
        deliverThenChange(before, history, delivered, [&](auto& h) {
            if (change.deleted)
                h.clear();
            else
                h[0].learningCard = cardOutcome(LearningCardStatus::empty, 21);
        });
        ASSERT_FALSE(QFile::exists(killed->fileURL(key))) << "the held writer wrote after all";

        const auto next = filesIn(folder);
        ExpressionHistoryStore restarted(m_defaults, next);
        EXPECT_TRUE(restarted.load().isEmpty());
        EXPECT_EQ(QDir(folder.filePath("Store")).entryList(QDir::Files), QStringList { QFileInfo(next->recordURL(key)).fileName() })
            << "the record was read as History's document";
        ExpressionHistoryEntry recovered = delivered;
        if (change.deleted) {
            EXPECT_TRUE(restarted.takeRecordedRemoval(delivered.id)) << "the delivery would put the deleted entry back";
            EXPECT_FALSE(restarted.takeRecordedLearning(recovered));
        } else {
            ASSERT_TRUE(restarted.takeRecordedLearning(recovered)) << "the card the window showed is lost";
            EXPECT_EQ(recovered.learningCard, history[0].learningCard);
            EXPECT_FALSE(restarted.takeRecordedRemoval(delivered.id)) << "the entry with its card read as deleted";
        }
        const QList<ExpressionHistoryEntry> restored
            = change.deleted ? QList<ExpressionHistoryEntry> {} : QList<ExpressionHistoryEntry> { recovered };
        restarted.save(restored);
        ASSERT_TRUE(next->writeNow(key)) << "the start's History was not written";
        EXPECT_FALSE(QFile::exists(next->recordURL(key))) << "the record outlived the document that holds it";
        const QList<ExpressionHistoryEntry> written = ExpressionHistoryStore(m_defaults, filesIn(folder)).load();
        ASSERT_EQ(written.size(), restored.size());
        if (!written.isEmpty()) {
            EXPECT_EQ(written.constFirst().id, delivered.id);
            EXPECT_EQ(written.constFirst().learningCard, history[0].learningCard) << "the card was not written with its entry";
        }
        held.release();
    }
}

} // namespace
} // namespace venkal
