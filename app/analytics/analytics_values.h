#pragma once

#include "app/assistants/agents/expression_agent_mode.h"
#include "app/assistants/agents/expression_agent_origin.h"
#include "app/home/home_history_category.h"
#include "app/learning/cards/learning_card_format.h"
#include "app/delivery/manual_copy_reason.h"
#include "app/learning/personal_dictionary_entry.h"
#include "app/recording/voice_capture_operation.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class QClipboard;

namespace venkal {

struct FirebaseAuthenticatedUser;


// Value rules of product analytics: what may leave the machine about a count, a duration, a
// text or an assistant. Counts travel as buckets, durations as whole milliseconds, texts only
// as the bucket of their length.

// "flow_kind" of the AI flow events: "voice_input", "smart_reply", "translation"; none for a
// voice workflow, which sends neither event.
std::optional<QString> analyticsAIFlowKind(VoiceCaptureOperation::Kind operation);
// "auth_state": "signed_out" without an account, "guest" for an anonymous one, else "signed_in".
QString analyticsAuthState(const std::optional<FirebaseAuthenticatedUser>& user);

// What analytics reads of an assistant.
struct AnalyticsAgentFacts {
    QUuid id;
    ExpressionAgentMode mode = ExpressionAgentMode::polish;
    ExpressionAgentOrigin origin = ExpressionAgentOrigin::custom;
    std::optional<QString> sourceOfficialAgentID;
    bool isBuiltIn = false;
};

// "0", "1", "2_5", "6_20" or "21_plus" (negative counts are "21_plus" too: never expected,
// and never mistaken for an empty list).
QString analyticsCountBucket(qint64 count);

// The whole milliseconds of a duration in seconds, halves rounded away from zero, negative
// raised to 0; absent for an absent, infinite, NaN or out-of-range value.
std::optional<qint64> analyticsDurationMilliseconds(std::optional<double> seconds);

// "0", "1_40", "41_120", "121_300", "301_800" or "801_plus" for a total character count.
QString analyticsContextLengthBucket(qint64 characters);

// Characters as a reader counts them (grapheme clusters).
qint64 analyticsCharacterCount(const QString& text);

QString analyticsAgentModeWord(ExpressionAgentMode mode);
// The built-in kind word for the fixed built-in identifiers, else the origin's word.
QString analyticsAgentKind(const AnalyticsAgentFacts& agent);
// The trimmed source official identifier; absent when missing or blank.
std::optional<QString> analyticsOfficialAgentID(const AnalyticsAgentFacts& agent);

QString analyticsHistoryCategoryWord(HomeHistoryCategory category);
QString analyticsHistorySubcategoryWord(HomeHistoryTranslationSubcategory subcategory);
QString analyticsLearningCardFormatWord(LearningCardFormat format);
// "correction_rule" for a learned entry, "preferred_term" for a manual one.
QString analyticsDictionaryEntryType(PersonalDictionaryEntrySource source);

// The reason's name in snake case ("no_accessibility_permission", ...).
QString analyticsManualCopyReason(ManualCopyReason reason);

// The sort order that places a new assistant after all the given ones: 0 for none.
int nextExpressionAgentSortOrder(const QList<int>& sortOrders);

// Writes the trimmed text as plain text to the clipboard. Blank text writes nothing and gives
// false; otherwise true when the clipboard holds the text afterwards.
bool copyTextToPasteboard(const QString& text, QClipboard* clipboard);

// Also sets the primary selection to the text, for a text offered to paste into a terminal by
// hand: a terminal's own paste (Shift+Insert, the middle button) reads it, not the clipboard.
// Nothing where the platform has no primary selection.
void setPrimarySelectionText(const QString& text);

}  // namespace venkal
