#include "voice-command-panel/connect/vozudi_ridi_inline_connection_content.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/shell/tarvo_palette.h"
#include "app/workflows/connected_app_id.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/plain_text.h"
#include "voice-command-flow/copy/voice_command_preview_copy.h"
#include "voice-command-panel/cards/voice_command_panel_controls.h"
#include "voice-command-panel/connect/vozudi_ridi_connection_button.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_view_model.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace venkal {

namespace {

using CopyKey = VoiceCommandPreviewCopy::Key;

constexpr std::array<const char*, 8> connectionCancelRow { "Cancel", "Cancelar", "Abbrechen", "Annuler", "Cancelar", "取消",
    "キャンセル", "취소" };
constexpr std::array<const char*, 8> connectionOpenSettingsRow { "Open Settings", "Abrir Ajustes", "Einstellungen öffnen",
    "Ouvrir les réglages", "Abrir Ajustes", "打开设置", "設定を開く", "설정 열기" };
constexpr std::array<const char*, 8> connectionRetryRow { "Retry", "Reintentar", "Erneut versuchen", "Réessayer",
    "Tentar novamente", "重试", "再試行", "다시 시도" };

// One choice among several: a radio mark, the name, the whole row pressable.
class VozudiRidiConnectionChoiceRow final : public QAbstractButton {
public:
    explicit VozudiRidiConnectionChoiceRow(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    }
    void setChosen(bool chosen)
    {
        if (chosen == m_chosen)
            return;
        m_chosen = chosen;
        update();
    }
    bool isChosen() const { return m_chosen; }
    QSize sizeHint() const override
    {
        return QSize(int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 16 + 16 + 10,
            std::max(16, int(std::ceil(QFontMetricsF(font()).height()))) + 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1 : 0.42);
        const QRectF mark(8, (height() - 16) / 2.0, 16, 16);
        VenkalSymbolCatalog::shared().paint(painter, mark, m_chosen ? "largecircle.fill.circle"_symbol : "circle"_symbol,
            m_chosen ? palette.brand : palette.textSecondary, 16);
        painter.setPen(palette.textPrimary);
        painter.setFont(font());
        painted_text::draw(painter, QRectF(mark.right() + 10, 0, width() - mark.right() - 18, height()),
            Qt::AlignVCenter | Qt::AlignLeft, text(), Qt::ElideRight);
        if (hasFocus()) {
            painter.setPen(QPen(palette.brand, 1));
            painter.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4));
        }
    }

private:
    bool m_chosen = false;
};

// A small indeterminate spinner: a three-quarter arc turning about once a second while shown.
class VozudiRidiConnectionSpinner final : public QWidget {
public:
    explicit VozudiRidiConnectionSpinner(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(14, 14);
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 18) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(TarvoPalette::shared().current().textSecondary, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace

QString VozudiRidiInlineConnectionContent::confirmTitle(
    const Option& option, const QString& name, Phase phase, bool checkingAfterSettings, InterfaceLanguage language)
{
    if (option.kind == VoiceWorkflowConnectorKind::remoteMCP)
        return interface_language::textInRow(language, connectionOpenSettingsRow);
    if (checkingAfterSettings)
        return name + QStringLiteral(" · ") + VoiceCommandPreviewCopy::text(CopyKey::checkAndContinue, language);
    if (phase == Phase::failed)
        return interface_language::textInRow(language, connectionRetryRow);
    return VoiceCommandPreviewCopy::connectAppNamed(name, language);
}

QString VozudiRidiInlineConnectionContent::errorText(bool denied, InterfaceLanguage language)
{
    return VoiceCommandPreviewCopy::text(denied ? CopyKey::connectionPermissionDenied : CopyKey::connectionFailed, language);
}

std::optional<QString> VozudiRidiInlineConnectionContent::connectionErrorID(Phase phase, const QString& outcomeID)
{
    if (phase != Phase::failed)
        return std::nullopt;
    return QStringLiteral("connection-error-") + outcomeID;
}

VozudiRidiInlineConnectionContent::VozudiRidiInlineConnectionContent(
    VozudiRidiInlineConnectionModel& model, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
{
    setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::medium, 12));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_headerName = new PlainLabel(m_header);
    m_headerName->setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 13));
    header->addStretch(0);
    layout->addWidget(m_header);

    m_rows = new QWidget(this);
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    layout->addWidget(m_rows);
    if (m_model.options().size() >= 2) {
        for (const Option& option : m_model.options()) {
            auto* row = new VozudiRidiConnectionChoiceRow(m_rows);
            const QString id = option.id();
            row->setObjectName(QStringLiteral("vozudi-ridi-connection-option-") + id);
            connect(row, &QAbstractButton::clicked, this, [this, id] {
                if (m_actions.onSelect)
                    m_actions.onSelect(id);
            });
            rows->addWidget(row);
            m_rowButtons.append(row);
        }
    }

    m_rows->setVisible(m_model.options().size() >= 2);

    m_configurationSlot = new QVBoxLayout;
    m_configurationSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_configurationSlot);

    m_error = new PlainLabel(this);
    m_error->setObjectName(QStringLiteral("vozudi-ridi-connection-recovery-error"));
    m_error->setWordWrap(true);
    layout->addWidget(m_error);

    m_bar = new QWidget(this);
    m_barLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_bar);
    m_barLayout->setContentsMargins(0, 0, 0, 0);
    m_barLayout->setSpacing(10);
    m_cancel = new VozudiRidiConnectionButton(false, m_bar);
    m_cancel->setObjectName(QStringLiteral("vozudi-ridi-connection-cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onCancel)
            m_actions.onCancel();
    });
    m_progress = new QWidget(m_bar);
    m_progress->setObjectName(QStringLiteral("vozudi-ridi-connection-progress"));
    auto* progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    progress->addWidget(new VozudiRidiConnectionSpinner(m_progress));
    m_progressText = new PlainLabel(m_progress);
    progress->addWidget(m_progressText);
    m_openSettings = new VozudiRidiConnectionButton(false, m_bar);
    m_openSettings->setObjectName(QStringLiteral("vozudi-ridi-connection-open-settings"));
    connect(m_openSettings, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onOpenSettings)
            m_actions.onOpenSettings();
    });
    m_confirm = new VozudiRidiConnectionButton(true, m_bar);
    m_confirm->setObjectName(QStringLiteral("vozudi-ridi-connection-confirm"));
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onConnect)
            m_actions.onConnect();
    });
    layout->addWidget(m_bar);
    layOutActions();

    connect(&m_model, &VozudiRidiInlineConnectionModel::phaseChanged, this, &VozudiRidiInlineConnectionContent::sync);
    connect(&m_model, &VozudiRidiInlineConnectionModel::selectedOptionIDChanged, this, &VozudiRidiInlineConnectionContent::sync);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, [this] {
        sync();
        update();
    });
}

void VozudiRidiInlineConnectionContent::setValues(Values values)
{
    m_values = std::move(values);
    sync();
}

void VozudiRidiInlineConnectionContent::sync()
{
    const InterfaceLanguage language = m_values.language;
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    const std::optional<Option> chosen = m_model.selectedOption();
    const auto nameOf = [&](const Option& option) { return m_values.optionName ? m_values.optionName(option) : QString(); };
    const bool busy = m_model.isBusy();

    // The choices.
    const bool single = m_model.options().size() < 2;
    m_header->setVisible(single && chosen);
    if (single && chosen) {
        auto* header = static_cast<QHBoxLayout*>(m_header->layout());
        if (!m_headerIcon) {
            const QString resource = rawValue(connectedAppID(chosen->kind));
            auto* iconModel = new VoiceWorkflowAppIconViewModel(resource, nameOf(*chosen), 3, 10, m_header);
            auto* icon = new VoiceWorkflowAppIconView(*iconModel, m_header);
            icon->setFixedSize(20, 20);
            m_headerIcon = icon;
            header->insertWidget(0, icon);
            header->insertWidget(1, m_headerName);
        }
        m_headerName->setText(nameOf(*chosen));
        QPalette text = m_headerName->palette();
        text.setColor(QPalette::WindowText, palette.textPrimary);
        m_headerName->setPalette(text);
    }
    for (qsizetype index = 0; index < m_rowButtons.size(); ++index) {
        auto* row = static_cast<VozudiRidiConnectionChoiceRow*>(m_rowButtons.at(index));
        const Option& option = m_model.options().at(index);
        row->setText(nameOf(option));
        row->setChosen(chosen && chosen->id() == option.id());
        row->setAccessibleName(nameOf(option));
        row->setEnabled(!busy);
    }

    // The chosen choice's settings.
    if (m_shownConfiguration != m_values.configuration) {
        if (m_shownConfiguration)
            m_shownConfiguration->hide();
        m_shownConfiguration = m_values.configuration;
        if (m_shownConfiguration) {
            m_shownConfiguration->setParent(this);
            m_configurationSlot->addWidget(m_shownConfiguration);
            m_shownConfiguration->show();
        }
    }
    if (m_shownConfiguration)
        m_shownConfiguration->setEnabled(!busy);

    // The error line.
    const bool showsError = showsErrorLine(m_model.phase(), !m_model.options().isEmpty());
    m_error->setVisible(showsError);
    m_error->setText(errorText(m_values.denied, language));
    QPalette warning = m_error->palette();
    // Read on the card's fill as it shows over the panel.
    warning.setColor(QPalette::WindowText,
        VenkalControlLook::warningOn(voice_command_panel_controls::composedOver(VenkalColorTokens::current().fillDefault,
            voice_command_panel_controls::panelSurface())));
    m_error->setPalette(warning);

    // The actions.
    m_cancel->setText(interface_language::textInRow(language, connectionCancelRow));
    m_progress->setVisible(busy);
    m_progressText->setText(
        VoiceCommandPreviewCopy::text(m_model.phase() == Phase::checking ? CopyKey::checking : CopyKey::connectingApp, language));
    // In the appearance's ink: the label's own palette wrote black on the dark and creative cards.
    QPalette progressInk = m_progressText->palette();
    progressInk.setColor(QPalette::WindowText, palette.textSecondary);
    m_progressText->setPalette(progressInk);
    m_openSettings->setVisible(!busy && m_values.denied);
    m_openSettings->setText(interface_language::textInRow(language, connectionOpenSettingsRow));
    m_confirm->setVisible(!busy && chosen);
    if (chosen)
        m_confirm->setText(confirmTitle(*chosen, nameOf(*chosen), m_model.phase(), m_values.checkingAfterSettings, language));
    m_confirm->setEnabled(m_values.canConnect);
    // Read by what it offers: the one app to connect, else connecting an app.
    setAccessibleName(single && chosen ? VoiceCommandPreviewCopy::connectAppNamed(nameOf(*chosen), language)
                                       : VoiceCommandPreviewCopy::text(CopyKey::connectApp, language));
    setObjectName(QStringLiteral("vozudi-ridi-inline-connection-") + m_values.outcomeID);
    layOutActions();
    updateGeometry();
    // The keyboard lands on the confirm button when it can be pressed, else on the first choice,
    // else on Cancel.
    QWidget* target = m_cancel;
    if (!m_confirm->isHidden() && m_confirm->isEnabled())
        target = m_confirm;
    else if (!m_rowButtons.isEmpty() && m_rowButtons.first()->isEnabled())
        target = m_rowButtons.first();
    if (focusProxy() != target)
        setFocusProxy(target);

    const std::optional<QString> error = connectionErrorID();
    setPlainDescription(*m_error, QStringLiteral("connection-error-") + m_values.outcomeID);
    if (error != m_toldError) {
        m_toldError = error;
        emit connectionErrorChanged();
    }
}

void VozudiRidiInlineConnectionContent::layOutActions()
{
    // In a row when the buttons fit the width, else one under the other, never cut off.
    int needed = m_cancel->sizeHint().width();
    int count = 1;
    for (QWidget* part : { static_cast<QWidget*>(m_progress), static_cast<QWidget*>(m_openSettings), static_cast<QWidget*>(m_confirm) }) {
        if (!part->isHidden()) {
            needed += part->sizeHint().width();
            ++count;
        }
    }
    needed += (count - 1) * m_barLayout->spacing();
    const int available = width() - contentsMargins().left() - contentsMargins().right() - 24;
    const bool row = width() <= 0 || needed <= available;
    const QBoxLayout::Direction direction = row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_barLayout->count() > 0 && m_barLayout->direction() == direction)
        return;
    while (m_barLayout->count() > 0)
        delete m_barLayout->takeAt(0);
    m_barLayout->setDirection(direction);
    const Qt::Alignment alignment = row ? Qt::AlignVCenter : Qt::AlignLeft;
    m_barLayout->addWidget(m_cancel, 0, alignment);
    if (row)
        m_barLayout->addStretch(1);
    m_barLayout->addWidget(m_progress, 0, alignment);
    m_barLayout->addWidget(m_openSettings, 0, alignment);
    m_barLayout->addWidget(m_confirm, 0, alignment);
}

void VozudiRidiInlineConnectionContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutActions();
}

void VozudiRidiInlineConnectionContent::paintEvent(QPaintEvent*)
{
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4);
    painter.fillPath(card, tokens.fillDefault);
    painter.setPen(QPen(tokens.borderSubtle, 1));
    painter.drawPath(card);
}

} // namespace venkal

#include "moc_vozudi_ridi_inline_connection_content.cpp"
