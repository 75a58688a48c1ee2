#include "app/analytics/analytics_values.h"

#include "account/signin/firebase_authenticated_user.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace venkal {

QString analyticsAuthState(const std::optional<FirebaseAuthenticatedUser>& user)
{
    if (!user)
        return QStringLiteral("signed_out");
    return user->isAnonymous ? QStringLiteral("guest") : QStringLiteral("signed_in");
}

std::optional<QString> analyticsAIFlowKind(VoiceCaptureOperation::Kind operation)
{
    switch (operation) {
    case VoiceCaptureOperation::Kind::aiVoiceInput:
        return QStringLiteral("voice_input");
    case VoiceCaptureOperation::Kind::aiSmartReply:
        return QStringLiteral("smart_reply");
    case VoiceCaptureOperation::Kind::aiTranslation:
        return QStringLiteral("translation");
    case VoiceCaptureOperation::Kind::voiceWorkflow:
        break;
    }
    return std::nullopt;
}


QString analyticsCountBucket(qint64 count)
{
    if (count == 0)
        return QStringLiteral("0");
    if (count == 1)
        return QStringLiteral("1");
    if (count >= 2 && count <= 5)
        return QStringLiteral("2_5");
    if (count >= 6 && count <= 20)
        return QStringLiteral("6_20");
    return QStringLiteral("21_plus");
}

std::optional<qint64> analyticsDurationMilliseconds(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    const double milliseconds = std::round(*seconds * 1000.0);
    if (!std::isfinite(milliseconds) || milliseconds >= 9.2e18)
        return std::nullopt;
    if (milliseconds <= 0.0)
        return 0;
    return static_cast<qint64>(milliseconds);
}

QString analyticsContextLengthBucket(qint64 characters)
{
    if (characters <= 0)
        return QStringLiteral("0");
    if (characters <= 40)
        return QStringLiteral("1_40");
    if (characters <= 120)
        return QStringLiteral("41_120");
    if (characters <= 300)
        return QStringLiteral("121_300");
    if (characters <= 800)
        return QStringLiteral("301_800");
    return QStringLiteral("801_plus");
}

qint64 analyticsCharacterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString analyticsAgentModeWord(ExpressionAgentMode mode)
{
    switch (mode) {
    case ExpressionAgentMode::polish:
        return QStringLiteral("polish");
    case ExpressionAgentMode::reply:
        return QStringLiteral("reply");
    case ExpressionAgentMode::translate:
        return QStringLiteral("translate");
    case ExpressionAgentMode::smartProcessing:
        return QStringLiteral("smart_processing");
    case ExpressionAgentMode::write:
        return QStringLiteral("write");
    case ExpressionAgentMode::workflow:
        return QStringLiteral("workflow");
    }
    return QString();
}

QString analyticsAgentKind(const AnalyticsAgentFacts& agent)
{
    if (agent.isBuiltIn) {
        static const std::pair<QUuid, const char*> builtInKinds[] = {
            { QUuid::fromString(QLatin1String("A1E00001-4D2B-4A00-9000-000000000001")), "built_in_message_polish" },
            { QUuid::fromString(QLatin1String("A1E00002-4D2B-4A00-9000-000000000002")), "built_in_cross_language" },
            { QUuid::fromString(QLatin1String("A1E00003-4D2B-4A00-9000-000000000003")), "built_in_smart_reply" },
            { QUuid::fromString(QLatin1String("A1E00004-4D2B-4A00-9000-000000000004")), "built_in_smart_translate" },
            { QUuid::fromString(QLatin1String("A1E00005-4D2B-4A00-9000-000000000005")), "built_in_voice_workflow" },
        };
        for (const auto& [id, word] : builtInKinds)
            if (agent.id == id)
                return QLatin1String(word);
    }
    switch (agent.origin) {
    case ExpressionAgentOrigin::officialMarket:
        return QStringLiteral("official_market");
    case ExpressionAgentOrigin::officialAgent:
        return QStringLiteral("official_agent");
    case ExpressionAgentOrigin::custom:
    case ExpressionAgentOrigin::coreBuiltin:
        break;
    }
    return QStringLiteral("custom");
}

std::optional<QString> analyticsOfficialAgentID(const AnalyticsAgentFacts& agent)
{
    if (!agent.sourceOfficialAgentID)
        return std::nullopt;
    const QString trimmed = agent.sourceOfficialAgentID->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString analyticsHistoryCategoryWord(HomeHistoryCategory category)
{
    switch (category) {
    case HomeHistoryCategory::all:
        return QStringLiteral("all");
    case HomeHistoryCategory::dictation:
        return QStringLiteral("dictation");
    case HomeHistoryCategory::actions:
        return QStringLiteral("actions");
    case HomeHistoryCategory::intent:
        return QStringLiteral("intent");
    case HomeHistoryCategory::translation:
        return QStringLiteral("translation");
    case HomeHistoryCategory::other:
        return QStringLiteral("other");
    }
    return QString();
}

QString analyticsHistorySubcategoryWord(HomeHistoryTranslationSubcategory subcategory)
{
    return subcategory == HomeHistoryTranslationSubcategory::learningCards ? QStringLiteral("learning_cards")
                                                                           : QStringLiteral("all");
}

QString analyticsLearningCardFormatWord(LearningCardFormat format)
{
    switch (format) {
    case LearningCardFormat::legacyV1:
        return QStringLiteral("legacy_v1");
    case LearningCardFormat::compactV1:
        return QStringLiteral("compact_v1");
    case LearningCardFormat::selectiveV2:
        return QStringLiteral("selective_v2");
    case LearningCardFormat::contrastiveV3:
        return QStringLiteral("contrastive_v3");
    }
    return QString();
}

QString analyticsDictionaryEntryType(PersonalDictionaryEntrySource source)
{
    return source == PersonalDictionaryEntrySource::correctionMemory ? QStringLiteral("correction_rule")
                                                                     : QStringLiteral("preferred_term");
}

QString analyticsManualCopyReason(ManualCopyReason reason)
{
    switch (reason) {
    case ManualCopyReason::noAccessibilityPermission:
        return QStringLiteral("no_accessibility_permission");
    case ManualCopyReason::copyOnlyPreferred:
        return QStringLiteral("copy_only_preferred");
    case ManualCopyReason::noFocusedEditableElement:
        return QStringLiteral("no_focused_editable_element");
    case ManualCopyReason::secureInput:
        return QStringLiteral("secure_input");
    case ManualCopyReason::protectionUndetermined:
        return QStringLiteral("protection_undetermined");
    case ManualCopyReason::deliveryTimedOut:
        return QStringLiteral("delivery_timed_out");
    case ManualCopyReason::deliveryTemporarilyUnavailable:
        return QStringLiteral("delivery_temporarily_unavailable");
    case ManualCopyReason::inputTargetChanged:
        return QStringLiteral("input_target_changed");
    case ManualCopyReason::caretChanged:
        return QStringLiteral("caret_changed");
    case ManualCopyReason::internalEditorChanged:
        return QStringLiteral("internal_editor_changed");
    case ManualCopyReason::insertionNotConfirmed:
        return QStringLiteral("insertion_not_confirmed");
    case ManualCopyReason::pasteboardWriteFailed:
        return QStringLiteral("pasteboard_write_failed");
    case ManualCopyReason::writeFailed:
        return QStringLiteral("write_failed");
    case ManualCopyReason::serviceUnavailableRawTranscript:
        return QStringLiteral("service_unavailable_raw_transcript");
    case ManualCopyReason::canceledAfterLongWaitRawTranscript:
        return QStringLiteral("canceled_after_long_wait_raw_transcript");
    case ManualCopyReason::transcriptionConflict:
        return QStringLiteral("transcription_conflict");
    case ManualCopyReason::terminalLineBreak:
        return QStringLiteral("terminal_line_break");
    }
    return QString();
}

int nextExpressionAgentSortOrder(const QList<int>& sortOrders)
{
    if (sortOrders.isEmpty())
        return 0;
    return *std::max_element(sortOrders.cbegin(), sortOrders.cend()) + 1;
}

bool copyTextToPasteboard(const QString& text, QClipboard* clipboard)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !clipboard)
        return false;
    clipboard->clear();
    clipboard->setText(trimmed);
    return clipboard->text() == trimmed;
}

void setPrimarySelectionText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard && clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
}

}  // namespace venkal
