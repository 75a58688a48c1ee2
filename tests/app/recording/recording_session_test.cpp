#include "app/recording/recording_session.h"
#include "app/delivery/voice_delivery_context.h"

#include <QHash>

#include <gtest/gtest.h>

namespace venkal {
namespace {

TEST(RecordingSessionTest, HomeAnalyticsOnlyForTheExactHomeSurface)
{
    struct Case {
        std::optional<QString> surface;
        std::optional<QString> entrySource;
        std::optional<QString> expectedSurface;
        std::optional<QString> expectedEntry;
    };
    const QString home = QStringLiteral("home_dashboard");
    const QString card = QStringLiteral("home_input_card");
    const Case cases[] = {
        { home, std::nullopt, home, std::nullopt },
        { home, card, home, card },
        { QStringLiteral("Home_Dashboard"), card, std::nullopt, std::nullopt },
        { QStringLiteral("home_dashboard_v2"), card, std::nullopt, std::nullopt },
        { std::nullopt, card, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        RecordingSession session;
        session.analyticsSurface = c.surface;
        session.analyticsEntrySource = c.entrySource;
        EXPECT_EQ(session.homeAnalyticsSurface(), c.expectedSurface);
        EXPECT_EQ(session.homeAnalyticsEntrySource(), c.expectedEntry);
    }
}

TEST(RecordingSessionTest, OperationsCompareAndHashByCaseAndPayload)
{
    const auto concise = VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
    EXPECT_NE(concise, VoiceCaptureOperation::aiVoiceInput(WritingStyle::casual));
    EXPECT_EQ(concise, VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise));
    EXPECT_NE(VoiceCaptureOperation::aiVoiceInput(WritingStyle::business),
        VoiceCaptureOperation::aiSmartReply(SmartReplyStyle::business));
    EXPECT_EQ(VoiceCaptureOperation::voiceWorkflow(), VoiceCaptureOperation::voiceWorkflow());
    EXPECT_EQ(qHash(VoiceCaptureOperation::voiceWorkflow(), 7), qHash(VoiceCaptureOperation::voiceWorkflow(), 7));

    QHash<VoiceCaptureOperation, int> counts;
    counts[concise] += 1;
    counts[VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise)] += 1;
    counts[VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::swissGerman)] += 1;
    EXPECT_EQ(counts.size(), 2);
    EXPECT_EQ(counts[concise], 2);
    EXPECT_EQ(VoiceCaptureOperation::aiTranslation(TranslationTargetLanguage::dutch).targetLanguage(),
        TranslationTargetLanguage::dutch);
}

TEST(RecordingSessionTest, DeliveryRouteStoredForm)
{
    EXPECT_EQ(encode(VoiceWritebackDeliveryRoute::unifiedResultTime), QJsonValue("unified_result_time"));
    EXPECT_EQ(decodeVoiceWritebackDeliveryRoute(QJsonValue("manual_copy_only")).value(),
        VoiceWritebackDeliveryRoute::manualCopyOnly);
    EXPECT_FALSE(decodeVoiceWritebackDeliveryRoute(QJsonValue("unifiedResultTime")));
    EXPECT_FALSE(decodeVoiceWritebackDeliveryRoute(QJsonValue(1)));
}

TEST(RecordingSessionTest, PlaceholderContextFollowsTheRoute)
{
    const auto external = VoiceDeliveryContext::placeholder(
        VoiceWritebackDeliveryRoute::unifiedResultTime, DeliveryTargetRejection::emergencyStopActive);
    ASSERT_NE(external.resultTimeExternal(), nullptr);
    EXPECT_EQ(external.resultTimeExternal()->preflightRejection, DeliveryTargetRejection::emergencyStopActive);
    EXPECT_EQ(external.resultTimeExternal()->sourceContext, std::nullopt);
    EXPECT_EQ(external.resultTimeExternal()->selectionReplacementIntent, nullptr);

    for (const auto route :
        { VoiceWritebackDeliveryRoute::internalEditor, VoiceWritebackDeliveryRoute::manualCopyOnly }) {
        const auto context = VoiceDeliveryContext::placeholder(route, std::nullopt);
        ASSERT_NE(context.manualCopyOnly(), nullptr);
        EXPECT_EQ(context.manualCopyOnly()->reason, ManualCopyReason::noFocusedEditableElement);
        EXPECT_EQ(context.manualCopyOnly()->probe, nullptr);
    }
}

} // namespace
} // namespace venkal
