#pragma once

#include "app/assistants/agents/expression_agent_mode.h"
#include "app/hub/hub_task_handle.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <optional>

namespace venkal {

class FirebaseIDTokenSource;
class PrewarmableEndpoint;

// The AI backend routes the prewarm visits, in the order it visits them.
enum class PrewarmRoute {
    expressionPolish,
    crossLanguage,
    smartTranslate,
    smartReply,
    proAssistantQuery,
};

// Keeps the backend warm: after launch, wake and activation a background task fetches the
// account's ID token and sends a light request to each AI route, so that the user's first
// real request finds the connection open and the token fresh. Each route is warmed at most
// once per 600 s unless forced; the sign-in token when it never was, or 1500 s ago.
//
// One prewarm runs at a time: a trigger while one runs is dropped, not queued. The
// timestamps live in memory only, and only the prewarm task writes them. GUI thread.
class PipelinePrewarmScheduler : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 routePrewarmIntervalSeconds = 600;
    static constexpr qint64 authPrewarmIntervalSeconds = 1500;
    static constexpr std::size_t routeCount = 5;

    struct Dependencies {
        // The account's tokens; without it no token is fetched and the sign-in token is
        // never due.
        FirebaseIDTokenSource* idTokens = nullptr;
        // The hub's client of each route, in `PrewarmRoute` order; reading one may make it.
        // A route without a client in this build is never due.
        std::array<std::function<PrewarmableEndpoint*()>, routeCount> routes;
        // Whether the current workspace holds a custom write assistant
        // (`hasCustomWriteAgent`): the professional-assistant route is warmed only then.
        std::function<bool()> workspaceHasCustomWriteAgent;
        std::function<QDateTime()> now;
    };

    // What one prewarm does.
    struct DueRoutes {
        bool auth = false;
        std::array<bool, routeCount> routes {};

        bool any() const;
        bool operator==(const DueRoutes&) const = default;
    };

    explicit PipelinePrewarmScheduler(Dependencies dependencies, QObject* parent = nullptr);
    ~PipelinePrewarmScheduler() override;

    // Starts a prewarm of the routes that are due, unless one runs or nothing is due;
    // `force` sets the intervals aside. `reason` names the trigger for readers of the code
    // and logs only. Returns at once; the task starts from the event loop.
    void schedulePipelinePrewarmIfNeeded(const QString& reason, bool force);

    // Whether the sign-in token is due at the given date.
    bool shouldPrewarmAuth(const QDateTime& at, bool force) const;
    // What a prewarm started now would do.
    DueRoutes dueRoutes(const QDateTime& now, bool force) const;

    // Whether the assistants hold one that is not built in and writes. `Agents` is any range
    // of assistants with `isBuiltIn` and `mode`.
    template <class Agents> static bool hasCustomWriteAgent(const Agents& agents)
    {
        for (const auto& agent : agents) {
            if (!agent.isBuiltIn && agent.mode == ExpressionAgentMode::write)
                return true;
        }
        return false;
    }

    const std::optional<HubTaskHandle>& pipelinePrewarmTask() const { return m_pipelinePrewarmTask; }
    const std::optional<QDateTime>& lastAuthPrewarmAt() const { return m_lastAuthPrewarmAt; }
    const std::optional<QDateTime>& lastPrewarmAt(PrewarmRoute route) const
    {
        return m_lastRoutePrewarmAt[std::size_t(route)];
    }

signals:
    void pipelinePrewarmTaskChanged();

private:
    static QCoro::Task<void> runPrewarm(QPointer<PipelinePrewarmScheduler> self, HubTaskHandle handle, DueRoutes due);
    QDateTime now() const;
    void finish(const HubTaskHandle& handle);

    Dependencies m_dependencies;
    std::optional<HubTaskHandle> m_pipelinePrewarmTask;
    std::optional<QDateTime> m_lastAuthPrewarmAt;
    std::array<std::optional<QDateTime>, routeCount> m_lastRoutePrewarmAt;
};

} // namespace venkal
