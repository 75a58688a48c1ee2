#include "app/workflows/connected_app_transport_preference_store.h"

#include "platform/fake/in_memory_user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Key = ConnectedAppTransportPreferenceKey;

const QString kStorageKey = ConnectedAppTransportPreferenceStore::standardStorageKey();

QDateTime at(qint64 secondsSince2001, int milliseconds = 0)
{
    return QDateTime::fromMSecsSinceEpoch(978307200000LL + secondsSince2001 * 1000 + milliseconds, QTimeZone::utc());
}

QJsonArray storedArray(const UserDefaults& defaults)
{
    return QJsonDocument::fromJson(defaults.dataValue(kStorageKey).value_or(QByteArray())).array();
}

QJsonObject storedRecord(const QString& account, const QString& environment, const QString& app,
    const QString& transport, double updatedAt = 10)
{
    return QJsonObject {
        { "key", QJsonObject { { "accountScope", account }, { "environment", environment }, { "appID", app } } },
        { "transport", transport },
        { "updatedAt", updatedAt },
    };
}

void storeElements(UserDefaults& defaults, const QJsonArray& elements)
{
    defaults.set(kStorageKey, QJsonDocument(elements).toJson(QJsonDocument::Compact));
}

TEST(ConnectedAppTransportPreferenceStore, ALaterChoiceReplacesTheEarlierOneOfItsKeyAndOtherAccountsKeepTheirs)
{
    InMemoryUserDefaults defaults;
    ConnectedAppTransportPreferenceStore store(defaults, kStorageKey);
    const Key alice { "alice", "live", ConnectedAppID::flomo };
    const Key bob { "bob", "live", ConnectedAppID::flomo };
    const Key aliceTest { "alice", "test", ConnectedAppID::flomo };

    store.recordExplicit(alice, ConnectedAppTransportKind::webhook, at(100));
    store.recordExplicit(bob, ConnectedAppTransportKind::webhook, at(150));
    store.recordExplicit(aliceTest, ConnectedAppTransportKind::webhook, at(160));
    store.recordExplicit(alice, ConnectedAppTransportKind::mcp, at(200, 250));

    const QList<ConnectedAppStoredTransportPreference> expected {
        { bob, ConnectedAppTransportKind::webhook, at(150) },
        { aliceTest, ConnectedAppTransportKind::webhook, at(160) },
        { alice, ConnectedAppTransportKind::mcp, at(200, 250) },
    };
    EXPECT_EQ(store.load(), expected);
    // A store made again over the same defaults reads the same list: nothing is cached.
    EXPECT_EQ(ConnectedAppTransportPreferenceStore(defaults, kStorageKey).load(), expected);
}

TEST(ConnectedAppTransportPreferenceStore, StoresOneDataValueWithTheRecordsAndTheirDatesAsSecondsSince2001)
{
    InMemoryUserDefaults defaults;
    ConnectedAppTransportPreferenceStore store(defaults, kStorageKey);
    store.recordExplicit({ "alice", "test", ConnectedAppID::flomo }, ConnectedAppTransportKind::webhook, at(812, 500));

    ASSERT_EQ(defaults.object(kStorageKey).typeId(), QMetaType::QByteArray);
    EXPECT_EQ(storedArray(defaults), QJsonArray { storedRecord("alice", "test", "flomo", "webhook", 812.5) });
}

TEST(ConnectedAppTransportPreferenceStore, KeysWithoutAnAccountOrEnvironmentAreNeitherRecordedNorLoaded)
{
    InMemoryUserDefaults defaults;
    ConnectedAppTransportPreferenceStore store(defaults, kStorageKey);
    store.recordExplicit({ " \n\t", "live", ConnectedAppID::flomo }, ConnectedAppTransportKind::mcp, at(1));
    store.recordExplicit({ "alice", "  ", ConnectedAppID::flomo }, ConnectedAppTransportKind::mcp, at(1));
    EXPECT_FALSE(defaults.contains(kStorageKey));

    storeElements(defaults,
        { storedRecord("alice", "", "flomo", "mcp"), storedRecord("alice", "live", "todoist", "oauth_api") });
    EXPECT_EQ(store.load(),
        (QList<ConnectedAppStoredTransportPreference> {
            { { "alice", "live", ConnectedAppID::todoist }, ConnectedAppTransportKind::oauthAPI, at(10) } }));

    // The next choice rewrites the list without the record that has no environment.
    store.recordExplicit({ "alice", "live", ConnectedAppID::flomo }, ConnectedAppTransportKind::webhook, at(20));
    EXPECT_EQ(storedArray(defaults),
        (QJsonArray { storedRecord("alice", "live", "todoist", "oauth_api"),
            storedRecord("alice", "live", "flomo", "webhook", 20) }));
}

// A record a later build wrote (a transport or application this one does not know) used to
// empty the whole list, and the next choice then wiped every other account's choices.
TEST(ConnectedAppTransportPreferenceStore, ARecordThisBuildCannotReadCostsNoOtherRecordAndIsKeptUntilItsKeyIsChosenAgain)
{
    InMemoryUserDefaults defaults;
    ConnectedAppTransportPreferenceStore store(defaults, kStorageKey);
    const QJsonObject laterTransport = storedRecord("bob", "live", "flomo", "carrier_pigeon");
    const QJsonObject laterApp = storedRecord("bob", "live", "a_later_app", "mcp");
    const QJsonObject alicesNotion = storedRecord("alice", "live", "notion", "oauth_api");
    storeElements(defaults, { laterTransport, alicesNotion, laterApp, QJsonValue("not a record") });

    EXPECT_EQ(store.load(),
        (QList<ConnectedAppStoredTransportPreference> {
            { { "alice", "live", ConnectedAppID::notion }, ConnectedAppTransportKind::oauthAPI, at(10) } }));

    store.recordExplicit({ "alice", "live", ConnectedAppID::flomo }, ConnectedAppTransportKind::mcp, at(30));
    EXPECT_EQ(storedArray(defaults),
        (QJsonArray { laterTransport, alicesNotion, laterApp, QJsonValue("not a record"),
            storedRecord("alice", "live", "flomo", "mcp", 30) }));

    // Choosing again for the key of the unreadable record replaces it.
    store.recordExplicit({ "bob", "live", ConnectedAppID::flomo }, ConnectedAppTransportKind::webhook, at(40));
    EXPECT_EQ(storedArray(defaults),
        (QJsonArray { alicesNotion, laterApp, QJsonValue("not a record"), storedRecord("alice", "live", "flomo", "mcp", 30),
            storedRecord("bob", "live", "flomo", "webhook", 40) }));
}

TEST(ConnectedAppTransportPreferenceStore, AStoredValueThatIsNoJsonListLoadsEmptyAndTheNextChoiceReplacesIt)
{
    const QList<QVariant> unreadable { QVariant(QStringLiteral("[]")), QVariant(QByteArray("{not json")),
        QVariant(QByteArray(R"({"key":1})")) };
    for (const QVariant& stored : unreadable) {
        SCOPED_TRACE(stored.toString().toStdString());
        InMemoryUserDefaults defaults;
        defaults.set(kStorageKey, stored);
        ConnectedAppTransportPreferenceStore store(defaults, kStorageKey);
        EXPECT_TRUE(store.load().isEmpty());
        store.recordExplicit({ "alice", "live", ConnectedAppID::flomo }, ConnectedAppTransportKind::mcp, at(5));
        EXPECT_EQ(storedArray(defaults), QJsonArray { storedRecord("alice", "live", "flomo", "mcp", 5) });
    }
}

} // namespace
} // namespace venkal
