#include "app/lifecycle/pipeline_prewarm_scheduler.h"

#include "app/account/firebase_id_token_source.h"
#include "app/lifecycle/prewarmable_endpoint.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPrewarm, "venkal.prewarm")

namespace venkal {

bool PipelinePrewarmScheduler::DueRoutes::any() const
{
    if (auth)
        return true;
    for (bool route : routes) {
        if (route)
            return true;
    }
    return false;
}

PipelinePrewarmScheduler::PipelinePrewarmScheduler(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies))
{ }

PipelinePrewarmScheduler::~PipelinePrewarmScheduler()
{
    // A prewarm still out notices at its next step that the scheduler is gone and stops
    // there; nothing else of it may run after the hub.
    if (m_pipelinePrewarmTask)
        m_pipelinePrewarmTask->cancel();
}

QDateTime PipelinePrewarmScheduler::now() const
{
    return m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTimeUtc();
}

bool PipelinePrewarmScheduler::shouldPrewarmAuth(const QDateTime& at, bool force) const
{
    const FirebaseIDTokenSource* tokens = m_dependencies.idTokens;
    if (!tokens || !tokens->firebaseAuthAvailability().isConfigured())
        return false;
    if (force)
        return true;
    // Without an account the token fetch opens a guest session: keep trying until one exists.
    if (!tokens->hasAuthenticatedUser())
        return true;
    if (!m_lastAuthPrewarmAt)
        return true;
    return m_lastAuthPrewarmAt->secsTo(at) >= authPrewarmIntervalSeconds;
}

PipelinePrewarmScheduler::DueRoutes PipelinePrewarmScheduler::dueRoutes(const QDateTime& at, bool force) const
{
    DueRoutes due;
    due.auth = shouldPrewarmAuth(at, force);
    for (std::size_t index = 0; index < routeCount; ++index) {
        if (!m_dependencies.routes[index])
            continue;
        if (PrewarmRoute(index) == PrewarmRoute::proAssistantQuery
            && !(m_dependencies.workspaceHasCustomWriteAgent && m_dependencies.workspaceHasCustomWriteAgent()))
            continue;
        const std::optional<QDateTime>& last = m_lastRoutePrewarmAt[index];
        due.routes[index] = force || !last || last->secsTo(at) >= routePrewarmIntervalSeconds;
    }
    return due;
}

void PipelinePrewarmScheduler::schedulePipelinePrewarmIfNeeded(const QString& reason, bool force)
{
    if (m_pipelinePrewarmTask && !m_pipelinePrewarmTask->isCancelled())
        return;
    const DueRoutes due = dueRoutes(now(), force);
    if (!due.any())
        return;
    qCDebug(lcPrewarm) << "Prewarming the backend:" << reason << (force ? "(forced)" : "");
    const HubTaskHandle handle = HubTaskHandle::start();
    m_pipelinePrewarmTask = handle;
    emit pipelinePrewarmTaskChanged();
    QPointer<PipelinePrewarmScheduler> self(this);
    QMetaObject::invokeMethod(
        this, [self, handle, due] { runPrewarm(self, handle, due); }, Qt::QueuedConnection);
}

QCoro::Task<void> PipelinePrewarmScheduler::runPrewarm(
    QPointer<PipelinePrewarmScheduler> self, HubTaskHandle handle, DueRoutes due)
{
    if (!self)
        co_return;

    // A failed fetch is dropped: the routes are warmed without a token.
    std::optional<QString> token;
    if (FirebaseIDTokenSource* tokens = self->m_dependencies.idTokens) {
        if (due.auth) {
            auto fetch = tokens->currentFirebaseIDToken(false);
            const FirebaseIDTokenSource::TokenResult result = co_await fetch;
            if (!self)
                co_return;
            if (result) {
                token = result.value();
                self->m_lastAuthPrewarmAt = self->now();
            }
        } else {
            auto fetch = tokens->currentIDToken(false);
            const FirebaseIDTokenSource::TokenResult result = co_await fetch;
            if (!self)
                co_return;
            if (result)
                token = result.value();
        }
    }

    if (!handle.isCancelled()) {
        for (std::size_t index = 0; index < routeCount; ++index) {
            if (!due.routes[index])
                continue;
            if (PrewarmableEndpoint* endpoint = self->m_dependencies.routes[index]()) {
                auto warm = endpoint->prewarmEndpoint(token);
                co_await warm;
                if (!self)
                    co_return;
            }
            // Tried counts as warmed: the light request never reports a failure.
            self->m_lastRoutePrewarmAt[index] = self->now();
        }
    }
    self->finish(handle);
}

void PipelinePrewarmScheduler::finish(const HubTaskHandle& handle)
{
    // Only this task's own handle is cleared: a task that outlived its handle must not
    // release the guard of the one after it.
    if (m_pipelinePrewarmTask && *m_pipelinePrewarmTask == handle) {
        m_pipelinePrewarmTask.reset();
        emit pipelinePrewarmTaskChanged();
    }
}

} // namespace venkal

#include "moc_pipeline_prewarm_scheduler.cpp"
