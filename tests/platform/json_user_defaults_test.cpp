#include "platform/system/files/app_folders.h"
#include "platform/system/process/info_dictionary.h"
#include "platform/linux/json_user_defaults.h"
#include "platform/system/files/change_record.h"
#include "platform/system/process/after_first_window.h"
#include "tests/support/files/file_permissions.h"
#include "tests/support/files/stored_defaults_copy.h"
#include "tests/support/runner/test_wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>

#include <sys/stat.h>

namespace venkal {
namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The copies kept aside next to a document, by name.
QStringList asideCopies(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.corrupt-*") }, QDir::Files, QDir::Name);
}

// Captures warnings of the defaults category while alive.
class WarningCapture {
public:
    WarningCapture()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("venkal.defaults"))
                s_messages.append(text);
        });
    }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

class JsonUserDefaultsTest : public ::testing::Test {
protected:
    std::unique_ptr<JsonUserDefaults> open(const QString& domain = QStringLiteral("com.example.domain"))
    {
        return std::make_unique<JsonUserDefaults>(domain, folder());
    }
    QString folder() const { return m_dir.path() + QStringLiteral("/defaults"); }
    QString documentPath() const { return folder() + QStringLiteral("/com.example.domain.json"); }

    QTemporaryDir m_dir;
};

TEST_F(JsonUserDefaultsTest, EveryValueTypeSurvivesAReload)
{
    QByteArray binary("\x00\x01\xfe\xff text", 10);
    const QDateTime date = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123), QTimeZone::utc());
    const QDateTime beforeReferenceDate = QDateTime(QDate(1999, 12, 31), QTime(12, 0), QTimeZone::utc());
    const QVariantMap values {
        { QStringLiteral("true"), true },
        { QStringLiteral("false"), false },
        { QStringLiteral("int"), 42 },
        { QStringLiteral("negative"), qint64(-7) },
        { QStringLiteral("large"), qint64(1) << 62 },
        { QStringLiteral("double"), 0.1 },
        { QStringLiteral("wholeDouble"), 2.0 },
        { QStringLiteral("string"), QStringLiteral("naïve 文字 \"quoted\"\n") },
        { QStringLiteral("emptyString"), QString() },
        { QStringLiteral("data"), binary },
        { QStringLiteral("emptyData"), QByteArray() },
        { QStringLiteral("date"), date },
        { QStringLiteral("oldDate"), beforeReferenceDate },
        { QStringLiteral("localDate"), QDateTime(QDate(2025, 6, 1), QTime(8, 30), QTimeZone(3600)) },
        { QStringLiteral("stringList"), QStringList { QStringLiteral("a"), QStringLiteral("b") } },
        { QStringLiteral("emptyArray"), QVariantList() },
        { QStringLiteral("emptyDictionary"), QVariantMap() },
        // Dictionaries whose only key looks like a tag stay dictionaries.
        { QStringLiteral("tagLookalike"), QVariantMap { { QStringLiteral("$data"), QStringLiteral("not base64 !") } } },
        { QStringLiteral("dateLookalike"), QVariantMap { { QStringLiteral("$date"), 12 } } },
        { QStringLiteral("nested"),
            QVariantList { QVariantMap { { QStringLiteral("bytes"), binary }, { QStringLiteral("when"), date },
                               { QStringLiteral("inner"), QVariantList { 1, 2.5, true, QStringLiteral("x") } } },
                QVariantList {} } },
    };

    QVariantMap beforeReload;
    {
        auto defaults = open();
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            defaults->set(it.key(), it.value());
        for (const QString& key : defaults->keys())
            beforeReload.insert(key, defaults->object(key));
        defaults->synchronize();
    }
    ASSERT_EQ(beforeReload.keys(), values.keys());

    auto reloaded = open();
    EXPECT_EQ(reloaded->keys(), values.keys());
    for (auto it = beforeReload.constBegin(); it != beforeReload.constEnd(); ++it) {
        const QVariant after = reloaded->object(it.key());
        EXPECT_EQ(after, it.value()) << it.key().toStdString();
        // JSON writes a whole double as an integer, so it reads back as one: the typed
        // readers give the same answer either way.
        if (it.key() != QStringLiteral("wholeDouble")) {
            EXPECT_EQ(after.typeId(), it.value().typeId()) << it.key().toStdString();
        }
    }
    // Spot checks through the typed readers.
    EXPECT_EQ(reloaded->integerValue(QStringLiteral("large")), qint64(1) << 62);
    EXPECT_EQ(reloaded->doubleValue(QStringLiteral("double")), 0.1);
    EXPECT_EQ(reloaded->doubleValue(QStringLiteral("wholeDouble")), 2.0);
    EXPECT_EQ(reloaded->dataValue(QStringLiteral("data")), binary);
    EXPECT_EQ(reloaded->dateValue(QStringLiteral("date")), date);
    EXPECT_EQ(reloaded->dateValue(QStringLiteral("oldDate")), beforeReferenceDate);
    EXPECT_EQ(reloaded->arrayValue(QStringLiteral("stringList")),
        (QVariantList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(reloaded->dictionaryValue(QStringLiteral("tagLookalike")),
        (QVariantMap { { QStringLiteral("$data"), QStringLiteral("not base64 !") } }));
    EXPECT_TRUE(asideCopies(folder()).isEmpty());
}

TEST_F(JsonUserDefaultsTest, DocumentFormatIsTheDocumentedOne)
{
    {
        auto defaults = open();
        defaults->set(QStringLiteral("blob"), QByteArray("hi"));
        defaults->set(QStringLiteral("when"), QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), QTimeZone::utc()));
        defaults->synchronize();
    }
    const QJsonObject document = QJsonDocument::fromJson(readFile(documentPath())).object();
    EXPECT_EQ(document.value(QStringLiteral("format")).toInt(), JsonUserDefaults::formatVersion);
    const QJsonObject values = document.value(QStringLiteral("values")).toObject();
    EXPECT_EQ(values.value(QStringLiteral("blob")).toObject().value(QStringLiteral("$data")).toString(),
        QStringLiteral("aGk="));
    EXPECT_EQ(values.value(QStringLiteral("when")).toObject().value(QStringLiteral("$date")).toDouble(), 1.5);
}

TEST_F(JsonUserDefaultsTest, EachWriteHoldsTheValuesAsTheyAreThen)
{
    // Data of each length modulo three and of every byte value, changed in place, kept, given
    // another type and removed between writes: the document read afresh after each write holds
    // the values of that moment, data as its base64. What a write keeps for the next is the text
    // of the other values only: data's base64 is made from the value again, never held beside it.
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(char(byte));
    struct Step {
        const char* name;
        QVariantMap set;
        QStringList removed;
    };
    const Step steps[] {
        { "first values", { { QStringLiteral("ledger"), everyByte }, { QStringLiteral("other"), everyByte.left(255) },
                              { QStringLiteral("text"), QStringLiteral("one") } },
            {} },
        { "one changed in place, the others kept", { { QStringLiteral("ledger"), everyByte.left(254) } }, {} },
        { "data given another type", { { QStringLiteral("ledger"), QStringLiteral("now text") } }, {} },
        { "one removed", {}, { QStringLiteral("other") } },
    };
    auto defaults = open();
    QVariantMap expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (auto it = step.set.constBegin(); it != step.set.constEnd(); ++it) {
            defaults->set(it.key(), it.value());
            expected.insert(it.key(), it.value());
        }
        for (const QString& key : step.removed) {
            defaults->remove(key);
            expected.remove(key);
        }
        defaults->synchronize();
        qsizetype textBytes = 0;
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            if (it->typeId() != QMetaType::QByteArray)
                textBytes += it.key().size() + it->toString().size() + 6; // "key": "value"
        }
        EXPECT_EQ(defaults->keptMemberTextBytes(), textBytes);
        const QJsonObject stored
            = QJsonDocument::fromJson(readFile(documentPath())).object().value(QStringLiteral("values")).toObject();
        const auto reread = open();
        EXPECT_EQ(reread->keys(), expected.keys());
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            EXPECT_EQ(reread->object(it.key()), it.value()) << it.key().toStdString();
            if (it->typeId() == QMetaType::QByteArray) {
                EXPECT_EQ(stored.value(it.key()).toObject().value(QStringLiteral("$data")).toString(),
                    QString::fromLatin1(it->toByteArray().toBase64()))
                    << it.key().toStdString();
            }
        }
    }
}

TEST_F(JsonUserDefaultsTest, RemovingAndUnsupportedValues)
{
    {
        auto defaults = open();
        defaults->set(QStringLiteral("gone"), 1);
        defaults->set(QStringLiteral("alsoGone"), 1);
        defaults->set(QStringLiteral("kept"), 1);
        defaults->remove(QStringLiteral("gone"));
        defaults->set(QStringLiteral("alsoGone"), QVariant());
        // Types a defaults document cannot hold are refused, not stored half-way.
        defaults->set(QStringLiteral("url"), QUrl(QStringLiteral("https://example.com")));
        defaults->set(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
        defaults->set(QStringLiteral("listWithUrl"), QVariantList { 1, QUrl(QStringLiteral("https://example.com")) });
        EXPECT_EQ(defaults->keys(), QStringList { QStringLiteral("kept") });
        defaults->synchronize();
    }
    EXPECT_EQ(open()->keys(), QStringList { QStringLiteral("kept") });
}

TEST_F(JsonUserDefaultsTest, WritesReachTheDiskWithoutSynchronize)
{
    auto defaults = open();
    defaults->set(QStringLiteral("written"), QStringLiteral("behind"));
    QDeadlineTimer deadline(10000);
    while (!readFile(documentPath()).contains("behind") && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(readFile(documentPath()).contains("behind"));

    // A value set just before the object goes is written by its destructor.
    defaults->set(QStringLiteral("last"), true);
    defaults.reset();
    EXPECT_TRUE(open()->boolValue(QStringLiteral("last")));
}

struct DamagedDocument {
    const char* name;
    QByteArray bytes;
    QStringList readableKeys;
};

void PrintTo(const DamagedDocument& damaged, std::ostream* out)
{
    *out << damaged.name;
}

class DamagedDocumentTest : public JsonUserDefaultsTest, public ::testing::WithParamInterface<DamagedDocument> { };

TEST_P(DamagedDocumentTest, IsKeptAsideAndNothingReadableIsLost)
{
    const DamagedDocument& damaged = GetParam();
    QDir().mkpath(folder());
    writeFile(documentPath(), damaged.bytes);

    {
        auto defaults = open();
        EXPECT_EQ(defaults->keys(), damaged.readableKeys);
        if (damaged.readableKeys.contains(QStringLiteral("good"))) {
            EXPECT_EQ(defaults->stringValue(QStringLiteral("good")), QStringLiteral("kept"));
        }
        const QStringList copies = asideCopies(folder());
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^com\.example\.domain\.json\.corrupt-\d{8}T\d{6}Z$)"))
                        .match(copies.first())
                        .hasMatch())
            << copies.first().toStdString();
        EXPECT_EQ(readFile(folder() + QLatin1Char('/') + copies.first()), damaged.bytes);
    }

    // The damaged document was replaced by a sound one: the next load keeps the readable
    // values and sets nothing more aside.
    auto reloaded = open();
    EXPECT_EQ(reloaded->keys(), damaged.readableKeys);
    EXPECT_EQ(asideCopies(folder()).size(), 1);
}

const QByteArray soundDocument = R"({"format": 1, "values": {"good": "kept", "n": 3}})";

INSTANTIATE_TEST_SUITE_P(JsonUserDefaults, DamagedDocumentTest,
    ::testing::Values(DamagedDocument { "Truncated", soundDocument.left(30), {} },
        // Cut short after whole values: those before the cut are kept, the one cut is not.
        DamagedDocument { "TruncatedAfterAValue", soundDocument.left(40), { QStringLiteral("good") } },
        DamagedDocument { "TruncatedInANestedValue",
            "{\n    \"format\": 1,\n    \"values\": {\n        \"comma\": \"kept, {[still]\",\n"
            "        \"installation\": \"id-1\",\n        \"list\": [1, {\"deep\": [2, 3",
            { QStringLiteral("comma"), QStringLiteral("installation") } },
        DamagedDocument { "Garbage", QByteArray("\x00\xff not json", 11), {} },
        DamagedDocument { "Empty", QByteArray(), {} }, DamagedDocument { "TopLevelArray", "[1, 2]", {} },
        DamagedDocument { "NoEnvelope", R"({"good": "kept"})", {} },
        DamagedDocument { "FormatNotANumber", R"({"format": "1", "values": {"good": "kept"}})", {} },
        DamagedDocument { "NewerFormat", R"({"format": 2, "values": {"good": "kept"}})", {} },
        DamagedDocument { "ValuesNotAnObject", R"({"format": 1, "values": [1]})", {} },
        DamagedDocument { "SomeValuesUnreadable",
            R"({"format": 1, "values": {"good": "kept", "badData": {"$data": "@@@"}, "nullValue": null,)"
            R"( "badDate": {"$date": "yesterday"}, "badInList": [1, null], "n": 3}})",
            { QStringLiteral("good"), QStringLiteral("n") } }),
    [](const ::testing::TestParamInfo<DamagedDocument>& info) { return std::string(info.param.name); });

// What the observer hears of a damaged document says how much of it was kept.
TEST_F(JsonUserDefaultsTest, ADamagedDocumentSaysHowManyOfItsValuesAreKept)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* told;
    };
    const Case cases[] = {
        { "cut short", soundDocument.left(40), "the 1 values before the damage are kept" },
        { "nothing readable", "\x01 no", "none of its values could be read" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        writeFile(documentPath(), c.bytes);
        QList<StorageProblem> told;
        auto defaults = open();
        defaults->setProblemObserver([&told](const StorageProblem& problem) { told.append(problem); });
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first().kind, StorageProblem::Kind::keptAside);
        EXPECT_TRUE(told.first().reason.contains(QLatin1String(c.told))) << told.first().reason.toStdString();
    }
}

TEST_F(JsonUserDefaultsTest, AsideCopiesNeverReplaceEarlierOnes)
{
    QDir().mkpath(folder());
    // Earlier copies of this second and the next one already exist, so the new copy must
    // take a counter whichever second the load falls in.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QDateTime& when : { now, now.addSecs(1) }) {
        const QString stamp = when.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        writeFile(documentPath() + QStringLiteral(".corrupt-") + stamp, "earlier copy");
    }
    writeFile(documentPath(), "first damage");
    open().reset();
    writeFile(documentPath(), "second damage");
    open().reset();

    QStringList contents;
    for (const QString& copy : asideCopies(folder()))
        contents.append(QString::fromUtf8(readFile(folder() + QLatin1Char('/') + copy)));
    contents.sort();
    EXPECT_EQ(contents,
        (QStringList { QStringLiteral("earlier copy"), QStringLiteral("earlier copy"), QStringLiteral("first damage"),
            QStringLiteral("second damage") }));
}

TEST_F(JsonUserDefaultsTest, UnwritableFolderKeepsValuesInMemory)
{
    // A file where the folder should be: no user, root included, can create the folder.
    const QString blocked = m_dir.path() + QStringLiteral("/blocked");
    writeFile(blocked, "a file");
    WarningCapture warnings;
    JsonUserDefaults defaults(QStringLiteral("com.example.domain"), blocked + QStringLiteral("/defaults"));
    defaults.set(QStringLiteral("kept"), QStringLiteral("in memory"));
    defaults.synchronize();
    defaults.set(QStringLiteral("more"), 2);
    defaults.synchronize();

    EXPECT_EQ(defaults.stringValue(QStringLiteral("kept")), QStringLiteral("in memory"));
    EXPECT_EQ(defaults.integerValue(QStringLiteral("more")), 2);
    EXPECT_EQ(readFile(blocked), QByteArray("a file"));
    // Reported once, not on every attempt.
    ASSERT_EQ(warnings.messages().size(), 1);
    EXPECT_TRUE(warnings.messages().first().contains(QStringLiteral("kept in memory")));
}

// A write that failed for a moment is tried again by the writer itself: the values reach the
// disk once it can take them, with no further change and no quit (a first guest's session stored
// this way was otherwise only on disk when the program ended).
TEST_F(JsonUserDefaultsTest, AFailedWriteIsTriedAgainWithoutAnotherChange)
{
    const QString blocked = m_dir.path() + QStringLiteral("/blocked");
    writeFile(blocked, "a file");
    WarningCapture warnings;
    JsonUserDefaults defaults(QStringLiteral("com.example.domain"), blocked + QStringLiteral("/defaults"));
    defaults.set(QStringLiteral("session"), QStringLiteral("guest"));
    ASSERT_TRUE(testing::waitUntil([&] { return !warnings.messages().isEmpty(); }, "the first write's failure"));
    ASSERT_TRUE(QFile::remove(blocked));

    const QString document = blocked + QStringLiteral("/defaults/com.example.domain.json");
    EXPECT_TRUE(testing::waitUntil([&] { return readFile(document).contains("guest"); }, "the value written by a retry"));
    EXPECT_EQ(warnings.messages().size(), 1) << "the failure is told once";
}

// A change asked to be written soon while the document cannot be written, after a write whose
// snapshot held it failed: the change record keeps it, so a kill then loses nothing.
TEST_F(JsonUserDefaultsTest, AChangeAWriteFailedToKeepIsRecordedWhenItIsAskedToBeWrittenSoon)
{
    const std::unique_ptr<JsonUserDefaults> defaults = open();
    // A folder in the document's place: the document cannot be renamed in, its record can be written.
    ASSERT_TRUE(QDir().mkpath(documentPath()));
    defaults->set(QStringLiteral("term"), QStringLiteral("restored"));
    defaults->synchronize();
    defaults->writeSoon();

    QTemporaryDir after;
    ASSERT_TRUE(QFile::copy(documentPath() + QStringLiteral(".changes"), after.filePath(QStringLiteral("com.example.domain.json.changes"))))
        << "nothing was recorded";
    EXPECT_EQ(JsonUserDefaults(QStringLiteral("com.example.domain"), after.path()).stringValue(QStringLiteral("term")),
        QStringLiteral("restored"));
}

// One action stored under two keys as one change: whatever moment a kill comes, what the next
// start reads holds both keys as they were before or both as changed, never one alone, even when
// the writer runs (or a write soon is asked) between the two sets. The change's end has the
// document written, also when only the delayed writer was asked.
TEST_F(JsonUserDefaultsTest, AChangeOfTwoKeysIsKeptWholeOrNotAtAllWhateverMomentAKillComes)
{
    struct Road {
        const char* name;
        bool writeSoonAsked;
    };
    for (const Road& road : { Road { "each set asks a write soon, as the stores save", true },
             Road { "left to the delayed writer", false } }) {
        SCOPED_TRACE(road.name);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("defaults"));
        const QString document = folder + QStringLiteral("/com.example.domain.json");
        JsonUserDefaults defaults(QStringLiteral("com.example.domain"), folder);
        defaults.set(QStringLiteral("entry"), QStringLiteral("before"));
        defaults.set(QStringLiteral("evidence"), QStringLiteral("before"));
        defaults.synchronize();

        // What a start reads after a kill now: the document and its change record as they stand
        // together. The writer may be writing them meanwhile (the document, then the drop of the
        // record's lines it holds): a document read before its write with a record read after the
        // drop is no state of the disk, so the pair is read until a read finds both as the last.
        const auto afterAKill = [&](const char* moment) -> std::pair<QString, QString> {
            SCOPED_TRACE(moment);
            const std::shared_ptr<UserDefaults> started = testing::storedDefaultsCopy(QStringLiteral("com.example.domain"), folder);
            return { started->stringValue(QStringLiteral("entry")).value_or(QString()),
                started->stringValue(QStringLiteral("evidence")).value_or(QString()) };
        };
        const std::pair<QString, QString> before { QStringLiteral("before"), QStringLiteral("before") };
        const std::pair<QString, QString> changed { QStringLiteral("changed"), QStringLiteral("changed") };
        // The writer running at this very moment: it writes what it is allowed to.
        const auto writerRuns = [&] {
            if (road.writeSoonAsked)
                defaults.writeSoon();
            defaults.synchronize();
        };

        {
            UserDefaults::OneChange change(defaults);
            defaults.set(QStringLiteral("entry"), QStringLiteral("changed"));
            writerRuns();
            EXPECT_EQ(afterAKill("between the two sets"), before);
            defaults.set(QStringLiteral("evidence"), QStringLiteral("changed"));
            writerRuns();
            EXPECT_EQ(afterAKill("both set, the change still open"), before);
        }
        const std::pair<QString, QString> atTheEnd = afterAKill("as the change ends");
        if (road.writeSoonAsked)
            EXPECT_EQ(atTheEnd, changed) << "the write soon asked inside the change is not recorded at its end";
        else
            EXPECT_TRUE(atTheEnd == before || atTheEnd == changed) << "kept half";
        EXPECT_TRUE(testing::waitUntil([&] { return readFile(document).contains("changed") && !readFile(document).contains("before"); },
            "the change's end has the document written"));
        EXPECT_EQ(afterAKill("written"), changed);
    }
}

// What stands in the document's place that is not a plain file of ours: the link itself
// goes aside, its target is neither read, nor copied, nor written.
TEST_F(JsonUserDefaultsTest, SymlinkedDocumentIsMovedAsideAsItStandsAndItsTargetIsNeverWritten)
{
    const QString target = m_dir.path() + QStringLiteral("/elsewhere.json");
    const QByteArray targetBytes = R"({"format": 1, "values": {"fromTarget": "x"}})";
    writeFile(target, targetBytes);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    QDir().mkpath(folder());
    ASSERT_TRUE(QFile::link(target, documentPath()));

    {
        WarningCapture warnings;
        auto defaults = open();
        EXPECT_FALSE(defaults->object(QStringLiteral("fromTarget")).isValid()) << "the defaults start empty";
        defaults->set(QStringLiteral("k"), QStringLiteral("v"));
        defaults->synchronize();
        ASSERT_EQ(warnings.messages().size(), 1);
        EXPECT_TRUE(warnings.messages().first().contains(QStringLiteral("not a regular file")));
    }

    EXPECT_EQ(readFile(target), targetBytes);
    EXPECT_EQ(test::fileMode(target), 0644u) << "never tightened to the document's mode";
    EXPECT_FALSE(QFileInfo(documentPath()).isSymLink());
    EXPECT_TRUE(readFile(documentPath()).contains("\"k\""));
    const QStringList copies = asideCopies(folder());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(folder() + QLatin1Char('/') + copies.first()).symLinkTarget(), target)
        << "the link itself, not a copy of its target's bytes";
}

TEST_F(JsonUserDefaultsTest, UnreadableDocumentIsLeftAsItIsAndNeverWrittenOver)
{
    QDir().mkpath(folder());
    const QByteArray stored = R"({"format": 1, "values": {"stored": "value"}})";
    writeFile(documentPath(), stored);
    ASSERT_EQ(::chmod(QFile::encodeName(documentPath()).constData(), 0000), 0);
    {
        test::FilePermissionsApply permissions;
        WarningCapture warnings;
        auto defaults = open();
        EXPECT_TRUE(defaults->keys().isEmpty());
        defaults->set(QStringLiteral("new"), true);
        defaults->synchronize();
        EXPECT_TRUE(defaults->boolValue(QStringLiteral("new"))) << "this run works from memory";
        ASSERT_EQ(warnings.messages().size(), 1);
        EXPECT_TRUE(warnings.messages().first().contains(QStringLiteral("cannot be read")));
    }
    EXPECT_EQ(readFile(documentPath()), stored);
    EXPECT_EQ(test::fileMode(documentPath()), 0000u);
    EXPECT_TRUE(asideCopies(folder()).isEmpty());
}

TEST_F(JsonUserDefaultsTest, TemporaryFilesOfAnInterruptedWriteAreRemovedAtLoad)
{
    QDir().mkpath(folder());
    const QString leftOver = folder() + QStringLiteral("/.com.example.domain.json.tmp-Ab12Cd");
    writeFile(leftOver, R"({"format": 1, "val)");
    writeFile(documentPath(), R"({"format": 1, "values": {"stored": "value"}})");
    auto defaults = open();
    EXPECT_FALSE(QFileInfo::exists(leftOver));
    EXPECT_EQ(defaults->stringValue(QStringLiteral("stored")), QStringLiteral("value"));
}

// Every problem of the document reaches whoever listens (the application passes them on to
// its error center), also what the reading found before anyone listened; names only, never a
// value, and a failing write once until a write succeeds.
TEST_F(JsonUserDefaultsTest, ProblemsOfTheDocumentAreToldToItsObserver)
{
    struct Told {
        std::mutex lock;
        QList<StorageProblem> problems;
        UserDefaults::ProblemObserver observer()
        {
            return [this](const StorageProblem& problem) {
                std::lock_guard guard(lock);
                problems.append(problem);
            };
        }
    };
    QDir().mkpath(folder());

    // Read in part: the bytes go aside, the observer set afterwards still hears of it.
    writeFile(documentPath(),
        R"({"format": 1, "values": {"good": "kept", "api.session.firebase.uid-7.live": {"$data": "@@@"}}})");
    {
        Told told;
        auto defaults = open();
        defaults->setProblemObserver(told.observer());
        ASSERT_EQ(told.problems.size(), 1);
        const StorageProblem& problem = told.problems.first();
        EXPECT_EQ(problem.kind, StorageProblem::Kind::keptAside);
        EXPECT_EQ(problem.fileName, QStringLiteral("com.example.domain.json"));
        EXPECT_EQ(QStringList { problem.asideName }, asideCopies(folder()));
        EXPECT_FALSE(problem.description().contains(QStringLiteral("uid-7"))) << problem.description().toStdString();
    }

    // Unreadable: left alone, and said so.
    ASSERT_EQ(::chmod(QFile::encodeName(documentPath()).constData(), 0000), 0);
    {
        test::FilePermissionsApply permissions;
        Told told;
        auto defaults = open();
        defaults->setProblemObserver(told.observer());
        ASSERT_EQ(told.problems.size(), 1);
        EXPECT_EQ(told.problems.first().kind, StorageProblem::Kind::unreadable);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(documentPath()).constData(), 0600), 0);

    // A folder the user made read-only: never widened, each failing write kept in memory
    // and told once.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0500), 0);
    {
        test::FilePermissionsApply permissions;
        Told told;
        auto defaults = open();
        defaults->setProblemObserver(told.observer());
        for (int n = 0; n < 3; ++n) {
            defaults->set(QStringLiteral("n"), n);
            defaults->synchronize();
        }
        EXPECT_EQ(defaults->integerValue(QStringLiteral("n")), 2);
        EXPECT_EQ(test::fileMode(folder()), 0500u);
        std::lock_guard guard(told.lock);
        ASSERT_EQ(told.problems.size(), 1);
        EXPECT_EQ(told.problems.first().kind, StorageProblem::Kind::notWritten);
        EXPECT_TRUE(told.problems.first().description().contains(QStringLiteral("mode 0500")))
            << told.problems.first().description().toStdString();
        // Nobody listens any more: nothing is told to a listener that is gone.
        defaults->setProblemObserver({});
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0700), 0);
}

TEST(UserDefaultsDomains, SuitesAreLiveObjectsPerName)
{
    auto first = UserDefaults::suite(QStringLiteral("com.example.suite"));
    EXPECT_EQ(UserDefaults::suite(QStringLiteral("com.example.suite")), first);
    auto other = UserDefaults::suite(QStringLiteral("com.example.other"));
    EXPECT_NE(other, first);

    first->set(QStringLiteral("only"), QStringLiteral("in suite"));
    EXPECT_FALSE(other->contains(QStringLiteral("only")));
    EXPECT_FALSE(UserDefaults::standard()->contains(QStringLiteral("only")));
    first->synchronize();
    EXPECT_TRUE(QFile::exists(AppFolders::defaultsFolder() + QStringLiteral("/com.example.suite.json")));

    // Once released, the next call reads the domain afresh from its document.
    first.reset();
    EXPECT_EQ(UserDefaults::suite(QStringLiteral("com.example.suite"))->stringValue(QStringLiteral("only")),
        QStringLiteral("in suite"));

    // The application's own domain name gives the standard domain, never a second copy.
    const QString bundle = InfoDictionary::main().bundleIdentifier().value_or(QString());
    EXPECT_EQ(UserDefaults::suite(bundle), UserDefaults::standard());
}

TEST(UserDefaultsDomains, StandardIsTheBundleDomainUnlessReplaced)
{
    auto standard = UserDefaults::standard();
    EXPECT_EQ(UserDefaults::standard(), standard);
    standard->set(QStringLiteral("key"), 1);
    standard->synchronize();
    const QString bundle = InfoDictionary::main().bundleIdentifier().value_or(QString());
    EXPECT_TRUE(QFile::exists(AppFolders::defaultsFolder() + QLatin1Char('/') + bundle + QStringLiteral(".json")));

    auto replacement = std::make_shared<JsonUserDefaults>(QStringLiteral("isolated"), AppFolders::temporary());
    UserDefaults::setStandard(replacement);
    EXPECT_EQ(UserDefaults::standard(), replacement);
    UserDefaults::setStandard(nullptr);
    EXPECT_TRUE(UserDefaults::standard()->contains(QStringLiteral("key")));
}

TEST(UserDefaultsDomains, DomainNamesCannotLeaveTheFolder)
{
    EXPECT_EQ(JsonUserDefaults::fileNameForDomain(QStringLiteral("../../etc/x")), QStringLiteral(".._.._etc_x"));
    EXPECT_EQ(JsonUserDefaults::fileNameForDomain(QStringLiteral("..")), QStringLiteral("_.."));
    EXPECT_EQ(JsonUserDefaults::fileNameForDomain(QString()), QStringLiteral("_"));
    EXPECT_EQ(
        JsonUserDefaults::fileNameForDomain(QStringLiteral("com.example-app_1")), QStringLiteral("com.example-app_1"));
}

} // namespace
} // namespace venkal

namespace venkal {
namespace {

// A kill between a write of the document and its drop of the record's lines leaves both on the
// disk. The next start applies none of the lines the document holds: a value set again after its
// line, and written with the document, is not taken back to the line's older one.
TEST_F(JsonUserDefaultsTest, AKillBetweenTheDocumentsWriteAndTheDropOfItsRecordKeepsTheValuesWritten)
{
    // No writer of its own: the writes come where the test asks for them.
    AfterFirstWindow::hold();
    const auto released = qScopeGuard([] { AfterFirstWindow::release(); });
    const QString record = documentPath() + QStringLiteral(".changes");
    {
        const std::unique_ptr<JsonUserDefaults> defaults = open();
        defaults->set(QStringLiteral("term"), QStringLiteral("first"));
        defaults->set(QStringLiteral("other"), QStringLiteral("kept"));
        defaults->writeSoon();
        defaults->set(QStringLiteral("term"), QStringLiteral("second"));
        const QByteArray lines = readFile(record);
        ASSERT_FALSE(lines.isEmpty()) << "nothing was recorded";
        defaults->synchronize();
        ASSERT_FALSE(QFile::exists(record)) << "the write kept the lines it holds";
        // The kill came before the drop.
        writeFile(record, lines);
        // Also a line recorded after the document's write: it is applied.
        ChangeRecord(record).append(QJsonObject { { QStringLiteral("later"), QStringLiteral("recorded") } }, {});
        const QByteArray killed = readFile(documentPath());
        const QByteArray killedRecord = readFile(record);
        // What a kill leaves: the object's own quit would write again.
        QTemporaryDir aside;
        writeFile(aside.filePath(QStringLiteral("com.example.domain.json")), killed);
        writeFile(aside.filePath(QStringLiteral("com.example.domain.json.changes")), killedRecord);
        const JsonUserDefaults started(QStringLiteral("com.example.domain"), aside.path());
        EXPECT_EQ(started.stringValue(QStringLiteral("term")), QStringLiteral("second"));
        EXPECT_EQ(started.stringValue(QStringLiteral("other")), QStringLiteral("kept"));
        EXPECT_EQ(started.stringValue(QStringLiteral("later")), QStringLiteral("recorded"));
    }
}

} // namespace
} // namespace venkal
