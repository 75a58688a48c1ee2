#pragma once

#include "app/localization/interface_language.h"
#include "app/workflows/voice_workflow_app_context.h"
#include "app/workflows/voice_workflow_connector_kind.h"
#include "voice-workflows/plan/voice_workflow_plan_coding.h"
#include "voice-workflows/plan/voice_workflow_vocabularies.h"

#include <QList>
#include <QString>

#include <optional>

namespace venkal {

struct VoiceWorkflowDestinationBinding;

// One writable target of a tool (for a calendar tool, one calendar), named to the planner by
// an opaque token.
struct VoiceWorkflowToolTargetDescriptor {
    QString targetToken;
    QString displayLabel;
    std::optional<QString> detailLabel;
    bool isOfficialDefault = false;

    bool operator==(const VoiceWorkflowToolTargetDescriptor&) const = default;
    static JsonResult<VoiceWorkflowToolTargetDescriptor> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// What a target token means on this device; never leaves it.
struct VoiceWorkflowLocalTargetBinding {
    QString targetToken;
    QString targetContainerID;

    bool operator==(const VoiceWorkflowLocalTargetBinding&) const = default;
};

// One tool offered to the planner. The last two fields stay on the device: they have no JSON
// key, and a decoded descriptor has no bindings and no revision.
struct VoiceWorkflowToolDescriptor {
    QString serverID;
    QString serverName;
    std::optional<QString> providerID;
    QString toolName;
    QString toolDescription;
    // The input schema as the text of a JSON document, sent as a string under "input_schema".
    std::optional<QString> inputSchemaJSON;
    VoiceWorkflowActionSafetyPolicy safetyPolicy = VoiceWorkflowActionSafetyPolicy::externalUnknown;
    VoiceWorkflowTransport transport = VoiceWorkflowTransport::streamableHTTP;
    std::optional<qint64> devicePreferenceRank;
    std::optional<QString> devicePreferredTarget;
    std::optional<QList<VoiceWorkflowToolTargetDescriptor>> targetCatalog;
    std::optional<QString> deviceDefaultTarget;
    QList<VoiceWorkflowLocalTargetBinding> localTargetBindings;
    std::optional<QString> localDestinationRevision;

    bool operator==(const VoiceWorkflowToolDescriptor&) const = default;
    static JsonResult<VoiceWorkflowToolDescriptor> decode(const QJsonValue& value, const QString& path = QString());
    OrderedJsonObject encode() const;
};

// What a planning request carried, frozen beside the plan for the life of the run: the catalog
// (with its device-only bindings), the language, time, zone, locale and application context as
// sent. The three strings are kept as written, never parsed.
struct VoiceWorkflowQuickCommandRequestContext {
    QList<VoiceWorkflowToolDescriptor> toolCatalog;
    InterfaceLanguage interfaceLanguage = InterfaceLanguage::english;
    QString currentDateTime;
    QString currentTimeZone;
    QString currentLocale;
    std::optional<VoiceWorkflowAppContext> appContext;

    // Whether two catalogs offer the same tools: the order of the tools, the device
    // preferences and which target is the device's default do not count; every other field
    // does, the local bindings included. Symmetric.
    static bool catalogsMatch(const QList<VoiceWorkflowToolDescriptor>& first, const QList<VoiceWorkflowToolDescriptor>& second);
    // Whether a locked binding names a route of the frozen catalog: same server and tool, and
    // the binding's provider when it names one. Exact, case-sensitive, untrimmed.
    bool containsExactFrozenRoute(const VoiceWorkflowDestinationBinding& binding) const;

    bool operator==(const VoiceWorkflowQuickCommandRequestContext&) const = default;
};

size_t qHash(const VoiceWorkflowToolTargetDescriptor& target, size_t seed = 0);
size_t qHash(const VoiceWorkflowLocalTargetBinding& binding, size_t seed = 0);
size_t qHash(const VoiceWorkflowToolDescriptor& descriptor, size_t seed = 0);
size_t qHash(const VoiceWorkflowAppContext& context, size_t seed = 0);
size_t qHash(const VoiceWorkflowQuickCommandRequestContext& context, size_t seed = 0);

} // namespace venkal
