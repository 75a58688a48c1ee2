#pragma once

#include "content-actions/settings/content_action_creator_model.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;

namespace venkal {

class ContentActionResultSwitch;
class VenkalMenuChromeWidget;
class TrackedTextLabel;

// The custom action creator sheet's content, 420 wide: the header, the form (name, the result
// switch, then the destination picker, the missing-app warning or the instruction editor with
// its counter) and the footer with the save failure, Cancel and Save or Create. It follows its
// model and the saved connectors. Children: "title", "result-switch" with "result-text" and
// "result-create", "destination", "missing-destination", "instruction", "instruction-counter",
// "save-failure", "cancel", "save".
class ContentActionCreatorSheetWidget final : public QWidget {
    Q_OBJECT
public:
    explicit ContentActionCreatorSheetWidget(std::unique_ptr<ContentActionCreatorModel> model, QWidget* parent = nullptr);
    ~ContentActionCreatorSheetWidget() override;

    ContentActionCreatorModel& model() const { return *m_model; }
    QLineEdit* titleField() const { return m_title; }
    ContentActionResultSwitch* resultSwitch() const { return m_switch; }
    VenkalMenuChromeWidget* destinationPicker() const { return m_destination; }
    QPlainTextEdit* instructionEditor() const { return m_instruction; }
    QAbstractButton* saveButton() const { return m_save; }
    QAbstractButton* cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildModeRow();
    void sync();

    std::unique_ptr<ContentActionCreatorModel> m_model;
    TrackedTextLabel* m_header = nullptr;
    QLineEdit* m_title = nullptr;
    ContentActionResultSwitch* m_switch = nullptr;
    QWidget* m_modeRow = nullptr;
    std::optional<ContentActionOutputMode> m_builtMode;
    QList<VoiceWorkflowConnectorKind> m_builtDestinations;
    VenkalMenuChromeWidget* m_destination = nullptr;
    QPlainTextEdit* m_instruction = nullptr;
    TrackedTextLabel* m_counter = nullptr;
    TrackedTextLabel* m_failure = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_save = nullptr;
    QWidget* m_footer = nullptr;
};

// The two-segment result switch: "Return text" and "Create in app"; the arrow keys move the
// choice while it has the keyboard focus.
class ContentActionResultSwitch final : public QWidget {
    Q_OBJECT
public:
    ContentActionResultSwitch(ContentActionCreatorModel& model, QWidget* parent = nullptr);
    QAbstractButton* segment(ContentActionOutputMode mode) const;
    void sync();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ContentActionCreatorModel& m_model;
    QAbstractButton* m_text = nullptr;
    QAbstractButton* m_create = nullptr;
};

} // namespace venkal
