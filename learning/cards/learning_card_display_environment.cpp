#include "learning/cards/learning_card_display_environment.h"

#include "platform/session/machine_sleep_notices.h"
#include "platform/session/screen_environment.h"
#include "platform/session/workspace_notices.h"

#include <QCoreApplication>

namespace venkal {

LearningCardDisplayEnvironment::LearningCardDisplayEnvironment(const Sources& sources, QObject* parent)
    : QObject(parent)
{
    // Connections end with either side, so a notice after this object is gone does nothing.
    if (sources.workspace) {
        connect(sources.workspace, &WorkspaceNotices::activeSpaceDidChange, this, &LearningCardDisplayEnvironment::advanceSpace);
        connect(sources.workspace, &WorkspaceNotices::applicationBecameUnavailable, this,
            &LearningCardDisplayEnvironment::applicationBecameUnavailable);
    }
    if (sources.sleep) {
        for (const auto notice : { &MachineSleepNotices::willSleep, &MachineSleepNotices::screensDidSleep,
                 &MachineSleepNotices::sessionDidResignActive, &MachineSleepNotices::screenDidLock })
            connect(sources.sleep, notice, this, &LearningCardDisplayEnvironment::advanceSpace);
    }
    if (sources.screens) {
        connect(sources.screens, &ScreenEnvironment::screenParametersChanged, this,
            &LearningCardDisplayEnvironment::advanceDisplay);
    }
}

LearningCardDisplayEnvironment::~LearningCardDisplayEnvironment() = default;

namespace {

std::function<LearningCardDisplayEnvironment::Sources()>& learningCardDisplaySources()
{
    static std::function<LearningCardDisplayEnvironment::Sources()> sources;
    return sources;
}

} // namespace

LearningCardDisplayEnvironment& LearningCardDisplayEnvironment::shared()
{
    // Parented to the application object, as the screens are: a later application object gets
    // a fresh one instead of a dangling pointer.
    static QPointer<LearningCardDisplayEnvironment> instance;
    if (!instance) {
        const auto& sources = learningCardDisplaySources();
        instance = new LearningCardDisplayEnvironment(sources ? sources() : Sources {}, QCoreApplication::instance());
    }
    return *instance;
}

void LearningCardDisplayEnvironment::setSharedSources(std::function<Sources()> sources)
{
    learningCardDisplaySources() = std::move(sources);
}

void LearningCardDisplayEnvironment::advanceSpace()
{
    ++m_epochs.space;
    if (didInvalidate)
        didInvalidate();
    emit spaceDidChange();
}

void LearningCardDisplayEnvironment::advanceDisplay()
{
    ++m_epochs.display;
    if (displaysDidChange)
        displaysDidChange();
    emit displayDidChange();
}

void LearningCardDisplayEnvironment::applicationBecameUnavailable(qint64 processId)
{
    if (processId <= 0)
        return;
    if (targetDidBecomeUnavailable)
        targetDidBecomeUnavailable(processId);
    emit targetBecameUnavailable(processId);
}

} // namespace venkal

#include "moc_learning_card_display_environment.cpp"
