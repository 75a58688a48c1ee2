#pragma once

#include "insertion/writeback/coordinator/expression_writeback_coordinator_dependencies.h"

#include <QSet>
#include <QString>

namespace venkal {

// Whether an ordinary editable target may be written by replacing its selected text over
// accessibility instead of by a paste. The application ships it disabled.
struct SelectedTextAXRoutingPolicy {
    bool isEnabled = false;
    QSet<QString> deniedBundleIdentifiers;

    bool operator==(const SelectedTextAXRoutingPolicy&) const = default;
};

// Decides from the evidence of one resolved target alone whether it may be written, through
// which channel, how the write is confirmed and what must still hold at commit. Pure: no
// accessibility, no clock; any input that fits no rule is ineligible.
class DefaultInputCapabilityClassifier final : public InputCapabilityClassifying {
public:
    explicit DefaultInputCapabilityClassifier(SelectedTextAXRoutingPolicy policy = {});

    CapabilityDescriptor classify(const ResolvedDeliveryTarget& target) const override;

    static CapabilityDescriptor ineligible();

private:
    SelectedTextAXRoutingPolicy m_policy;
};

} // namespace venkal
