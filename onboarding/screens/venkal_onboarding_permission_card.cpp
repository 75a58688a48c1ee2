#include "onboarding/screens/venkal_onboarding_permission_card.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_palette.h"
#include "ui-kit/text/plain_text.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace venkal {

namespace {

using MicrophoneStatus = PermissionsManager::MicrophoneAuthorizationStatus;
using Status = VenkalOnboardingPermissionCard::Status;

constexpr qreal cornerRadius = 12.0;
constexpr int innerMargin = 16;
constexpr int iconTile = 32;
constexpr int controlHeight = 32;

QString cardText(InterfaceLanguage language, const char* chinese, const char* english)
{
    return VenkalCopy(language).text(QString::fromUtf8(chinese), QString::fromUtf8(english));
}

void setControlTitles(VenkalOnboardingPermissionCard& card, InterfaceLanguage language)
{
    card.enableTitle = cardText(language, "开启", "Enable");
    card.waitingTitle = cardText(language, "等待中…", "Waiting…");
    card.grantedTitle = cardText(language, "已授权", "Enabled");
}

// The card and guide surface: subtle fill, hairline outline, continuous 12-point corners.
void paintSurface(QWidget& widget)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const QRectF frame = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(tokens.borderSubtle, 1.0));
    painter.setBrush(tokens.surfaceSubtle);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
}

QLabel* wrappedLabel(const QString& shown, VenkalTextStyle style, const QColor& colour, const char* name, QWidget* parent)
{
    auto* label = new PlainLabel(shown, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setFont(VenkalTypography::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QColor brand()
{
    return VenkalColorTokens::current().brandDefault;
}

QColor brandTile()
{
    QColor tile = brand();
    tile.setAlphaF(0.08);
    return tile;
}

// The permission's symbol: the brand on its brand-tinted tile, lifted where the two are too
// alike to read (the light appearance's pale blue tile) towards black just until it meets the
// floor of a symbol. The tile lies on the card, the card on the window's ground.
QColor permissionSymbol()
{
    const VenkalColorTokenSet& tokens = VenkalColorTokens::current();
    const QColor tile = composited(brandTile(), composited(tokens.surfaceSubtle, tokens.bgCanvas));
    return colour_contrast::legibleOn(brand(), tile, colour_contrast::shapeFloor);
}

} // namespace

VenkalOnboardingSymbolWidget::VenkalOnboardingSymbolWidget(QString name, qreal pixelSize, QSize box,
    std::function<QColor()> colour, QWidget* parent, std::function<QColor()> tile)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_pixelSize(pixelSize)
    , m_colour(std::move(colour))
    , m_tile(std::move(tile))
{
    setFixedSize(box);
}

void VenkalOnboardingSymbolWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_tile) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_tile());
        painter.drawRoundedRect(QRectF(rect()), 4.0, 4.0);
    }
    VenkalSymbolCatalog::shared().paint(painter, QRectF(rect()), m_name, m_colour(), m_pixelSize);
}

VenkalOnboardingPermissionCard VenkalOnboardingPermissionCard::microphone(
    const VenkalOnboardingWelcomeState& state, InterfaceLanguage language, std::function<void()> action)
{
    VenkalOnboardingPermissionCard card;
    card.systemImage = QStringLiteral("mic");
    card.title = cardText(language, "允许使用麦克风", "Allow Microphone");
    card.why = cardText(language, "让 Venkal 能听见你说的话。", "So Venkal can hear what you say.");
    card.reassurance = cardText(language, "只在你触发的那一刻收音。", "Only listens the moment you trigger it.");
    const bool answeredWithNone = state.microphoneFoundNone && !state.isRequestingMicrophone
        && state.microphoneStatus != MicrophoneStatus::authorized;
    if (state.microphoneStatus == MicrophoneStatus::denied || answeredWithNone)
        card.problem = cardText(language, "没有麦克风 Venkal 无法工作。请在声音设置中选择一个输入设备。",
            "Venkal can't work without a microphone. Choose an input device in the sound settings.");
    if (state.microphoneStatus == MicrophoneStatus::authorized)
        card.status = Status::granted;
    else
        card.status = state.isRequestingMicrophone ? Status::waiting : Status::idle;
    setControlTitles(card, language);
    card.action = std::move(action);
    return card;
}

VenkalOnboardingPermissionCard VenkalOnboardingPermissionCard::accessibility(
    const VenkalOnboardingWelcomeState& state, InterfaceLanguage language, std::function<void()> action)
{
    VenkalOnboardingPermissionCard card;
    card.systemImage = QStringLiteral("figure.wave");
    card.title = cardText(language, "允许辅助功能", "Allow Accessibility");
    card.why = cardText(language, "让 Venkal 能把文字写进任何 app。", "So Venkal can write into any app.");
    card.reassurance = cardText(language, "只读取你已经选中的文本。", "Only reads text you've selected.");
    if (state.accessibilityGranted)
        card.status = Status::granted;
    else
        card.status = state.showsAccessibilityGuide ? Status::waiting : Status::idle;
    setControlTitles(card, language);
    card.action = std::move(action);
    return card;
}

std::array<QString, 3> VenkalOnboardingPermissionCard::accessibilitySteps(InterfaceLanguage language)
{
    return {
        cardText(language, "打开桌面的「设置 → 辅助功能」。", "Open the desktop's Settings → Accessibility."),
        cardText(language, "打开「辅助技术」开关。", "Turn on assistive technologies."),
        cardText(language, "切回 Venkal，这里会自动变成已授权。", "Come back to Venkal; this updates on its own."),
    };
}

VenkalOnboardingPermissionCardWidget::VenkalOnboardingPermissionCardWidget(VenkalOnboardingPermissionCard card, QWidget* parent)
    : QWidget(parent)
    , m_card(std::move(card))
{
    setObjectName(QStringLiteral("onboarding-permission-card"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(innerMargin, innerMargin, innerMargin, innerMargin);
    row->setSpacing(12);

    row->addWidget(new VenkalOnboardingSymbolWidget(m_card.systemImage, 16, QSize(iconTile, iconTile), permissionSymbol, this, brandTile),
        0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = wrappedLabel(QString(), VenkalTextStyle::cardTitle, VenkalControlLook::textPrimary(), "onboarding-card-title", this);
    m_why = wrappedLabel(QString(), VenkalTextStyle::meta, VenkalControlLook::textSecondary(), "onboarding-card-why", this);
    m_reassurance = wrappedLabel(
        QString(), VenkalTextStyle::meta, VenkalControlLook::textSecondary(), "onboarding-card-reassurance", this);
    m_problem = wrappedLabel(QString(), VenkalTextStyle::meta, VenkalColorTokens::current().stateError, "onboarding-card-problem", this);
    m_problem->setContentsMargins(0, 2, 0, 0);
    column->addWidget(m_title);
    column->addWidget(m_why);
    column->addWidget(m_reassurance);
    column->addWidget(m_problem);
    row->addLayout(column, 1);

    VenkalButtonModel enable;
    enable.title = m_card.enableTitle;
    enable.kind = VenkalButtonKind::filled;
    enable.size = VenkalButtonSize::small;
    auto* enableButton = new VenkalButtonWidget(enable, this);
    enableButton->setObjectName(QStringLiteral("onboarding-card-enable"));
    connect(enableButton, &QAbstractButton::clicked, this, [this] {
        if (m_card.action)
            m_card.action();
    });
    m_enable = enableButton;
    row->addWidget(m_enable, 0, Qt::AlignVCenter);

    m_controlText = wrappedLabel(QString(), VenkalTextStyle::meta, VenkalControlLook::textSecondary(), "onboarding-card-waiting", this);
    m_controlText->setWordWrap(false);
    m_controlText->setFixedHeight(controlHeight);
    m_controlText->setAlignment(Qt::AlignVCenter);
    m_waiting = m_controlText;
    row->addWidget(m_waiting, 0, Qt::AlignVCenter);

    m_granted = new QWidget(this);
    m_granted->setObjectName(QStringLiteral("onboarding-card-granted"));
    m_granted->setFixedHeight(controlHeight);
    auto* grantedRow = new QHBoxLayout(m_granted);
    grantedRow->setContentsMargins(0, 0, 0, 0);
    grantedRow->setSpacing(4);
    grantedRow->addWidget(new VenkalOnboardingSymbolWidget(QStringLiteral("checkmark"), 11, QSize(12, 12),
                              [] { return TarvoPalette::shared().success(); }, m_granted),
        0, Qt::AlignVCenter);
    m_grantedText = wrappedLabel(QString(), VenkalTextStyle::meta, TarvoPalette::shared().success(), "onboarding-card-granted-text", m_granted);
    m_grantedText->setWordWrap(false);
    grantedRow->addWidget(m_grantedText, 0, Qt::AlignVCenter);
    row->addWidget(m_granted, 0, Qt::AlignVCenter);
    apply();
}

void VenkalOnboardingPermissionCardWidget::setCard(VenkalOnboardingPermissionCard card)
{
    m_card = std::move(card);
    apply();
}

QAbstractButton* VenkalOnboardingPermissionCardWidget::enableButton() const
{
    return m_card.status == Status::idle ? m_enable : nullptr;
}

void VenkalOnboardingPermissionCardWidget::apply()
{
    m_title->setText(m_card.title);
    m_why->setText(m_card.why);
    m_reassurance->setText(m_card.reassurance);
    m_problem->setText(m_card.problem.value_or(QString()));
    m_problem->setVisible(m_card.problem.has_value());
    if (auto* button = qobject_cast<VenkalButtonWidget*>(m_enable))
        button->setTitle(m_card.enableTitle);
    m_controlText->setText(m_card.waitingTitle);
    m_grantedText->setText(m_card.grantedTitle);
    m_enable->setVisible(m_card.status == Status::idle);
    m_waiting->setVisible(m_card.status == Status::waiting);
    m_granted->setVisible(m_card.status == Status::granted);
    // One element for assistive tools: the title, then what the control says.
    QString state;
    switch (m_card.status) {
    case Status::idle:
        state = m_card.enableTitle;
        break;
    case Status::waiting:
        state = m_card.waitingTitle;
        break;
    case Status::granted:
        state = m_card.grantedTitle;
        break;
    }
    setAccessibleName(m_card.title);
    setPlainDescription(*this, m_card.problem.value_or(m_card.why));
    m_enable->setAccessibleName(state);
}

void VenkalOnboardingPermissionCardWidget::paintEvent(QPaintEvent*)
{
    paintSurface(*this);
}

VenkalOnboardingAccessibilityGuideWidget::VenkalOnboardingAccessibilityGuideWidget(
    InterfaceLanguage language, std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboarding-accessibility-guide"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(innerMargin, innerMargin, innerMargin, innerMargin);
    column->setSpacing(8);
    const QLocale locale(interface_language::regionDefaultLocale(language));
    const std::array<QString, 3> steps = VenkalOnboardingPermissionCard::accessibilitySteps(language);
    for (size_t i = 0; i < steps.size(); ++i) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        QLabel* number = wrappedLabel(locale.toString(int(i) + 1), VenkalTextStyle::meta, brand(), "onboarding-guide-number", this);
        number->setWordWrap(false);
        number->setFixedWidth(18);
        number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        line->addWidget(number, 0, Qt::AlignTop);
        line->addWidget(wrappedLabel(steps[i], VenkalTextStyle::meta, VenkalControlLook::textSecondary(), "onboarding-guide-step", this), 1);
        column->addLayout(line);
    }
    VenkalButtonModel open;
    open.title = VenkalCopy(language).text(QStringLiteral("打开辅助功能设置"), QStringLiteral("Open accessibility settings"));
    open.kind = VenkalButtonKind::outline;
    open.size = VenkalButtonSize::small;
    auto* button = new VenkalButtonWidget(open, this);
    button->setObjectName(QStringLiteral("onboarding-guide-open"));
    connect(button, &QAbstractButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings)
            openSettings();
    });
    m_open = button;
    column->addWidget(button, 0, Qt::AlignLeft);
}

void VenkalOnboardingAccessibilityGuideWidget::paintEvent(QPaintEvent*)
{
    paintSurface(*this);
}

} // namespace venkal

#include "moc_venkal_onboarding_permission_card.cpp"
