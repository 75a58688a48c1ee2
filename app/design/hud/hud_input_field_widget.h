#pragma once

#include "insertion/hud/content_action_source_representation.h"
#include "insertion/hud/hud_input_field_paste.h"

#include <QColor>
#include <QLineEdit>

#include <functional>
#include <optional>

namespace venkal {

// What the host passes to a HUD field on every update.
struct HUDInputFieldConfiguration {
    QString text;
    QString placeholder;
    bool isWarning = false;
    bool autoFocus = false;
    qreal fontSize = 11;
    std::optional<QColor> foregroundColor;
    std::optional<QColor> placeholderColor;
    std::optional<QColor> warningColor;
    std::function<void(const QString&)> onTextChange;
    // Paste interception acts only with an owner and a source callback.
    std::optional<QUuid> sourceCaptureOwnerID;
    std::function<void(const ContentActionSourceRepresentation&)> onPasteSource;
    std::function<void(const ContentActionSourceRepresentation&, const QUuid&)> onPasteSourceFormats;
    std::function<bool()> canAcceptPastedSource;
    std::function<void()> onSubmit;
    std::function<void(int)> onMoveActionSelection;
    bool usesHorizontalSelectionNavigation = false;
    // Reads the pasteboard's rich formats off the GUI thread and answers once (with none on
    // failure); without it the clipboard helper's bounded read (on X; elsewhere none).
    std::function<void(std::function<void(std::optional<ContentActionSourceRepresentation>)>)> readFormats;

    // The typed, offered and refused words in the panel's colours for them, each moved just
    // towards the words' side until it reads on `surface` (opaque, as the panel shows it): the
    // placeholder's grey and the danger red read on some surfaces and not on others.
    void readOn(const QColor& surface, const QColor& words, const QColor& placeholder, const QColor& warning);
};

// The one-line text field of the HUD panels: borderless, in the theme's medium face and the
// palette's colours (the warning colour on request), reporting every user edit, submitting on
// Return (unless an input method is composing), moving the host's selection with the arrows,
// and optionally turning a paste into a content source. It sets no length limit of its own.
class HUDInputFieldWidget : public QLineEdit {
    Q_OBJECT
public:
    explicit HUDInputFieldWidget(HUDInputFieldConfiguration configuration, QWidget* parent = nullptr);

    // Applies a new configuration; the host's text reaches the field only while the user is
    // not editing it.
    void apply(HUDInputFieldConfiguration configuration);
    const HUDInputFieldConfiguration& configuration() const { return m_configuration; }
    // The paste command: true when interception handled it (inserted or refused).
    bool pasteSource(const QString& plainText, bool includeFormats);
    bool isComposing() const { return m_composing; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyColours();
    // Makes this field the own-editor registry's active editor.
    void registerEditor();
    void startFormatRead(const QString& pasted, const QUuid& sourceID);

    HUDInputFieldConfiguration m_configuration;
    HUDInputFieldFormatReadToken m_formatRead;
    bool m_isEditing = false;
    bool m_applyingProgrammaticChange = false;
    bool m_didAutoFocus = false;
    bool m_composing = false;
};

} // namespace venkal
