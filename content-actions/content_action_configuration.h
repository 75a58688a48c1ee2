#pragma once

#include "content-actions/content_action_definition.h"
#include "content-actions/content_action_parameters.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <optional>

namespace venkal {

struct DiscoverState;
struct ExpressionWorkspace;

// The user's arrangement of the Smart Actions list: order, hidden and pinned actions, custom
// and added official actions, the last and recent uses, parameter defaults and the values last
// run, the recent target languages. Stored in the assistants' workspace under
// "contentActionConfiguration"; a plain value, changed on the GUI thread through the workspace.
struct ContentActionConfiguration {
    int schemaVersion = 2;
    QStringList orderedActionIDs;
    QSet<QString> hiddenActionIDs;
    QStringList pinnedActionIDs;
    QList<ContentActionDefinition> customActions;
    std::optional<QString> lastUsedActionID;
    QStringList recentActionIDs;
    QMap<QString, ContentActionParameterValues> actionParameterDefaults;
    QMap<QString, ContentActionParameterValues> rememberedActionParameters;
    QList<TranslationTargetLanguage> recentTargetLanguages;

    // The five built-ins in order, the first four pinned.
    static ContentActionConfiguration defaultConfiguration();

    // Every key optional (a missing one takes its documented default, the version 1); a value
    // of the wrong type or an unreadable custom action fails the whole record. Not normalized.
    static JsonResult<ContentActionConfiguration> decode(const QJsonValue& value, const QString& path);
    QJsonObject toJson() const;

    // The workspace's configuration, normalized; the default when it has none or it cannot be
    // read.
    static ContentActionConfiguration of(const ExpressionWorkspace& workspace);
    // A copy of the workspace holding this configuration; the workspace's other keys are kept.
    ExpressionWorkspace storedIn(const ExpressionWorkspace& workspace) const;

    // Restores every invariant: cleaned unique custom actions (at most 20 of the user's own),
    // every known id once in the order, hidden and pinned lists of known ids, recents and the
    // last use among the panel's actions, parameter maps reduced to their kinds.
    ContentActionConfiguration normalized() const;

    QList<ContentActionDefinition> allActions() const;
    QList<ContentActionDefinition> visibleActions() const;
    // The visible, enabled actions.
    QList<ContentActionDefinition> hudOrderedActions() const;
    // The same, with an official action only while it is a current Smart Actions entry of the
    // cached catalog and its added item is enabled and does not need adding again.
    QList<ContentActionDefinition> hudOrderedActions(const DiscoverState& discover) const;
    std::optional<ContentActionDefinition> preferredHUDAction(const DiscoverState& discover) const;
    std::optional<ContentActionDefinition> hudActionForSubmission(
        const QString& selectedID, const DiscoverState& discover) const;
    int userAuthoredActionCount() const;

    // Remembered values over the stored defaults over the kind's own defaults, for the kind.
    ContentActionParameterValues effectiveParameters(
        const ContentActionDefinition& definition, TranslationTargetLanguage translationTargetLanguage) const;

    void moveAction(const QString& id, int index);
    void setHidden(bool hidden, const QString& id);
    void resetBuiltInActions();
    void rememberUsedAction(const QString& id);
    void rememberExecutedParameters(const ContentActionParameterValues& values, const ContentActionDefinition& definition);
    // Replaces the custom action with the definition's id in place, or appends it and its id to
    // the order; the origin becomes custom unless it is connector. Normalized after.
    void upsertCustomAction(const ContentActionDefinition& definition);
    // Drops the custom action with its order, hidden, pinned, recent and parameter entries.
    void removeCustomAction(const QString& id);
    // An added catalog action: replaces the official definition with the id (keeping whether
    // it is enabled), else appends one and its id to the order; an id of a built-in or of
    // another origin changes nothing. Normalized before and after.
    void upsertOfficialAction(const QString& id, const QString& title, const QString& systemImageName);
    // Drops every action with the id and the id from the order, pinned and hidden lists, when
    // an official action has it; otherwise nothing changes.
    void removeOfficialAction(const QString& id);

    friend bool operator==(const ContentActionConfiguration&, const ContentActionConfiguration&) = default;
};

// Whether the Discover state holds the official item as a current Smart Actions entry: added,
// enabled, not waiting to be added again, and listed in the cached catalog with the host
// "smart_actions".
bool isCurrentSmartActionsOfficialItem(const DiscoverState& discover, const QString& id);

} // namespace venkal
