#pragma once

#include "app/localization/interface_language.h"

#include <QString>

namespace venkal {

// One progress state of a quick command while it is planned and written: what the status HUD
// (or the smart-actions panel's command line) shows. Never stored or encoded.
class VoiceWorkflowHUDStage {
public:
    enum class Case { writing, writingStep, transcribing, loadingApps, planningWorkflow };

    // The one step of the list being dispatched is written to `destination`.
    static VoiceWorkflowHUDStage writing(QString destination);
    // Step `position` (1-based) of `count` is written to `destination`.
    static VoiceWorkflowHUDStage writingStep(int position, int count, QString destination);
    static VoiceWorkflowHUDStage transcribing() { return VoiceWorkflowHUDStage(Case::transcribing); }
    static VoiceWorkflowHUDStage loadingApps() { return VoiceWorkflowHUDStage(Case::loadingApps); }
    static VoiceWorkflowHUDStage planningWorkflow() { return VoiceWorkflowHUDStage(Case::planningWorkflow); }

    Case kind() const { return m_case; }
    // writing and writingStep.
    bool isWriting() const { return m_case == Case::writing || m_case == Case::writingStep; }
    // Empty but for the writing stages.
    const QString& destination() const { return m_destination; }
    int position() const { return m_position; }
    int count() const { return m_count; }

    friend bool operator==(const VoiceWorkflowHUDStage&, const VoiceWorkflowHUDStage&) = default;

private:
    explicit VoiceWorkflowHUDStage(Case value) : m_case(value) { }

    Case m_case;
    QString m_destination;
    int m_position = 0;
    int m_count = 0;
};

// The stage's title and detail line in a language, from texts held here in all eight (never
// the catalog). A destination name is set into the text as it stands: a name that looks like
// markup or a placeholder stays that text.
QString voiceWorkflowStageTitle(const VoiceWorkflowHUDStage& stage, InterfaceLanguage language);
QString voiceWorkflowStageDetail(const VoiceWorkflowHUDStage& stage, InterfaceLanguage language);
// The system symbol the status HUD shows beside the stage.
QString voiceWorkflowStageSymbol(const VoiceWorkflowHUDStage& stage);

} // namespace venkal
