#pragma once

#include "voice-command-panel/voice_command_preview_panel_model.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace venkal {


// A choice that is sent only when the user settles on it: picked from the list, Return, or
// leaving the box after moving through it with the arrow keys. Escape takes the box back to the
// choice it holds and asks to close the editors. The wheel never changes it.
class VoiceCommandChoiceBox final : public QComboBox {
    Q_OBJECT
public:
    explicit VoiceCommandChoiceBox(QWidget* parent = nullptr);
    // The choice held now, shown unless the user is moving through the list.
    void setHeld(int index);
    int held() const { return m_held; }

signals:
    void chosen(int index);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void settle();
    int m_held = -1;
};

// The destination editor of one outcome in the preview: its place picker, with the text that
// says why its last input was refused (the app is the header's picker; the fields and the day
// of an open time are the card's own rows). Everything goes through the panel's model, which sends it to
// the store; what the store then holds is shown again. Return commits the editor with the
// keyboard, Escape takes every editor back and asks to close; Tab walks through them in order.
class VoiceCommandOutcomeEditors final : public QWidget {
    Q_OBJECT
public:
    VoiceCommandOutcomeEditors(VoiceCommandPreviewPanelModel* model, QString outcomeID, QWidget* parent = nullptr);
    ~VoiceCommandOutcomeEditors() override;

    // Shows what the model holds now; made again only when the set of editors or choices changed.
    void refresh();
    // The keyboard to the first editor.
    void focusFirst();
    // Every editor back to what the model holds, with nothing sent.
    void revert();
    bool isEmpty() const;

signals:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Parts;
    // The editors' make-up: they are made again only when it changes.
    static QString shape(const VoiceCommandPreviewPanelModel::Editing& editing);
    void build(const VoiceCommandPreviewPanelModel::Editing& editing);
    void apply(const VoiceCommandPreviewPanelModel::Editing& editing);
    void addRefusal(const QString& field);
    // Escape: every editor back, then close.
    void cancel();
    void showRefusals();

    QPointer<VoiceCommandPreviewPanelModel> m_model;
    QString m_outcomeID;
    QString m_shape;
    bool m_reverting = false;
    QVBoxLayout* m_layout = nullptr;
    std::unique_ptr<Parts> m_parts;
};

} // namespace venkal
