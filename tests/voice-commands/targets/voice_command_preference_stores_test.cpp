#include "voice-commands/targets/voice_command_app_preference_store.h"
#include "voice-commands/targets/voice_command_target_preference_store.h"

#include "platform/fake/in_memory_user_defaults.h"
#include "tests/support/files/defaults_killed_after_an_action.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace venkal {
namespace {

using Context = VoiceCommandPreferenceContext;
using Mode = VoiceCommandPreferenceSelectionMode;

const QString appKey = QStringLiteral("venkal.voiceCommand.appPreferences.voice_command_preview_v1");
const QString workflowKey = QStringLiteral("venkal.voiceCommand.targetPreferences.voice_command_v2");
const QString previewKey = QStringLiteral("venkal.voiceCommand.targetPreferences.previewV1");

// One day and a half second after the reference date.
QDateTime aDayIn() { return QDateTime(QDate(2001, 1, 2), QTime(0, 0, 0, 500), QTimeZone::utc()); }
QDateTime later() { return QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()); }

QJsonArray stored(const InMemoryUserDefaults& defaults, const QString& key)
{
    return QJsonDocument::fromJson(defaults.object(key).toByteArray()).array();
}

void store(InMemoryUserDefaults& defaults, const QString& key, const QJsonArray& list)
{
    defaults.set(key, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

VoiceCommandAppPreferenceKey noteKey(const char* account = "uid-1", Context context = Context::default_)
{
    return { QString::fromLatin1(account), QStringLiteral("live"), VoiceCommandOutcomeKind::note, context };
}

struct AppStore {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    UserDefaultsVoiceCommandAppPreferenceStore store { defaults };

    void learn(const VoiceCommandAppPreferenceKey& key, const char* instance, const char* token, const QDateTime& now = later())
    {
        store.recordVerifiedCreated(key, "notes.default", "gnote", QString::fromLatin1(instance), "r1", QString::fromLatin1(token), now);
    }
    void choose(const VoiceCommandAppPreferenceKey& key, const char* instance, const char* token, const QDateTime& now = later())
    {
        store.recordExplicit(key, "notes.default", "gnote", QString::fromLatin1(instance), "r1", QString::fromLatin1(token), now);
    }
    QStringList instances() const
    {
        QStringList found;
        for (const VoiceCommandStoredAppPreference& p : store.load())
            found << p.connectorInstanceID + (p.selectionMode == Mode::explicit_ ? "!" : "");
        return found;
    }
};

TEST(VoiceCommandAppPreferenceStore, StoresOneListForEveryAccountWithReferenceDateSecondsAndNoModeForHistory)
{
    AppStore s;
    EXPECT_EQ(s.store.storageKey(), appKey);
    s.learn(noteKey(), "inst-1", "t1", aDayIn());
    s.choose(noteKey("uid-2", Context::work), "inst-2", "t2", aDayIn());

    const QJsonArray list = stored(*s.defaults, appKey);
    ASSERT_EQ(list.size(), 2);
    const QJsonObject history = list[0].toObject();
    EXPECT_EQ(history.value("updatedAt"), QJsonValue(86400.5));
    EXPECT_FALSE(history.contains("selectionMode")) << "a history entry is written without its mode";
    EXPECT_EQ(history.value("key").toObject(),
        (QJsonObject { { "accountScope", "uid-1" }, { "environment", "live" }, { "outcomeKind", "note" }, { "context", "default" } }));
    EXPECT_EQ(history.value("targetToken"), QJsonValue("t1"));
    const QJsonObject chosen = list[1].toObject();
    EXPECT_EQ(chosen.value("selectionMode"), QJsonValue("explicit"));
    EXPECT_EQ(chosen.value("key").toObject().value("context"), QJsonValue("work"));

    const QList<VoiceCommandStoredAppPreference> loaded = s.store.load();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0].updatedAt, aDayIn());
    EXPECT_EQ(loaded[0].selectionMode, Mode::history);
    EXPECT_EQ(loaded[1].selectionMode, Mode::explicit_);
}

// The app the person chose for notes is chosen at the next start though the domain's writer never
// got to it (a kill right after the choice).
TEST(VoiceCommandAppPreferenceStore, AnAppChosenAndKilledBeforeTheDomainsWriteIsChosenAtTheNextStart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const testing::DefaultsKilledAfterAnAction domain(folder.path());
    UserDefaultsVoiceCommandAppPreferenceStore(domain.killed)
        .recordExplicit(noteKey(), "notes.default", "gnote", QStringLiteral("inst-1"), "r1", QStringLiteral("t1"), later());
    const QList<VoiceCommandStoredAppPreference> read = UserDefaultsVoiceCommandAppPreferenceStore(domain.next()).load();
    ASSERT_EQ(read.size(), 1) << "the app the person chose is forgotten after the kill";
    EXPECT_EQ(read.first().connectorInstanceID, QStringLiteral("inst-1"));
    EXPECT_EQ(read.first().selectionMode, Mode::explicit_);
}

TEST(VoiceCommandAppPreferenceStore, AnExplicitChoiceIsNeverReplacedByHistoryAndReplacesWhateverTheKeyHad)
{
    AppStore s;
    s.learn(noteKey(), "inst-old", "t1");
    s.learn(noteKey("uid-2"), "inst-other", "t1");
    s.learn(noteKey(), "inst-new", "t1");
    EXPECT_EQ(s.instances(), (QStringList { "inst-other", "inst-new" })) << "the newest history entry of a key goes to the end";

    s.choose(noteKey(), "inst-chosen", "t1");
    EXPECT_EQ(s.instances(), (QStringList { "inst-other", "inst-chosen!" }));
    const QByteArray before = s.defaults->object(appKey).toByteArray();
    s.learn(noteKey(), "inst-learned", "t1");
    EXPECT_EQ(s.defaults->object(appKey).toByteArray(), before) << "a verified creation leaves an explicit choice as it was";

    s.choose(noteKey(), "inst-rechosen", "t1");
    EXPECT_EQ(s.instances(), (QStringList { "inst-other", "inst-rechosen!" }));

    // Clearing matches kind and context too.
    s.choose(noteKey("uid-1", Context::work), "inst-work", "t1");
    s.store.clear(noteKey("uid-1", Context::work));
    EXPECT_EQ(s.instances(), (QStringList { "inst-other", "inst-rechosen!" }));
}

TEST(VoiceCommandAppPreferenceStore, RefusedInputsStoreNothingAndStringsAreStoredUnchanged)
{
    const struct {
        const char* label;
        VoiceCommandAppPreferenceKey key;
        const char* profile;
        const char* token;
    } refused[] = {
        { "blank account", noteKey(" \n"), "p", "t" },
        { "blank environment", { "uid-1", "\t", VoiceCommandOutcomeKind::task, Context::default_ }, "p", "t" },
        { "token of spaces", noteKey(), "p", "   " },
        { "empty profile", noteKey(), "", "t" },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        AppStore s;
        s.store.recordVerifiedCreated(c.key, c.profile, "gnote", "inst", "r1", c.token, later());
        s.store.recordExplicit(c.key, c.profile, "gnote", "inst", "r1", c.token, later());
        EXPECT_FALSE(s.defaults->object(appKey).isValid());
    }
    AppStore s;
    s.store.recordVerifiedCreated(noteKey(), " notes.default ", "gnote", "inst", "r1", "t", later());
    ASSERT_EQ(s.store.load().size(), 1);
    EXPECT_EQ(s.store.load()[0].profileID, QStringLiteral(" notes.default "));
}

TEST(VoiceCommandAppPreferenceStore, AnElementThatDoesNotDecodeIsCarriedThroughEveryWriteInPlace)
{
    AppStore s;
    s.learn(noteKey("uid-a"), "inst-a", "t1");
    s.choose(noteKey("uid-b"), "inst-b", "t1");
    QJsonArray list = stored(*s.defaults, appKey);
    QJsonObject newer = list[0].toObject();
    QJsonObject newerKey = newer.value("key").toObject();
    newerKey.insert("context", "office"); // a context this build does not know
    newer.insert("key", newerKey);
    list.insert(1, newer);
    list.insert(0, QJsonObject { { "key", QJsonObject { { "accountScope", 7 } } } });
    QJsonObject noContext = list[1].toObject();
    QJsonObject withoutContext = noContext.value("key").toObject();
    withoutContext.remove("context");
    noContext.insert("key", withoutContext);
    noContext.insert("connectorInstanceID", "inst-c");
    QJsonObject scopeC = withoutContext;
    scopeC.insert("accountScope", "uid-c");
    noContext.insert("key", scopeC);
    list.append(noContext);
    store(*s.defaults, appKey, list);

    EXPECT_EQ(s.instances(), (QStringList { "inst-a", "inst-b!", "inst-c" })) << "a key without a context reads as the default one";
    ASSERT_EQ(s.store.load()[2].key.context, Context::default_);

    s.store.clear(noteKey("uid-a"));
    s.learn(noteKey("uid-d"), "inst-d", "t1");
    const QJsonArray after = stored(*s.defaults, appKey);
    ASSERT_EQ(after.size(), 5);
    EXPECT_EQ(after[0], list[0]) << "the undecodable element keeps its place";
    EXPECT_EQ(after[1], list[2]) << "so does the one with an unknown context";
    EXPECT_EQ(after[2], list[3]);
    EXPECT_EQ(after[3], list[4]);
    EXPECT_EQ(s.instances(), (QStringList { "inst-b!", "inst-c", "inst-d" }));

    s.defaults->set(appKey, QByteArrayLiteral("[{"));
    EXPECT_TRUE(s.store.load().isEmpty());
}

TEST(VoiceCommandAppPreferenceStore, ARequestCarriesEveryExplicitChoiceAndTheHistoryItsSnapshotStillOffers)
{
    AppStore s;
    s.learn(noteKey(), "inst-1", "t1");
    s.learn({ "uid-1", "live", VoiceCommandOutcomeKind::task, Context::default_ }, "inst-1", "gone");
    s.learn({ "uid-1", "live", VoiceCommandOutcomeKind::reminder, Context::default_ }, "inst-off", "t1");
    s.choose(noteKey("uid-1", Context::personal), "inst-nowhere", "t9");
    s.choose({ "uid-1", "test", VoiceCommandOutcomeKind::note, Context::default_ }, "inst-1", "t1");
    s.choose(noteKey("uid-2"), "inst-1", "t1");

    VoiceCommandCapabilitySnapshot snapshot;
    VoiceCommandCapabilityConnection first;
    first.connectorInstanceID = QStringLiteral("inst-1");
    first.targetTokens = { QStringLiteral("other") };
    VoiceCommandCapabilityConnection second = first;
    second.targetTokens = { QStringLiteral("t1") };
    VoiceCommandCapabilityConnection off = first;
    off.connectorInstanceID = QStringLiteral("inst-off");
    off.enabled = false; // enabled is not read
    off.targetTokens = { QStringLiteral("t1") };
    snapshot.connections = { first, second, off };

    const QList<VoiceCommandAppPreference> sent = s.store.requestPreferences("uid-1", "live", snapshot);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].outcomeKind, VoiceCommandOutcomeKind::note);
    EXPECT_EQ(sent[0].selectionMode, Mode::history);
    EXPECT_EQ(sent[1].outcomeKind, VoiceCommandOutcomeKind::reminder);
    EXPECT_EQ(sent[2].connectorInstanceID, QStringLiteral("inst-nowhere"));
    EXPECT_EQ(sent[2].context, Context::personal);
    EXPECT_EQ(sent[2].selectionMode, Mode::explicit_);

    const QList<VoiceCommandAppPreference> bare = s.store.requestPreferences("uid-1", "live", {});
    ASSERT_EQ(bare.size(), 1) << "without connections only the explicit choice goes";
    EXPECT_EQ(bare[0].connectorInstanceID, QStringLiteral("inst-nowhere"));
}

TEST(VoiceCommandAppPreferenceStore, TheEarlierBuildsListIsMovedOnceWithItsDatesInSeconds)
{
    AppStore s;
    const QJsonObject key { { "accountScope", "uid-1" }, { "environment", "live" }, { "outcomeKind", "note" }, { "context", "default" } };
    store(*s.defaults, QStringLiteral("voice_command_v2.appPreferences"),
        QJsonArray { QJsonObject { { "key", key }, { "profileID", "p" }, { "connectorID", "gnote" }, { "connectorInstanceID", "inst-1" },
                         { "capabilityRevision", "r1" }, { "targetToken", "t1" }, { "updatedAt", "2001-01-02T00:00:00.500Z" },
                         { "selectionMode", "history" } },
            QJsonObject { { "key", key }, { "profileID", "p" }, { "connectorID", "gnote" }, { "connectorInstanceID", "inst-2" },
                { "capabilityRevision", "r1" }, { "targetToken", "t1" }, { "updatedAt", "2001-01-02T00:00:00Z" },
                { "selectionMode", "explicit" } } });

    EXPECT_EQ(s.instances(), (QStringList { "inst-1", "inst-2!" }));
    EXPECT_FALSE(s.defaults->object(QStringLiteral("voice_command_v2.appPreferences")).isValid());
    const QJsonArray moved = stored(*s.defaults, appKey);
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0].toObject().value("updatedAt"), QJsonValue(86400.5));
    EXPECT_FALSE(moved[0].toObject().contains("selectionMode"));
    EXPECT_EQ(moved[1].toObject().value("selectionMode"), QJsonValue("explicit"));

    // A stale copy under the earlier key never comes back over the list.
    store(*s.defaults, QStringLiteral("voice_command_v2.appPreferences"), QJsonArray {});
    EXPECT_EQ(s.instances(), (QStringList { "inst-1", "inst-2!" }));
    EXPECT_FALSE(s.defaults->object(QStringLiteral("voice_command_v2.appPreferences")).isValid());
}

struct TargetStore {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    VoiceCommandTargetPreferenceStore store { defaults };

    QStringList containers() const
    {
        QStringList found;
        for (const VoiceCommandTargetPreference& p : store.load())
            found << p.key.actionFamily + ":" + p.targetContainerID;
        return found;
    }
    QStringList tokens() const
    {
        QStringList found;
        for (const VoiceCommandPreviewTargetPreference& p : store.loadPreview())
            found << p.key.capabilityRevision + ":" + p.targetToken;
        return found;
    }
};

VoiceCommandPreviewTargetPreferenceKey previewKeyOf(const char* revision)
{
    return { "uid-1", "live", VoiceCommandOutcomeKind::calendarEvent, "eds-calendar", QString::fromLatin1(revision) };
}

TEST(VoiceCommandTargetPreferenceStore, EachFamilyKeepsTheNewestWriteOfAKeyUnderItsOwnKey)
{
    TargetStore s;
    EXPECT_EQ(s.store.storageKey(), workflowKey);
    EXPECT_EQ(s.store.previewStorageKey(), previewKey);
    s.store.record({ "uid-1", "live", "create_note" }, "gnote", "inbox", "r1", aDayIn());
    s.store.record({ "uid-1", "live", "create_event" }, "eds", "work", "r1", later());
    s.store.record({ "uid-1", "live", "create_note" }, "gnote", "ideas", "r1", later());
    EXPECT_EQ(s.containers(), (QStringList { "create_event:work", "create_note:ideas" }));

    s.store.record({ "uid-1", "live", "create_note" }, "gnote", "  ", "r1", later());
    s.store.record({ "uid-1", "live", "  " }, "gnote", "x", "r1", later());
    s.store.clear({ "uid-1", "live", "Create_Note" });
    EXPECT_EQ(s.containers(), (QStringList { "create_event:work", "create_note:ideas" })) << "letter case counts";

    s.store.recordPreviewVerifiedCreated(previewKeyOf("r1"), "cal-a", aDayIn());
    s.store.recordPreviewVerifiedCreated(previewKeyOf("r2"), "cal-b", later());
    s.store.recordPreviewVerifiedCreated(previewKeyOf("r1"), "cal-c", later());
    s.store.recordPreviewVerifiedCreated(previewKeyOf(" "), "cal-d", later());
    s.store.recordPreviewVerifiedCreated(previewKeyOf("r2"), " ", later());
    EXPECT_EQ(s.tokens(), (QStringList { "r2:cal-b", "r1:cal-c" }));

    const QJsonObject first = stored(*s.defaults, previewKey)[0].toObject();
    EXPECT_EQ(first.value("key").toObject(),
        (QJsonObject { { "accountScope", "uid-1" }, { "environment", "live" }, { "outcomeKind", "calendar_event" },
            { "connectorID", "eds-calendar" }, { "capabilityRevision", "r2" } }));
    EXPECT_EQ(stored(*s.defaults, workflowKey)[0].toObject().value("updatedAt").toDouble(),
        double(QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).secsTo(later())));
}

TEST(VoiceCommandTargetPreferenceStore, AnUnreadableElementOfOneFamilyCostsNothingOfEitherList)
{
    TargetStore s;
    s.store.record({ "uid-1", "live", "create_note" }, "gnote", "inbox", "r1", later());
    s.store.recordPreviewVerifiedCreated(previewKeyOf("r1"), "cal-a", later());
    QJsonArray list = stored(*s.defaults, workflowKey);
    QJsonObject damaged = list[0].toObject();
    damaged.remove("capabilityRevision");
    list.prepend(damaged);
    store(*s.defaults, workflowKey, list);

    EXPECT_EQ(s.containers(), (QStringList { "create_note:inbox" }));
    EXPECT_EQ(s.tokens(), (QStringList { "r1:cal-a" }));
    s.store.clear({ "uid-1", "live", "create_note" });
    EXPECT_EQ(stored(*s.defaults, workflowKey), (QJsonArray { damaged })) << "cleared, with the unread element kept";
    EXPECT_TRUE(s.containers().isEmpty());
}

TEST(VoiceCommandTargetPreferenceStore, TheEarlierBuildsVoiceWorkflowListIsMovedWithItsDatesInSeconds)
{
    TargetStore s;
    store(*s.defaults, QStringLiteral("voice_command_v2.targetPreferences"),
        QJsonArray { QJsonObject { { "key", QJsonObject { { "accountScope", "uid-1" }, { "environment", "live" }, { "actionFamily", "create_note" } } },
            { "connectorInstanceID", "gnote" }, { "targetContainerID", "inbox" }, { "capabilityRevision", "r1" },
            { "updatedAt", "2001-01-02T00:00:00.500Z" } } });
    ASSERT_EQ(s.store.load().size(), 1);
    EXPECT_EQ(s.store.load()[0].updatedAt, aDayIn());
    EXPECT_FALSE(s.defaults->object(QStringLiteral("voice_command_v2.targetPreferences")).isValid());
    EXPECT_EQ(stored(*s.defaults, workflowKey)[0].toObject().value("updatedAt"), QJsonValue(86400.5));
}

} // namespace
} // namespace venkal
