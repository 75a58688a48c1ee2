// The saved connector list and the learned intent preferences, read back from the defaults
// document on disk.

#include "platform/linux/json_user_defaults.h"
#include "tests/support/files/defaults_killed_after_an_action.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

const QString connectorsKey = QStringLiteral("venkal.voiceWorkflow.connectors.global");
const QString preferencesKey = QStringLiteral("venkal.voiceWorkflow.intentPreferences.global");

class VoiceWorkflowStoresTest : public ::testing::Test {
protected:
    std::shared_ptr<JsonUserDefaults> open() { return std::make_shared<JsonUserDefaults>(QStringLiteral("app.venkal.test"), m_dir.path()); }

    // The value of the key as the document on disk holds it: a data value's bytes.
    QByteArray storedData(const QString& key)
    {
        QFile file(QDir(m_dir.path()).filePath(JsonUserDefaults::fileNameForDomain(QStringLiteral("app.venkal.test")) + QStringLiteral(".json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QJsonObject values = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("values")).toObject();
        return QByteArray::fromBase64(values.value(key).toObject().value(QStringLiteral("$data")).toString().toLatin1());
    }

    QStringList asideKeys(UserDefaults& defaults, const QString& key)
    {
        return defaults.keys().filter(key + QStringLiteral(".corrupt-"));
    }

    QTemporaryDir m_dir;
};

VoiceWorkflowConnectorConfig connector(const char* name)
{
    VoiceWorkflowConnectorConfig record;
    record.id = QUuid::createUuid();
    record.displayName = QString::fromLatin1(name);
    record.kind = VoiceWorkflowConnectorKind::todoistAPI;
    record.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    record.updatedAt = record.createdAt;
    return record;
}

TEST_F(VoiceWorkflowStoresTest, ConnectorListRoundTripsThroughTheDocument)
{
    {
        auto defaults = open();
        VoiceWorkflowConnectorStore store(defaults, QStringLiteral("global"));
        EXPECT_TRUE(store.load().isEmpty());
        store.save({});
        defaults->synchronize();
        EXPECT_EQ(storedData(connectorsKey), QByteArray("[]"));
        store.save({ connector("A"), connector("B") });
        defaults->synchronize();
    }
    auto reopened = open();
    const QList<VoiceWorkflowConnectorConfig> loaded = VoiceWorkflowConnectorStore(reopened, QStringLiteral("global")).load();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.at(1).displayName, QStringLiteral("B"));
    const QJsonArray stored = QJsonDocument::fromJson(storedData(connectorsKey)).array();
    EXPECT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(0).toObject().value(QStringLiteral("id")).toString(), loaded.at(0).id.toString(QUuid::WithoutBraces).toUpper());
}

// A connector saved as its settings sheet closes is there at the next start though the domain's
// writer never got to it (a kill right after Save, its secret already in the keyring).
TEST_F(VoiceWorkflowStoresTest, AConnectorSavedAndKilledBeforeTheDomainsWriteIsThereAtTheNextStart)
{
    const testing::DefaultsKilledAfterAnAction domain(m_dir.path());
    VoiceWorkflowConnectorStore(domain.killed, QStringLiteral("global")).save({ connector("Todoist") });
    const QList<VoiceWorkflowConnectorConfig> read = VoiceWorkflowConnectorStore(domain.next(), QStringLiteral("global")).load();
    ASSERT_EQ(read.size(), 1) << "the saved connector is lost after the kill";
    EXPECT_EQ(read.first().displayName, QStringLiteral("Todoist"));
}

TEST_F(VoiceWorkflowStoresTest, OneBadRecordKeepsTheOthersAndIsSetAsideOnceBeforeASave)
{
    auto defaults = open();
    VoiceWorkflowConnectorStore store(defaults, QStringLiteral("global"));
    QJsonArray array;
    array.append(QJsonDocument::fromJson(connector("kept").encode().toJson()).object());
    QJsonObject broken = QJsonDocument::fromJson(connector("no update time").encode().toJson()).object();
    broken.remove(QStringLiteral("updatedAt"));
    array.append(broken);
    array.append(QJsonDocument::fromJson(connector("also kept").encode().toJson()).object());
    const QByteArray original = QJsonDocument(array).toJson(QJsonDocument::Compact);
    defaults->set(connectorsKey, original);

    const QList<VoiceWorkflowConnectorConfig> loaded = store.load();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.at(1).displayName, QStringLiteral("also kept"));
    EXPECT_TRUE(asideKeys(*defaults, connectorsKey).isEmpty()) << "reading alone sets nothing aside";

    store.save(loaded);
    store.save(loaded);
    const QStringList aside = asideKeys(*defaults, connectorsKey);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(defaults->dataValue(aside.first()), original);
    EXPECT_EQ(store.load(), loaded);

    // A string in place of the data is no list, and is kept aside too.
    defaults->set(connectorsKey, QStringLiteral("[]"));
    EXPECT_TRUE(store.load().isEmpty());
    store.save({});
    EXPECT_EQ(asideKeys(*defaults, connectorsKey).size(), 2);
}

class ManualClock {
public:
    QDateTime now = QDateTime::fromSecsSinceEpoch(978307200 + 60, Qt::UTC);
    MCPIntentPreferenceStore::Clock function()
    {
        return [this] { return now; };
    }
};

TEST_F(VoiceWorkflowStoresTest, PreferencesCountRepeatedRoutesAndKeepActionKindsApart)
{
    auto defaults = open();
    ManualClock clock;
    MCPIntentPreferenceStore store(defaults, MCPIntentPreferenceStore::globalKey(), clock.function());
    using Category = VoiceWorkflowIntentCategory;
    const QString create = QStringLiteral("create_task");
    EXPECT_EQ(store.preference(Category::task, std::nullopt), std::nullopt);

    store.record(Category::task, create, QStringLiteral("server-a"), QStringLiteral("todoist.create_task"));
    store.record(Category::task, create, QStringLiteral("server-a"), QStringLiteral("todoist.create_task"));
    EXPECT_EQ(store.preference(Category::task, create)->hitCount, 2);
    store.record(Category::task, create, QStringLiteral("server-a"), QStringLiteral("things.add_todo"));
    EXPECT_EQ(store.preference(Category::task, create)->hitCount, 1);
    store.record(Category::task, create, QStringLiteral("server-a"), QStringLiteral("todoist.create_task"));
    EXPECT_EQ(store.preference(Category::task, create)->hitCount, 1);

    store.record(Category::task, std::nullopt, QStringLiteral("server-b"), QStringLiteral("things.add_todo"));
    store.record(Category::note, std::nullopt, QStringLiteral("server-c"), QStringLiteral("notion.create_page"));
    EXPECT_EQ(store.preference(Category::task, std::nullopt)->mcpServerID, QStringLiteral("server-b"));
    EXPECT_EQ(store.preference(Category::task, QString())->mcpServerID, QStringLiteral("server-b"));
    EXPECT_EQ(store.preference(Category::task, create)->mcpServerID, QStringLiteral("server-a"));
    EXPECT_EQ(store.preference(Category::task, QStringLiteral("other_kind")), std::nullopt);

    // The last recorded pair stands last; lastUsedAt is seconds since 2001.
    store.record(Category::task, create, QStringLiteral("server-a"), QStringLiteral("todoist.create_task"));
    defaults->synchronize();
    const QJsonArray stored = QJsonDocument::fromJson(storedData(preferencesKey)).array();
    ASSERT_EQ(stored.size(), 3);
    const QJsonObject last = stored.at(2).toObject();
    EXPECT_EQ(last.value(QStringLiteral("actionKind")).toString(), create);
    EXPECT_EQ(last.value(QStringLiteral("lastUsedAt")).toDouble(), 60.0);
    EXPECT_FALSE(stored.at(0).toObject().contains(QStringLiteral("actionKind")));

    store.clear(Category::task);
    const QList<MCPIntentPreference> left = store.load();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().intentCategory, Category::note);
}

TEST_F(VoiceWorkflowStoresTest, PreferencesKeepEveryRecordThatDecodes)
{
    auto defaults = open();
    defaults->set(preferencesKey,
        QByteArray(R"([{"intentCategory":"calendar","mcpServerID":"a","toolName":"t","lastUsedAt":0,"hitCount":1},)"
                   R"({"intentCategory":"note","mcpServerID":"b","toolName":"t","lastUsedAt":0},)"
                   R"({"intentCategory":"reply","actionKind":null,"mcpServerID":"c","toolName":"t","lastUsedAt":0,"hitCount":3}])"));
    MCPIntentPreferenceStore store(defaults);
    const QList<MCPIntentPreference> loaded = store.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.first().mcpServerID, QStringLiteral("c"));
    EXPECT_EQ(loaded.first().actionKind, std::nullopt);
    store.clear(VoiceWorkflowIntentCategory::other);
    EXPECT_EQ(asideKeys(*defaults, preferencesKey).size(), 1);
    EXPECT_EQ(store.load().size(), 1);
}

} // namespace
} // namespace venkal
