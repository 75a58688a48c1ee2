#include "app/workflows/voice_workflow_client_error.h"

#include <gtest/gtest.h>

namespace venkal {
namespace {

using ClientCase = VoiceWorkflowClientError::Case;

VoiceWorkflowClientError partial(int completed, int total, const QString& message)
{
    VoiceWorkflowClientError error;
    error.errorCase = ClientCase::partialWorkflowFailure;
    error.completedSteps = completed;
    error.total = total;
    error.underlyingMessage = message;
    return error;
}

VoiceWorkflowClientError named(ClientCase errorCase, const QString& name)
{
    VoiceWorkflowClientError error;
    error.errorCase = errorCase;
    error.name = name;
    return error;
}

TEST(VoiceWorkflowClientError, PartialFailuresNameTheCountsInEachLanguagesOrder)
{
    const VoiceWorkflowClientError error = partial(2, 3, "Boom.");
    EXPECT_EQ(error.message(InterfaceLanguage::english),
        QString::fromUtf8("2 of 3 steps completed; a later step failed: Boom. Completed steps are not rolled back — check "
                          "them before retrying to avoid duplicates."));
    EXPECT_TRUE(error.message(InterfaceLanguage::chinese).startsWith(QString::fromUtf8("已完成 2/3 步，后续步骤失败：Boom.")));
    EXPECT_TRUE(error.message(InterfaceLanguage::japanese).startsWith(QString::fromUtf8("3 ステップ中 2 ステップ")));
    EXPECT_TRUE(error.message(InterfaceLanguage::korean).startsWith(QString::fromUtf8("3단계 중 2단계")));
    EXPECT_TRUE(error.message(InterfaceLanguage::german).startsWith(QString::fromUtf8("2 von 3 Schritten")));
    EXPECT_EQ(error.errorDescription(), "Workflow stopped after 2 of 3 steps completed: Boom.");
    EXPECT_EQ(partial(1, 2, "").errorDescription(), "Workflow stopped after 1 of 2 steps completed: ");
}

TEST(VoiceWorkflowClientError, DestinationTextsTakeTheNameAsWrittenInEveryLanguage)
{
    const InterfaceLanguage languages[] = { InterfaceLanguage::english, InterfaceLanguage::spanish, InterfaceLanguage::german,
        InterfaceLanguage::french, InterfaceLanguage::portuguese, InterfaceLanguage::chinese, InterfaceLanguage::japanese,
        InterfaceLanguage::korean };
    for (const ClientCase errorCase :
        { ClientCase::connectorUnavailable, ClientCase::invalidDestinationBinding, ClientCase::catalogChanged, ClientCase::autoWriteDisabled, ClientCase::outcomeUnknown }) {
        const VoiceWorkflowClientError error = named(errorCase, "Vault {0} %1");
        for (const InterfaceLanguage language : languages) {
            SCOPED_TRACE(int(errorCase) * 10 + int(language));
            const QString text = error.message(language);
            EXPECT_TRUE(text.contains("Vault {0} %1")) << text.toStdString();
            EXPECT_EQ(text.count("{0}"), 1) << "the placeholder itself is gone";
        }
    }
    EXPECT_EQ(named(ClientCase::connectorUnavailable, "Notes").message(InterfaceLanguage::chinese),
        QString::fromUtf8("Notes 连接已不可用，请重新选择或重新连接。"));
    EXPECT_EQ(named(ClientCase::connectorUnavailable, "").errorDescription(), " is no longer available.");
    EXPECT_EQ(named(ClientCase::outcomeUnknown, "Todoist").errorDescription(),
        "The write request to Todoist was sent, but its result could not be confirmed.");
}

TEST(VoiceWorkflowClientError, TheConnectorlessTextsAndTheirDescriptions)
{
    VoiceWorkflowClientError noTools;
    noTools.errorCase = ClientCase::noTools;
    VoiceWorkflowClientError noCandidates;
    noCandidates.errorCase = ClientCase::noCandidates;
    VoiceWorkflowClientError noConnectors;
    noConnectors.errorCase = ClientCase::noConnectors;
    EXPECT_EQ(noTools.message(InterfaceLanguage::chinese), QString::fromUtf8("已配置的连接没有返回可写入工具，请检查连接设置。"));
    EXPECT_EQ(noCandidates.message(InterfaceLanguage::spanish),
        QString::fromUtf8("Ningún destino adecuado coincide con esta entrada de voz."));
    EXPECT_EQ(noConnectors.message(InterfaceLanguage::chinese), QString::fromUtf8("请先在更新基础设定里连接 Flomo 或其他 App。"));
    EXPECT_EQ(noCandidates.errorDescription(), "Workflow could not find a matching destination.");
    EXPECT_EQ(noTools.errorDescription(), "No writable Workflow tool is available.");
}

} // namespace
} // namespace venkal
