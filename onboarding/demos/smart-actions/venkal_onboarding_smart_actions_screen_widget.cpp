#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_screen_widget.h"

#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "onboarding/demos/keys/venkal_onboarding_key_caps_widget.h"
#include "onboarding/demos/sample-note/venkal_onboarding_sample_note_widget.h"
#include "onboarding/demos/smart-actions/venkal_onboarding_smart_actions_preview_widget.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/text/plain_label.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace venkal {

using ScreenModel = VenkalOnboardingSmartActionsScreen;

VenkalOnboardingSmartActionsScreenWidget::VenkalOnboardingSmartActionsScreenWidget(VenkalOnboardingSmartActionsScreen model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("onboarding-smart-screen"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(int(ScreenModel::spacing));

    auto* heading = new QVBoxLayout;
    heading->setSpacing(int(ScreenModel::headingSpacing));
    if (m_model.eyebrow) {
        QLabel* eyebrow = label(*m_model.eyebrow, "onboarding-smart-eyebrow", VenkalTextStyle::meta, false);
        QPalette palette = eyebrow->palette();
        palette.setColor(QPalette::WindowText, TarvoPalette::shared().current().brand);
        eyebrow->setPalette(palette);
        heading->addWidget(eyebrow);
    }
    heading->addWidget(label(m_model.title, "onboarding-smart-title", VenkalTextStyle::detailTitle, true));
    if (m_model.subtitle) {
        heading->addSpacing(int(ScreenModel::subtitleExtra));
        heading->addWidget(label(*m_model.subtitle, "onboarding-smart-subtitle", VenkalTextStyle::body, false));
    }
    m_column->addLayout(heading);

    m_note = new VenkalOnboardingSampleNoteWidget(VenkalOnboardingSampleNote { m_model.sampleText, m_model.frozenSelection },
        m_model.binding, this);
    m_column->addWidget(m_note);

    m_instruction = new QWidget(this);
    m_instruction->setObjectName(QStringLiteral("onboarding-smart-instruction"));
    auto* instruction = new QVBoxLayout(m_instruction);
    instruction->setContentsMargins(0, 0, 0, 0);
    instruction->setSpacing(int(ScreenModel::instructionSpacing));
    m_headline = label(m_model.headline, "onboarding-smart-headline", VenkalTextStyle::bodyStrong, true);
    m_headline->setParent(m_instruction);
    instruction->addWidget(m_headline);
    m_detail = label(m_model.detail.value_or(QString()), "onboarding-smart-detail", VenkalTextStyle::meta, false);
    m_detail->setParent(m_instruction);
    m_detail->setVisible(m_model.detail.has_value());
    instruction->addWidget(m_detail);
    if (m_model.showsKeyCaps())
        instruction->addWidget(new VenkalOnboardingKeyCapsWidget(VenkalOnboardingKeyCaps { { *m_model.shortcut }, 0.5, 0.2, 1.4 }, m_instruction), 0,
            Qt::AlignHCenter);
    m_column->addWidget(m_instruction);
    if (m_model.note)
        m_column->addWidget(label(*m_model.note, "onboarding-smart-note", VenkalTextStyle::meta, false));
    followPreview();
}

QLabel* VenkalOnboardingSmartActionsScreenWidget::label(const QString& text, const char* name, VenkalTextStyle style, bool primary)
{
    auto* shown = new PlainLabel(text, this);
    shown->setObjectName(QString::fromLatin1(name));
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignHCenter);
    shown->setFont(VenkalTypography::font(style));
    QPalette palette = shown->palette();
    const TarvoPaletteValues& colours = TarvoPalette::shared().current();
    palette.setColor(QPalette::WindowText, primary ? colours.textPrimary : colours.textSecondary);
    shown->setPalette(palette);
    return shown;
}

void VenkalOnboardingSmartActionsScreenWidget::followPreview()
{
    const bool shows = m_model.showsPreview();
    if (shows == (m_preview != nullptr))
        return;
    if (!shows) {
        delete m_preview;
        m_preview = nullptr;
        return;
    }
    // A new card, so its timeline starts again at 0.
    m_preview = new VenkalOnboardingSmartActionsPreviewWidget(*m_model.preview, this);
    m_column->insertWidget(m_column->indexOf(m_note) + 1, m_preview);
}

void VenkalOnboardingSmartActionsScreenWidget::refresh(const QString& headline, const std::optional<QString>& detail)
{
    followPreview();
    if (headline == m_model.headline && detail == m_model.detail)
        return;
    const bool headlineChanged = headline != m_model.headline;
    m_model.headline = headline;
    m_model.detail = detail;
    m_headline->setText(headline);
    m_detail->setText(detail.value_or(QString()));
    m_detail->setVisible(detail.has_value());
    if (!headlineChanged || DesktopReduceMotion::isOn())
        return;
    auto* fade = new QGraphicsOpacityEffect(m_instruction);
    m_instruction->setGraphicsEffect(fade);
    auto* fading = new QPropertyAnimation(fade, "opacity", m_instruction);
    fading->setDuration(int(ScreenModel::headlineSeconds * 1000));
    fading->setEasingCurve(QEasingCurve::InOutQuad);
    fading->setStartValue(0.0);
    fading->setEndValue(1.0);
    // Once faded in, the block draws without the effect again (a later headline may have put
    // an effect of its own there meanwhile).
    connect(fading, &QPropertyAnimation::finished, m_instruction, [this, fade = QPointer<QGraphicsOpacityEffect>(fade)] {
        if (fade && m_instruction->graphicsEffect() == fade)
            m_instruction->setGraphicsEffect(nullptr);
    });
    fading->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace venkal

#include "moc_venkal_onboarding_smart_actions_screen_widget.cpp"
