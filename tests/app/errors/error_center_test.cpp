#include "app/errors/app_error_log_entry.h"
#include "app/storage/background_file_store.h"
#include "app/errors/error_center_log.h"
#include "app/errors/error_center_redaction.h"
#include "app/errors/firebase_auth_debug_details.h"
#include "app/errors/formatted_app_error_log_entry.h"
#include "app/hub/hub_user_data_state.h"
#include "app/storage/scoped_file_data_store.h"

#include "tests/support/files/file_permissions.h"
#include "platform/fake/in_memory_user_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace venkal {
namespace {

const QString LOG_KEY = QStringLiteral("venkal.error-center.v1");
const QDateTime REFERENCE(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

QDateTime at(double secondsSince2001)
{
    return REFERENCE.addMSecs(qRound64(secondsSince2001 * 1000.0));
}

QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

AppErrorLogEntry entry(int n, double seconds)
{
    AppErrorLogEntry e;
    e.id = uuid(n);
    e.recordedAt = at(seconds);
    e.title = QStringLiteral("Title %1").arg(n);
    e.detail = QStringLiteral("Detail %1").arg(n);
    e.area = QStringLiteral("area");
    return e;
}

QStringList titles(const QList<AppErrorLogEntry>& entries)
{
    QStringList result;
    for (const AppErrorLogEntry& e : entries)
        result.append(e.title);
    return result;
}

// The two stores of the error center over one temporary folder and in-memory defaults.
// Scheduled writes wait until the test flushes them, so no test depends on timing.
class ErrorCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_files = makeFiles(m_root.path() + QStringLiteral("/Store"));
        m_logStore = std::make_unique<ScopedFileDataStore>(m_defaults, m_files);
        m_diagnosticsStore = std::make_unique<ScopedFileDataStore>(m_defaults, m_files);
    }

    static std::shared_ptr<BackgroundFileStore> makeFiles(const QString& directory)
    {
        return std::make_shared<BackgroundFileStore>(directory, BackgroundFileStore::standardCoalescingDelay,
            QStringLiteral("com.venkal.test-store"), [](auto, auto) {});
    }

    std::unique_ptr<ErrorCenterLog> makeLog(QHash<QString, QString> runtimeContext = {})
    {
        ErrorCenterLog::Environment environment;
        environment.appErrorLogStore = m_logStore.get();
        environment.diagnosticsDocumentStore = m_diagnosticsStore.get();
        environment.now = [this] { return m_now; };
        environment.runtimeContext = [runtimeContext] { return runtimeContext; };
        return std::make_unique<ErrorCenterLog>(environment);
    }

    void storeLog(const QByteArray& bytes) { ASSERT_TRUE(m_files->writeVerified(bytes, LOG_KEY)); }

    QString logPath() const { return m_files->fileURL(LOG_KEY); }

    QStringList asideCopies() const
    {
        return QDir(m_files->directory())
            .entryList({ BackgroundFileStore::fileName(LOG_KEY) + QStringLiteral(".corrupt-*") }, QDir::Files);
    }

    QList<AppErrorLogEntry> storedLog()
    {
        m_files->flushAll();
        const std::optional<QByteArray> bytes = test::readFile(logPath());
        if (!bytes)
            return {};
        QStringList skipped;
        JsonResult<QList<AppErrorLogEntry>> decoded = AppErrorLogEntry::decodeList(*bytes, skipped);
        EXPECT_TRUE(decoded.hasValue() && skipped.isEmpty()) << bytes->toStdString();
        return decoded ? *decoded : QList<AppErrorLogEntry>();
    }

    QTemporaryDir m_root;
    std::shared_ptr<InMemoryUserDefaults> m_defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<BackgroundFileStore> m_files;
    std::unique_ptr<ScopedFileDataStore> m_logStore;
    std::unique_ptr<ScopedFileDataStore> m_diagnosticsStore;
    QDateTime m_now = at(800'000'000.25);
};

TEST(AppErrorLogEntry, StoredFormRoundTripsAndOmitsAbsentFacts)
{
    AppErrorLogEntry full = entry(7, 787'654'321.125);
    full.id = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    full.httpStatus = 503;
    full.serverDetail = QStringLiteral("line one\nline two");
    full.errorType = QStringLiteral("venkal.URLError");
    full.nsDomain = QStringLiteral("venkal.url");
    full.nsCode = -1001;
    full.context = { { QStringLiteral("operation"), QStringLiteral("sync") } };

    const QJsonObject object = full.toJson();
    EXPECT_EQ(object.value(QStringLiteral("id")).toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_DOUBLE_EQ(object.value(QStringLiteral("recordedAt")).toDouble(), 787'654'321.125);
    EXPECT_EQ(object.value(QStringLiteral("nsCode")).toInteger(), -1001);
    const JsonResult<AppErrorLogEntry> decoded = AppErrorLogEntry::decode(object, QString());
    ASSERT_TRUE(decoded.hasValue()) << decoded.error().description().toStdString();
    EXPECT_EQ(*decoded, full);

    const QJsonObject bare = entry(1, 0).toJson();
    const QStringList bareKeys = bare.keys();
    EXPECT_EQ(QSet<QString>(bareKeys.cbegin(), bareKeys.cend()),
        (QSet<QString> { "id", "recordedAt", "title", "detail", "area", "context" }));
    EXPECT_TRUE(bare.value(QStringLiteral("context")).isObject()) << "an empty context is still written";
}

TEST(AppErrorLogEntry, DecodingRequiresTheSixKeysAndTheirTypes)
{
    const QJsonObject valid = entry(1, 10).toJson();
    const auto with = [&](const char* key, const QJsonValue& value) {
        QJsonObject object = valid;
        object.insert(QLatin1String(key), value);
        return object;
    };
    const auto without = [&](const char* key) {
        QJsonObject object = valid;
        object.remove(QLatin1String(key));
        return object;
    };
    struct Case {
        const char* what;
        QJsonObject object;
        bool decodes;
    };
    const std::vector<Case> cases {
        { "complete", valid, true },
        { "optional keys null", with("httpStatus", QJsonValue::Null), true },
        { "lower-case id", with("id", QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")), true },
        { "fractional time", with("recordedAt", -12.5), true },
        { "no context", without("context"), false },
        { "no id", without("id"), false },
        { "no recordedAt", without("recordedAt"), false },
        { "no title", without("title"), false },
        { "no detail", without("detail"), false },
        { "no area", without("area"), false },
        { "braced id", with("id", QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}")), false },
        { "id not a uuid", with("id", QStringLiteral("entry-1")), false },
        { "time as text", with("recordedAt", QStringLiteral("2026-01-01")), false },
        { "time out of range", with("recordedAt", 1e300), false },
        { "fractional status", with("httpStatus", 404.5), false },
        { "status as text", with("httpStatus", QStringLiteral("404")), false },
        { "context value not a string", with("context", QJsonObject { { "operation", 3 } }), false },
        { "context null", with("context", QJsonValue::Null), false },
        { "title null", with("title", QJsonValue::Null), false },
    };
    for (const Case& c : cases) {
        const JsonResult<AppErrorLogEntry> decoded = AppErrorLogEntry::decode(c.object, QStringLiteral("Index 0"));
        EXPECT_EQ(decoded.hasValue(), c.decodes) << c.what;
    }
}

TEST_F(ErrorCenterTest, LoadSortsNewestFirstStablyWithoutABound)
{
    // 75 entries in ascending time, two of them sharing one time: 20 before 21 in the file.
    QList<AppErrorLogEntry> stored;
    for (int n = 0; n < 75; ++n)
        stored.append(entry(n, n == 21 ? 20.0 : double(n)));
    storeLog(AppErrorLogEntry::encodeList(stored));

    const QList<AppErrorLogEntry> loaded = ErrorCenterLog::loadAppErrorLogs(*m_logStore);
    ASSERT_EQ(loaded.size(), 75) << "a stored list longer than the bound loads whole";
    EXPECT_EQ(loaded.first().title, QStringLiteral("Title 74"));
    EXPECT_EQ(loaded.last().title, QStringLiteral("Title 0"));
    const qsizetype tied = titles(loaded).indexOf(QStringLiteral("Title 20"));
    ASSERT_GE(tied, 0);
    EXPECT_EQ(loaded.at(tied + 1).title, QStringLiteral("Title 21")) << "equal times keep their stored order";

    // The next recorded failure trims the log to its newest 60, on disk too.
    auto log = makeLog();
    log->loadAtStartup();
    log->recordAppError(QStringLiteral("New"), QStringLiteral("d"), QStringLiteral("a"), std::nullopt, {});
    ASSERT_EQ(log->appErrorLogEntries().size(), 60);
    EXPECT_EQ(log->appErrorLogEntries().first().title, QStringLiteral("New"));
    EXPECT_EQ(log->appErrorLogEntries().last().title, QStringLiteral("Title 16"));
    EXPECT_EQ(storedLog(), log->appErrorLogEntries());
}

TEST_F(ErrorCenterTest, MissingEmptyAndUndecodableLogsLoadEmpty)
{
    const std::vector<std::pair<const char*, std::optional<QByteArray>>> cases {
        { "missing", std::nullopt },
        { "empty array", QByteArray("[]") },
        { "not JSON", QByteArray("[{\"id\":") },
        { "an object", QByteArray("{}") },
        { "empty file", QByteArray() },
    };
    for (const auto& [what, bytes] : cases) {
        if (bytes)
            storeLog(*bytes);
        else
            QFile::remove(logPath());
        EXPECT_TRUE(ErrorCenterLog::loadAppErrorLogs(*m_logStore).isEmpty()) << what;
        if (bytes) {
            EXPECT_EQ(test::readFile(logPath()), *bytes) << what << ": loading leaves the document as it was";
        }
    }
}

// One entry this version cannot read (written by another version, or damaged) costs that
// entry only: the others load, and the whole original is kept aside before the next write.
TEST_F(ErrorCenterTest, EntryThatDoesNotDecodeLeavesTheOthersLoaded)
{
    QJsonObject withoutContext = entry(1, 1).toJson();
    withoutContext.remove(QStringLiteral("context"));
    QJsonObject textTime = entry(4, 4).toJson();
    textTime.insert(QStringLiteral("recordedAt"), QStringLiteral("yesterday"));
    const QByteArray stored = QJsonDocument(
        QJsonArray { entry(2, 2).toJson(), withoutContext, QStringLiteral("not an entry"), entry(3, 3).toJson(), textTime })
                                  .toJson();
    storeLog(stored);

    auto log = makeLog();
    log->loadAtStartup();
    EXPECT_EQ(titles(log->appErrorLogEntries()), (QStringList { QStringLiteral("Title 3"), QStringLiteral("Title 2") }));
    EXPECT_FALSE(log->isHoldingLogWrites());
    const QStringList copies = asideCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(test::readFile(m_files->directory() + QLatin1Char('/') + copies.first()), stored);
    EXPECT_EQ(test::readFile(logPath()), stored) << "loading writes nothing";

    log->recordAppError(QStringLiteral("New"), QStringLiteral("d"), QStringLiteral("a"), std::nullopt, {});
    EXPECT_EQ(titles(storedLog()), (QStringList { QStringLiteral("New"), QStringLiteral("Title 3"), QStringLiteral("Title 2") }));
    EXPECT_EQ(asideCopies(), copies);
}

TEST_F(ErrorCenterTest, UndecodableLogIsKeptAsideOnceBeforeTheNextWriteReplacesIt)
{
    const QByteArray unreadable("[{\"id\":\"not-a-uuid\",\"title\":\"kept\"}]");
    storeLog(unreadable);

    auto first = makeLog();
    first->loadAtStartup();
    EXPECT_TRUE(first->appErrorLogEntries().isEmpty());
    EXPECT_FALSE(first->isHoldingLogWrites());
    QStringList copies = asideCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(test::readFile(m_files->directory() + QLatin1Char('/') + copies.first()), unreadable);
    EXPECT_EQ(test::readFile(logPath()), unreadable);

    // A second start with the same unreadable document makes no second copy.
    auto second = makeLog();
    second->loadAtStartup();
    EXPECT_EQ(asideCopies(), copies);

    second->recordAppError(QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("A"), std::nullopt, {});
    EXPECT_EQ(storedLog(), second->appErrorLogEntries()) << "the log is written over the original";
    EXPECT_EQ(test::readFile(m_files->directory() + QLatin1Char('/') + copies.first()), unreadable);
}

TEST_F(ErrorCenterTest, UndecodableLogThatCannotBeKeptAsideIsNeverOverwritten)
{
    // The log still lives in user defaults, and the file store cannot make its folder: the
    // move into a file fails, and so does the copy aside.
    QFile blocker(m_root.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto files = makeFiles(blocker.fileName() + QStringLiteral("/Store"));
    ScopedFileDataStore logStore(m_defaults, files);
    const QByteArray unreadable("not json");
    m_defaults->set(LOG_KEY, unreadable);

    ErrorCenterLog::Environment environment;
    environment.appErrorLogStore = &logStore;
    environment.diagnosticsDocumentStore = m_diagnosticsStore.get();
    ErrorCenterLog log(environment);
    log.loadAtStartup();
    EXPECT_TRUE(log.isHoldingLogWrites());

    log.recordAppError(QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("A"), std::nullopt, {});
    log.clearAppErrorLogs();
    files->flushAll();
    EXPECT_EQ(m_defaults->dataValue(LOG_KEY), unreadable);
    EXPECT_FALSE(QFileInfo::exists(files->fileURL(LOG_KEY)));
}

TEST_F(ErrorCenterTest, RecordKeepsAllowedContextAndNoSecrets)
{
    auto log = makeLog({ { QStringLiteral("app_version"), QStringLiteral("2.4.1") },
        { QStringLiteral("auth_state"), QStringLiteral("guest") },
        { QStringLiteral("user_email"), QStringLiteral("someone@example.com") } });
    QSignalSpy changed(log.get(), &ErrorCenterLog::appErrorLogEntriesChanged);

    AppErrorDetails details;
    details.httpStatus = 401;
    details.errorType = QStringLiteral("venkal.FirebaseAuthenticatedServiceError");
    details.nsDomain = QStringLiteral("venkal.backend");
    details.nsCode = 7;
    details.serverDetail
        = QStringLiteral("  \n{\"error\":\"denied\",\"idToken\":\"eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl\"}\n"
                         "Authorization: Bearer sk-live-0123456789\n  ");
    details.localContext = { { QStringLiteral("runtime_phase"), QStringLiteral("forward") } };
    m_now = at(123.5);
    log->recordAppError(QStringLiteral("Sync failed"),
        QStringLiteral("GET https://user:hunter2@api.example.com/v1?key=AIzaSECRET&page=2 failed"),
        QStringLiteral("assistants"), details,
        { { QStringLiteral("auth_state"), QStringLiteral("signed_in") },
            { QStringLiteral("operation"), QStringLiteral("sync") },
            { QStringLiteral("audio_input_device"), QStringLiteral("USB") },
            { QStringLiteral("Action"), QStringLiteral("capitalised keys are not allowed") },
            { QStringLiteral("transcript"), QStringLiteral("the user's own words") } });

    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(log->appErrorLogEntries().size(), 1);
    const AppErrorLogEntry& recorded = log->appErrorLogEntries().first();
    EXPECT_FALSE(recorded.id.isNull());
    EXPECT_EQ(recorded.recordedAt, at(123.5));
    EXPECT_EQ(recorded.title, QStringLiteral("Sync failed"));
    EXPECT_EQ(recorded.area, QStringLiteral("assistants"));
    EXPECT_EQ(recorded.httpStatus, 401);
    EXPECT_EQ(recorded.nsCode, 7);
    EXPECT_EQ(recorded.context,
        (QMap<QString, QString> { { "app_version", "2.4.1" }, { "auth_state", "signed_in" }, { "operation", "sync" },
            { "audio_input_device", "USB" }, { "runtime_phase", "forward" } }))
        << "the caller's pairs win over the runtime context; the local context skips the filter";
    ASSERT_TRUE(recorded.serverDetail.has_value());
    EXPECT_TRUE(recorded.serverDetail->startsWith(QStringLiteral("{\"error\":\"denied\"")))
        << "trimmed: " << recorded.serverDetail->toStdString();
    EXPECT_EQ(recorded.serverDetail->count(QLatin1Char('\n')), 1) << "its two lines stay two lines";
    EXPECT_TRUE(recorded.detail.contains(QStringLiteral("api.example.com"))) << recorded.detail.toStdString();

    m_files->flushAll();
    const QByteArray stored = test::readFile(logPath()).value_or(QByteArray());
    for (const char* secret : { "hunter2", "AIzaSECRET", "sk-live-0123456789", "c2lnbmF0dXJl", "someone@example.com",
             "the user's own words", "capitalised" })
        EXPECT_FALSE(stored.contains(secret)) << secret;
    EXPECT_EQ(storedLog(), log->appErrorLogEntries());
}

// Every text of an entry is redacted, not only its detail: a credential can reach the title, the
// area, an allowed context value or the error's type names as easily.
TEST_F(ErrorCenterTest, EveryRecordedTextIsRedacted)
{
    auto log = makeLog({ { QStringLiteral("service_path"), QStringLiteral("/v1?key=AIzaRUNTIME01") } });
    AppErrorDetails details;
    details.errorType = QStringLiteral("Authorization: Bearer sk-live-errortype01");
    details.nsDomain = QStringLiteral("Authorization: Bearer sk-live-nsdomain01");
    details.localContext = { { QStringLiteral("runtime_phase"), QStringLiteral("Bearer sk-live-localctx01") } };
    log->recordAppError(QStringLiteral("Failed: Authorization: Bearer sk-live-title01"),
        QStringLiteral("detail"), QStringLiteral("Bearer sk-live-area01"), details,
        { { QStringLiteral("operation"), QStringLiteral("Bearer sk-live-operation01") },
            { QStringLiteral("service_path"), QStringLiteral("https://api.example.com/v1?key=AIzaPATH01") } });

    ASSERT_EQ(log->appErrorLogEntries().size(), 1);
    const AppErrorLogEntry& recorded = log->appErrorLogEntries().first();
    EXPECT_EQ(recorded.context.keys(), (QStringList { "operation", "runtime_phase", "service_path" }));
    m_files->flushAll();
    const QByteArray stored = test::readFile(logPath()).value_or(QByteArray());
    ASSERT_FALSE(stored.isEmpty());
    for (const char* secret : { "sk-live-title01", "sk-live-area01", "sk-live-operation01", "AIzaPATH01",
             "AIzaRUNTIME01", "sk-live-errortype01", "sk-live-nsdomain01", "sk-live-localctx01" })
        EXPECT_FALSE(stored.contains(secret)) << secret;
}

TEST_F(ErrorCenterTest, BlankServerDetailIsDroppedAndClearWritesAnEmptyLog)
{
    auto log = makeLog();
    AppErrorDetails details;
    details.serverDetail = QStringLiteral(" \n\t ");
    log->recordAppError(QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("A"), details, {});
    ASSERT_EQ(log->appErrorLogEntries().size(), 1);
    EXPECT_EQ(log->appErrorLogEntries().first().serverDetail, std::nullopt);
    EXPECT_TRUE(log->appErrorLogEntries().first().context.isEmpty());

    QSignalSpy changed(log.get(), &ErrorCenterLog::appErrorLogEntriesChanged);
    log->clearAppErrorLogs();
    EXPECT_TRUE(log->appErrorLogEntries().isEmpty());
    m_files->flushAll();
    EXPECT_EQ(test::readFile(logPath()), QByteArray("[]"));
    log->clearAppErrorLogs();
    EXPECT_EQ(changed.count(), 1) << "clearing an empty log changes nothing observers see";
}

TEST(FormattedAppErrorLogEntry, WritesTheLinesInTheirOrder)
{
    AppErrorLogEntry minimal = entry(1, 0);
    minimal.recordedAt = QDateTime(QDate(2026, 12, 16), QTime(22, 0, 35, 900), QTimeZone(7200));
    minimal.serverDetail = QString();

    AppErrorLogEntry full = minimal;
    full.httpStatus = 429;
    full.serverDetail = QStringLiteral("first\nsecond");
    full.errorType = QStringLiteral("venkal.URLError");
    full.nsDomain = QStringLiteral("venkal.url");
    full.nsCode = -1001;
    full.context = { { QStringLiteral("b"), QStringLiteral("2") }, { QStringLiteral("a"), QStringLiteral("1") } };

    const QString head = QStringLiteral("time: 2026-12-16T20:00:35Z\ntitle: Title 1\ndetail: Detail 1\narea: area");
    EXPECT_EQ(formattedAppErrorLogEntry(minimal), head)
        << "four lines, no empty server detail, no line feed at the end";
    EXPECT_EQ(formattedAppErrorLogEntry(full),
        head
            + QStringLiteral("\nerror_type: venkal.URLError\nns_domain: venkal.url\nns_code: -1001\nhttp_status: 429"
                             "\nserver_detail:\nfirst\nsecond\ncontext:\na: 1\nb: 2"));
}

TEST(ErrorCenterRedaction, RemovesCredentialsKeepsLinesAndIsStable)
{
    struct Case {
        QString input;
        std::vector<const char*> gone;
        std::vector<const char*> kept;
    };
    const std::vector<Case> cases {
        { QStringLiteral("https://user:pw-123@host.example/path?api_key=AK123&page=2#frag-secret"),
            { "pw-123", "AK123", "frag-secret" }, { "host.example/path", "page=2" } },
        { QStringLiteral("first line key=abc123\nBearer tok.en-value\n\"refreshToken\": \"r1-secret\""),
            { "abc123", "tok.en-value", "r1-secret" }, { "first line", "\n" } },
        { QStringLiteral("token eyJhbGciOi.eyJzdWIiOi.c2ln in text"), { "c2ln" }, { "token ", " in text" } },
        { QStringLiteral("plain text, https://example.com/docs (no secrets)"), {},
            { "plain text, https://example.com/docs (no secrets)" } },
    };
    for (const Case& c : cases) {
        const QString once = redactedDiagnosticText(c.input);
        for (const char* secret : c.gone)
            EXPECT_FALSE(once.contains(QLatin1String(secret))) << once.toStdString();
        for (const char* part : c.kept)
            EXPECT_TRUE(once.contains(QLatin1String(part))) << once.toStdString();
        EXPECT_EQ(once.count(QLatin1Char('\n')), c.input.count(QLatin1Char('\n')));
        EXPECT_EQ(redactedDiagnosticText(once), once) << "a second pass changes nothing: " << once.toStdString();
    }
    EXPECT_EQ(redactedDiagnosticText(QStringLiteral("x?key=<redacted>&q=1")), QStringLiteral("x?key=<redacted>&q=1"));
}

TEST_F(ErrorCenterTest, DiagnosticsEntriesArePrependedBoundedCachedAndWritten)
{
    const QString key = ErrorCenterLog::debugTimeline().key;
    const QVariantMap older { { "step", 1 } };
    const QVariantMap newer { { "step", 2 } };
    ASSERT_TRUE(m_files->writeVerified(R"([{"step":1}])", key));

    auto log = makeLog();
    HubUserDataState cache;
    QSignalSpy changed(&cache, &HubUserDataState::diagnosticsDocumentsChanged);
    log->prependDiagnosticsEntry(cache, newer, key, 2);
    EXPECT_EQ(cache.diagnosticsDocuments().value(key), (QList<QVariantMap> { newer, older }));
    EXPECT_EQ(changed.count(), 1);

    // Later calls work on the cached list: what the file says now no longer matters.
    ASSERT_TRUE(m_files->writeVerified("[]", key));
    const QVariantMap newest { { "step", 3 }, { "nested", QVariantMap { { "ok", true } } } };
    log->prependDiagnosticsEntry(cache, newest, key, 2);
    EXPECT_EQ(cache.diagnosticsDocuments().value(key), (QList<QVariantMap> { newest, newer }));
    EXPECT_EQ(changed.count(), 2);

    m_files->flushAll();
    const QJsonDocument written = QJsonDocument::fromJson(test::readFile(m_files->fileURL(key)).value_or(QByteArray()));
    EXPECT_EQ(written, QJsonDocument::fromJson(R"([{"nested":{"ok":true},"step":3},{"step":2}])"));

    // A stored document that is not an array of objects counts as empty.
    for (const QByteArray& stored :
        { QByteArray(R"({"step":1})"), QByteArray(R"([{"step":1}, 2])"), QByteArray("x") }) {
        const QString other = QStringLiteral("venkal.voiceWorkflow.test.") + QString::number(qHash(stored));
        ASSERT_TRUE(m_files->writeVerified(stored, other));
        log->prependDiagnosticsEntry(cache, newer, other, 30);
        EXPECT_EQ(cache.diagnosticsDocuments().value(other), (QList<QVariantMap> { newer })) << stored.toStdString();
    }
}

TEST(FirebaseAuthDebugDetails, WritesTheFactsAndTheStageOfTheFailure)
{
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    const QString head = QStringLiteral("time: 2026-03-04T05:06:07Z\nlocalized_message: Sign-in failed.\n"
                                        "error_type: venkal.FirebaseAuthServiceError\n"
                                        "ns_domain: venkal.FirebaseAuthServiceError\n");
    using Kind = FirebaseAuthServiceError::Kind;

    const IdentityOperationError signOut = IdentityOperationError::service(
        FirebaseAuthServiceError::withDetail(Kind::signOutFailed, QStringLiteral("keychain locked")));
    EXPECT_EQ(firebaseAuthDebugDetails(signOut, QStringLiteral("Sign-in failed."), now),
        head
            + QStringLiteral("ns_code: 5\nns_description: Failed to sign out: keychain locked\n"
                             "stage: sign_out\ndetail: keychain locked"));

    const IdentityOperationError google = IdentityOperationError::service(
        FirebaseAuthServiceError::withDetail(Kind::googleSignInFailed, QStringLiteral("access_denied")));
    EXPECT_TRUE(firebaseAuthDebugDetails(google, QStringLiteral("Sign-in failed."), now)
                    .endsWith(QStringLiteral("\nstage: google_sign_in\ndetail:\naccess_denied")));

    const IdentityOperationError unavailable = IdentityOperationError::service(FirebaseAuthServiceError::unavailable(
        FirebaseAuthAvailability::invalidConfiguration(QStringLiteral("bad \"API\" key"))));
    EXPECT_TRUE(firebaseAuthDebugDetails(unavailable, QStringLiteral("x"), now)
                    .endsWith(QStringLiteral(
                        "\nstage: unavailable\navailability: invalidConfiguration(\"bad \\\"API\\\" key\")")));

    const IdentityOperationError canceled
        = IdentityOperationError::service(FirebaseAuthServiceError::plain(Kind::canceled));
    const QString canceledText = firebaseAuthDebugDetails(canceled, QStringLiteral("x"), now);
    EXPECT_TRUE(canceledText.endsWith(QStringLiteral("\nstage: canceled")));
    EXPECT_FALSE(canceledText.contains(QStringLiteral("userInfo:"))) << "no user info, no user-info line";
}

TEST(FirebaseAuthDebugDetails, ClientErrorsListTheirUserInfoSortedAndRedacted)
{
    const IdentityOperationError client = IdentityOperationError::identityClient(QStringLiteral("venkal.oauth"), 12,
        QStringLiteral("token exchange failed"),
        { { QStringLiteral("zeta"), QStringLiteral("last") }, { QStringLiteral("alpha"), QStringLiteral("first") },
            { QStringLiteral("request"), QStringLiteral("https://id.example/token?code=abc-secret-code") } });
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    const QString text
        = firebaseAuthDebugDetails(client, QStringLiteral("Authorization Bearer live-token-1 refused"), now);
    EXPECT_TRUE(text.contains(QStringLiteral("\nns_domain: venkal.oauth\nns_code: 12\n"
                                             "ns_description: token exchange failed\nuserInfo:\nalpha: first\n"
                                             "request: ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nzeta: last")));
    EXPECT_FALSE(text.contains(QStringLiteral("stage:"))) << "only the sign-in service's errors have a stage";
    EXPECT_FALSE(text.contains(QStringLiteral("abc-secret-code")));
    EXPECT_FALSE(text.contains(QStringLiteral("live-token-1")));

    EXPECT_EQ(appErrorDetails(client, QStringLiteral("m"), now).serverDetail, std::nullopt);
    const IdentityOperationError service = IdentityOperationError::anonymousSignInFailed(QStringLiteral("offline"));
    const AppErrorDetails details = appErrorDetails(service, QStringLiteral("m"), now);
    EXPECT_EQ(details.errorType, QStringLiteral("venkal.FirebaseAuthServiceError"));
    EXPECT_EQ(details.nsDomain, service.domain());
    EXPECT_EQ(details.nsCode, service.code());
    EXPECT_EQ(details.serverDetail, firebaseAuthDebugDetails(service, QStringLiteral("m"), now));
}

} // namespace
} // namespace venkal
