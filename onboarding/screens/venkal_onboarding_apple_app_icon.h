#pragma once

#include "app/localization/interface_language.h"
#include "app/onboarding/onboarding_apple_apps.h"
#include "ui-kit/animation/animated_value.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QTimer;

namespace venkal {

// What the cross-app step shows of the desktop apps it connects.
namespace onboarding_apple_app {

// Why an app is unavailable, in the user's words, when that is known.
std::optional<QString> reason(OnboardingAppleApps::ConnectionState state, InterfaceLanguage language);
// The status line of a state (its reason when it has one); none while idle.
std::optional<QString> status(OnboardingAppleApps::ConnectionState state, InterfaceLanguage language);
// The line under the row after an attempt that left an app unconnected: the refused-access
// line when any app was refused, else the try-again line; none before an attempt, while
// connecting and once every app is connected.
std::optional<QString> notice(bool hasAttempted, const OnboardingAppleApps& apps, InterfaceLanguage language);
// Where a click on a refused app leads: "Privacy_Calendars", "Privacy_Reminders", else
// "Privacy_Automation".
QString privacyAnchor(VoiceWorkflowConnectorKind kind);
// The desktop-file id of the desktop program whose icon stands for the kind.
QString desktopFileId(VoiceWorkflowConnectorKind kind);

} // namespace onboarding_apple_app

// One app of the row: its icon (the installed program's, else the application's own picture),
// dimmed until connected, the state's badge over its corner, its name under it and, when it is
// unavailable for a known reason, the reason under the name. One accessible element named by
// the app, its description the status.
class VenkalOnboardingAppleAppIconWidget : public QWidget {
    Q_OBJECT
public:
    VenkalOnboardingAppleAppIconWidget(VoiceWorkflowConnectorKind kind, InterfaceLanguage language, QWidget* parent = nullptr);

    VoiceWorkflowConnectorKind kind() const { return m_kind; }
    OnboardingAppleApps::ConnectionState state() const { return m_state; }
    void setState(OnboardingAppleApps::ConnectionState state);
    // 1 when drawn as connected (bright, in full colour), 0 dimmed, between while it changes.
    qreal brightness() const { return m_brightness.value(); }
    QSize sizeHint() const override;

signals:
    // A click on the app while its access is refused: the place where it is granted.
    void privacySettingsRequested(const QString& anchor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    VoiceWorkflowConnectorKind m_kind;
    InterfaceLanguage m_language;
    OnboardingAppleApps::ConnectionState m_state = OnboardingAppleApps::ConnectionState::idle;
    QString m_name;
    QString m_reason;
    QImage m_icon;
    AnimatedValue m_brightness;
    QTimer* m_ticker = nullptr;
};

} // namespace venkal
