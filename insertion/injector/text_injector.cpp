#include "insertion/injector/text_injector.h"

#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_workspace.h"
#include "insertion/writer/selected_text_ax_write_target.h"
#include "insertion/writer/venkal_key_focus_release.h"

#include <utility>

namespace venkal {
namespace {

void endPassivePasteWitness(const TextInjectorPassivePasteWitness& witness)
{
    witness.end();
}

template <class Map> void boundDiagnosticMap(Map& map, const QUuid& requestID)
{
    if (map.size() >= TextInjector::diagnosticRecordLimit)
        map.clear();
    map.remove(requestID);
}

} // namespace

TextInjector::TextInjector(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
    , m_configuration(TextInjectorConfiguration::standard(m_dependencies.accessibilityMessagingTimeout))
{
    m_reader = std::make_unique<AccessibilityReader>(
        m_dependencies.accessibilityClient, m_dependencies.accessibilityMessagingTimeout, m_dependencies.uptime);
    m_search = std::make_unique<FocusTargetSearch>(*m_reader, m_configuration, *m_dependencies.workspace);
    // The write core's own answers unless a caller scripts them.
    if (!m_dependencies.selectedTextAXWriteTargetAvailable) {
        m_dependencies.selectedTextAXWriteTargetAvailable = [assessor = std::make_shared<RoleProtectionAssessor>()](
                                                               TextInjector& injector, const FocusedExternalTarget& target, const TargetToken& token) {
            const std::optional<ExpressionFocusObservationBudget> budget = injector.activeExpressionFocusObservationBudget();
            if (!budget)
                return false;
            SelectedTextAXWriteTargetSources sources;
            sources.reader = &injector.reader();
            sources.search = &injector.search();
            sources.protection = assessor.get();
            sources.configuration = &injector.configuration();
            return selectedTextAXWriteTarget(sources, target, token, *budget).has_value();
        };
    }
    if (!m_dependencies.releaseVenkalKeyFocusIfPossible)
        m_dependencies.releaseVenkalKeyFocusIfPossible = [](TextInjector&) { return venkal::releaseVenkalKeyFocusIfPossible(); };
}

TextInjector::~TextInjector() = default;

QDateTime TextInjector::currentDate() const
{
    return m_dependencies.now ? m_dependencies.now() : QDateTime::currentDateTimeUtc();
}

void TextInjector::beginExpressionWriteback(const QUuid& requestID, const std::optional<InteractionAnchorSnapshot>&)
{
    // The anchor of a recording start is not kept: delivery stores the one it trusts.
    m_records.expressionWritebackAnchors.remove(requestID);
    m_records.expressionWritebackPrewarmCandidates.remove(requestID);
    m_records.expressionWritebackStartSelectionStates.remove(requestID);
    m_records.expressionSystemPasteFocusGuards.remove(requestID);
    m_records.pendingSystemPasteCaptureTokens.remove(requestID);
    m_records.expressionSystemPasteCaptureFailures.remove(requestID);
    m_records.expressionWritebackPrewarmInvalidatedAt.remove(requestID);
    m_records.passivePasteWitnessFields.remove(requestID);
    m_records.latestPasteReceiverReads.remove(requestID);
    boundDiagnosticMap(m_records.systemPasteFocusOwners, requestID);
    boundDiagnosticMap(m_records.systemPasteReceiverRoles, requestID);
    boundDiagnosticMap(m_records.pasteReceiptStates, requestID);
    boundDiagnosticMap(m_records.nativePasteWriterDiagnostics, requestID);
}

void TextInjector::prepareExpressionWriteback(
    const QUuid& requestID, const std::optional<InteractionAnchorSnapshot>& interactionAnchor)
{
    discardPassivePasteWitness(requestID);
    m_records.confirmedWritebackRangeSeedStore.removeAndInvalidate(requestID);
    if (interactionAnchor)
        m_records.expressionWritebackAnchors.insert(requestID, *interactionAnchor);
    else
        m_records.expressionWritebackAnchors.remove(requestID);
    m_records.expressionWritebackTargets.remove(requestID);
    m_records.latestPasteReceiverReads.remove(requestID);
    m_records.expressionWritebackExecutionRecords.remove(requestID);
    m_records.expressionNativePasteDispatchModes.remove(requestID);
}

void TextInjector::invalidateExpressionWritebackPrewarm(const QUuid& requestID, const QDateTime& interactionRecordedAt)
{
    // The date only moves forward: a late report of an earlier interaction changes nothing.
    const auto previous = m_records.expressionWritebackPrewarmInvalidatedAt.constFind(requestID);
    QDateTime recorded = interactionRecordedAt;
    if (previous != m_records.expressionWritebackPrewarmInvalidatedAt.constEnd() && previous->isValid()
        && (!recorded.isValid() || *previous > recorded))
        recorded = *previous;
    m_records.expressionWritebackPrewarmInvalidatedAt.insert(requestID, recorded);
    m_records.expressionWritebackPrewarmCandidates.remove(requestID);
    // A capture still running for the request finds its token gone when it reports.
    m_records.pendingSystemPasteCaptureTokens.remove(requestID);
}

void TextInjector::finishExpressionWriteback(const QUuid& requestID)
{
    discardPassivePasteWitness(requestID);
    m_records.confirmedWritebackRangeSeedStore.removeAndInvalidate(requestID);
    m_records.expressionWritebackAnchors.remove(requestID);
    m_records.expressionWritebackTargets.remove(requestID);
    m_records.latestPasteReceiverReads.remove(requestID);
    m_records.passivePasteWitnessFields.remove(requestID);
    m_records.expressionWritebackExecutionRecords.remove(requestID);
    m_records.expressionNativePasteDispatchModes.remove(requestID);
    m_records.expressionWritebackPrewarmCandidates.remove(requestID);
    m_records.expressionWritebackStartSelectionStates.remove(requestID);
    m_records.expressionSystemPasteFocusGuards.remove(requestID);
    m_records.pendingSystemPasteCaptureTokens.remove(requestID);
    m_records.expressionSystemPasteCaptureFailures.remove(requestID);
    m_records.expressionWritebackPrewarmInvalidatedAt.remove(requestID);
    // The diagnostic maps stay for the receipt; pending settlements are the core's to end.
}

std::optional<SystemPasteFocusOwner> TextInjector::systemPasteFocusOwner(const QUuid& requestID) const
{
    const auto found = m_records.systemPasteFocusOwners.constFind(requestID);
    if (found == m_records.systemPasteFocusOwners.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<PasteReceiptState> TextInjector::pasteReceiptState(const QUuid& requestID) const
{
    const auto found = m_records.pasteReceiptStates.constFind(requestID);
    if (found == m_records.pasteReceiptStates.constEnd())
        return std::nullopt;
    return *found;
}

void TextInjector::discardPassivePasteWitness(const QUuid& requestID)
{
    const auto found = m_records.passivePasteWitnesses.constFind(requestID);
    if (found == m_records.passivePasteWitnesses.constEnd())
        return;
    const TextInjectorPassivePasteWitness witness = *found;
    m_records.passivePasteWitnesses.erase(found);
    endPassivePasteWitness(witness);
}

void TextInjector::revokePassivePasteWitness(const QUuid& requestID, quint64 authorizationGeneration)
{
    const auto found = m_records.passivePasteWitnesses.constFind(requestID);
    if (found == m_records.passivePasteWitnesses.constEnd() || found->authorizationGeneration != authorizationGeneration)
        return;
    discardPassivePasteWitness(requestID);
}

void TextInjector::discardAllPassivePasteWitnesses()
{
    const QHash<QUuid, TextInjectorPassivePasteWitness> former = std::exchange(m_records.passivePasteWitnesses, {});
    for (const TextInjectorPassivePasteWitness& witness : former)
        endPassivePasteWitness(witness);
}

} // namespace venkal
