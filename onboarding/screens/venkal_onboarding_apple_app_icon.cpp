#include "onboarding/screens/venkal_onboarding_apple_app_icon.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/images/venkal_system_app_icon.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_palette.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "platform/session/desktop_reduce_motion.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"
#include "voice-workflows/clarification/voice_workflow_app_icon_asset.h"
#include "ui-kit/text/plain_text.h"

#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QTimer>

#include <algorithm>

namespace venkal {

namespace {

using State = OnboardingAppleApps::ConnectionState;

constexpr int appIconSide = 44;
constexpr int appColumnSpacing = 8;
constexpr int iconColumnMinimumWidth = 64;
constexpr int badgeSide = 16;
// A reason wraps at this width so its column stays near the icons'.
constexpr int reasonMaximumWidth = 120;
constexpr int textFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

QString appText(InterfaceLanguage language, const char* chinese, const char* english)
{
    return VenkalCopy(language).text(QString::fromUtf8(chinese), QString::fromUtf8(english));
}

// The picture at the share of its colour kept: 1 is the picture, 0 its grey.
QImage desaturated(const QImage& image, qreal saturation)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            const int grey = qGray(pixel);
            const auto mix = [&](int channel) { return std::clamp(int(grey + (channel - grey) * saturation), 0, 255); };
            line[x] = qRgba(mix(qRed(pixel)), mix(qGreen(pixel)), mix(qBlue(pixel)), qAlpha(pixel));
        }
    }
    return result;
}

std::optional<QString> badgeSymbol(State state)
{
    switch (state) {
    case State::connected:
        return QStringLiteral("checkmark.circle.fill");
    case State::failed:
    case State::denied:
        return QStringLiteral("exclamationmark.circle.fill");
    case State::unavailable:
    case State::notesAppMissing:
    case State::draftsFolderMissing:
        return QStringLiteral("questionmark.circle.fill");
    case State::idle:
    case State::connecting:
    case State::authorized:
        return std::nullopt;
    }
    return std::nullopt;
}

// Where the name starts: under the icon, and under the badge that hangs below the icon's
// corner, so a wide name (or its reason) never runs under the badge.
int nameTop(State state)
{
    const bool badged = state == State::connecting || badgeSymbol(state).has_value();
    return badged ? appIconSide + 4 + badgeSide / 2 + 2 : appIconSide + appColumnSpacing;
}

QColor badgeTint(State state)
{
    switch (state) {
    case State::connected:
        return TarvoPalette::shared().success();
    case State::failed:
    case State::denied:
        return VenkalControlLook::warning();
    default:
        return VenkalControlLook::textSecondary();
    }
}

} // namespace

namespace onboarding_apple_app {

std::optional<QString> reason(State state, InterfaceLanguage language)
{
    switch (state) {
    case State::notesAppMissing:
        return appText(language, "Gnote 未安装或未运行", "Gnote is not installed or not running");
    case State::draftsFolderMissing:
        return appText(language, "草稿文件夹尚未设置", "The Drafts folder is not set up");
    default:
        return std::nullopt;
    }
}

std::optional<QString> status(State state, InterfaceLanguage language)
{
    switch (state) {
    case State::idle:
        return std::nullopt;
    case State::connecting:
        return appText(language, "正在连接…", "Connecting…");
    case State::connected:
        return appText(language, "已连接", "Connected");
    case State::failed:
        return appText(language, "连接失败", "Didn't connect");
    case State::authorized:
        return appText(language, "已授权，待连接", "Access granted");
    case State::denied:
        return appText(language, "访问被拒绝", "Access denied");
    case State::unavailable:
        return appText(language, "当前不可用", "Unavailable");
    case State::notesAppMissing:
    case State::draftsFolderMissing:
        return reason(state, language);
    }
    return std::nullopt;
}

std::optional<QString> notice(bool hasAttempted, const OnboardingAppleApps& apps, InterfaceLanguage language)
{
    if (!hasAttempted || apps.isConnecting() || apps.allConnected())
        return std::nullopt;
    const bool anyDenied = std::any_of(OnboardingAppleApps::kinds.begin(), OnboardingAppleApps::kinds.end(),
        [&](VoiceWorkflowConnectorKind kind) { return apps.state(kind) == State::denied; });
    if (anyDenied)
        return appText(language, "先在桌面的日历应用里设置好日历和待办，再回到这里——这里会自动更新。",
            "Set up your calendars and task lists in the desktop's calendar app, then come back — this updates on its own.");
    // Settings has no connections: an app that is still needed is offered where it is needed.
    return appText(language, "有应用没能连接上。可以重试，或先跳过：语音指令用到某个应用时，Venkal 会在那里提示你连接。",
        "Some apps didn't connect. Try again, or skip for now: when a voice command needs one of them, Venkal offers to connect it there.");
}

QString privacyAnchor(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::appleCalendar:
        return QStringLiteral("Privacy_Calendars");
    case VoiceWorkflowConnectorKind::appleReminders:
        return QStringLiteral("Privacy_Reminders");
    default:
        return QStringLiteral("Privacy_Automation");
    }
}

QString desktopFileId(VoiceWorkflowConnectorKind kind)
{
    switch (kind) {
    case VoiceWorkflowConnectorKind::appleCalendar:
        return QStringLiteral("org.gnome.Calendar");
    case VoiceWorkflowConnectorKind::appleReminders:
        return QStringLiteral("org.gnome.Todo");
    case VoiceWorkflowConnectorKind::appleNotes:
        return QStringLiteral("org.gnome.Gnote");
    case VoiceWorkflowConnectorKind::appleMail:
        return QStringLiteral("org.gnome.Evolution");
    default:
        return QString();
    }
}

} // namespace onboarding_apple_app

VenkalOnboardingAppleAppIconWidget::VenkalOnboardingAppleAppIconWidget(
    VoiceWorkflowConnectorKind kind, InterfaceLanguage language, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_language(language)
    , m_name(voiceWorkflowTitle(kind, language))
{
    setObjectName(QStringLiteral("onboarding-app-") + rawValue(kind));
    setFont(VenkalTypography::font(VenkalTextStyle::meta));
    const QString desktopId = onboarding_apple_app::desktopFileId(kind);
    const QIcon installed = desktopId.isEmpty() ? QIcon() : VenkalSystemAppIcon::image(desktopId);
    if (!installed.isNull())
        m_icon = installed.pixmap(appIconSide, appIconSide).toImage();
    if (m_icon.isNull()) {
        if (const std::optional<QString> resource = VoiceWorkflowAppIconAsset::resourceName(kind)) {
            if (const std::optional<QImage> image = VoiceWorkflowAppIconAsset::image(*resource, appIconSide))
                m_icon = *image;
        }
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ticker = new QTimer(this);
    m_ticker->setInterval(16);
    connect(m_ticker, &QTimer::timeout, this, [this] {
        update();
        if (!m_brightness.isAnimating())
            m_ticker->stop();
    });
    setState(State::idle);
}

void VenkalOnboardingAppleAppIconWidget::setState(State state)
{
    // A change of state brightens or dims the icon (ease-out, 0.3 s); the same state again, or
    // a desktop that asks for reduced motion, moves nothing.
    const double brightness = state == State::connected ? 1.0 : 0.0;
    if (brightness != m_brightness.target()) {
        if (DesktopReduceMotion::isOn()) {
            m_brightness.setImmediately(brightness);
        } else {
            m_brightness.animateTo(brightness, TimingCurve::easeOut(0.3));
            m_ticker->start();
        }
    }
    if (nameTop(state) != nameTop(m_state))
        updateGeometry();
    m_state = state;
    const QString reason = onboarding_apple_app::reason(state, m_language).value_or(QString());
    if (reason != m_reason) {
        m_reason = reason;
        updateGeometry();
    }
    const std::optional<QString> shown = onboarding_apple_app::status(state, m_language);
    setPlainToolTip(*this, shown.value_or(m_name));
    setAccessibleName(m_name);
    setPlainDescription(*this, shown.value_or(appText(m_language, "未连接", "Not connected")));
    // Only a refused app is a button, for the pointer and for the keyboard.
    setCursor(state == State::denied ? Qt::PointingHandCursor : Qt::ArrowCursor);
    KeyboardFocus::enable(*this, state == State::denied ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void VenkalOnboardingAppleAppIconWidget::keyPressEvent(QKeyEvent* event)
{
    const bool presses = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!presses || m_state != State::denied || event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    emit privacySettingsRequested(onboarding_apple_app::privacyAnchor(m_kind));
}

void VenkalOnboardingAppleAppIconWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_state == State::denied)
        emit privacySettingsRequested(onboarding_apple_app::privacyAnchor(m_kind));
}

QSize VenkalOnboardingAppleAppIconWidget::sizeHint() const
{
    const QFontMetrics metrics(font());
    QSize size(std::max(iconColumnMinimumWidth, metrics.horizontalAdvance(m_name)), nameTop(m_state) + metrics.height());
    if (!m_reason.isEmpty()) {
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, reasonMaximumWidth, 1000), textFlags, m_reason);
        size = QSize(std::max(size.width(), wrapped.width()), size.height() + wrapped.height());
    }
    return size;
}

void VenkalOnboardingAppleAppIconWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF iconRect((width() - appIconSide) / 2.0, 0, appIconSide, appIconSide);
    const qreal bright = std::clamp(m_brightness.value(), 0.0, 1.0);
    painter.save();
    painter.setOpacity(0.75 + 0.25 * bright);
    if (!m_icon.isNull()) {
        const QImage shown = bright >= 1.0 ? m_icon : desaturated(m_icon, 0.55 + 0.45 * bright);
        const QSizeF fitted = QSizeF(shown.size()).scaled(iconRect.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(iconRect.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), shown);
    } else {
        // The lettered tile of an app with no picture.
        painter.setPen(Qt::NoPen);
        painter.setBrush(VenkalColorTokens::current().fillSubtle);
        painter.drawRoundedRect(iconRect, 4, 4);
        painter.setPen(VenkalControlLook::textSecondary());
        painter.setFont(VenkalControlLook::figtree(VenkalControlLook::Weight::semibold, 16));
        painted_text::draw(painter, iconRect, Qt::AlignCenter, m_name.left(1));
    }
    painter.restore();

    if (KeyboardFocus::showsRing(*this))
        KeyboardFocus::paintRing(painter, continuousRoundedRect(iconRect.adjusted(-3, -3, 3, 3), 7), VenkalControlLook::focusRing());

    const QRectF badge(iconRect.right() - badgeSide / 2.0 + 4, iconRect.bottom() - badgeSide / 2.0 + 4, badgeSide, badgeSide);
    if (m_state == State::connecting) {
        // A still progress ring: three quarters of a circle.
        painter.setPen(QPen(VenkalControlLook::textSecondary(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(badge.adjusted(3, 3, -3, -3), 90 * 16, -270 * 16);
    } else if (const std::optional<QString> symbol = badgeSymbol(m_state)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(VenkalColorTokens::current().bgCanvas);
        painter.drawEllipse(badge.center(), 6.5, 6.5);
        VenkalSymbolCatalog::shared().paint(painter, badge, *symbol, badgeTint(m_state), 14);
    }

    painter.setPen(VenkalControlLook::textSecondary());
    painter.setFont(font());
    const QRectF nameRect(0, nameTop(m_state), width(), height() - nameTop(m_state));
    painted_text::draw(painter, nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_name);
    if (!m_reason.isEmpty()) {
        const int nameHeight = QFontMetrics(font()).height();
        painted_text::draw(painter, nameRect.adjusted(0, nameHeight, 0, 0), textFlags, m_reason);
    }
}

} // namespace venkal

#include "moc_venkal_onboarding_apple_app_icon.cpp"
