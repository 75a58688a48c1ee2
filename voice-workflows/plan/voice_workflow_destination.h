#pragma once

#include "voice-workflows/plan/voice_workflow_plan_coding.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace venkal {

// Why the planner chose a step's destination and how firmly it is bound. The client decodes,
// keeps, compares and writes them back unchanged; it never builds or scores them. The seven
// vocabularies take an unknown word as `unknown` (json::readLossyRawValue).

enum class VoiceWorkflowDestinationEvidenceSource {
    cloudTranscript,
    appleAuxiliary,
    userSelection,
    customAnswer,
    singleEligibleRoute,
    approvedDefault,
    unknown,
};
template <> struct RawValueTable<VoiceWorkflowDestinationEvidenceSource> {
    static constexpr std::array<const char*, 7> names { "cloud_transcript", "apple_auxiliary", "user_selection",
        "custom_answer", "single_eligible_route", "approved_default", "unknown" };
};

enum class VoiceWorkflowDestinationExplicitness { explicit_, inferred, contextual, unknown };
template <> struct RawValueTable<VoiceWorkflowDestinationExplicitness> {
    static constexpr std::array<const char*, 4> names { "explicit", "inferred", "contextual", "unknown" };
};

enum class VoiceWorkflowDestinationPolarity { requested, negated, alternative, unknown };
template <> struct RawValueTable<VoiceWorkflowDestinationPolarity> {
    static constexpr std::array<const char*, 4> names { "requested", "negated", "alternative", "unknown" };
};

enum class VoiceWorkflowDestinationMatchKind { canonicalExact, structuredSelection, constrainedModel, compatibleOnly, unknown };
template <> struct RawValueTable<VoiceWorkflowDestinationMatchKind> {
    static constexpr std::array<const char*, 5> names { "canonical_exact", "structured_selection", "constrained_model",
        "compatible_only", "unknown" };
};

enum class VoiceWorkflowDestinationAgreement { singleSource, corroborated, conflict, unknown };
template <> struct RawValueTable<VoiceWorkflowDestinationAgreement> {
    static constexpr std::array<const char*, 4> names { "single_source", "corroborated", "conflict", "unknown" };
};

enum class VoiceWorkflowDestinationBindingState { bound, ambiguous, missing, unavailable, invalidated, unknown };
template <> struct RawValueTable<VoiceWorkflowDestinationBindingState> {
    static constexpr std::array<const char*, 6> names { "bound", "ambiguous", "missing", "unavailable", "invalidated",
        "unknown" };
};

// The first four can found a locked route; `none` and `unknown` never can.
enum class VoiceWorkflowDestinationBindingAuthority {
    explicitUtterance,
    userSelection,
    singleEligibleRoute,
    approvedDefault,
    none,
    unknown,
};
template <> struct RawValueTable<VoiceWorkflowDestinationBindingAuthority> {
    static constexpr std::array<const char*, 6> names { "explicit_utterance", "user_selection", "single_eligible_route",
        "approved_default", "none", "unknown" };
};

struct VoiceWorkflowDestinationEvidence {
    QString id;
    VoiceWorkflowDestinationEvidenceSource source = VoiceWorkflowDestinationEvidenceSource::unknown;
    VoiceWorkflowDestinationExplicitness explicitness = VoiceWorkflowDestinationExplicitness::unknown;
    VoiceWorkflowDestinationPolarity polarity = VoiceWorkflowDestinationPolarity::unknown;
    VoiceWorkflowDestinationMatchKind matchKind = VoiceWorkflowDestinationMatchKind::unknown;
    QString providerID;
    std::optional<QString> candidateID;
    std::optional<QString> serverID;
    std::optional<QString> toolName;
    QString operationKind;
    std::optional<double> asrConfidence;
    std::optional<double> semanticConfidence;
    VoiceWorkflowDestinationAgreement agreement = VoiceWorkflowDestinationAgreement::unknown;
    bool bindingEligible = false;
    QString reasonCode;

    bool operator==(const VoiceWorkflowDestinationEvidence&) const = default;
    static JsonResult<VoiceWorkflowDestinationEvidence> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

struct VoiceWorkflowDestinationBinding {
    VoiceWorkflowDestinationBindingState state = VoiceWorkflowDestinationBindingState::unknown;
    VoiceWorkflowDestinationBindingAuthority authority = VoiceWorkflowDestinationBindingAuthority::unknown;
    std::optional<QString> candidateID;
    std::optional<QString> providerID;
    std::optional<QString> serverID;
    std::optional<QString> toolName;
    QString operationKind;
    QStringList evidenceIDs;
    QString catalogFingerprint;
    qint64 planVersion = 0;
    std::optional<QString> requestID;
    std::optional<QString> bindingToken;
    bool locked = false;
    QString reasonCode;

    // Decided (`bound`), by an authority that can found a route, locked, and naming one exact
    // route: candidate, server, tool, catalog fingerprint and binding token all non-blank.
    bool hasLockedExactRoute() const;

    bool operator==(const VoiceWorkflowDestinationBinding&) const = default;
    static JsonResult<VoiceWorkflowDestinationBinding> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

size_t qHash(const VoiceWorkflowDestinationEvidence& evidence, size_t seed = 0);
size_t qHash(const VoiceWorkflowDestinationBinding& binding, size_t seed = 0);

} // namespace venkal
