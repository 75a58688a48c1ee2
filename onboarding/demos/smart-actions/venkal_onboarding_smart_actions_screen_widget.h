#pragma once

#include "app/design/venkal_text_style.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_screen_model.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace venkal {

class VenkalOnboardingSampleNoteWidget;
class VenkalOnboardingSmartActionsPreviewWidget;

// The smart-actions step's content. refresh() follows the flow: the preview goes in the very
// update in which the take-over flag turns true and comes back as a new card (at 0) when it
// turns false; a new headline fades the instruction in over 0.3 s.
class VenkalOnboardingSmartActionsScreenWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingSmartActionsScreenWidget(VenkalOnboardingSmartActionsScreen model, QWidget* parent = nullptr);

    const VenkalOnboardingSmartActionsScreen& model() const { return m_model; }
    VenkalOnboardingSampleNoteWidget* sampleNote() const { return m_note; }
    VenkalOnboardingSmartActionsPreviewWidget* preview() const { return m_preview; }
    // New instruction texts from the flow, and the take-over flag read again.
    void refresh(const QString& headline, const std::optional<QString>& detail);

private:
    QLabel* label(const QString& text, const char* name, VenkalTextStyle style, bool primary);
    void followPreview();

    VenkalOnboardingSmartActionsScreen m_model;
    QVBoxLayout* m_column;
    VenkalOnboardingSampleNoteWidget* m_note;
    VenkalOnboardingSmartActionsPreviewWidget* m_preview = nullptr;
    QWidget* m_instruction;
    QLabel* m_headline;
    QLabel* m_detail;
};

} // namespace venkal
