#include "app/onboarding/venkal_onboarding_progress.h"

#include "platform/system/files/user_defaults.h"

namespace venkal {

const QString VenkalOnboardingProgress::vozudiRidiDemoCompletedKey
    = QStringLiteral("venkal.onboarding.vozudiRidiDemoCompleted");
const QString VenkalOnboardingProgress::smartActionsDemoCompletedKey
    = QStringLiteral("venkal.onboarding.smartActionsDemoCompleted");
const QString VenkalOnboardingProgress::tutorialCardDismissedKey = QStringLiteral("venkal.onboarding.tutorialCardDismissed");

VenkalOnboardingProgress::VenkalOnboardingProgress(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
{
    if (!m_defaults)
        return;
    m_vozudiRidiDemoCompleted = m_defaults->boolValue(vozudiRidiDemoCompletedKey);
    m_smartActionsDemoCompleted = m_defaults->boolValue(smartActionsDemoCompletedKey);
    m_tutorialCardDismissed = m_defaults->boolValue(tutorialCardDismissedKey);
}

VenkalOnboardingProgress::~VenkalOnboardingProgress() = default;

void VenkalOnboardingProgress::store(
    bool& flag, bool value, const QString& key, void (VenkalOnboardingProgress::*notify)())
{
    flag = value;
    emit(this->*notify)();
    if (m_defaults) {
        m_defaults->set(key, flag);
        // A finished step is shown done at once; a kill must not bring it back.
        m_defaults->writeSoon();
    }
}

void VenkalOnboardingProgress::setVozudiRidiDemoCompleted(bool value)
{
    store(m_vozudiRidiDemoCompleted, value, vozudiRidiDemoCompletedKey,
        &VenkalOnboardingProgress::vozudiRidiDemoCompletedChanged);
}

void VenkalOnboardingProgress::setSmartActionsDemoCompleted(bool value)
{
    store(m_smartActionsDemoCompleted, value, smartActionsDemoCompletedKey,
        &VenkalOnboardingProgress::smartActionsDemoCompletedChanged);
}

void VenkalOnboardingProgress::setTutorialCardDismissed(bool value)
{
    store(m_tutorialCardDismissed, value, tutorialCardDismissedKey, &VenkalOnboardingProgress::tutorialCardDismissedChanged);
}

bool VenkalOnboardingProgress::showsTutorialCard(bool hasUsedVozudiRidi) const
{
    if (m_vozudiRidiDemoCompleted)
        return false;
    return !hasUsedVozudiRidi && !m_tutorialCardDismissed;
}

} // namespace venkal

#include "moc_venkal_onboarding_progress.cpp"
