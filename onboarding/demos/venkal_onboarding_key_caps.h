#pragma once

#include "app/shortcuts/hotkey.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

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

    explicit VenkalOnboardingKeyCaps(QList<Group> groups, QWidget* parent = nullptr);
    const QList<Group>& groups() const { return m_groups; }

private:
    QList<Group> m_groups;
};

// The recap of one taught shortcut: icon tile, title, detail and its key caps, on a card.
class VenkalOnboardingShortcutRecapCard : public QWidget {
    Q_OBJECT
public:
    VenkalOnboardingShortcutRecapCard(const QString& systemImage, const QString& title, const QString& detail,
        const QList<VenkalOnboardingKeyCaps::Cap>& caps, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The caps of a shortcut by the keys pressed on this desktop: none when it is off; a double tap
// as its key twice; otherwise one cap per modifier, Ctrl, Shift, Alt, Super (the stored Command,
// Shift, Option, Control), then the key unless the shortcut is modifiers only.
QList<VenkalOnboardingKeyCaps::Cap> onboardingKeyCaps(const Hotkey& hotkey);

// A shortcut's group with its caption; a double tap is sequential.
VenkalOnboardingKeyCaps::Group onboardingKeyCapGroup(const Hotkey& hotkey, const QString& caption);

} // namespace venkal
