#include "app/storage/background_file_store.h"
#include "app/storage/firebase_local_data_scope.h"
#include "app/storage/scoped_defaults_data_store.h"
#include "app/storage/scoped_file_data_store.h"
#include "app/storage/unreadable_data_quarantine.h"

#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/files/file_permissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace venkal {
namespace {

using namespace std::chrono_literals;

const QString K = QStringLiteral("venkal.personal-dictionary.v1");
const QString CUR = K + QStringLiteral(".session.firebase.u1.live");
const QString SRC = K + QStringLiteral(".session.firebase.u1");
const QString MARKER = K + QStringLiteral(".legacy-migrated-to-session.v1");

const FirebaseLocalDataScope noAccount {};
const FirebaseLocalDataScope live
    = FirebaseLocalDataScope::resolve(QStringLiteral("u1"), FirebaseLocalDataEnvironment::live);
const FirebaseLocalDataScope test
    = FirebaseLocalDataScope::resolve(QStringLiteral("u1"), FirebaseLocalDataEnvironment::test);

template <class Store> void apply(Store& store, const FirebaseLocalDataScope& scope)
{
    store.setNamespace(scope.currentNamespace, scope.migrationSourceNamespace, scope.migratesUnscopedLegacyData);
}

QVariantMap snapshot(const UserDefaults& defaults)
{
    QVariantMap values;
    for (const QString& key : defaults.keys())
        values.insert(key, defaults.object(key));
    return values;
}

std::optional<QByteArray> readStoredFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::string describe(const QVariantMap& values)
{
    std::string text;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += it.key().toStdString() + "=" + it.value().toString().toStdString() + "; ";
    return text;
}

TEST(ScopedDefaultsDataStore, NamespacesAreTrimmedAndABlankOneMeansUnscoped)
{
    ScopedDefaultsDataStore store(std::make_shared<InMemoryUserDefaults>());
    EXPECT_EQ(store.currentStorageKey(K), K);

    store.setNamespace(QStringLiteral("  \n"), QStringLiteral("firebase.u1"), true);
    EXPECT_EQ(store.currentNamespace(), std::nullopt);
    EXPECT_EQ(store.currentStorageKey(K), K);
    EXPECT_EQ(store.migrationSourceStorageKey(K), std::nullopt) << "no source key without a namespace";

    store.setNamespace(QStringLiteral(" firebase.u1.live\n"), QStringLiteral("\tfirebase.u1 "), false);
    EXPECT_EQ(store.currentStorageKey(K), CUR);
    EXPECT_EQ(store.migrationSourceStorageKey(K), SRC);
    EXPECT_FALSE(store.migratesUnscopedLegacyData());

    store.setNamespace(QStringLiteral("firebase.u1"), QStringLiteral(" firebase.u1 "), true);
    EXPECT_EQ(store.migrationSourceStorageKey(K), std::nullopt) << "a source equal to the namespace is ignored";
    store.setNamespace(QStringLiteral("firebase.u1"), QStringLiteral(" "), true);
    EXPECT_EQ(store.migrationSourceStorageKey(K), std::nullopt);
}

TEST(ScopedDefaultsDataStore, ReadsCopyForwardFromTheSourceOrOnceFromTheBareKey)
{
    const QByteArray bare("bare"), source("source"), current("current");
    struct Case {
        const char* what;
        QVariantMap before;
        FirebaseLocalDataScope scope;
        std::optional<QByteArray> expected;
        QVariantMap after;
    };
    const std::vector<Case> cases {
        { "no account reads the bare key only", { { K, bare }, { SRC, source } }, noAccount, bare,
            { { K, bare }, { SRC, source } } },
        { "the current key wins", { { CUR, current }, { SRC, source }, { K, bare } }, live, current,
            { { CUR, current }, { SRC, source }, { K, bare } } },
        { "the source is copied forward and stays", { { SRC, source }, { K, bare } }, live, source,
            { { SRC, source }, { K, bare }, { CUR, source } } },
        { "the bare key is adopted and marked", { { K, bare } }, live, bare,
            { { K, bare }, { CUR, bare }, { MARKER, true } } },
        { "the test environment never adopts it", { { K, bare } }, test, std::nullopt, { { K, bare } } },
        { "an earlier adoption blocks another", { { K, bare }, { MARKER, true } }, live, std::nullopt,
            { { K, bare }, { MARKER, true } } },
        { "nothing anywhere sets no marker", {}, live, std::nullopt, {} },
        { "a text value is no data value", { { CUR, QStringLiteral("text") }, { SRC, source } }, live, source,
            { { CUR, source }, { SRC, source } } },
        { "a text bare value is not adopted", { { K, QStringLiteral("text") } }, live, std::nullopt,
            { { K, QStringLiteral("text") } } },
    };
    for (const Case& c : cases) {
        auto defaults = std::make_shared<InMemoryUserDefaults>(c.before);
        ScopedDefaultsDataStore store(defaults);
        apply(store, c.scope);
        EXPECT_EQ(store.data(K), c.expected) << c.what;
        EXPECT_EQ(snapshot(*defaults), c.after) << c.what << ": " << describe(snapshot(*defaults));
    }
}

TEST(ScopedDefaultsDataStore, OnlyTheFirstAccountToReadAdoptsTheBareValue)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    ScopedDefaultsDataStore store(defaults);
    store.setData("saved signed out", K); // no account: the bare key
    EXPECT_EQ(defaults->dataValue(K), QByteArray("saved signed out"));

    apply(store, live);
    EXPECT_EQ(store.data(K), QByteArray("saved signed out"));

    const FirebaseLocalDataScope second
        = FirebaseLocalDataScope::resolve(QStringLiteral("u2"), FirebaseLocalDataEnvironment::live);
    apply(store, second);
    EXPECT_EQ(store.data(K), std::nullopt);
    defaults->set(K + QStringLiteral(".session.firebase.u2"), QByteArray("u2 before environments"));
    EXPECT_EQ(store.data(K), QByteArray("u2 before environments"));

    // A copied value is read from the current key from then on.
    defaults->set(K + QStringLiteral(".session.firebase.u2"), QByteArray("changed later"));
    EXPECT_EQ(store.data(K), QByteArray("u2 before environments"));
    store.setData("saved", K);
    EXPECT_EQ(defaults->dataValue(K + QStringLiteral(".session.firebase.u2.live")), QByteArray("saved"));
}

class ScopedFileDataStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<BackgroundFileStore> makeFiles(const QString& directory)
    {
        return std::make_shared<BackgroundFileStore>(directory, 10ms, BackgroundFileStore::standardQueueLabel());
    }

    QTemporaryDir m_root;
    std::shared_ptr<InMemoryUserDefaults> m_defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<BackgroundFileStore> m_files = makeFiles(m_root.path() + QStringLiteral("/Store"));
};

TEST_F(ScopedFileDataStoreTest, ReadsMoveDocumentsIntoTheCurrentFileInTheirOrder)
{
    const QByteArray file("file"), sourceFile("source file"), inDefaults("in defaults"), bare("bare"),
        sourceDefaults("source defaults");
    struct Case {
        const char* what;
        QHash<QString, QByteArray> filesBefore;
        QVariantMap defaultsBefore;
        FirebaseLocalDataScope scope;
        std::optional<QByteArray> expected;
        QHash<QString, QByteArray> filesAfter; // every key of the case, absent ones empty
        QVariantMap defaultsAfter;
    };
    const std::vector<Case> cases {
        { "the current file wins", { { CUR, file } }, { { CUR, inDefaults } }, live, file,
            { { CUR, file }, { SRC, {} } }, { { CUR, inDefaults } } },
        { "a defaults value moves into its file", {}, { { CUR, inDefaults } }, live, inDefaults,
            { { CUR, inDefaults }, { SRC, {} } }, {} },
        { "the source file wins over defaults and stays", { { SRC, sourceFile } }, { { CUR, inDefaults } }, live,
            sourceFile, { { CUR, sourceFile }, { SRC, sourceFile } }, { { CUR, inDefaults } } },
        { "no account: the bare value moves into the bare file", {}, { { K, bare } }, noAccount, bare, { { K, bare } },
            {} },
        { "a live account adopts the bare value into its file", {}, { { K, bare } }, live, bare,
            { { CUR, bare }, { K, {} } }, { { K, bare }, { MARKER, true } } },
        { "a defaults source value goes through to the file", {}, { { SRC, sourceDefaults } }, live, sourceDefaults,
            { { CUR, sourceDefaults }, { SRC, {} } }, { { SRC, sourceDefaults } } },
        { "a test account leaves the bare value alone", {}, { { K, bare } }, test, std::nullopt,
            { { K + QStringLiteral(".session.firebase.u1.test"), {} }, { K, {} } }, { { K, bare } } },
        { "nothing anywhere", {}, {}, live, std::nullopt, { { CUR, {} }, { SRC, {} }, { K, {} } }, {} },
    };
    int index = 0;
    for (const Case& c : cases) {
        auto defaults = std::make_shared<InMemoryUserDefaults>(c.defaultsBefore);
        auto files = makeFiles(m_root.path() + QStringLiteral("/case%1").arg(index++));
        for (auto it = c.filesBefore.cbegin(); it != c.filesBefore.cend(); ++it)
            ASSERT_TRUE(files->writeVerified(it.value(), it.key()));
        ScopedFileDataStore store(defaults, files);
        apply(store, c.scope);

        EXPECT_EQ(store.data(K), c.expected) << c.what;
        for (auto it = c.filesAfter.cbegin(); it != c.filesAfter.cend(); ++it) {
            const std::optional<QByteArray> expected
                = it.value().isEmpty() ? std::nullopt : std::optional<QByteArray>(it.value());
            EXPECT_EQ(readStoredFile(files->fileURL(it.key())), expected) << c.what << ": " << it.key().toStdString();
        }
        EXPECT_EQ(snapshot(*defaults), c.defaultsAfter) << c.what << ": " << describe(snapshot(*defaults));
        // A second read finds the same bytes, now in the file, without bringing anything back.
        EXPECT_EQ(store.data(K), c.expected) << c.what;
        EXPECT_EQ(snapshot(*defaults), c.defaultsAfter) << c.what;
    }
}

TEST_F(ScopedFileDataStoreTest, FailedVerifiedWriteKeepsTheDefaultsValueForTheNextRead)
{
    QFile blocker(m_root.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto broken = makeFiles(blocker.fileName() + QStringLiteral("/Store"));
    m_defaults->set(CUR, QByteArray("in defaults"));
    ScopedFileDataStore store(m_defaults, broken);
    apply(store, live);

    EXPECT_EQ(store.data(K), QByteArray("in defaults"));
    EXPECT_EQ(m_defaults->dataValue(CUR), QByteArray("in defaults"));
    EXPECT_EQ(store.data(K), QByteArray("in defaults")) << "the next read tries again";
    EXPECT_EQ(m_defaults->dataValue(CUR), QByteArray("in defaults"));
}

TEST_F(ScopedFileDataStoreTest, SavesGoToTheCurrentKeysFileAndNeverToDefaults)
{
    ScopedFileDataStore store(m_defaults, m_files);
    apply(store, live);
    store.write(QJsonObject { { QStringLiteral("terms"), 2 } }, K);
    store.writeJSONObject({ QVariantMap { { QStringLiteral("id"), 1 } } }, QStringLiteral("venkal.history.v1"));

    EXPECT_EQ(store.data(K), QByteArray(R"({"terms":2})"));
    // The write the read answered from follows on the store's queue: a read of another key
    // waits for it and writes nothing itself.
    m_files->data(QStringLiteral("queue.barrier"));
    EXPECT_EQ(readStoredFile(m_files->fileURL(CUR)), QByteArray(R"({"terms":2})"));
    EXPECT_EQ(m_files->data(QStringLiteral("venkal.history.v1.session.firebase.u1.live")), QByteArray(R"([{"id":1}])"));
    EXPECT_TRUE(m_defaults->keys().isEmpty());
}

TEST(ScopedFileDataStoreDefaults, WithoutAFileStoreUsesTheOneOfItsDefaults)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    ScopedFileDataStore store(defaults);
    EXPECT_EQ(&store.files(), BackgroundFileStore::store(defaults).get());
}

// Collects what the application logs while it lives.
class LogCapture {
public:
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        lines().clear();
    }
    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        lines().append(QString::fromUtf8(context.category) + QLatin1Char(' ') + message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_F(ScopedFileDataStoreTest, UnreadableDocumentIsKeptAsideWithoutReplacingEarlierCopies)
{
    const QByteArray secret("{\"private-words\": [\"SECRET-CONTENT\"");
    ScopedFileDataStore store(m_defaults, m_files);
    apply(store, live);
    ASSERT_TRUE(m_files->writeVerified(secret, CUR));

    LogCapture log;
    const QDateTime at(QDate(2026, 12, 16), QTime(22, 0, 35), QTimeZone(7200));
    const QString expected = m_files->fileURL(CUR) + QStringLiteral(".corrupt-20261216T200035Z");
    std::vector<QString> copies;
    for (const char* bytes : { "first", "second", "third" }) {
        const std::optional<QString> copy = UnreadableDataQuarantine::keepFileAside(*m_files, CUR, bytes, at);
        ASSERT_TRUE(copy.has_value());
        copies.push_back(*copy);
    }
    EXPECT_EQ(
        copies, (std::vector<QString> { expected, expected + QStringLiteral("-2"), expected + QStringLiteral("-3") }));
    EXPECT_EQ(readStoredFile(copies[0]), QByteArray("first")) << "an earlier copy is never overwritten";
    EXPECT_EQ(readStoredFile(copies[1]), QByteArray("second"));
    EXPECT_EQ(readStoredFile(copies[2]), QByteArray("third"));
    EXPECT_EQ(readStoredFile(m_files->fileURL(CUR)), secret) << "the original is left as it was";

    // The store's own entry: the bytes it read, beside its current key's file, logged
    // without their content.
    const std::optional<QByteArray> read = store.data(K);
    ASSERT_EQ(read, secret);
    const std::optional<QString> copy = store.keepUnreadableAside(K, *read);
    ASSERT_TRUE(copy.has_value());
    EXPECT_TRUE(copy->startsWith(m_files->fileURL(CUR) + QStringLiteral(".corrupt-"))) << copy->toStdString();
    EXPECT_EQ(readStoredFile(*copy), secret);
    ASSERT_EQ(LogCapture::lines().size(), 4);
    EXPECT_TRUE(LogCapture::lines().last().startsWith(QStringLiteral("venkal.storage ")));
    EXPECT_TRUE(LogCapture::lines().last().contains(QFileInfo(*copy).fileName()));
    for (const QString& line : LogCapture::lines())
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET-CONTENT"))) << line.toStdString();
}

TEST_F(ScopedFileDataStoreTest, FileCopyThatCannotBeWrittenIsReported)
{
    QFile blocker(m_root.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto broken = makeFiles(blocker.fileName() + QStringLiteral("/Store"));
    LogCapture log;
    EXPECT_EQ(UnreadableDataQuarantine::keepFileAside(*broken, CUR, "x"), std::nullopt);
    ASSERT_EQ(LogCapture::lines().size(), 1);
    EXPECT_TRUE(LogCapture::lines().first().startsWith(QStringLiteral("venkal.storage ")));
}

TEST_F(ScopedFileDataStoreTest, TheSameDamagedBytesAreKeptAsideOnceWhateverTheLaunch)
{
    // Every launch reads a damaged document that nothing has replaced yet: one copy of it.
    const QByteArray damaged(4096, 'x');
    const QDateTime firstLaunch(QDate(2026, 12, 16), QTime(20, 0, 35), QTimeZone::utc());
    const std::optional<QString> first = UnreadableDataQuarantine::keepFileAside(*m_files, CUR, damaged, firstLaunch);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(UnreadableDataQuarantine::keepFileAside(*m_files, CUR, damaged, firstLaunch.addSecs(60)), first);
    EXPECT_EQ(UnreadableDataQuarantine::keepFileAside(*m_files, CUR, damaged, firstLaunch.addDays(1)), first);
    QByteArray sameSize = damaged;
    sameSize[2048] = 'y';
    const std::optional<QString> other = UnreadableDataQuarantine::keepFileAside(*m_files, CUR, sameSize, firstLaunch);
    ASSERT_TRUE(other.has_value());
    EXPECT_NE(other, first) << "other damage of the same size is other bytes";
    EXPECT_EQ(test::readFile(*other), sameSize);
    EXPECT_EQ(QDir(m_files->directory()).entryList({ QStringLiteral("*.corrupt-*") }, QDir::Files).size(), 2);
}

struct ReportedProblem {
    QString key;
    StorageProblem::Kind kind;
};

TEST_F(ScopedFileDataStoreTest, AnUnreadableDocumentIsNeitherMigratedOverNorReplacedAndIsReportedOnce)
{
    m_defaults->set(CUR, QByteArray("an older copy in defaults"));
    const QString directory = m_root.path() + QStringLiteral("/Held");
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString path = directory + QLatin1Char('/') + BackgroundFileStore::fileName(CUR);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's document");
    }
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    {
        test::FilePermissionsApply permissions; // the store's thread starts inside
        auto files = makeFiles(directory);
        ScopedFileDataStore store(m_defaults, files);
        apply(store, live);
        std::vector<ReportedProblem> reported;
        store.setProblemReporter([&](const QString& key, const StorageProblem& problem) {
            reported.push_back({ key, problem.kind });
        });

        for (int read = 0; read < 2; ++read) {
            const ScopedFileDataStore::ReadResult result = store.read(K);
            EXPECT_TRUE(result.unreadable);
            EXPECT_EQ(result.bytes, std::nullopt);
        }
        ASSERT_EQ(reported.size(), 1u) << "once in a run";
        EXPECT_EQ(reported.front().key, K) << "the feature's key, without the account";
        EXPECT_EQ(reported.front().kind, StorageProblem::Kind::unreadable);
        store.write(QJsonObject {}, K);
        files->flushAll();
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    EXPECT_EQ(test::readFile(path), QByteArray("the user's document"));
    EXPECT_EQ(m_defaults->dataValue(CUR), QByteArray("an older copy in defaults"));
}

TEST_F(ScopedFileDataStoreTest, ALinkInTheCurrentDocumentsPlaceIsReportedAndTheMigrationGoesOn)
{
    const QString target = m_root.path() + QStringLiteral("/elsewhere");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not ours");
    }
    m_defaults->set(CUR, QByteArray("in defaults"));
    ASSERT_TRUE(QDir().mkpath(m_files->directory()));
    ASSERT_TRUE(QFile::link(target, m_files->fileURL(CUR)));
    ScopedFileDataStore store(m_defaults, m_files);
    apply(store, live);
    std::vector<ReportedProblem> reported;
    store.setProblemReporter([&](const QString& key, const StorageProblem& problem) {
        reported.push_back({ key, problem.kind });
    });

    EXPECT_EQ(store.data(K), QByteArray("in defaults"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front().kind, StorageProblem::Kind::movedAside);
    EXPECT_EQ(test::readFile(target), QByteArray("not ours"));
    EXPECT_FALSE(QFileInfo(m_files->fileURL(CUR)).isSymLink());
    EXPECT_EQ(test::readFile(m_files->fileURL(CUR)), QByteArray("in defaults"));
}

TEST(UnreadableDataQuarantine, DefaultsValueIsKeptAsideUnderANewKeyEachTime)
{
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    defaults->set(CUR, QByteArray("SECRET-CONTENT"));
    LogCapture log;
    const QDateTime at(QDate(2026, 12, 16), QTime(20, 0, 35), QTimeZone::utc());
    const QString base = CUR + QStringLiteral(".corrupt-20261216T200035Z");
    EXPECT_EQ(UnreadableDataQuarantine::keepDefaultsValueAside(*defaults, CUR, "one", at), base);
    EXPECT_EQ(UnreadableDataQuarantine::keepDefaultsValueAside(*defaults, CUR, "two", at), base + QStringLiteral("-2"));
    EXPECT_EQ(defaults->dataValue(base), QByteArray("one"));
    EXPECT_EQ(defaults->dataValue(base + QStringLiteral("-2")), QByteArray("two"));
    EXPECT_EQ(defaults->dataValue(CUR), QByteArray("SECRET-CONTENT"));

    ScopedDefaultsDataStore store(defaults);
    apply(store, live);
    const QString key = store.keepUnreadableAside(K, *store.data(K));
    EXPECT_TRUE(key.startsWith(CUR + QStringLiteral(".corrupt-"))) << key.toStdString();
    EXPECT_EQ(defaults->dataValue(key), QByteArray("SECRET-CONTENT"));
    // The same value read again later (the next launch) is not copied a second time.
    EXPECT_EQ(UnreadableDataQuarantine::keepDefaultsValueAside(*defaults, CUR, "SECRET-CONTENT", at.addDays(1)), key);
    EXPECT_EQ(UnreadableDataQuarantine::keepDefaultsValueAside(*defaults, CUR, "one", at.addDays(1)), base);
    const QStringList copies = defaults->keys().filter(CUR + QStringLiteral(".corrupt-"));
    EXPECT_EQ(copies.size(), 3) << copies.join(u' ').toStdString();
    ASSERT_EQ(LogCapture::lines().size(), 5);
    for (const QString& line : LogCapture::lines())
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET-CONTENT"))) << line.toStdString();
}

TEST(UnreadableDataQuarantine, TheSameDefaultsValueIsKeptAsideOnlyOnce)
{
    // A damaged value is read again at every launch and account change until a save replaces it.
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    const QString first = UnreadableDataQuarantine::keepDefaultsValueAside(
        *defaults, CUR, "damaged", QDateTime(QDate(2026, 12, 16), QTime(20, 0), QTimeZone::utc()));
    const QString again = UnreadableDataQuarantine::keepDefaultsValueAside(
        *defaults, CUR, "damaged", QDateTime(QDate(2026, 12, 17), QTime(9, 0), QTimeZone::utc()));
    EXPECT_EQ(again, first);
    const QString other = UnreadableDataQuarantine::keepDefaultsValueAside(
        *defaults, CUR, "damaged otherwise", QDateTime(QDate(2026, 12, 17), QTime(9, 0), QTimeZone::utc()));
    EXPECT_NE(other, first);
    EXPECT_EQ(defaults->keys().filter(QStringLiteral(".corrupt-")).size(), 2);
}

} // namespace
} // namespace venkal
