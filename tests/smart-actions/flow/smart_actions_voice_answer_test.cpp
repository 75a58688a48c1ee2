// The text answer of a spoken instruction the planner found nothing to write for: the command
// request the backend gets, the result card, the once-per-completion accounting and the
// failures handed back to the caller, against the test backend's "smart_translate".

#include "tests/smart-actions/flow/smart_actions_flow_fixture.h"

#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "smart-actions/panel/smart_processing_action.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

class SmartActionsVoiceAnswerTest : public testing::SmartActionsFlowFixture {
protected:
    std::optional<VoiceRouteError> answer(const ExpressionAgent& agent, const QString& source, const QString& command,
        const QUuid& completionID, const std::optional<QString>& accountNamespace = std::nullopt)
    {
        SmartActionsFlow::VoiceCommandTextAnswer asked;
        asked.agent = agent;
        asked.sourceText = source;
        asked.command = command;
        asked.startedAt = clock->now();
        asked.recordingDuration = 2.5;
        asked.completionID = completionID;
        asked.accountingScope = { accountNamespace, agent.id };
        return testing::resultOf(flow->runSmartProcessingVoiceCommandFallback(asked), "the text answer");
    }
    qsizetype historyEntriesWith(const QUuid& id) const
    {
        return std::count_if(hub->recentExpressions().begin(), hub->recentExpressions().end(),
            [&id](const ExpressionHistoryEntry& entry) { return entry.id == id; });
    }
    void setLanguage(InterfaceLanguage language)
    {
        AppSettings settings = hub->settingsModel().value();
        settings.interfaceLanguage = language;
        hub->settingsModel().setValue(settings);
    }
};

TEST_F(SmartActionsVoiceAnswerTest, TheCommandIsAskedWithItsContentAndTheAnswerShownAndCountedOnce)
{
    function.commandAnswer = QStringLiteral("Three points: budget, Friday, review.");
    const ExpressionAgent agent = smartActionsAgent();
    const QUuid completion = QUuid::createUuid();
    EXPECT_FALSE(answer(agent, QStringLiteral("Budget review moved to Friday."), QStringLiteral("summarise this"), completion));

    ASSERT_EQ(function.requests().size(), 1);
    const QJsonObject sent = function.requests().first();
    EXPECT_EQ(sent.value("text").toString(),
        QString::fromUtf8("输入内容：\nBudget review moved to Friday.\n\n用户语音指令：\nsummarise this"));
    EXPECT_EQ(sent.value("action").toString(), QStringLiteral("command"));
    EXPECT_EQ(sent.value("prompt_type").toString(), QStringLiteral("buildin"));
    EXPECT_FALSE(sent.contains("prompt"));
    EXPECT_EQ(sent.value("flow_kind").toString(), QStringLiteral("ai_input_flow"));
    EXPECT_EQ(sent.value("instruction").toString(), QStringLiteral("summarise this"));
    EXPECT_EQ(sent.value("source_text").toString(), QStringLiteral("Budget review moved to Friday."));
    EXPECT_FALSE(sent.contains("action_options"));

    ASSERT_TRUE(hub->panels().smartTranslateResult());
    EXPECT_EQ(hub->panels().smartTranslateResult()->translatedText, *function.commandAnswer);
    EXPECT_FALSE(hub->panels().smartTranslateResult()->valueDeliveryID);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->resultTitle, QStringLiteral("Command Result"));
    EXPECT_EQ(shown()->selectedAction, SmartProcessingAction::voiceCommand);
    EXPECT_EQ(status(), agent.name + QStringLiteral(" is ready to copy."));
    EXPECT_EQ(recording().lastOutput(), *function.commandAnswer);
    ASSERT_EQ(historyEntriesWith(completion), 1);
    const ExpressionHistoryEntry& entry = hub->recentExpressions().first();
    EXPECT_EQ(entry.transcript, QStringLiteral("summarise this"));
    EXPECT_EQ(entry.outputText, *function.commandAnswer);
    const testing::RecordingAnalyticsService::Event* done = lastEvent(QStringLiteral("smart_translate_done"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->parameters.at(QStringLiteral("action")).text, QStringLiteral("voice_command"));
    EXPECT_EQ(done->parameters.at(QStringLiteral("command_len")).integer, 14);

    // The same completion again: the card shows, the history does not grow.
    const qsizetype entries = hub->recentExpressions().size();
    EXPECT_FALSE(answer(agent, QStringLiteral("Budget review moved to Friday."), QStringLiteral("summarise this"), completion));
    EXPECT_EQ(hub->recentExpressions().size(), entries);
    EXPECT_TRUE(hub->panels().smartTranslateResult());

    // Another account's recording: shown, never counted.
    const QUuid elsewhere = QUuid::createUuid();
    hub->panels().setSmartTranslateResult(std::nullopt);
    EXPECT_FALSE(answer(agent, QStringLiteral("Text"), QStringLiteral("explain"), elsewhere, QStringLiteral("another-account")));
    EXPECT_TRUE(hub->panels().smartTranslateResult());
    EXPECT_EQ(historyEntriesWith(elsewhere), 0);
}

TEST_F(SmartActionsVoiceAnswerTest, AnEmptySourceAndACustomAssistantShapeTheRequest)
{
    ExpressionAgent custom = smartActionsAgent();
    custom.isBuiltIn = false;
    custom.instructions = QStringLiteral("   ");
    for (QString* part : { &custom.summary, &custom.scenarioHint, &custom.audienceHint, &custom.guardrails, &custom.signaturePhrases })
        part->clear();
    EXPECT_FALSE(answer(custom, QString(), QStringLiteral("write a haiku"), QUuid::createUuid()));
    ASSERT_EQ(function.requests().size(), 1);
    const QJsonObject sent = function.requests().first();
    EXPECT_EQ(sent.value("text").toString(), QString::fromUtf8("用户语音指令：\nwrite a haiku"));
    EXPECT_EQ(sent.value("prompt_type").toString(), QStringLiteral("custom"));
    EXPECT_FALSE(sent.contains("prompt")) << "a blank custom prompt is not sent";

    custom.instructions = QStringLiteral("Answer in verse.");
    EXPECT_FALSE(answer(custom, QStringLiteral("Text"), QStringLiteral("write a haiku"), QUuid::createUuid()));
    ASSERT_EQ(function.requests().size(), 2);
    EXPECT_TRUE(function.requests().last().value("prompt").toString().contains(QStringLiteral("Answer in verse.")));
}

TEST_F(SmartActionsVoiceAnswerTest, AFailedOrEmptyAnswerIsHandedBackUnshownAndUncounted)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        VoiceRouteError::Kind kind;
    };
    const QList<Row> rows {
        { "the backend refuses", [this] { function.errorStatus = 503; }, VoiceRouteError::Kind::backend },
        // The client refuses a blank answer itself, as the backend's fault.
        { "the answer is blank",
            [this] {
                function.errorStatus.reset();
                function.blankContent = true;
            },
            VoiceRouteError::Kind::backend },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        const QUuid completion = QUuid::createUuid();
        const std::optional<VoiceRouteError> failed = answer(smartActionsAgent(), QStringLiteral("Text"), QStringLiteral("explain"), completion);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->kind(), row.kind);
        EXPECT_FALSE(hub->panels().smartTranslateResult());
        EXPECT_EQ(historyEntriesWith(completion), 0);
        EXPECT_EQ(status(), SmartActionsFlow::voiceCommandProcessingMessage(InterfaceLanguage::english));
    }
}

TEST_F(SmartActionsVoiceAnswerTest, TheCardAndItsLinesFollowTheInterfaceLanguage)
{
    setLanguage(InterfaceLanguage::korean);
    const ExpressionAgent agent = smartActionsAgent();
    EXPECT_FALSE(answer(agent, QStringLiteral("Text"), QStringLiteral("explain"), QUuid::createUuid()));
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->resultTitle, QString::fromUtf8("명령 결과"));
    EXPECT_EQ(status(), agent.name.trimmed() + QString::fromUtf8(" 결과를 복사할 수 있습니다."));

    struct Row {
        InterfaceLanguage language;
        const char* ready;
        const char* copied;
    };
    const Row rows[] {
        { InterfaceLanguage::spanish, "Ana está listo para copiar.", "Resultado copiado." },
        { InterfaceLanguage::portuguese, "Ana está pronto para copiar.", "Resultado copiado." },
        { InterfaceLanguage::chinese, "Ana已完成，可直接复制。", "已复制指令结果。" },
        { InterfaceLanguage::japanese, "Ana の結果をコピーできます。", "指示結果をコピーしました。" },
        { InterfaceLanguage::german, "Ana ist kopierbereit.", "Ergebnis kopiert." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(rawValue(row.language).toStdString());
        EXPECT_EQ(SmartActionsFlow::voiceCommandReadyMessage(row.language, QStringLiteral("Ana")), QString::fromUtf8(row.ready));
        EXPECT_EQ(SmartActionsFlow::voiceCommandCopiedMessage(row.language), QString::fromUtf8(row.copied));
    }
    EXPECT_EQ(resultTitle(SmartProcessingAction::voiceCommand, InterfaceLanguage::spanish),
        resultTitle(SmartProcessingAction::voiceCommand, InterfaceLanguage::portuguese));
}

} // namespace
} // namespace venkal
