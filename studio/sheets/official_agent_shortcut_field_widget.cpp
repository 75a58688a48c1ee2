#include "studio/sheets/official_agent_shortcut_field_widget.h"

#include "ui-kit/surfaces/colour_contrast.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "dictation/hotkeys/hotkey_recorder_widget.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace venkal {

class OfficialAgentShortcutFieldWidget::ValueBox final : public QWidget {
public:
    explicit ValueBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("official-agent-shortcut-value"));
        setFixedHeight(OfficialAgentShortcutFieldModel::valueHeight);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void show(const QString& text, bool warning)
    {
        m_text = text;
        m_warning = warning;
        setAccessibleName(text);
        const QFontMetricsF metrics(font14());
        setFixedWidth(int(std::ceil(metrics.horizontalAdvance(text))) + 2 * OfficialAgentShortcutFieldModel::valuePadding);
        update();
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& values = TarvoPalette::shared().current();
        paintRoundedSurface(painter, QRectF(rect()), OfficialAgentShortcutFieldModel::valueCornerRadius, values.neutralFill, QColor());
        painter.setFont(font14());
        painter.setPen(m_warning
                ? VenkalControlLook::warningOn(colour_contrast::composedOver(values.neutralFill, VenkalControlLook::card()))
                : values.brandDeep);
        painted_text::draw(painter, QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    static QFont font14() { return VenkalTypography::sans(14, QFont::DemiBold); }
    QString m_text;
    bool m_warning = false;
};

OfficialAgentShortcutFieldWidget::OfficialAgentShortcutFieldWidget(
    OfficialAgentShortcutFieldModel::Inputs inputs, KeyboardMap* keyboard, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(inputs))
{
    using Model = OfficialAgentShortcutFieldModel;
    setObjectName(QStringLiteral("official-agent-shortcut"));
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Model::spacing);
    column->addWidget(dictionary_view::text(
        this, QStringLiteral("official-agent-shortcut-caption"), m_model.caption(), VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
    auto row = new QHBoxLayout;
    row->setSpacing(Model::rowSpacing);
    m_value = new ValueBox(this);
    row->addWidget(m_value, 0, Qt::AlignVCenter);

    HotkeyRecorderViewModel::Inputs recorder;
    recorder.title = m_model.recorderTitle();
    recorder.hotkey = m_model.inputs().shortcut;
    recorder.setHotkey = [this](const Hotkey& hotkey) {
        if (m_model.inputs().setShortcut)
            m_model.inputs().setShortcut(hotkey);
        refresh();
    };
    recorder.allowsModifierChord = true;
    recorder.language = m_model.inputs().language;
    recorder.layoutStyle = HotkeyRecorderViewModel::LayoutStyle::buttonOnly;
    recorder.prefersActionTitleWhenSet = true;
    recorder.validationFeedbackProvider = m_model.inputs().validate;
    recorder.registrationFeedbackProvider = m_model.inputs().registrationFeedback;
    m_recorder = new HotkeyRecorderWidget(std::move(recorder), keyboard, this);
    m_recorder->setObjectName(QStringLiteral("official-agent-shortcut-recorder"));
    row->addWidget(m_recorder, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);

    m_feedback = new QWidget(this);
    m_feedback->setObjectName(QStringLiteral("official-agent-shortcut-feedback"));
    auto lines = new QVBoxLayout(m_feedback);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(Model::feedbackSpacing);
    m_message = dictionary_view::text(m_feedback, QStringLiteral("official-agent-shortcut-message"), QString(),
        VenkalTextStyle::caption, &TarvoPaletteValues::textPrimary);
    m_guidance = dictionary_view::text(m_feedback, QStringLiteral("official-agent-shortcut-guidance"), QString(),
        VenkalTextStyle::caption, &TarvoPaletteValues::warning);
    m_guidance->setColourSource([] { return VenkalControlLook::warningOn(VenkalControlLook::card()); });
    lines->addWidget(m_message);
    lines->addWidget(m_guidance);
    column->addWidget(m_feedback);
    refresh();
}

void OfficialAgentShortcutFieldWidget::refresh()
{
    const std::optional<HotkeyValidationFeedback> feedback = m_model.feedback();
    m_value->show(m_model.valueText(), feedback.has_value());
    m_feedback->setVisible(feedback.has_value());
    m_message->setText(feedback ? feedback->message : QString());
    m_guidance->setText(feedback ? feedback->guidance : QString());
    m_guidance->setVisible(feedback && !feedback->guidance.isEmpty());
    m_feedback->setAccessibleName(feedback ? feedback->message : QString());
}

} // namespace venkal

#include "moc_official_agent_shortcut_field_widget.cpp"
