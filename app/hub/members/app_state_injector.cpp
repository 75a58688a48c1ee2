#include "app/hub/app_state.h"
#include "app/hub/venkal_runtime_features.h"

#include "insertion/injector/expression_polish_source_context_capture_coordinator.h"
#include "insertion/injector/system_paste_focus_capture_coordinator.h"
#include "insertion/injector/text_injector.h"
#include "insertion/transport/input_transport_transaction_coordinator.h"

namespace venkal {

void AppState::makeTextInjectors()
{
    if (!m_environment.accessibilityClient || !m_environment.focusWorkspace)
        return;
    TextInjectorDependencies collaborators;
    collaborators.accessibilityClient = m_environment.accessibilityClient;
    collaborators.workspace = m_environment.focusWorkspace;
    collaborators.inputTransport = InputTransportTransactionCoordinator::shared();
    collaborators.now = m_environment.now;
    // The application's injector; each capture makes one of its own with a shorter messaging
    // time-out, so that a worker never touches the per-request records kept here.
    TextInjectorDependencies application = collaborators;
    application.accessibilityMessagingTimeout = TextInjector::applicationMessagingTimeoutSeconds;
    application.accessibilityObservers = m_environment.accessibilityObservers;
    application.inputSourceProbe = m_environment.inputSourceProbe;
    application.plainLayoutObservation = [] { return VenkalRuntimeFeatures::correctionPlainLayoutObservation(); };
    m_textInjector = std::make_shared<TextInjector>(std::move(application));
    m_systemPasteFocusCaptureCoordinator = SystemPasteFocusCaptureCoordinator::withOwnInjector(collaborators);
    m_expressionPolishSourceContextCaptureCoordinator = ExpressionPolishSourceContextCaptureCoordinator::withOwnInjector(collaborators);
}

} // namespace venkal
