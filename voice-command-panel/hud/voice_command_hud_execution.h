#pragma once

#include "app/workflows/voice_command_preview_records.h"
#include "voice-command-panel/preview/voice_command_preview_hud_layout.h"
#include "voice-commands/effects/voice_command_effect_result_store.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace venkal {


// One presentation's execution, shared by the panel and its preview: the preview as the user
// confirmed it (so a result shown in the same panel keeps its geometry and lists), the live
// result store of that run, its close, and the seconds left before a finished result closes
// itself. `changed` follows the result store's changes too, so a view that watches only the
// execution redraws when a receipt moves. A new one for every presentation. GUI thread.
class VoiceCommandHUDExecution final : public QObject {
    Q_OBJECT
public:
    explicit VoiceCommandHUDExecution(QObject* parent = nullptr);
    ~VoiceCommandHUDExecution() override;

    // The preview at confirmation.
    std::optional<VoiceCommandPreviewPlan> previewPlan;
    QList<VoiceCommandPreviewOutcome> scopeOutcomes;
    QList<VoiceCommandSourceInput> sourceInputs;
    QSet<QString> excludedIDs;
    // Left out at confirmation: a result shown beside them never closes itself.
    QList<VoiceCommandPreviewAttentionItem> excludedAttentionItems;
    bool showedScopeSummary = false;
    qsizetype attentionCount = 0;
    QMap<QString, QString> targetLabels;
    std::optional<VoiceCommandPreviewHUDLayout> layout;

    std::optional<VoiceCommandConfirmedPlan> confirmedPlan;
    std::function<void()> onDone = [] { };

    // Attaches the run shown inline: the plan, its store (whose changes are relayed) and the
    // close of the result.
    void begin(const VoiceCommandConfirmedPlan& plan, VoiceCommandEffectResultStore* store, std::function<void()> onDone);
    VoiceCommandEffectResultStore* store() const { return m_store.data(); }

    // Whole seconds before the result closes itself: none, else 2, 1, 0.
    const std::optional<int>& remainingSeconds() const { return m_remainingSeconds; }
    void setRemainingSeconds(std::optional<int> seconds);

signals:
    void changed();

private:
    QPointer<VoiceCommandEffectResultStore> m_store;
    QMetaObject::Connection m_observation;
    std::optional<int> m_remainingSeconds;
};

} // namespace venkal
