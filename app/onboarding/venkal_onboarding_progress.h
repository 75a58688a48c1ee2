#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace venkal {

class UserDefaults;

// Three device-wide facts about the onboarding that outlive a launch: the live voice-command
// demo and the smart-actions demo were completed, and the home dashboard's tutorial card was
// closed. Read once from the defaults when made; every assignment notifies, then writes the
// Boolean (also when it did not change). Not account-scoped. GUI thread.
class VenkalOnboardingProgress : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool vozudiRidiDemoCompleted READ vozudiRidiDemoCompleted WRITE setVozudiRidiDemoCompleted NOTIFY
            vozudiRidiDemoCompletedChanged)
    Q_PROPERTY(bool smartActionsDemoCompleted READ smartActionsDemoCompleted WRITE setSmartActionsDemoCompleted NOTIFY
            smartActionsDemoCompletedChanged)
    Q_PROPERTY(bool tutorialCardDismissed READ tutorialCardDismissed WRITE setTutorialCardDismissed NOTIFY
            tutorialCardDismissedChanged)
public:
    static const QString vozudiRidiDemoCompletedKey;
    static const QString smartActionsDemoCompletedKey;
    static const QString tutorialCardDismissedKey;

    explicit VenkalOnboardingProgress(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~VenkalOnboardingProgress() override;

    const std::shared_ptr<UserDefaults>& defaults() const { return m_defaults; }

    bool vozudiRidiDemoCompleted() const { return m_vozudiRidiDemoCompleted; }
    void setVozudiRidiDemoCompleted(bool value);
    bool smartActionsDemoCompleted() const { return m_smartActionsDemoCompleted; }
    void setSmartActionsDemoCompleted(bool value);
    bool tutorialCardDismissed() const { return m_tutorialCardDismissed; }
    void setTutorialCardDismissed(bool value);

    // Never once the live demo was completed; otherwise only for a user who has not run a
    // voice command and has not closed the card.
    bool showsTutorialCard(bool hasUsedVozudiRidi) const;

signals:
    // Emitted on every assignment: observers redraw even for an unchanged value.
    void vozudiRidiDemoCompletedChanged();
    void smartActionsDemoCompletedChanged();
    void tutorialCardDismissedChanged();

private:
    void store(bool& flag, bool value, const QString& key, void (VenkalOnboardingProgress::*notify)());

    std::shared_ptr<UserDefaults> m_defaults;
    bool m_vozudiRidiDemoCompleted = false;
    bool m_smartActionsDemoCompleted = false;
    bool m_tutorialCardDismissed = false;
};

} // namespace venkal
