#pragma once

#include "app/shortcuts/hotkey.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QPropertyAnimation;
class QTimer;

namespace venkal {

// Key caps that draw shortcuts: one row of caps per group, its caption under it.
class VenkalOnboardingKeyCaps : public QWidget {
    Q_OBJECT
public:
    struct Cap {
        QString symbol;
        // What assistive tools read for the cap; none for a key that reads as its name.
        std::optional<QString> label;
        bool operator==(const Cap&) const = default;
    };
    struct Group {
        QList<Cap> caps;
        // Tapped one after the other (a double tap), not held together.
        bool isSequential = false;
        std::optional<QString> caption;
        bool operator==(const Group&) const = default;
    };

    // How the caps are pressed, in seconds: one group per cycle, a sequential group of more than
    // one cap tapped cap by cap, any other held down together; each press and release eases out
    // over 0.1 s.
    struct Timing {
        double holdDuration = 0.5;
        double tapDuration = 0.2;
        double cycleInterval = 1.4;
    };
    static constexpr double pressEaseSeconds = 0.1;

    // With `timing`, the caps are pressed in turn unless the desktop asks for reduced motion.
    explicit VenkalOnboardingKeyCaps(QList<Group> groups, QWidget* parent = nullptr, std::optional<Timing> timing = std::nullopt);
    const QList<Group>& groups() const { return m_groups; }
    bool isAnimating() const;
    // How far down (0 up, 1 down) cap `cap` of group `group` is drawn `elapsed` seconds into
    // the animation.
    static double pressed(const QList<Group>& groups, const Timing& timing, qsizetype group, qsizetype cap, double elapsed);

private:
    QList<Group> m_groups;
    std::optional<Timing> m_timing;
    double m_startedAt = 0.0;
    QTimer* m_ticker = nullptr;
};

// The recap of one taught shortcut: icon tile, title, detail and its key caps, on a card.
class VenkalOnboardingShortcutRecapCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double breathPeriodSeconds = 0.8;
    static constexpr double breathDimmest = 0.6;

    VenkalOnboardingShortcutRecapCard(const QString& systemImage, const QString& title, const QString& detail,
        const QList<VenkalOnboardingKeyCaps::Cap>& caps, QWidget* parent = nullptr);
    // The caps' breathing; none without caps or with reduced motion.
    const QPropertyAnimation* breathing() const { return m_breathing; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPropertyAnimation* m_breathing = nullptr;
};

// The caps of a shortcut by the keys pressed on this desktop: none when it is off; a double tap
// as its key twice; otherwise one cap per modifier, Ctrl, Shift, Alt, Super (the stored Command,
// Shift, Option, Control), then the key unless the shortcut is modifiers only.
QList<VenkalOnboardingKeyCaps::Cap> onboardingKeyCaps(const Hotkey& hotkey);

// A shortcut's group with its caption; a double tap is sequential.
VenkalOnboardingKeyCaps::Group onboardingKeyCapGroup(const Hotkey& hotkey, const QString& caption);

} // namespace venkal
