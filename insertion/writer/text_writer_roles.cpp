#include "insertion/writer/text_writer_roles.h"

#include "insertion/injector/text_injector.h"
#include "insertion/writer/text_write_core.h"

namespace venkal {

namespace {

class InjectorFocusObserverRole final : public CurrentFocusObserving, public CorrectionObservationWitnessPreparing {
public:
    explicit InjectorFocusObserverRole(std::shared_ptr<TextInjector> injector) : m_injector(std::move(injector)) { }

    QCoro::Task<std::optional<FocusObservation>> observeCurrentExternalFocus(
        const ExpressionWritebackRequest& request, int maximumDurationMilliseconds) override
    {
        std::shared_ptr<TextInjector> injector = m_injector;
        auto observing = injector->observeCurrentExternalFocus(request, maximumDurationMilliseconds);
        co_return co_await observing;
    }
    CommitValidation revalidate(const TargetToken& token, const QSet<CommitEvidenceRequirement>& requiredEvidence,
        const ExpressionWritebackRequest& request) override
    {
        return m_injector->revalidate(token, requiredEvidence, request);
    }
    void revokePassivePasteWitness(const QUuid& requestID, quint64 authorizationGeneration) override
    {
        m_injector->revokePassivePasteWitness(requestID, authorizationGeneration);
    }
    void discardPassivePasteWitness(const QUuid& requestID) override { m_injector->discardPassivePasteWitness(requestID); }

private:
    std::shared_ptr<TextInjector> m_injector;
};

} // namespace

void TextWriterRoles::fill(ExpressionWritebackCoordinatorDependencies& dependencies) const
{
    dependencies.focusObserver = focusObserver;
    dependencies.writer = writer;
    dependencies.confirmationObserver = confirmationObserver;
    dependencies.settlementFinalizer = settlementFinalizer;
    dependencies.correctionObservationWitnessPreparer = witnessPreparer;
}

TextWriterRoles makeTextWriterRoles(std::shared_ptr<TextInjector> injector, std::shared_ptr<SyntheticKeyboard> keyboard)
{
    TextWriterRoles roles;
    auto observer = std::make_shared<InjectorFocusObserverRole>(injector);
    roles.focusObserver = observer;
    roles.witnessPreparer = observer;
    TextWriteCore::Dependencies dependencies;
    dependencies.injector = injector.get();
    dependencies.keyboard = std::move(keyboard);
    // The core reaches the injector through a plain pointer: keep the injector alive with it.
    auto core = std::shared_ptr<TextWriteCore>(new TextWriteCore(std::move(dependencies)), [injector](TextWriteCore* c) { delete c; });
    roles.core = core;
    roles.writer = core;
    roles.confirmationObserver = core;
    roles.settlementFinalizer = core;
    return roles;
}

} // namespace venkal
