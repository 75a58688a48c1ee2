#pragma once

#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"

#include <memory>

namespace venkal {

class SyntheticKeyboard;
class TextInjector;
class TextWriteCore;

// The coordinator's roles that the text writer fills, over one injector: the focus observer
// (the injector's observation and revalidation), the writer, the confirmation, the settlement
// and the passive witness's end. Fill them into ExpressionWritebackCoordinatorDependencies.
struct TextWriterRoles {
    std::shared_ptr<CurrentFocusObserving> focusObserver;
    std::shared_ptr<TextWriteCore> core;
    std::shared_ptr<WriteExecuting> writer;
    std::shared_ptr<WriteConfirmationObserving> confirmationObserver;
    std::shared_ptr<WriteSettlementFinalizing> settlementFinalizer;
    std::shared_ptr<CorrectionObservationWitnessPreparing> witnessPreparer;

    void fill(ExpressionWritebackCoordinatorDependencies& dependencies) const;
};

// The roles of the application's injector; `keyboard` types (the session's XTest keyboard).
TextWriterRoles makeTextWriterRoles(std::shared_ptr<TextInjector> injector, std::shared_ptr<SyntheticKeyboard> keyboard);

} // namespace venkal
