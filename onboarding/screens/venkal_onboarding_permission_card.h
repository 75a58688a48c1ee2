#pragma once

#include "app/localization/interface_language.h"
#include "app/permissions/permissions_manager.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace venkal {

// What the welcome step shows of the two permissions, as the window last read them.
struct VenkalOnboardingWelcomeState {
    PermissionsManager::MicrophoneAuthorizationStatus microphoneStatus
        = PermissionsManager::MicrophoneAuthorizationStatus::notDetermined;
    bool accessibilityGranted = false;
    bool isRequestingMicrophone = false;
    // Asked for, and the desktop still had no input device to give.
    bool microphoneFoundNone = false;
    // Set by the Accessibility card's action and never cleared while the window lives.
    bool showsAccessibilityGuide = false;

    // The guide under the cards: asked for and not granted yet.
    bool showsGuide() const { return showsAccessibilityGuide && !accessibilityGranted; }
};

// One permission with its state and its action button.
struct VenkalOnboardingPermissionCard {
    enum class Status { idle, waiting, granted };

    QString systemImage;
    QString title;
    QString why;
    QString reassurance;
    std::optional<QString> problem;
    Status status = Status::idle;
    QString enableTitle;
    QString waitingTitle;
    QString grantedTitle;
    std::function<void()> action;

    static VenkalOnboardingPermissionCard microphone(
        const VenkalOnboardingWelcomeState& state, InterfaceLanguage language, std::function<void()> action);
    static VenkalOnboardingPermissionCard accessibility(
        const VenkalOnboardingWelcomeState& state, InterfaceLanguage language, std::function<void()> action);
    // The guide's three steps, in order.
    static std::array<QString, 3> accessibilitySteps(InterfaceLanguage language);
};

// A named symbol in one colour centred in a fixed box, on a rounded tile when one is given.
// Colours are read at each paint, so the symbol follows the appearance.
class VenkalOnboardingSymbolWidget : public QWidget {
    Q_OBJECT
public:
    VenkalOnboardingSymbolWidget(QString name, qreal pixelSize, QSize box, std::function<QColor()> colour,
        QWidget* parent = nullptr, std::function<QColor()> tile = {});
    const QString& name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pixelSize;
    std::function<QColor()> m_colour;
    std::function<QColor()> m_tile;
};

// The card drawn: icon tile, the text column, and the control the status asks for (the
// Enable button, the waiting text, or the check with its granted text). One accessible element.
class VenkalOnboardingPermissionCardWidget : public QWidget {
    Q_OBJECT
public:
    explicit VenkalOnboardingPermissionCardWidget(VenkalOnboardingPermissionCard card, QWidget* parent = nullptr);

    const VenkalOnboardingPermissionCard& card() const { return m_card; }
    // Redraws the card with new values, in place.
    void setCard(VenkalOnboardingPermissionCard card);
    // The Enable button while the card is idle, otherwise none.
    QAbstractButton* enableButton() const;
    QLabel* problemLabel() const { return m_problem; }
    QLabel* controlLabel() const { return m_controlText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    VenkalOnboardingPermissionCard m_card;
    QLabel* m_title = nullptr;
    QLabel* m_why = nullptr;
    QLabel* m_reassurance = nullptr;
    QLabel* m_problem = nullptr;
    QAbstractButton* m_enable = nullptr;
    QWidget* m_waiting = nullptr;
    QLabel* m_controlText = nullptr;
    QWidget* m_granted = nullptr;
    QLabel* m_grantedText = nullptr;
};

// The numbered steps to Accessibility in the desktop's settings and the button that opens them.
class VenkalOnboardingAccessibilityGuideWidget : public QWidget {
    Q_OBJECT
public:
    VenkalOnboardingAccessibilityGuideWidget(InterfaceLanguage language, std::function<void()> openSettings,
        QWidget* parent = nullptr);
    QAbstractButton* openButton() const { return m_open; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* m_open = nullptr;
};

} // namespace venkal
