#pragma once

#include "app/localization/interface_language.h"

#include <QList>
#include <QString>

namespace venkal {

struct VoiceCommandPreviewAttentionItem;
struct VoiceCommandPreviewOutcome;
struct VoiceCommandSourceInput;

// The plan's content as one plain text, for every place of the panels that lets the user take
// it away: each outcome as its type and its labelled fields in the kind's order, the parts of
// the request nobody handled, and the request's own inputs. Pure functions.
namespace VoiceCommandContentCopy {

// Two line feeds, eight light horizontal box lines, two line feeds.
QString sectionSeparator();
// The outcomes and attention items in display order, then the source inputs, each section
// joined by the separator; with no outcomes and one input, that input's text alone.
QString text(const QList<VoiceCommandPreviewOutcome>& outcomes, const QList<VoiceCommandPreviewAttentionItem>& attentionItems,
    const QList<VoiceCommandSourceInput>& sourceInputs, InterfaceLanguage language);
// A mail draft's short form: its subject and body when they are text, nothing else.
QString emailText(const VoiceCommandPreviewOutcome& outcome, InterfaceLanguage language);
// One outcome's block: its type line, its fields, the conditions it runs under.
QString outcomeBlock(const VoiceCommandPreviewOutcome& outcome, InterfaceLanguage language);
// What a copy button copies: the mail form for one draft on its own (unless it copies the
// whole plan), else `text`.
QString buttonText(const QList<VoiceCommandPreviewOutcome>& outcomes, const QList<VoiceCommandPreviewAttentionItem>& attentionItems,
    const QList<VoiceCommandSourceInput>& sourceInputs, bool all, InterfaceLanguage language);
bool isMailForm(const QList<VoiceCommandPreviewOutcome>& outcomes, const QList<VoiceCommandPreviewAttentionItem>& attentionItems,
    const QList<VoiceCommandSourceInput>& sourceInputs, bool all);

} // namespace VoiceCommandContentCopy

} // namespace venkal
