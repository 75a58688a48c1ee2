#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

namespace venkal {

// The parked voice commands and casts on the Home page, as the tray's menu lists them: a
// section per kind under the kind's own title ("Pending Zoze"), a button per parked task named
// by what it holds. Without a tray this is where the person finds them. Texts from outside (a
// plan's headlines) are drawn as plain text.
class HomeParkedWorkCard final : public QFrame {
    Q_OBJECT
public:
    struct Entry {
        QUuid id;
        QString title;
        bool enabled = true;
        bool operator==(const Entry&) const = default;
    };
    struct Section {
        // "voice-command" or "cast": the object names of its parts follow it.
        QString kind;
        QString title;
        QList<Entry> entries;
        bool operator==(const Section&) const = default;
    };

    // `resume` gets the section's kind and the entry's id of a pressed button.
    HomeParkedWorkCard(const QList<Section>& sections, std::function<void(const QString& kind, const QUuid& id)> resume,
        QWidget* parent = nullptr);
};

} // namespace venkal
