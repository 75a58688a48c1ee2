#include "voice-command-flow/voice_workflow_connector_settings_commit.h"

#include "app/storage/raw_value_enum.h"
#include "tests/support/test_wait.h"

#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using Kind = VoiceWorkflowConnectorKind;
using testing::resultOf;

VoiceWorkflowConnectorConfig connectorOf(Kind kind, const char* name)
{
    VoiceWorkflowConnectorConfig connector;
    connector.id = QUuid::createUuid();
    connector.kind = kind;
    connector.displayName = QString::fromLatin1(name);
    return connector;
}

VoiceWorkflowConnectorSettingsMutationScope only(std::initializer_list<QUuid> ids)
{
    VoiceWorkflowConnectorSettingsMutationScope scope;
    scope.value = VoiceWorkflowConnectorSettingsMutationScope::SelectedInstances { QSet<QUuid>(ids) };
    return scope;
}

// A commit over a list in memory, recording each step it takes in order.
struct CommitRig {
    QList<VoiceWorkflowConnectorConfig> saved;
    QStringList steps;
    bool accessGranted = true;
    bool validates = true;
    bool secretStored = true;
    bool alive = true;
    bool diesDuringValidation = false;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    VoiceWorkflowConnectorSettingsCommit commit { dependencies() };

    VoiceWorkflowConnectorSettingsCommit::Dependencies dependencies()
    {
        VoiceWorkflowConnectorSettingsCommit::Dependencies deps;
        deps.connectors = [this] { return saved; };
        deps.saveConnectors = [this](const QList<VoiceWorkflowConnectorConfig>& connectors) {
            steps.append(QStringLiteral("save %1").arg(connectors.size()));
            saved = connectors;
        };
        deps.nativeAccessGranted = [this](Kind kind) -> QCoro::Task<bool> {
            steps.append(QStringLiteral("access ") + rawValue(kind));
            co_return accessGranted;
        };
        deps.validate = [this](VoiceWorkflowConnectorConfig connector, std::optional<QString> secret) -> QCoro::Task<bool> {
            steps.append(QStringLiteral("validate %1 %2").arg(connector.displayName, secret.value_or(QStringLiteral("-"))));
            if (diesDuringValidation)
                alive = false;
            co_return validates;
        };
        deps.saveSecret = [this](QUuid id, QString secret) -> QCoro::Task<bool> {
            steps.append(QStringLiteral("secret %1 %2").arg(nameOf(id), secret));
            co_return secretStored;
        };
        deps.isAlive = [this] { return alive; };
        deps.now = [this] { return now; };
        return deps;
    }
    QString nameOf(const QUuid& id) const
    {
        for (const VoiceWorkflowConnectorConfig& connector : saved) {
            if (connector.id == id)
                return connector.displayName;
        }
        return pendingName;
    }
    QString pendingName;
};

TEST(VoiceWorkflowConnectorSettingsCommit, ATestedChangeStoresItsSecretBeforeTheListIsSaved)
{
    CommitRig rig;
    VoiceWorkflowConnectorConfig kept = connectorOf(Kind::notionAPI, "notion");
    VoiceWorkflowConnectorConfig dropped = connectorOf(Kind::todoistAPI, "todoist");
    rig.saved = { kept, dropped };
    VoiceWorkflowConnectorConfig server = connectorOf(Kind::remoteMCP, "server");
    server.validationError = QStringLiteral("old failure");
    rig.pendingName = server.displayName;

    EXPECT_TRUE(resultOf(rig.commit.commit({ { server, QStringLiteral("tok"), true } }, { dropped.id }, only({ server.id }))));

    EXPECT_EQ(rig.steps, (QStringList { "validate server tok", "secret server tok", "save 2" }));
    ASSERT_EQ(rig.saved.size(), 2);
    EXPECT_EQ(rig.saved.at(0), kept);
    EXPECT_EQ(rig.saved.at(1).id, server.id);
    EXPECT_EQ(rig.saved.at(1).validatedAt, rig.now);
    EXPECT_FALSE(rig.saved.at(1).validationError);
}

TEST(VoiceWorkflowConnectorSettingsCommit, AChangeThatFailsAnywhereLeavesTheSavedListAsItWas)
{
    const struct {
        const char* name;
        Kind kind;
        bool inScope;
        bool accessGranted;
        bool validates;
        bool secretStored;
        bool diesDuringValidation;
        QStringList steps;
    } cases[] = {
        { "outside its scope", Kind::remoteMCP, false, true, true, true, false, {} },
        { "a remote server that does not answer", Kind::remoteMCP, true, true, false, true, false, { "validate c tok" } },
        { "a keyring that refuses", Kind::remoteMCP, true, true, true, false, false, { "validate c tok", "secret c tok" } },
        { "the hub gone meanwhile", Kind::remoteMCP, true, true, true, true, true, { "validate c tok" } },
        { "a desktop application without access", Kind::appleReminders, true, false, true, true, false, { "access apple_reminders" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommitRig rig;
        const VoiceWorkflowConnectorConfig before = connectorOf(Kind::notionAPI, "before");
        rig.saved = { before };
        rig.accessGranted = c.accessGranted;
        rig.validates = c.validates;
        rig.secretStored = c.secretStored;
        rig.diesDuringValidation = c.diesDuringValidation;
        const VoiceWorkflowConnectorConfig changed = connectorOf(c.kind, "c");
        rig.pendingName = changed.displayName;

        EXPECT_FALSE(resultOf(rig.commit.commit({ { changed, QStringLiteral("tok"), true } }, { before.id },
            only({ c.inScope ? changed.id : QUuid::createUuid() }))));

        EXPECT_EQ(rig.steps, c.steps);
        EXPECT_EQ(rig.saved, QList<VoiceWorkflowConnectorConfig> { before });
    }
}

TEST(VoiceWorkflowConnectorSettingsCommit, ADesktopApplicationIsTestedByItsAccessAndAnUntestedChangeGoesStraightIn)
{
    CommitRig rig;
    const VoiceWorkflowConnectorConfig reminders = connectorOf(Kind::appleReminders, "reminders");
    VoiceWorkflowConnectorConfig renamed = connectorOf(Kind::notionAPI, "notion");
    rig.saved = { renamed };
    renamed.displayName = QStringLiteral("renamed");

    EXPECT_TRUE(resultOf(rig.commit.commit({ { reminders, std::nullopt, true }, { renamed, std::nullopt, false } }, {},
        VoiceWorkflowConnectorSettingsMutationScope { VoiceWorkflowConnectorSettingsMutationScope::ProductReplacement {} })));

    EXPECT_EQ(rig.steps, (QStringList { "access apple_reminders", "save 2" }));
    ASSERT_EQ(rig.saved.size(), 2);
    EXPECT_EQ(rig.saved.at(0), renamed) << "replaced in place, not tested again";
    EXPECT_EQ(rig.saved.at(1).validatedAt, rig.now);
}

} // namespace
} // namespace venkal
