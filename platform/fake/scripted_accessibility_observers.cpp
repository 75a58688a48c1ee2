#include "platform/fake/scripted_accessibility_observers.h"

#include <algorithm>

namespace venkal {

struct ScriptedAccessibilityObservers::State {
    struct Observer {
        qint64 processId = 0;
        NotificationHandler handler;
        std::vector<std::pair<AccessibilityElement, QString>> registrations;
    };
    ScriptedAccessibilityObservers* owner = nullptr;
    int nextID = 0;
    std::map<int, Observer> observers;
    std::map<int, ActivationHandler> activations;
    std::map<int, std::function<void()>> inputSources;
};

namespace {

class ScriptedObserver final : public AccessibilityObserver {
public:
    ScriptedObserver(std::weak_ptr<ScriptedAccessibilityObservers::State> state, int id) : m_state(std::move(state)), m_id(id) { }
    ~ScriptedObserver() override
    {
        if (const auto state = m_state.lock())
            state->observers.erase(m_id);
    }

    AccessibilityNotificationStatus addNotification(const AccessibilityElement& element, const QString& notification, Timeout) override
    {
        const auto state = m_state.lock();
        if (!state || !state->observers.contains(m_id))
            return AccessibilityNotificationStatus::cannotComplete;
        auto& observer = state->observers.at(m_id);
        state->owner->added.push_back({ observer.processId, element, notification });
        const AccessibilityNotificationStatus answer
            = state->owner->addAnswers.value(notification, AccessibilityNotificationStatus::success);
        if (answer == AccessibilityNotificationStatus::success || answer == AccessibilityNotificationStatus::alreadyRegistered)
            observer.registrations.emplace_back(element, notification);
        return answer;
    }

    AccessibilityNotificationStatus removeNotification(const AccessibilityElement& element, const QString& notification, Timeout) override
    {
        const auto state = m_state.lock();
        if (!state || !state->observers.contains(m_id))
            return AccessibilityNotificationStatus::cannotComplete;
        auto& observer = state->observers.at(m_id);
        state->owner->removed.push_back({ observer.processId, element, notification });
        const auto found = std::find(observer.registrations.begin(), observer.registrations.end(), std::pair { element, notification });
        if (found == observer.registrations.end())
            return AccessibilityNotificationStatus::cannotComplete;
        observer.registrations.erase(found);
        return AccessibilityNotificationStatus::success;
    }

private:
    std::weak_ptr<ScriptedAccessibilityObservers::State> m_state;
    int m_id = 0;
};

template <class Map> class ScriptedObservation final : public AccessibilityObservation {
public:
    ScriptedObservation(std::weak_ptr<ScriptedAccessibilityObservers::State> state, Map ScriptedAccessibilityObservers::State::*map, int id)
        : m_state(std::move(state)), m_map(map), m_id(id)
    {
    }
    ~ScriptedObservation() override
    {
        if (const auto state = m_state.lock())
            ((*state).*m_map).erase(m_id);
    }

private:
    std::weak_ptr<ScriptedAccessibilityObservers::State> m_state;
    Map ScriptedAccessibilityObservers::State::*m_map;
    int m_id = 0;
};

} // namespace

ScriptedAccessibilityObservers::ScriptedAccessibilityObservers() : m_state(std::make_shared<State>())
{
    m_state->owner = this;
}

ScriptedAccessibilityObservers::~ScriptedAccessibilityObservers() = default;

std::unique_ptr<AccessibilityObserver> ScriptedAccessibilityObservers::makeObserver(qint64 processId, NotificationHandler handler)
{
    if (refusesObservers || !handler)
        return nullptr;
    ++observersMade;
    const int id = ++m_state->nextID;
    m_state->observers[id] = State::Observer { processId, std::move(handler), {} };
    return std::make_unique<ScriptedObserver>(m_state, id);
}

std::unique_ptr<AccessibilityObservation> ScriptedAccessibilityObservers::observeApplicationActivation(ActivationHandler handler)
{
    const int id = ++m_state->nextID;
    m_state->activations[id] = std::move(handler);
    return std::make_unique<ScriptedObservation<std::map<int, ActivationHandler>>>(m_state, &State::activations, id);
}

std::unique_ptr<AccessibilityObservation> ScriptedAccessibilityObservers::observeInputSourceChanges(std::function<void()> handler)
{
    const int id = ++m_state->nextID;
    m_state->inputSources[id] = std::move(handler);
    return std::make_unique<ScriptedObservation<std::map<int, std::function<void()>>>>(m_state, &State::inputSources, id);
}

std::vector<ScriptedAccessibilityObservers::Registration> ScriptedAccessibilityObservers::active() const
{
    std::vector<Registration> registrations;
    for (const auto& [id, observer] : m_state->observers) {
        for (const auto& [element, name] : observer.registrations)
            registrations.push_back({ observer.processId, element, name });
    }
    return registrations;
}

int ScriptedAccessibilityObservers::liveObservers() const
{
    return int(m_state->observers.size());
}

int ScriptedAccessibilityObservers::liveActivationObservations() const
{
    return int(m_state->activations.size());
}

int ScriptedAccessibilityObservers::liveInputSourceObservations() const
{
    return int(m_state->inputSources.size());
}

void ScriptedAccessibilityObservers::post(qint64 processId, const AccessibilityElement& element, const QString& notification)
{
    // Handlers may end observers: collect first, then ask whether each still lives.
    std::vector<int> ids;
    for (const auto& [id, observer] : m_state->observers) {
        if (observer.processId == processId
            && std::find(observer.registrations.begin(), observer.registrations.end(), std::pair { element, notification })
                != observer.registrations.end())
            ids.push_back(id);
    }
    for (const int id : ids) {
        const auto found = m_state->observers.find(id);
        if (found != m_state->observers.end()) {
            const NotificationHandler handler = found->second.handler;
            handler(notification);
        }
    }
}

void ScriptedAccessibilityObservers::activate(std::optional<qint64> processId)
{
    std::vector<ActivationHandler> handlers;
    for (const auto& [id, handler] : m_state->activations)
        handlers.push_back(handler);
    for (const ActivationHandler& handler : handlers)
        handler(processId);
}

void ScriptedAccessibilityObservers::changeInputSource()
{
    std::vector<std::function<void()>> handlers;
    for (const auto& [id, handler] : m_state->inputSources)
        handlers.push_back(handler);
    for (const auto& handler : handlers)
        handler();
}

} // namespace venkal
