#pragma once

#include "app/localization/interface_language.h"

#include <QString>

namespace venkal {

// The phase of a spoken instruction on the panel's content. Three phases carry a value: the
// destination being written to or written to, and the number of completed actions.
class SmartProcessingHUDPhase {
public:
    enum class Case {
        ready,
        listeningCommand,
        transcribingCommand,
        loadingApps,
        matchingApp,
        planningWorkflow,
        writingCommand,
        commandSucceeded,
        workflowSucceeded,
        processingCommand,
    };

    SmartProcessingHUDPhase() = default;
    // A phase without a value; the carrying cases start from an empty value.
    SmartProcessingHUDPhase(Case value) : m_case(value) { }

    static SmartProcessingHUDPhase writingCommand(QString destination);
    static SmartProcessingHUDPhase commandSucceeded(QString destination);
    static SmartProcessingHUDPhase workflowSucceeded(int completedActions);

    Case kind() const { return m_case; }
    bool isReady() const { return m_case == Case::ready; }
    // writingCommand, commandSucceeded and workflowSucceeded.
    bool carriesValue() const;
    const QString& destination() const { return m_destination; }
    int completedActions() const { return m_count; }

    // The status line; empty for ready. The count is never singularised.
    QString label(InterfaceLanguage language) const;

    friend bool operator==(const SmartProcessingHUDPhase&, const SmartProcessingHUDPhase&) = default;

private:
    Case m_case = Case::ready;
    QString m_destination;
    int m_count = 0;
};

} // namespace venkal
