#pragma once

#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

class VoiceCommandHUDExecution;
class VoiceCommandPreviewStore;

// What the preview's scrolled list holds besides the outcomes themselves, and in which order:
// the outcomes merged with the parts of the request no outcome covers, the scope summary's
// counts, the boxed rows of those parts, whether the request's own words start unfolded, and
// which retry a failed edit runs. Once the execution is active everything is read from the
// snapshot taken at confirmation. Pure functions of the store and the execution slot.
namespace VoiceCommandPreviewOutcomeList {

using Key = VoiceCommandPreviewCopy::Key;

// The execution slot holds a run: the list shows the frozen snapshot.
bool executionActive(const VoiceCommandHUDExecution* execution);

// The outcomes listed (removed ones keep their place) and the parts of the request shown
// beside them: the live store's, else the snapshot's.
QList<VoiceCommandPreviewOutcome> listedOutcomes(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution);
QList<VoiceCommandPreviewAttentionItem> listedAttentionItems(
    const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution);
// Both merged in display order, each part of the request at its place among the outcomes.
QList<VoiceCommandPreviewContentItem> items(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution);

// The outcomes that could be created as they stand: valid, available and with an app chosen.
qsizetype readyCount(const QList<VoiceCommandPreviewOutcome>& outcomes);
// "Ready: N" and "Needs attention: M" of the scope summary.
struct ScopeSummary {
    QString ready;
    QString pending;
    bool operator==(const ScopeSummary&) const = default;
};
ScopeSummary scopeSummary(const VoiceCommandPreviewStore& store, const VoiceCommandHUDExecution* execution, InterfaceLanguage language);

// What a pending part of the request says about itself, by its code.
Key requestStatusKey(const QString& code);

// One part of the request no outcome covers, as its boxed row shows it.
struct RequestRow {
    VoiceCommandPreviewAttentionItem item;
    QString attentionID;
    // Its quoted words, one a line; empty when it quotes none.
    QString sourceText;
    // Left out of this run (by the user, or because the run has started).
    bool excluded = false;
    // Excluded: "Include again" is offered (never once the run started), and can be pressed.
    bool offersRestore = false;
    bool restoreEnabled = false;
    // Pending: its status text, and whether the row can be acted on at all.
    Key statusKey = Key::unclearIntent;
    bool actionsEnabled = false;
    bool operator==(const RequestRow&) const = default;
};
RequestRow requestRow(const VoiceCommandPreviewAttentionItem& item, const VoiceCommandPreviewStore& store,
    const VoiceCommandHUDExecution* execution);

// The request's own words start unfolded when the plan holds nothing else to show.
bool originalInputStartsExpanded(const VoiceCommandPreviewStore& store);

// The retry a failed edit runs: the requalification still pending, else the failed draft save;
// none when neither can run now.
enum class EditRetry { none, requalification, draftSave };
EditRetry editRetry(const VoiceCommandPreviewStore& store);

} // namespace VoiceCommandPreviewOutcomeList

} // namespace venkal
