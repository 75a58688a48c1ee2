#pragma once

#include "app/actions/content_action_kind.h"
#include "app/storage/json_decoding.h"
#include "app/workflows/voice_workflow_connector_kind.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace venkal {

// Where an action comes from; stored as "built_in", "custom", "connector", "official".
enum class ContentActionOrigin { builtIn, custom, connector, official };
// What an action produces; stored as "text" or "create".
enum class ContentActionOutputMode { text, create };

template <> struct RawValueTable<ContentActionOrigin> {
    static constexpr std::array<const char*, 4> names { "built_in", "custom", "connector", "official" };
};
template <> struct RawValueTable<ContentActionOutputMode> {
    static constexpr std::array<const char*, 2> names { "text", "create" };
};

// The kind as the configuration stores it and analytics report it ("custom_text"); the hub's
// own records keep the case name.
QString contentActionKindWireValue(ContentActionKind kind);
std::optional<ContentActionKind> contentActionKindFromWireValue(QStringView text);

// One entry of the Smart Actions list: a built-in transformation, the hand-off to item
// planning, an action added from the official catalog or one the user wrote.
struct ContentActionDefinition {
    QString id;
    ContentActionKind kind = ContentActionKind::translate;
    // The symbol of its chip ("character.book.closed"); a name the catalog lacks draws nothing.
    QString systemImageName;
    // The chip's tooltip and accessibility hint, already in the interface language; filled by
    // whoever turns the definition into a panel row, never stored.
    QString helpText;
    int version = 1;
    ContentActionOrigin origin = ContentActionOrigin::builtIn;
    QString title;
    QString instruction;
    ContentActionOutputMode outputMode = ContentActionOutputMode::text;
    std::optional<VoiceWorkflowConnectorKind> connectorKind;
    bool isEnabled = true;

    // Translate, summarize, explain, rewrite and the cast hand-off, in the list's default order.
    static const QList<ContentActionDefinition>& builtIns();
    static bool isBuiltInID(const QString& id);
    // The connector kinds a create action may write to.
    static bool isAllowedConnectorKind(VoiceWorkflowConnectorKind kind);
    // The finer sets the create policy chooses by: captures written exactly as they stand
    // (Flomo, Apple Notes, Obsidian), documents reviewed before they are written (Notion), the
    // notes of both, and structured items planned first (Apple Calendar). Their union is the
    // allowed set.
    static const QList<VoiceWorkflowConnectorKind>& exactCaptureConnectorKinds();
    static const QList<VoiceWorkflowConnectorKind>& reviewedDocumentConnectorKinds();
    static const QList<VoiceWorkflowConnectorKind>& noteConnectorKinds();
    static const QList<VoiceWorkflowConnectorKind>& structuredConnectorKinds();
    static const QList<VoiceWorkflowConnectorKind>& allowedConnectorKinds();

    // The cleaned copy every stored or incoming definition passes through: texts trimmed and
    // bounded, a built-in replaced by its table row, kind and output mode made consistent.
    ContentActionDefinition normalized() const;

    // Every key but "connectorKind" is required; a wrong type or an unknown raw value fails.
    static JsonResult<ContentActionDefinition> decode(const QJsonValue& value, const QString& path);
    QJsonObject toJson() const;

    friend bool operator==(const ContentActionDefinition&, const ContentActionDefinition&) = default;
};

// One action as the panel shows it: its definition and its title in the interface language.
struct ContentActionPresentationItem {
    ContentActionDefinition definition;
    QString title;
    // The whole name when `title` shows it cut ("…"): what a screen reader reads of the item.
    QString wholeTitle;

    friend bool operator==(const ContentActionPresentationItem&, const ContentActionPresentationItem&) = default;
};

} // namespace venkal
