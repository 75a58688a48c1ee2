#include "voice-command-panel/cards/voice_command_content_copy_button.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-panel/cards/voice_command_content_copy.h"
#include "voice-command-panel/cards/voice_command_outcome_card.h"
#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <utility>

namespace venkal {

namespace {

constexpr qreal kCopySymbolSize = 12;
constexpr qreal kCopySymbolGap = 4;

} // namespace

VoiceCommandContentCopyButton::VoiceCommandContentCopyButton(Writer writer, QWidget* parent)
    : QAbstractButton(parent)
    , m_writer(std::move(writer))
{
    setFocusPolicy(Qt::StrongFocus);
    setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    setObjectName(QStringLiteral("vozudi-ridi-copy-"));
    connect(this, &QAbstractButton::clicked, this, &VoiceCommandContentCopyButton::press);
    setEnabled(false);
}

VoiceCommandContentCopyButton::~VoiceCommandContentCopyButton() = default;

void VoiceCommandContentCopyButton::setContent(const QList<VoiceCommandPreviewOutcome>& outcomes,
    const QList<VoiceCommandPreviewAttentionItem>& attentionItems, const QList<VoiceCommandSourceInput>& sourceInputs, bool all,
    InterfaceLanguage language)
{
    m_language = language;
    m_all = all;
    m_mailForm = VoiceCommandContentCopy::isMailForm(outcomes, attentionItems, sourceInputs, all);
    setObjectName(all ? QStringLiteral("vozudi-ridi-copy-all")
                      : QStringLiteral("vozudi-ridi-copy-") + (outcomes.isEmpty() ? QString() : outcomes.first().outcomeID));
    const QString content = VoiceCommandContentCopy::buttonText(outcomes, attentionItems, sourceInputs, all, language);
    if (content != m_contentText) {
        m_contentText = content;
        m_succeeded.reset();
        ++m_generation;
    }
    setEnabled(!m_contentText.isEmpty());
    settle();
}

QString VoiceCommandContentCopyButton::label() const
{
    using Key = VoiceCommandPreviewCopy::Key;
    if (m_succeeded)
        return VoiceCommandPreviewCopy::text(*m_succeeded ? Key::copied : Key::copyFailed, m_language);
    return VoiceCommandPreviewCopy::text(m_all ? Key::copyAll : m_mailForm ? Key::copyEmail : Key::copyContent, m_language);
}

QString VoiceCommandContentCopyButton::symbolName() const
{
    return m_succeeded == true ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

void VoiceCommandContentCopyButton::setItemName(const QString& item)
{
    if (m_itemName == item)
        return;
    m_itemName = item;
    setAccessibleName(VoiceCommandOutcomeCard::namedForItem(text(), m_itemName));
}

void VoiceCommandContentCopyButton::settle()
{
    const QString words = label();
    if (text() != words) {
        setText(words);
        setAccessibleName(VoiceCommandOutcomeCard::namedForItem(words, m_itemName));
        updateGeometry();
    }
    update();
}

void VoiceCommandContentCopyButton::press()
{
    const QString content = m_contentText;
    const quint64 generation = ++m_generation;
    if (content.isEmpty() || !m_writer) {
        m_succeeded = false;
        settle();
        return;
    }
    auto writing = [](QPointer<VoiceCommandContentCopyButton> self, Writer writer, QString text, quint64 generation) -> QCoro::Task<> {
        QCoro::Task<bool> write = writer(std::move(text));
        const bool written = co_await std::move(write);
        if (!self || self->m_generation != generation)
            co_return;
        self->m_succeeded = written;
        self->settle();
    };
    QCoro::connect(writing(this, m_writer, content, generation), this, [] { });
}

QSize VoiceCommandContentCopyButton::sizeHint() const
{
    const qreal words = QFontMetricsF(font()).horizontalAdvance(text());
    return QSize(int(std::ceil(kCopySymbolSize + kCopySymbolGap + words)) + 4, 24);
}

void VoiceCommandContentCopyButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::WindowText);
    if (!isEnabled())
        colour.setAlphaF(colour.alphaF() * 0.45);
    else if (isDown())
        colour.setAlphaF(colour.alphaF() * 0.7);
    const VenkalControlLook::Symbol symbol = VenkalControlLook::symbol(symbolName(), kCopySymbolSize);
    qreal x = 2;
    if (!symbol.font.family().isEmpty())
        drawSymbolGlyph(painter, QRectF(x, 0, kCopySymbolSize, height()), symbol.font, symbol.codepoint, colour);
    x += kCopySymbolSize + kCopySymbolGap;
    painter.setPen(colour);
    painter.setFont(font());
    painted_text::draw(painter, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(VenkalControlLook::focusRing(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

} // namespace venkal

#include "moc_voice_command_content_copy_button.cpp"
