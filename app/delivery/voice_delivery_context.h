#pragma once

#include "insertion/writeback/identity/delivery_target_rejection.h"
#include "app/delivery/manual_copy_reason.h"
#include "insertion/injector/voice_source_context_snapshot.h"
#include "app/delivery/voice_writeback_delivery_route.h"

#include <memory>
#include <optional>
#include <variant>

namespace venkal {

// Records of the insertion layer that a delivery context carries without looking inside.
// They are immutable once captured, so copies of a context share them.
struct InternalEditorContextSnapshot;
struct VoiceSelectionReplacementIntent;
struct VoiceInsertionProbe;

// Where a recording's result goes.
class VoiceDeliveryContext {
public:
    // Into one of the application's own text views.
    struct InternalEditor {
        std::shared_ptr<const InternalEditorContextSnapshot> snapshot;
    };
    // Into another application when the result is ready.
    struct ResultTimeExternal {
        std::shared_ptr<const VoiceSelectionReplacementIntent> selectionReplacementIntent;
        std::optional<VoiceSourceContextSnapshot> sourceContext;
        std::optional<DeliveryTargetRejection> preflightRejection;
    };
    // Only offered for manual copy.
    struct ManualCopyOnly {
        ManualCopyReason reason = ManualCopyReason::noFocusedEditableElement;
        std::shared_ptr<const VoiceInsertionProbe> probe;
    };

    VoiceDeliveryContext(InternalEditor value) : m_value(std::move(value)) { }
    VoiceDeliveryContext(ResultTimeExternal value) : m_value(std::move(value)) { }
    VoiceDeliveryContext(ManualCopyOnly value) : m_value(std::move(value)) { }

    // What a session carries until its real context is resolved: result-time with only the
    // route decision's rejection, or manual copy for want of a focused editable element.
    static VoiceDeliveryContext placeholder(
        VoiceWritebackDeliveryRoute route, std::optional<DeliveryTargetRejection> preflightRejection);

    const InternalEditor* internalEditor() const { return std::get_if<InternalEditor>(&m_value); }
    const ResultTimeExternal* resultTimeExternal() const { return std::get_if<ResultTimeExternal>(&m_value); }
    const ManualCopyOnly* manualCopyOnly() const { return std::get_if<ManualCopyOnly>(&m_value); }

private:
    std::variant<InternalEditor, ResultTimeExternal, ManualCopyOnly> m_value;
};

} // namespace venkal
