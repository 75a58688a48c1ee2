#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_command_preview_records.h"
#include "voice-command-flow/copy/cast_copy.h"
#include "voice-commands/models/capability/voice_command_capability_snapshot.h"
#include "voice-commands/models/confirmation/voice_command_confirmed_plan.h"
#include "voice-commands/models/effects/voice_command_effect_receipt.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace venkal {

class VenkalHUDScreenContext;
class VoiceCommandPreviewStore;

// The preview and result panel of a voice command, as the flow drives it. The panel forwards a
// user action only for its current presentation and its store's current session; the flow's
// callbacks still prove their own currency.
class VoiceCommandPreviewHUDController {
public:
    struct PreviewCallbacks {
        // The user asks to remember the outcome's application as the choice for its kind in
        // a context, or (`forget`) to forget that choice.
        std::function<void(const VoiceCommandPreviewOutcome& outcome, VoiceCommandPreferenceContext context, bool forget)>
            onPreference;
        // The user asks to connect or authorize the application of an outcome.
        std::function<void(const VoiceCommandPreviewOutcome& outcome)> onRecovery;
        // Called after the store confirmed the plan.
        std::function<void(const VoiceCommandConfirmedPlan& plan)> onConfirmed;
        // Called after the panel cancelled the store's session and closed itself.
        std::function<void()> onCancel;
        // A cast's source editor: plans the edited source and instruction again in place; no key
        // when that succeeded, else the key whose text the panel shows. None for a voice command.
        std::function<QCoro::Task<std::optional<CastCopy::Key>>(QString source, QString instruction)> onReplan;
    };
    // What the result panel lists beside the confirmed outcomes.
    struct ResultContent {
        QList<VoiceCommandPreviewOutcome> notCreatedOutcomes;
        QList<VoiceCommandPreviewAttentionItem> notCreatedAttentionItems;
        QList<VoiceCommandSourceInput> sourceInputs;
        QList<VoiceCommandPreviewOutcome> canonicalOutcomes;
    };
    struct ResultHandlers {
        // A new attempt of one outcome; answers its receipt afterwards.
        std::function<QCoro::Task<VoiceCommandEffectReceipt>(QString outcomeID)> onRetry;
        // A read-back check of one unverified outcome; answers its receipt afterwards.
        std::function<QCoro::Task<VoiceCommandEffectReceipt>(QString outcomeID)> onReconcile;
        // The person's own answer about one unverified outcome (created or not); answers its
        // receipt afterwards. None where no one is asked.
        std::function<QCoro::Task<VoiceCommandEffectReceipt>(QString outcomeID, bool created)> onAnswer;
        std::function<void()> onStop;
    };

    virtual ~VoiceCommandPreviewHUDController() = default;

    virtual void show(std::shared_ptr<VoiceCommandPreviewStore> store, InterfaceLanguage language,
        QMap<QString, QString> targetLabels, PreviewCallbacks callbacks)
        = 0;
    // False when the panel retired this run or the result does not belong to the plan.
    virtual bool showResult(const VoiceCommandConfirmedPlan& plan, const VoiceCommandEffectResult& result,
        InterfaceLanguage language, ResultContent content, ResultHandlers handlers)
        = 0;
    virtual void applyResult(const VoiceCommandEffectResult& result, const VoiceCommandConfirmedPlan& plan) = 0;
    virtual void dismiss() = 0;
    // The person picked a parked run to go on with: its result may be shown again though a
    // panel of it was dismissed before (a run closed while items waited behind one in doubt).
    virtual void reopenRun(const QString& runID) { (void)runID; }

    // Stepping aside for a connection recovery. The panel hides for a system prompt or the
    // settings window while its store still holds `request` as current, and remembers it.
    virtual void suspendForConnectionAuthorization(const VozudiRidiConnectionRecoveryRequest& request) = 0;
    // Before an outside page opens: the panel remembers its store's current request, drops to the
    // normal window level and goes behind other windows.
    virtual void yieldConnectionToSettings() = 0;
    // Shown again, in front, only for the request it stepped aside for and while it still shows
    // that request's session.
    virtual void resumeAfterConnectionRecovery(const VozudiRidiConnectionRecoveryRequest& request) = 0;
    // The screen the panel is placed on, for the panels of the connector operations it asked
    // for; none for a panel that keeps no screen context of its own.
    virtual std::shared_ptr<VenkalHUDScreenContext> placementContext() const { return nullptr; }
    // The connect view of an offered recovery, under the rows of this panel's preview; none
    // removes it. A panel that shows no such view deletes it.
    virtual void showConnectionContent(QWidget* content)
    {
        if (content)
            content->deleteLater();
    }
    // Called when another HUD takes the screen from the panel while it was on screen (a cast
    // marks itself yielded then); never when the panel was hidden already.
    virtual void setOnYield(std::function<void()> onYield) { (void)onYield; }
    // Why the shown run's write of an outcome failed, in the person's words (none: it went
    // through since); a panel that shows no result of the plan ignores it.
    virtual void setWriteFailureReason(const VoiceCommandConfirmedPlan& plan, const QString& outcomeID, const std::optional<QString>& reason)
    {
        (void)plan;
        (void)outcomeID;
        (void)reason;
    }

    // The result shown before anything was issued: every outcome prepared, evidence "not_issued".
    static VoiceCommandEffectResult pendingResult(const VoiceCommandConfirmedPlan& plan)
    {
        QList<QPair<QString, QString>> keys;
        for (const VoiceCommandConfirmedOutcome& outcome : plan.outcomes)
            keys.append({ outcome.effectKey, outcome.outcomeID });
        return voiceCommandPlaceholderEffectResult(plan.runID, plan.planID, plan.previewVersion, keys);
    }
};

} // namespace venkal
