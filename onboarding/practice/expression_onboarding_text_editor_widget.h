#pragma once

#include "onboarding/practice/expression_onboarding_text_editor_model.h"

#include <QWidget>

#include <functional>

namespace venkal {

class VenkalTrackedTextEdit;

// The practice's plain-text result editor: one of the application's own tracked editors, so the
// dictation's insertion writes into it while Venkal is frontmost; the preferred target makes it
// the active editor at each update, and a new focus trigger gives it the keyboard focus.
class ExpressionOnboardingTextEditorWidget : public QWidget {
    Q_OBJECT
public:
    // `textEdited` gets the whole text after each change the user (or the insertion) made.
    ExpressionOnboardingTextEditorWidget(std::function<void(const QString&)> textEdited, QWidget* parent = nullptr);

    // Shows `text` (written only when it differs) and the inputs' look; starts the focus
    // sequence of a new trigger.
    void update(const QString& text, const ExpressionOnboardingTextEditorModel::Inputs& inputs);
    // The field's name for a screen reader: the title shown above it.
    void setFieldName(const QString& name);
    VenkalTrackedTextEdit* textEdit() const { return m_edit; }
    // For tests: how an attempt is scheduled (a timer of 0.03 s in the program).
    void setScheduler(std::function<void(double, std::function<void()>)> schedule) { m_schedule = std::move(schedule); }

private:
    void attemptFocus(const QUuid& token, int remaining);
    void activate();

    ExpressionOnboardingTextEditorModel m_model;
    ExpressionOnboardingTextEditorModel::Inputs m_inputs;
    VenkalTrackedTextEdit* m_edit = nullptr;
    std::function<void(const QString&)> m_textEdited;
    std::function<void(double, std::function<void()>)> m_schedule;
    bool m_writing = false;
};

} // namespace venkal
