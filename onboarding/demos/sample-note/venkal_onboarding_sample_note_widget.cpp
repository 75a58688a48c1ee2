#include "onboarding/demos/sample-note/venkal_onboarding_sample_note_widget.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/text/venkal_selectable_text_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/venkal_onboarding_demo_card.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/access/keyboard_focus.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace venkal {

using NoteModel = VenkalOnboardingSampleNote;

namespace {

// The pointer glyph with its soft shadow; it takes no mouse events.
class SampleNotePointer final : public QWidget {
public:
    explicit SampleNotePointer(VenkalOnboardingSampleNoteWidget& note)
        : QWidget(&note)
        , m_note(note)
    {
        setObjectName(QStringLiteral("onboarding-sample-note-pointer"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal opacity = m_note.cursorOpacity();
        if (opacity <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        const QPointF at = m_note.model().cursorOffset();
        // The symbol font's arrow points up and right; mirrored, it points up and left from
        // its tip as a pointer does.
        const qreal size = NoteModel::cursorSize + 4;
        painter.translate(at.x() + size, at.y());
        painter.scale(-1, 1);
        const QRectF glyph(0, 0, size, size);
        VenkalSymbolCatalog::shared().paint(painter, glyph.translated(0, 1), QStringLiteral("cursorarrow"), QColor(0, 0, 0, 64), NoteModel::cursorSize);
        VenkalSymbolCatalog::shared().paint(painter, glyph, QStringLiteral("cursorarrow"), TarvoPalette::shared().current().textPrimary, NoteModel::cursorSize);
    }

private:
    VenkalOnboardingSampleNoteWidget& m_note;
};

// The note's focus ring, drawn over the text view (the viewport paints the whole of it, so the
// view itself has nowhere to draw one); clicks and keys pass through to the text.
class SampleNoteFocusRing final : public QWidget {
public:
    explicit SampleNoteFocusRing(QWidget& view)
        : QWidget(&view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("onboarding-sample-note-ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        view.installEventFilter(this);
        setGeometry(view.rect());
        raise();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(m_view.rect());
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!KeyboardFocus::showsRing(m_view))
            return;
        QPainter painter(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        KeyboardFocus::paintRing(painter, shape, VenkalControlLook::focusRing());
    }

private:
    QWidget& m_view;
};

} // namespace

VenkalOnboardingSampleNoteWidget::VenkalOnboardingSampleNoteWidget(VenkalOnboardingSampleNote model,
    VenkalOnboardingSampleNoteBinding binding, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_binding(std::move(binding))
{
    setObjectName(QStringLiteral("onboarding-sample-note"));
    setAccessibleName(m_model.text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    const int pad = int(NoteModel::padding);
    layout->setContentsMargins(pad, pad, pad, pad);
    VenkalSelectableTextValue value;
    value.text = m_model.text;
    m_text = new VenkalSelectableTextWidget(value, this);
    // The note's words, selectable, are a text field of their own to a screen reader: named as
    // the note is.
    m_text->textView()->setAccessibleName(m_model.text);
    m_text->setObjectName(QStringLiteral("onboarding-sample-note-text"));
    m_text->textView()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Read-only text: Tab goes on to the next control rather than into the note.
    m_text->textView()->setTabChangesFocus(true);
    KeyboardFocus::enable(*m_text->textView(), Qt::StrongFocus);
    layout->addWidget(m_text);
    new SampleNoteFocusRing(*m_text->textView());
    m_pointer = new SampleNotePointer(*this);
    m_pointer->raise();
    m_ticker = new VenkalOnboardingDemoTicker(*this, NoteModel::tickMs, [this] {
        tick();
        return std::size_t(m_model.selectedCharacters) * 7919 + std::size_t(m_model.cursorProgress * 1000) * 2 + (m_model.isCursorVisible ? 1 : 0)
            + std::size_t(m_cursor.value() * 1000) * 104729;
    });
    setFixedHeight(int(NoteModel::textHeight + 2 * NoteModel::padding));
    apply();
}

bool VenkalOnboardingSampleNoteWidget::interacted() const
{
    return m_binding.hasUserInteracted && m_binding.hasUserInteracted();
}

bool VenkalOnboardingSampleNoteWidget::isTicking() const
{
    return m_ticker->isRunning();
}

void VenkalOnboardingSampleNoteWidget::tick()
{
    const NoteModel before = m_model;
    m_model.advance(onboardingDemoNow(), interacted());
    if (before.selectedCharacters != m_model.selectedCharacters || before.isCursorVisible != m_model.isCursorVisible
        || before.cursorProgress != m_model.cursorProgress)
        apply();
}

void VenkalOnboardingSampleNoteWidget::apply()
{
    // Loop updates are not animated: the pointer comes and goes at once.
    if (!m_cursor.isAnimating() || m_model.isCursorVisible)
        m_cursor.setImmediately(m_model.isCursorVisible ? 1.0 : 0.0);
    VenkalSelectableTextValue value;
    value.text = m_model.text;
    if (const std::optional<qsizetype> length = m_model.programmaticSelectionLength(interacted()))
        value.programmaticSelection = VenkalTextRange { 0, *length };
    value.onSelectionChange = [this](const QString& selected) {
        if (!selected.isEmpty() && m_binding.setHasUserInteracted)
            m_binding.setHasUserInteracted(true);
        if (m_binding.onSelectionChange)
            m_binding.onSelectionChange(selected);
    };
    value.onProgrammaticSelectionChange = m_binding.onProgrammaticSelectionChange;
    value.onUserInteraction = [this] { takeOver(); };
    m_text->update(std::move(value));
    m_pointer->update();
}

void VenkalOnboardingSampleNoteWidget::takeOver()
{
    if (!m_model.takeOver(interacted()))
        return;
    if (m_binding.setHasUserInteracted)
        m_binding.setHasUserInteracted(true);
    m_cursor.animateTo(0.0, TimingCurve::easeOut(NoteModel::takeOverFadeSeconds));
    apply();
}

void VenkalOnboardingSampleNoteWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model.startCycleIfNeeded(onboardingDemoNow(), interacted(), DesktopReduceMotion::isOn());
    apply();
}

void VenkalOnboardingSampleNoteWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pointer->setGeometry(rect());
    fitText();
}

void VenkalOnboardingSampleNoteWidget::fitText()
{
    // 44 high, or as tall as the sentence wraps to at this width: a narrow window never cuts
    // a line of it.
    QTextEdit* view = m_text->textView();
    const qreal available = width() - 2 * NoteModel::padding;
    if (available <= 0)
        return;
    view->document()->setTextWidth(available);
    const int text = std::max(int(NoteModel::textHeight), int(std::ceil(view->document()->size().height())) + 2 * view->frameWidth());
    if (view->height() != text || m_text->height() != text) {
        view->setFixedHeight(text);
        m_text->setFixedHeight(text);
    }
    const int note = text + int(2 * NoteModel::padding);
    if (minimumHeight() != note || maximumHeight() != note)
        setFixedHeight(note);
}

QSize VenkalOnboardingSampleNoteWidget::sizeHint() const
{
    return QSize(480, std::max(height(), int(NoteModel::textHeight + 2 * NoteModel::padding)));
}

void VenkalOnboardingSampleNoteWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOnboardingDemoCard(painter, QRectF(rect()));
}

} // namespace venkal

#include "moc_venkal_onboarding_sample_note_widget.cpp"
