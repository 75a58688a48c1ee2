// The workflow harness's plan mode, run as a person runs it: a plan file's steps go to the
// connectors the program's own hub would write to (its saved list), so a ready step is written.

#include "app/workflows/voice_workflow_connector_config.h"
#include "platform/linux/json_user_defaults.h"
#include "platform/system/process/info_dictionary.h"
#include "tests/support/runner/build_tree.h"
#include "tests/support/runner/test_wait.h"
#include "voice-workflows/connectors/voice_workflow_connector_store.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace venkal {
namespace {

struct HarnessRun {
    QList<QJsonObject> lines;
    QString errors;

    bool has(const QJsonObject& wanted) const
    {
        for (const QJsonObject& line : lines) {
            bool matches = true;
            for (auto field = wanted.begin(); field != wanted.end() && matches; ++field)
                matches = line.value(field.key()) == field.value();
            if (matches)
                return true;
        }
        return false;
    }
    std::string printed() const
    {
        QStringList texts;
        for (const QJsonObject& line : lines)
            texts.append(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
        return (texts.join(u'\n') + u'\n' + errors).toStdString();
    }
};

// The three-step plan with its Notion step free to go first (it waits for no other outcome) and
// routed by its tool, written into `home`.
QString planWithAnIndependentFirstStep(const QTemporaryDir& home)
{
    QFile fixture(venkal::testing::checkoutPath(QStringLiteral(VENKAL_VOICE_WORKFLOW_FIXTURES "/three_step_plan.json")));
    if (!fixture.open(QIODevice::ReadOnly))
        return {};
    QJsonObject plan = QJsonDocument::fromJson(fixture.readAll()).object();
    QJsonObject workflow = plan.value("workflow").toObject();
    QJsonArray steps = workflow.value("steps").toArray();
    QJsonObject first = steps.at(0).toObject();
    first.insert("dispatch_policy", "independent");
    // Bound to the planner's server name, which names no saved connector: routed by its tool.
    first.remove("destination_binding");
    steps.replace(0, first);
    workflow.insert("steps", steps);
    plan.insert("workflow", workflow);
    QFile written(home.filePath(QStringLiteral("plan.json")));
    if (!written.open(QIODevice::WriteOnly) || written.write(QJsonDocument(plan).toJson()) < 0)
        return {};
    return written.fileName();
}

// The harness on that plan, with the program's folders in `home`.
HarnessRun runHarness(const QTemporaryDir& home)
{
    QProcess harness;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" })
        environment.insert(QString::fromLatin1(folder), home.filePath(QString::fromLatin1(folder)));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    harness.setProcessEnvironment(environment);
    harness.start(venkal::testing::buildTreePath(QStringLiteral(VENKAL_E2E_WORKFLOW_HARNESS)),
        { planWithAnIndependentFirstStep(home), QStringLiteral("s1=created") });
    HarnessRun run;
    if (!harness.waitForFinished(int(testing::testWaitDeadline().count()))) {
        harness.kill();
        harness.waitForFinished();
        run.errors = QStringLiteral("the harness did not end");
        return run;
    }
    for (const QByteArray& line : harness.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            run.lines.append(QJsonDocument::fromJson(line).object());
    }
    run.errors += QString::fromLocal8Bit(harness.readAllStandardError());
    return run;
}

TEST(WorkflowHarnessPlanMode, AReadyStepIsWrittenToTheProgramsSavedConnector)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());

    // Without a saved connector nothing can be written: the run asks for a destination.
    const HarnessRun bare = runHarness(home);
    ASSERT_FALSE(bare.lines.isEmpty()) << bare.errors.toStdString();
    EXPECT_FALSE(bare.has({ { "type", "write" } })) << bare.printed();

    // The program's defaults document with one Notion connector, as the hub saves it.
    const QString domain = InfoDictionary::main().bundleIdentifier().value_or(QStringLiteral("Venkal"));
    {
        auto defaults = std::make_shared<JsonUserDefaults>(domain, home.filePath(QStringLiteral("XDG_CONFIG_HOME/")) + domain);
        VoiceWorkflowConnectorConfig notion;
        notion.id = QUuid::createUuid();
        notion.kind = VoiceWorkflowConnectorKind::notionAPI;
        notion.displayName = QStringLiteral("Notion");
        notion.notionInbox = VoiceWorkflowNotionInbox { QStringLiteral("page_id"), QStringLiteral("inbox-page-1"), QStringLiteral("Inbox"), {} };
        VoiceWorkflowConnectorStore(defaults, QStringLiteral("global")).save({ notion });
        defaults->synchronize();
    }
    const HarnessRun routed = runHarness(home);
    ASSERT_FALSE(routed.lines.isEmpty()) << routed.errors.toStdString();
    EXPECT_TRUE(routed.has({ { "type", "connectors" } }));
    EXPECT_TRUE(routed.has({ { "type", "write" }, { "step", "s1" }, { "answer", "created" } })) << routed.printed();
    EXPECT_TRUE(routed.has({ { "type", "step_ledger" }, { "step", "s1" }, { "status", "dispatched" } })) << routed.printed();
}

} // namespace
} // namespace venkal
