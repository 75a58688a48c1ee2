#pragma once

#include "app/localization/interface_language.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

struct VoiceWorkflowCandidate;
struct VoiceWorkflowConnectorConfig;
struct VoiceWorkflowPlanStep;

// How one plan step reads wherever steps are listed (plan confirmation, plans that need
// attention, execution recovery): its application, title, facts, preview and badge. Pure
// functions of the step, the interface language and, for names, the connector list. English
// and Chinese are fixed; the eight action titles and the "date needed" time text are fixed in
// every language; the rest is the English looked up in the localization catalog (composed
// texts looked up whole). Server values are shown as given, as plain text.

// The shown name of the destination a candidate stands for: the connector that serves it, else
// its server name, else (server name blank) its display name.
QString voiceWorkflowDestinationName(const VoiceWorkflowCandidate& candidate, const QList<VoiceWorkflowConnectorConfig>& connectors);

// Never empty: the destination, the target's names, the missing capability, else "Unconfigured app".
QString voiceWorkflowPlanStepAppName(
    const VoiceWorkflowPlanStep& step, const QList<VoiceWorkflowConnectorConfig>& connectors, InterfaceLanguage language);
// The action title; ": " and the primary text when there is one.
QString voiceWorkflowPlanStepTitle(const VoiceWorkflowPlanStep& step, InterfaceLanguage language);
QString voiceWorkflowPlanStepActionTitle(const VoiceWorkflowPlanStep& step, InterfaceLanguage language);
// The field that names the step for its kind, else its content preview; one line of at most 64
// user-perceived characters.
std::optional<QString> voiceWorkflowPlanStepPrimaryText(const VoiceWorkflowPlanStep& step);
// The app name (when not empty), then the time, recipient and status texts, each when present.
QStringList voiceWorkflowPlanStepSubtitleParts(
    const VoiceWorkflowPlanStep& step, const QString& appName, InterfaceLanguage language);
std::optional<QString> voiceWorkflowPlanStepTimeText(const VoiceWorkflowPlanStep& step, InterfaceLanguage language);
std::optional<QString> voiceWorkflowPlanStepRecipientText(const VoiceWorkflowPlanStep& step, InterfaceLanguage language);
std::optional<QString> voiceWorkflowPlanStepStatusText(const VoiceWorkflowPlanStep& step, InterfaceLanguage language);
QString voiceWorkflowPlanStepBadge(const VoiceWorkflowPlanStep& step, InterfaceLanguage language);
// One line of at most 96 user-perceived characters, possibly empty.
QString voiceWorkflowPlanStepPreview(const VoiceWorkflowPlanStep& step);
// The app family a capability names ("Calendar", "Task app", ...), else the value trimmed.
QString voiceWorkflowPlanMissingCapabilityName(const QString& capability, InterfaceLanguage language);

// The step's arguments then its fields (fields win), keys lower-cased without "_", "-" and
// spaces, values trimmed; empty keys or values dropped.
QMap<QString, QString> voiceWorkflowPlanNormalizedFields(const VoiceWorkflowPlanStep& step);
// The first non-empty value among the aliases, in their order.
std::optional<QString> voiceWorkflowPlanStepFieldValue(const VoiceWorkflowPlanStep& step, const QStringList& aliases);

// A strict RFC 3339 date-time (fractional seconds allowed), else a plain "yyyy-MM-dd" date at
// the start of that day in the device's zone; none otherwise.
std::optional<QDateTime> voiceWorkflowPlanDate(const QString& text);
// The date in the interface language's display locale's medium style, with its short time when
// the text has a ":"; the text unchanged when it is no date.
QString voiceWorkflowPlanFormattedDateValue(const QString& text, InterfaceLanguage language);
// One date and two times on the same local day; else the two formatted values joined by " - ".
QString voiceWorkflowPlanFormattedDateRange(const QString& start, const QString& end, InterfaceLanguage language);
// The part before the first "·", trimmed; empty when that holds "." or "_" (an identifier, not a name).
QString voiceWorkflowPlanCleanDisplayName(const QString& name);

} // namespace venkal
