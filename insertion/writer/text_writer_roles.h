#pragma once

#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"
#include "insertion/writer/text_write_core.h"

#include <QByteArray>

#include <memory>

namespace venkal {

class SyntheticKeyboard;
class TextInjector;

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
// On the X desktop Qt runs on, the writer pastes over that desktop's clipboard.
TextWriterRoles makeTextWriterRoles(std::shared_ptr<TextInjector> injector, std::shared_ptr<SyntheticKeyboard> keyboard);
// The same over a writer of the caller's dependencies (their injector is `injector`), for a
// caller that observes or replaces some of them.
TextWriterRoles makeTextWriterRoles(std::shared_ptr<TextInjector> injector, TextWriteCore::Dependencies dependencies);

// The paste road over the X display `display`: its clipboard, the layout's paste key (unless
// the injector resolves it), the read of the user's clipboard and the raw input stream the
// passive witness watches.
void addX11PasteRoad(TextWriteCore::Dependencies& dependencies, const TextInjector& injector, const QByteArray& display);

} // namespace venkal
