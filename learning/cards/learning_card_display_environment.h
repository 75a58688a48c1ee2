#pragma once

#include "insertion/writeback/target/learning_card_delivery_target.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace venkal {

class MachineSleepNotices;
class ScreenEnvironment;
class WorkspaceNotices;

// The process's counters of what moves a learning card's place: a desktop switch, sleep, the
// displays going dark, a screen lock or the session turning inactive each add 1 to `space`; a
// change of the screens adds 1 to `display`; `interaction` never moves. A delivery reads them
// when its target resolves. GUI thread; never reset.
class LearningCardDisplayEnvironment final : public QObject {
    Q_OBJECT
public:
    // Where the notices come from; any may be absent (its changes are then never counted).
    struct Sources {
        MachineSleepNotices* sleep = nullptr;
        WorkspaceNotices* workspace = nullptr;
        ScreenEnvironment* screens = nullptr;
    };

    explicit LearningCardDisplayEnvironment(const Sources& sources, QObject* parent = nullptr);
    ~LearningCardDisplayEnvironment() override;

    // The process's one environment, made on first use (a child of the application object)
    // over the sources the program named; without them it counts nothing.
    static LearningCardDisplayEnvironment& shared();
    // What `shared` observes; the program names it once at start-up, before any delivery.
    static void setSharedSources(std::function<Sources()> sources);

    LearningCardDisplayEpochs epochs() const { return m_epochs; }

    // Called after each `space` change, after each `display` change, and with the process of
    // an application that was hidden or went away.
    std::function<void()> didInvalidate;
    std::function<void()> displaysDidChange;
    std::function<void(qint64)> targetDidBecomeUnavailable;

signals:
    // The same three as notices, for the card HUD.
    void spaceDidChange();
    void displayDidChange();
    void targetBecameUnavailable(qint64 processId);

private:
    void advanceSpace();
    void advanceDisplay();
    void applicationBecameUnavailable(qint64 processId);

    LearningCardDisplayEpochs m_epochs;
};

} // namespace venkal
