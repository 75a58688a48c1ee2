#include "voice-commands/models/preview/voice_command_preview_plan.h"

#include "voice-commands/models/voice_command_coding.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace venkal {

using namespace voice_command_coding;

namespace {

JsonDecodingError planRule(const QString& path, const char* key, const char* message)
{
    return json::dataCorrupted(json::joinPath(path, QLatin1String(key)), QLatin1String(message));
}

JsonResult<QList<VoiceCommandAppCandidate>> decodeCandidates(const QJsonValue& value, const QString& path)
{
    return decodeList<VoiceCommandAppCandidate>(value, path, VoiceCommandAppCandidate::decode);
}

JsonResult<QMap<QString, VoiceCommandCanonicalField>> decodeCanonicalFields(const QJsonValue& value, const QString& path)
{
    return decodeMap<VoiceCommandCanonicalField>(value, path, decodeVoiceCommandCanonicalField);
}

// Present means an object (null is refused like a missing value) of at most 32 entries whose
// names are 1 to 128 Unicode scalars; the bounds are checked before any baseline is read.
JsonResult<std::optional<QMap<QString, VoiceCommandFieldEditBaseline>>> decodeBaselines(const QJsonObject& object, const QString& path)
{
    const QString key = QStringLiteral("field_edit_baselines");
    if (!object.contains(key))
        return std::optional<QMap<QString, VoiceCommandFieldEditBaseline>> {};
    const QString baselinesPath = json::joinPath(path, key);
    VENKAL_JSON_TRY(entries, json::readObject(object.value(key), baselinesPath));
    if (entries.size() > 32)
        return Unexpected { json::dataCorrupted(baselinesPath, QStringLiteral("Invalid field edit baselines.")) };
    for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
        const qsizetype length = unicodeScalarCount(entry.key());
        if (length == 0 || length > 128)
            return Unexpected { json::dataCorrupted(baselinesPath, QStringLiteral("Invalid field edit baselines.")) };
    }
    VENKAL_JSON_TRY(baselines, decodeMap<VoiceCommandFieldEditBaseline>(QJsonValue(entries), baselinesPath,
                                   VoiceCommandFieldEditBaseline::decode));
    return std::optional { baselines };
}

// At most 512 inputs, distinct ids of 1 to 128 characters, no empty text, 100000 Unicode
// scalars of text in all.
bool withinSourceBudget(const QList<VoiceCommandSourceInput>& inputs)
{
    if (inputs.size() > 512)
        return false;
    QSet<QString> ids;
    ids.reserve(inputs.size());
    qsizetype scalars = 0;
    for (const VoiceCommandSourceInput& input : inputs) {
        if (ids.contains(input.inputID))
            return false;
        ids.insert(input.inputID);
        // The character count is at most the UTF-16 length, so a short id needs no grapheme walk.
        if (input.inputID.isEmpty() || (input.inputID.size() > 128 && characterCount(input.inputID) > 128))
            return false;
        if (input.text.isEmpty())
            return false;
        scalars += unicodeScalarCount(input.text);
        if (scalars > 100000)
            return false;
    }
    return true;
}

} // namespace

JsonResult<VoiceCommandPreviewSummary> VoiceCommandPreviewSummary::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(active, requiredInt64(object, QStringLiteral("active_count"), path));
    VENKAL_JSON_TRY(ready, requiredInt64(object, QStringLiteral("ready_count"), path));
    VENKAL_JSON_TRY(attention, requiredInt64(object, QStringLiteral("attention_count"), path));
    return VoiceCommandPreviewSummary { active, ready, attention };
}

OrderedJsonObject VoiceCommandPreviewSummary::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("active_count"), activeCount);
    object.insert(QStringLiteral("ready_count"), readyCount);
    object.insert(QStringLiteral("attention_count"), attentionCount);
    return object;
}

JsonResult<VoiceCommandSourceInput> VoiceCommandSourceInput::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(id, requiredString(object, QStringLiteral("input_id"), path));
    VENKAL_JSON_TRY(origin, json::readRequired(object, QStringLiteral("origin"), path, json::readRawValue<Origin>));
    VENKAL_JSON_TRY(text, requiredString(object, QStringLiteral("text"), path));
    return VoiceCommandSourceInput { id, origin, text };
}

OrderedJsonObject VoiceCommandSourceInput::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("input_id"), inputID);
    object.insert(QStringLiteral("origin"), rawValue(origin));
    object.insert(QStringLiteral("text"), text);
    return object;
}

QString VoiceCommandPreviewAttentionItem::sourceText() const
{
    QStringList quotes;
    if (sourceRefs) {
        for (const VoiceCommandSourceReference& reference : *sourceRefs) {
            if (!quotes.contains(reference.quote))
                quotes.append(reference.quote);
        }
    }
    return quotes.join(QLatin1Char('\n'));
}

JsonResult<VoiceCommandPreviewAttentionItem> VoiceCommandPreviewAttentionItem::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VENKAL_JSON_TRY(id, requiredIdentity(object, QStringLiteral("attention_id"), path));
    VENKAL_JSON_TRY(code, requiredString(object, QStringLiteral("code"), path));
    VENKAL_JSON_TRY(order, json::readOptional(object, QStringLiteral("source_order"), path, json::readInt64));
    VENKAL_JSON_TRY(discovery, optionalString(object, QStringLiteral("discovery_id"), path));
    VENKAL_JSON_TRY(reason, optionalString(object, QStringLiteral("reason"), path));
    VENKAL_JSON_TRY(references, json::readOptional(object, QStringLiteral("source_refs"), path, decodeVoiceCommandSourceReferences));
    return VoiceCommandPreviewAttentionItem { id, code, discovery, reason, references, order };
}

OrderedJsonObject VoiceCommandPreviewAttentionItem::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("attention_id"), attentionID);
    object.insert(QStringLiteral("code"), code);
    insertIfPresent(object, QStringLiteral("discovery_id"), discoveryID);
    insertIfPresent(object, QStringLiteral("reason"), reason);
    if (sourceRefs)
        object.insert(QStringLiteral("source_refs"), encodeVoiceCommandSourceReferences(*sourceRefs));
    if (sourceOrder)
        object.insert(QStringLiteral("source_order"), *sourceOrder);
    return object;
}

JsonResult<VoiceCommandPreviewOutcome> VoiceCommandPreviewOutcome::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    const auto authority = object.constFind(QLatin1String("effect_authorization"));
    if (authority != object.constEnd() && !authority->isNull())
        return Unexpected { planRule(path, "effect_authorization", "Preview cannot carry effect authority.") };
    VoiceCommandPreviewOutcome outcome;
    VENKAL_JSON_TRY(basis, json::readOptional(object, QStringLiteral("intent_basis"), path, json::readRawValue<CastIntentBasis>));
    outcome.intentBasis = basis;
    VENKAL_JSON_TRY(id, requiredIdentity(object, QStringLiteral("outcome_id"), path));
    outcome.outcomeID = id;
    VENKAL_JSON_TRY(kind, json::readRequired(object, QStringLiteral("kind"), path, json::readRawValue<VoiceCommandOutcomeKind>));
    outcome.kind = kind;
    VENKAL_JSON_TRY(references, json::readRequired(object, QStringLiteral("source_refs"), path, decodeVoiceCommandSourceReferences));
    outcome.sourceRefs = references;
    VENKAL_JSON_TRY(canonical, json::readRequired(object, QStringLiteral("canonical_fields"), path, decodeCanonicalFields));
    outcome.canonicalFields = canonical;
    VENKAL_JSON_TRY(selected, json::readOptional(object, QStringLiteral("selected_app"), path, VoiceCommandAppCandidate::decode));
    outcome.selectedApp = selected;
    VENKAL_JSON_TRY(alternatives, json::readRequired(object, QStringLiteral("app_alternatives"), path, decodeCandidates));
    outcome.appAlternatives = alternatives;
    VENKAL_JSON_TRY(projected, json::readRequired(object, QStringLiteral("projected_fields"), path, decodeVoiceCommandFieldValueMap));
    outcome.projectedFields = projected;
    VENKAL_JSON_TRY(validation, json::readRequired(object, QStringLiteral("validation"), path, VoiceCommandOutcomeValidation::decode));
    outcome.validation = validation;
    VENKAL_JSON_TRY(availability, json::readRequired(object, QStringLiteral("availability"), path, VoiceCommandOutcomeAvailability::decode));
    outcome.availability = availability;
    VENKAL_JSON_TRY(temporal, json::readOptional(object, QStringLiteral("temporal_clarification"), path,
                                  VoiceCommandTemporalClarification::decode));
    outcome.temporalClarification = temporal;
    VENKAL_JSON_TRY(requestedApp, optionalString(object, QStringLiteral("requested_app_id"), path));
    outcome.requestedAppID = requestedApp;
    VENKAL_JSON_TRY(selection, json::readOptional(object, QStringLiteral("requested_selection"), path,
                                   VoiceCommandRequestedSelection::decode));
    outcome.requestedSelection = selection;
    VENKAL_JSON_TRY(baselines, decodeBaselines(object, path));
    outcome.fieldEditBaselines = baselines;
    return outcome;
}

OrderedJsonObject VoiceCommandPreviewOutcome::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("outcome_id"), outcomeID);
    object.insert(QStringLiteral("kind"), rawValue(kind));
    object.insert(QStringLiteral("source_refs"), encodeVoiceCommandSourceReferences(sourceRefs));
    object.insert(QStringLiteral("canonical_fields"), encodeMap(canonicalFields, encodeVoiceCommandCanonicalField));
    if (selectedApp)
        object.insert(QStringLiteral("selected_app"), selectedApp->encode());
    object.insert(QStringLiteral("app_alternatives"),
        encodeList(appAlternatives, [](const VoiceCommandAppCandidate& candidate) { return candidate.encode(); }));
    object.insert(QStringLiteral("projected_fields"), encodeVoiceCommandFieldValueMap(projectedFields));
    object.insert(QStringLiteral("validation"), validation.encode());
    object.insert(QStringLiteral("availability"), availability.encode());
    if (temporalClarification)
        object.insert(QStringLiteral("temporal_clarification"), temporalClarification->encode());
    insertIfPresent(object, QStringLiteral("requested_app_id"), requestedAppID);
    if (requestedSelection)
        object.insert(QStringLiteral("requested_selection"), requestedSelection->encode());
    if (fieldEditBaselines)
        object.insert(QStringLiteral("field_edit_baselines"),
            encodeMap(*fieldEditBaselines, [](const VoiceCommandFieldEditBaseline& baseline) { return baseline.encode(); }));
    if (intentBasis)
        object.insert(QStringLiteral("intent_basis"), rawValue(*intentBasis));
    object.insert(QStringLiteral("effect_authorization"), QJsonValue(QJsonValue::Null));
    return object;
}

JsonResult<VoiceCommandPreviewPlan> VoiceCommandPreviewPlan::decode(const QByteArray& document)
{
    return decodeDocument(document, [](const QJsonValue& value, const QString& path) { return decode(value, path); });
}

JsonResult<VoiceCommandPreviewPlan> VoiceCommandPreviewPlan::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    VoiceCommandPreviewPlan plan;
    VENKAL_JSON_TRY(contract, requiredString(object, QStringLiteral("contract"), path));
    if (contract != QLatin1String(contractName))
        return Unexpected { planRule(path, "contract", "Wrong preview contract.") };
    plan.contract = contract;
    VENKAL_JSON_TRY(run, requiredIdentity(object, QStringLiteral("run_id"), path));
    plan.runID = run;
    VENKAL_JSON_TRY(planID, requiredIdentity(object, QStringLiteral("plan_id"), path));
    plan.planID = planID;
    VENKAL_JSON_TRY(version, requiredInt64(object, QStringLiteral("version"), path));
    if (version <= 0)
        return Unexpected { planRule(path, "version", "Version must be positive.") };
    plan.version = version;
    VENKAL_JSON_TRY(state, requiredIdentity(object, QStringLiteral("state"), path));
    plan.state = state;
    VENKAL_JSON_TRY(outcomes, json::readRequired(object, QStringLiteral("outcomes"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeBoundedList<VoiceCommandPreviewOutcome>(list, listPath, maximumPlanOutcomes, VoiceCommandPreviewOutcome::decode);
    }));
    plan.outcomes = outcomes;
    VENKAL_JSON_TRY(attention, json::readOptional(object, QStringLiteral("attention_items"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeBoundedList<VoiceCommandPreviewAttentionItem>(
            list, listPath, maximumPlanOutcomes, VoiceCommandPreviewAttentionItem::decode);
    }));
    plan.attentionItems = attention.value_or(QList<VoiceCommandPreviewAttentionItem> {});
    QSet<QString> outcomeIDs;
    for (const VoiceCommandPreviewOutcome& outcome : plan.outcomes) {
        if (outcomeIDs.contains(outcome.outcomeID))
            return Unexpected { planRule(path, "outcomes", "Duplicate Outcome ID.") };
        outcomeIDs.insert(outcome.outcomeID);
    }
    VENKAL_JSON_TRY(summary, json::readRequired(object, QStringLiteral("summary"), path, VoiceCommandPreviewSummary::decode));
    if (summary.activeCount != plan.outcomes.size())
        return Unexpected { planRule(path, "summary", "Summary mismatch.") };
    plan.summary = summary;
    VENKAL_JSON_TRY(allowed, requiredBool(object, QStringLiteral("confirmation_allowed"), path));
    plan.confirmationAllowed = allowed;
    VENKAL_JSON_TRY(cast, json::readOptional(object, QStringLiteral("cast_context"), path, CastContext::decode));
    if (cast
        && (!cast->isValid()
            || std::any_of(plan.outcomes.cbegin(), plan.outcomes.cend(), [](const auto& outcome) { return !outcome.intentBasis; })))
        return Unexpected { planRule(path, "cast_context", "Invalid Zoze source context.") };
    plan.castContext = cast;
    VENKAL_JSON_TRY(inputs, json::readOptional(object, QStringLiteral("source_inputs"), path, [](const QJsonValue& list, const QString& listPath) {
        return decodeList<VoiceCommandSourceInput>(list, listPath, VoiceCommandSourceInput::decode);
    }));
    plan.sourceInputs = inputs.value_or(QList<VoiceCommandSourceInput> {});
    if (!withinSourceBudget(plan.sourceInputs))
        return Unexpected { planRule(path, "source_inputs", "Invalid source input budget.") };
    return plan;
}

OrderedJsonObject VoiceCommandPreviewPlan::encode() const
{
    OrderedJsonObject object;
    object.insert(QStringLiteral("contract"), contract);
    object.insert(QStringLiteral("run_id"), runID);
    object.insert(QStringLiteral("plan_id"), planID);
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("state"), state);
    object.insert(QStringLiteral("outcomes"), encodeList(outcomes, [](const auto& outcome) { return outcome.encode(); }));
    object.insert(QStringLiteral("attention_items"), encodeList(attentionItems, [](const auto& item) { return item.encode(); }));
    object.insert(QStringLiteral("summary"), summary.encode());
    object.insert(QStringLiteral("confirmation_allowed"), confirmationAllowed);
    object.insert(QStringLiteral("source_inputs"), encodeList(sourceInputs, [](const auto& input) { return input.encode(); }));
    if (castContext)
        object.insert(QStringLiteral("cast_context"), castContext->encode());
    return object;
}

QString VoiceCommandPreviewContentItem::id() const
{
    if (const auto* o = outcome())
        return QStringLiteral("outcome:") + o->outcomeID;
    return QStringLiteral("request:") + request()->attentionID;
}

QList<VoiceCommandPreviewContentItem> VoiceCommandPreviewContentItem::ordered(
    const QList<VoiceCommandPreviewOutcome>& outcomes, const QList<VoiceCommandPreviewAttentionItem>& attentionItems)
{
    QList<qsizetype> order(attentionItems.size());
    for (qsizetype index = 0; index < order.size(); ++index)
        order[index] = index;
    const auto position = [&](qsizetype index) {
        return attentionItems.at(index).sourceOrder.value_or(std::numeric_limits<qint64>::max());
    };
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return position(a) < position(b); });
    QList<VoiceCommandPreviewContentItem> merged;
    merged.reserve(outcomes.size() + attentionItems.size());
    qsizetype cursor = 0;
    for (const qsizetype index : order) {
        const VoiceCommandPreviewAttentionItem& item = attentionItems.at(index);
        while (cursor < outcomes.size() && (!item.sourceOrder || merged.size() < *item.sourceOrder))
            merged.append({ outcomes.at(cursor++) });
        merged.append({ item });
    }
    while (cursor < outcomes.size())
        merged.append({ outcomes.at(cursor++) });
    return merged;
}

} // namespace venkal
