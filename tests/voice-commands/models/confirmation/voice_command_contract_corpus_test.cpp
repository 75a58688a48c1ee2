#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include "tests/voice-commands/models/voice_command_test_json.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace venkal {
namespace {

using voice_command_test::failure;

QByteArray corpusFile(const QString& name)
{
    QFile file(QDir(QStringLiteral(VENKAL_VOICE_COMMAND_CORPUS)).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// Each answer of the fuzz corpus decodes as expected.tsv says, and what decodes encodes to JSON
// that decodes equal; so the seeds stay one valid answer and one per broken rule.
TEST(VoiceCommandContractCorpus, EveryAnswerDecodesAsListed)
{
    const QList<QByteArray> lines = corpusFile(QStringLiteral("expected.tsv")).split('\n');
    int checked = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype tab = line.indexOf('\t');
        ASSERT_GT(tab, 0) << line.constData();
        const QString name = QString::fromUtf8(line.left(tab));
        const QString expected = QString::fromUtf8(line.mid(tab + 1));
        const QByteArray document = corpusFile(name);
        if (name.startsWith(QLatin1String("confirmed-plan"))) {
            const auto decoded = VoiceCommandConfirmedPlan::decode(document);
            EXPECT_EQ(failure(decoded), expected) << name.toStdString();
            if (decoded) {
                EXPECT_EQ(VoiceCommandConfirmedPlan::decode(decoded->encode().toJson()).value(), *decoded) << name.toStdString();
            }
        } else {
            const auto decoded = VoiceCommandPreviewPlan::decode(document);
            EXPECT_EQ(failure(decoded), expected) << name.toStdString();
            if (decoded) {
                EXPECT_EQ(VoiceCommandPreviewPlan::decode(decoded->encode().toJson()).value(), *decoded) << name.toStdString();
            }
        }
        ++checked;
    }
    EXPECT_EQ(checked, QDir(QStringLiteral(VENKAL_VOICE_COMMAND_CORPUS)).entryList({ "*.json" }, QDir::Files).size());
}

TEST(VoiceCommandContractCorpus, TheValidConfirmedPlanBindsInsideItsWindow)
{
    const auto plan = VoiceCommandConfirmedPlan::decode(corpusFile(QStringLiteral("confirmed-plan-valid.json")));
    ASSERT_TRUE(plan) << failure(plan).toStdString();
    const auto& receipt = plan->confirmationReceipt.value();
    EXPECT_EQ(receipt.bindingFailure(*plan, "acct", "prod", 1500.0, {}), std::nullopt);
    EXPECT_EQ(receipt.bindingFailure(*plan, "acct", "prod", std::nullopt, {}), VoiceCommandReceiptBindingFailure::missingServerTime);
    EXPECT_EQ(receipt.bindingFailure(*plan, "other", "prod", 1500.0, {}), VoiceCommandReceiptBindingFailure::accountMismatch);
}

} // namespace
} // namespace venkal
