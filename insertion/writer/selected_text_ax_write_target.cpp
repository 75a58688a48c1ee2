#include "insertion/writer/selected_text_ax_write_target.h"

#include "insertion/focus/expression_protection_assessor.h"
#include "insertion/focus/focus_target_search.h"
#include "insertion/focus/text_injector_configuration.h"

#include <algorithm>

namespace venkal {

namespace {

const QString kAXSelectedText = QStringLiteral("AXSelectedText");

// Runs `read` with the reader's deadline narrowed to `limit`, restoring it afterwards.
template <class Read> auto axWriteTargetNarrowedRead(AccessibilityReader& reader, uint64_t limit, Read&& read)
{
    const std::optional<ExpressionFocusObservationBudget> saved = reader.activeExpressionFocusObservationBudget;
    reader.activeExpressionFocusObservationBudget = ExpressionFocusObservationBudget { limit };
    auto value = read();
    reader.activeExpressionFocusObservationBudget = saved;
    return value;
}

} // namespace

std::optional<SelectedTextAXWriteTarget> selectedTextAXWriteTarget(const SelectedTextAXWriteTargetSources& sources,
    const FocusedExternalTarget& target, const TargetToken& token, ExpressionFocusObservationBudget budget)
{
    if (!sources.reader || !sources.search || !sources.protection || !sources.configuration)
        return std::nullopt;
    AccessibilityReader& reader = *sources.reader;
    const AccessibilityElement& element = target.editableElement;

    // Fallback targets were never proven to be the field itself.
    if (target.targetMode != ExternalTargetMode::editableCandidate || element.isNull())
        return std::nullopt;
    if (sources.protection->expressionProtectionAssessment(target) != ProtectionAssessment::ordinary)
        return std::nullopt;
    if (sources.search->belongsToWebContent(element))
        return std::nullopt;
    const std::optional<QString> bundle = target.appBundleIdentifier ? target.appBundleIdentifier : target.snapshot.appBundleIdentifier;
    if (bundle
        && (BrowserNativePastePolicy::bundleIdentifiers().contains(*bundle)
            || sources.configuration->expressionNativePastePreferredBundleIdentifiers.contains(*bundle)))
        return std::nullopt;
    const std::optional<QString>& role = target.snapshot.role;
    if (role != QStringLiteral("AXTextField") && role != QStringLiteral("AXTextArea"))
        return std::nullopt;

    const AccessibilityReply settable = reader.withExpressionFocusObservationTimeout(
        [&](AccessibilityClient& client, AccessibilityClient::Timeout timeout) {
            return client.isAttributeSettable(element, kAXSelectedText, timeout);
        });
    const bool* isSettable = settable.succeeded() ? settable.value.get<bool>() : nullptr;
    if (!isSettable || !*isSettable)
        return std::nullopt;

    uint64_t limit = budget.deadlineUptimeNanoseconds;
    if (reader.activeExpressionFocusObservationBudget)
        limit = std::min(limit, reader.activeExpressionFocusObservationBudget->deadlineUptimeNanoseconds);
    if (reader.uptimeNanoseconds() >= limit)
        return std::nullopt;

    struct Reads {
        std::optional<AccessibilityRange> range;
        std::optional<qint64> count;
        std::optional<QString> selected;
    };
    const Reads reads = axWriteTargetNarrowedRead(reader, limit, [&] {
        Reads r;
        r.range = reader.rangeAttribute(QStringLiteral("AXSelectedTextRange"), element);
        if (!r.range)
            return r;
        r.count = reader.intAttribute(QStringLiteral("AXNumberOfCharacters"), element);
        if (!r.count)
            return r;
        // Only its readability counts; a selection too long to read back is not written.
        if (r.range->length <= selectedTextAXWriteReadLimit && r.range->location >= 0 && r.range->length >= 0)
            r.selected = reader.stringAttribute(kAXSelectedText, element);
        return r;
    });
    if (reader.uptimeNanoseconds() >= limit || !reads.range || !reads.count)
        return std::nullopt;
    const AccessibilityRange range = *reads.range;
    // A location past 2^62 stands for "not found" (the largest signed value) as well.
    if (range.location < 0 || range.length < 0 || range.location > *reads.count - range.length)
        return std::nullopt;
    if (!reads.selected || reads.selected->size() > selectedTextAXWriteReadLimit)
        return std::nullopt;

    auto capabilityOf = sources.runtimeCapability ? sources.runtimeCapability : correctionObservationRuntimeCapability;
    const std::optional<CorrectionObservationRuntimeTargetCapability> runtime = capabilityOf(target, token);
    if (!runtime)
        return std::nullopt;
    return SelectedTextAXWriteTarget { element, range, *reads.count, *runtime };
}

} // namespace venkal
