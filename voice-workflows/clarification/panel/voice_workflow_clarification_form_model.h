#pragma once

#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_presentation.h"
#include "voice-workflows/clarification/panel/voice_workflow_clarification_hud_submission_gate.h"

#include <QHash>
#include <QObject>

#include <optional>

namespace venkal {

// The form state of one question that outlives a rendering of the panel: the highlight, the typed
// text, where the keys go, the bundle's answers and the submit-once gate. The controller keeps one
// per lifecycle, so a re-render, a hide and a later show of the same question carry it over.
// Every setter announces changed() only when the value changed. GUI thread.
class VoiceWorkflowClarificationFormModel final : public QObject {
    Q_OBJECT
public:
    // The initial state of `presentation`: its preferred index clamped to the offered options
    // (-1 without options), its text, the keyboard in the list when the list starts with a blank
    // field, every bundle item's text empty and its first option chosen.
    explicit VoiceWorkflowClarificationFormModel(
        const VoiceWorkflowClarificationHUDPresentation& presentation, QObject* parent = nullptr);

    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    const QString& inputText() const { return m_inputText; }
    void setInputText(const QString& text);
    // True while keys go to the option list rather than into the field.
    bool choiceListKeyboardMode() const { return m_choiceListKeyboardMode; }
    void setChoiceListKeyboardMode(bool on);
    const QHash<QString, QString>& bundleInputs() const { return m_bundleInputs; }
    void setBundleInput(const QString& itemID, const QString& text);
    const QHash<QString, QString>& bundleSelections() const { return m_bundleSelections; }
    void setBundleSelection(const QString& itemID, const QString& optionID);
    void removeBundleSelection(const QString& itemID);
    const std::optional<QString>& bundleValidationMessage() const { return m_bundleValidationMessage; }
    void setBundleValidationMessage(std::optional<QString> message);

    VoiceWorkflowClarificationHUDSubmissionGate submissionGate;

signals:
    void changed();

private:
    int m_selectedIndex = -1;
    QString m_inputText;
    bool m_choiceListKeyboardMode = false;
    QHash<QString, QString> m_bundleInputs;
    QHash<QString, QString> m_bundleSelections;
    std::optional<QString> m_bundleValidationMessage;
};

} // namespace venkal
