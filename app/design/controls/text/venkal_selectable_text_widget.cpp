#include "app/design/controls/text/venkal_selectable_text_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/text/venkal_text_field_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

namespace venkal {

VenkalInteractionReportingTextView::VenkalInteractionReportingTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    setViewportMargins(0, 0, 0, 0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    applyVenkalSelectionColours(this);
}

void VenkalInteractionReportingTextView::mousePressEvent(QMouseEvent* event) {
    if (onUserInteraction) {
        onUserInteraction();
    }
    QTextEdit::mousePressEvent(event);
}

void VenkalInteractionReportingTextView::keyPressEvent(QKeyEvent* event) {
    if (onUserInteraction) {
        onUserInteraction();
    }
    QTextEdit::keyPressEvent(event);
}

VenkalSelectableTextWidget::VenkalSelectableTextWidget(VenkalSelectableTextValue value, QWidget* parent)
    : QWidget(parent),
      m_coordinator(std::make_unique<VenkalSelectableTextCoordinator>(VenkalSelectableTextValue{})),
      m_textView(new VenkalInteractionReportingTextView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_textView);
    m_textView->setObjectName(QStringLiteral("selectable-text-view"));
    m_textView->onUserInteraction = [this] { m_coordinator->userInteracted(); };
    connect(m_textView, &QTextEdit::selectionChanged, this, [this] { m_coordinator->selectionDidChange(); });
    m_coordinator->attach(this);
    update(std::move(value));
}

VenkalSelectableTextWidget::~VenkalSelectableTextWidget() {
    m_coordinator->detach();
    // The text view goes with the children; it must not call back into a coordinator
    // that is gone.
    disconnect(m_textView, nullptr, this, nullptr);
    m_textView->onUserInteraction = nullptr;
}

void VenkalSelectableTextWidget::update(VenkalSelectableTextValue value) {
    m_coordinator->update(std::move(value));
}

QString VenkalSelectableTextWidget::string() const {
    return m_textView->toPlainText();
}

void VenkalSelectableTextWidget::replaceText(const QString& text) {
    // Font and colour are set with the text: a later appearance change alone does not
    // recolour it, the next change of text does.
    QTextCharFormat format;
    format.setFont(VenkalControlLook::textViewFont(14));
    format.setForeground(VenkalControlLook::textPrimary());
    // Replacing the content is not a selection by anyone: nothing is reported for it.
    const QSignalBlocker blocker(m_textView);
    m_textView->clear();
    QTextCursor cursor(m_textView->document());
    cursor.insertText(text, format);
    m_textView->setTextCursor(QTextCursor(m_textView->document()));
}

void VenkalSelectableTextWidget::selectLeading(qsizetype length) {
    QTextCursor cursor(m_textView->document());
    cursor.setPosition(0);
    cursor.setPosition(static_cast<int>(length), QTextCursor::KeepAnchor);
    m_textView->setTextCursor(cursor);
}

QString VenkalSelectableTextWidget::selectedText() const {
    // QTextCursor marks paragraph ends with U+2029; the text itself has line feeds.
    return m_textView->textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
}

}  // namespace venkal

#include "moc_venkal_selectable_text_widget.cpp"
