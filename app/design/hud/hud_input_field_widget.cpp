#include "app/design/hud/hud_input_field_widget.h"

#include "app/design/hud/hud_paint.h"
#include "app/shell/tarvo_palette.h"
#include "insertion/hud/hud_input_field_format_read.h"
#include "insertion/writer/internal_editor_insertion_manager.h"
#include "platform/linux/x11/clipboard/x11_pasteboard.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace venkal {

namespace {

// The clipboard of the rich-format reads of every HUD field without a reader of its own: one
// for the process, made on the first paste that needs it and kept to the end (X only).
const HUDInputFieldFormatReader& hudFieldDefaultFormatReader()
{
    static const HUDInputFieldFormatReader reader = [] {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return HUDInputFieldFormatReader();
        return hudInputFieldFormatReader(std::make_shared<X11Pasteboard>());
    }();
    return reader;
}

} // namespace

void HUDInputFieldConfiguration::readOn(const QColor& surface, const QColor& words, const QColor& placeholder, const QColor& warning)
{
    foregroundColor = colour_contrast::legibleOn(words, surface);
    placeholderColor = colour_contrast::legibleOn(placeholder, surface);
    warningColor = colour_contrast::legibleOn(warning, surface);
}

HUDInputFieldWidget::HUDInputFieldWidget(HUDInputFieldConfiguration configuration, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("HUDInputField"));
    setFrame(false);
    // QLineEdit's default limit (32767) would cut a long paste short of the expected text.
    setMaxLength(std::numeric_limits<int>::max());
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_applyingProgrammaticChange)
            return;
        if (m_configuration.onTextChange)
            m_configuration.onTextChange(text);
        registerEditor();
    });
    apply(std::move(configuration));
}

void HUDInputFieldWidget::apply(HUDInputFieldConfiguration configuration)
{
    m_configuration = std::move(configuration);
    setFont(HUDPaint::figtree(HUDPaint::Face::medium, m_configuration.fontSize));
    setPlaceholderText(m_configuration.placeholder);
    applyColours();
    if (!m_isEditing && text() != m_configuration.text) {
        m_applyingProgrammaticChange = true;
        setText(m_configuration.text);
        m_applyingProgrammaticChange = false;
    }
    if (!m_configuration.autoFocus) {
        m_didAutoFocus = false;
    } else if (!m_didAutoFocus) {
        m_didAutoFocus = true;
        QTimer::singleShot(0, this, [this] {
            if (!window())
                return;
            setFocus(Qt::OtherFocusReason);
            setCursorPosition(text().size());
        });
    }
}

void HUDInputFieldWidget::applyColours()
{
    const TarvoPaletteValues& values = TarvoPalette::shared().current();
    const QColor foreground = m_configuration.foregroundColor.value_or(values.textPrimary);
    const QColor warning = m_configuration.warningColor.value_or(values.danger);
    const QColor placeholder = m_configuration.placeholderColor.value_or(TarvoPalette::shared().hudSurfacePlaceholder());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, m_configuration.isWarning ? warning : foreground);
    palette.setColor(QPalette::PlaceholderText, m_configuration.isWarning ? warning : placeholder);
    setPalette(palette);
}

void HUDInputFieldWidget::focusInEvent(QFocusEvent* event)
{
    m_isEditing = true;
    QLineEdit::focusInEvent(event);
    registerEditor();
}

void HUDInputFieldWidget::registerEditor()
{
    // Text the application writes while it is itself in front goes into this field.
    InternalEditorInsertionManager& editors = InternalEditorInsertionManager::shared();
    editors.registerEditor(this, this);
    editors.activate(this);
}

void HUDInputFieldWidget::focusOutEvent(QFocusEvent* event)
{
    m_isEditing = false;
    QLineEdit::focusOutEvent(event);
}

void HUDInputFieldWidget::inputMethodEvent(QInputMethodEvent* event)
{
    m_composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void HUDInputFieldWidget::keyPressEvent(QKeyEvent* event)
{
    const bool horizontal = m_configuration.usesHorizontalSelectionNavigation;
    const int key = event->key();
    if (key == Qt::Key_Up || (horizontal && key == Qt::Key_Left)) {
        if (m_configuration.onMoveActionSelection)
            m_configuration.onMoveActionSelection(-1);
        return;
    }
    if (key == Qt::Key_Down || (horizontal && key == Qt::Key_Right)) {
        if (m_configuration.onMoveActionSelection)
            m_configuration.onMoveActionSelection(1);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_composing) {
        if (m_configuration.onSubmit)
            m_configuration.onSubmit();
        return;
    }
    if (event->matches(QKeySequence::Paste) && m_configuration.onPasteSource) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        pasteSource(clipboard ? clipboard->text() : QString(), !(event->modifiers() & Qt::AltModifier));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool HUDInputFieldWidget::pasteSource(const QString& plainText, bool includeFormats)
{
    // A new paste voids any format read still under way, even one that inserts nothing.
    m_formatRead.clear();
    const HUDInputFieldConfiguration& configuration = m_configuration;
    if (!configuration.sourceCaptureOwnerID || !configuration.onPasteSource
        || (configuration.canAcceptPastedSource && !configuration.canAcceptPastedSource()))
        return true;
    if (plainText.isEmpty())
        return true;
    HUDInputFieldPaste paste;
    paste.pastedText = plainText;
    paste.currentText = text();
    paste.selectionStart = hasSelectedText() ? selectionStart() : cursorPosition();
    paste.selectionLength = hasSelectedText() ? selectedText().size() : 0;
    if (!paste.isValidSelection())
        return true;
    const bool complete = paste.isCompleteReplacement();
    const QString expected = paste.expectedText();
    ContentActionSourceRepresentation source;
    source.rawText = complete ? plainText : expected;
    m_applyingProgrammaticChange = true;
    insert(plainText);
    m_applyingProgrammaticChange = false;
    if (text() != expected) {
        if (configuration.onTextChange)
            configuration.onTextChange(text());
        return true;
    }
    const QUuid sourceID = source.id;
    configuration.onPasteSource(source);
    if (includeFormats && complete && (configuration.readFormats || hudFieldDefaultFormatReader()))
        startFormatRead(plainText, sourceID);
    return true;
}

void HUDInputFieldWidget::startFormatRead(const QString& pasted, const QUuid& sourceID)
{
    const QUuid token = m_formatRead.begin();
    QPointer<HUDInputFieldWidget> weak(this);
    const QString clipboardText = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString();
    const HUDInputFieldFormatReader& reader
        = m_configuration.readFormats ? m_configuration.readFormats : hudFieldDefaultFormatReader();
    reader([weak, token, pasted, sourceID, clipboardText](
                                    std::optional<ContentActionSourceRepresentation> read) {
        if (!weak || !read || !weak->m_formatRead.isCurrent(token))
            return;
        // Deliver only what still describes the field: formats, the same text, an unchanged
        // clipboard and a field the user has not typed in since.
        const QString clipboardNow = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->text() : QString();
        if (!read->formatAvailability() || read->rawText != pasted || clipboardNow != clipboardText
            || weak->text() != pasted)
            return;
        if (weak->m_configuration.canAcceptPastedSource && !weak->m_configuration.canAcceptPastedSource())
            return;
        weak->m_formatRead.clear();
        if (weak->m_configuration.onPasteSourceFormats)
            weak->m_configuration.onPasteSourceFormats(*read, sourceID);
    });
}

} // namespace venkal

#include "moc_hud_input_field_widget.cpp"
