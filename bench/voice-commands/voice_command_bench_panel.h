#pragma once

#include "voice-command-flow/voice_command_preview_hud_controller.h"

#include <functional>

namespace venkal::bench {

// A preview panel that draws nothing: it keeps the callbacks it was shown with and says when it
// was shown.
class VoiceCommandBenchPanel final : public VoiceCommandPreviewHUDController {
public:
    std::function<void()> shown;
    PreviewCallbacks callbacks;
    void show(std::shared_ptr<VoiceCommandPreviewStore>, InterfaceLanguage, QMap<QString, QString>, PreviewCallbacks given) override
    {
        callbacks = std::move(given);
        if (shown)
            shown();
    }
    bool showResult(const VoiceCommandConfirmedPlan&, const VoiceCommandEffectResult&, InterfaceLanguage, ResultContent,
        ResultHandlers) override
    {
        return true;
    }
    void applyResult(const VoiceCommandEffectResult&, const VoiceCommandConfirmedPlan&) override { }
    void dismiss() override { }
    void suspendForConnectionAuthorization(const VozudiRidiConnectionRecoveryRequest&) override { }
    void yieldConnectionToSettings() override { }
    void resumeAfterConnectionRecovery(const VozudiRidiConnectionRecoveryRequest&) override { }
};

} // namespace venkal::bench
