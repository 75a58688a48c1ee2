#include "content-actions/content_action_configuration.h"

#include "app/catalog/official_catalog.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/home/discover_state.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace venkal {

namespace {

const QString configurationKey = QStringLiteral("contentActionConfiguration");

QStringList builtInIDs()
{
    QStringList ids;
    for (const ContentActionDefinition& definition : ContentActionDefinition::builtIns())
        ids << definition.id;
    return ids;
}

const ContentActionDefinition* builtInRow(const QString& id)
{
    for (const ContentActionDefinition& definition : ContentActionDefinition::builtIns()) {
        if (definition.id == id)
            return &definition;
    }
    return nullptr;
}

JsonResult<QMap<QString, ContentActionParameterValues>> readParameterMap(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    QMap<QString, ContentActionParameterValues> map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        VENKAL_JSON_TRY(values, ContentActionParameterValues::decode(it.value(), json::joinPath(path, it.key())));
        map.insert(it.key(), values);
    }
    return map;
}

QJsonObject writeParameterMap(const QMap<QString, ContentActionParameterValues>& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value().toJson());
    return object;
}

template <class T> void moveToFront(QList<T>& list, const T& value, int limit)
{
    list.removeAll(value);
    list.prepend(value);
    while (list.size() > limit)
        list.removeLast();
}

} // namespace

ContentActionConfiguration ContentActionConfiguration::defaultConfiguration()
{
    ContentActionConfiguration configuration;
    configuration.orderedActionIDs = builtInIDs();
    configuration.pinnedActionIDs = builtInIDs().mid(0, 4);
    return configuration;
}

JsonResult<ContentActionConfiguration> ContentActionConfiguration::decode(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(object, json::readObject(value, path));
    ContentActionConfiguration configuration;
    VENKAL_JSON_TRY(version, json::readOptional(object, QStringLiteral("schemaVersion"), path, json::readInt64));
    configuration.schemaVersion = int(version.value_or(1));
    VENKAL_JSON_TRY(order, json::readOptional(object, QStringLiteral("orderedActionIDs"), path, json::readStringArray));
    configuration.orderedActionIDs = order.value_or(builtInIDs());
    VENKAL_JSON_TRY(hidden, json::readOptional(object, QStringLiteral("hiddenActionIDs"), path, json::readStringArray));
    for (const QString& id : hidden.value_or(QStringList {}))
        configuration.hiddenActionIDs.insert(id);
    VENKAL_JSON_TRY(pinned, json::readOptional(object, QStringLiteral("pinnedActionIDs"), path, json::readStringArray));
    configuration.pinnedActionIDs = pinned.value_or(QStringList {});
    VENKAL_JSON_TRY(custom, json::readOptional(object, QStringLiteral("customActions"), path, json::readArray));
    const QJsonArray customArray = custom.value_or(QJsonArray {});
    const QString customPath = json::joinPath(path, QStringLiteral("customActions"));
    for (qsizetype i = 0; i < customArray.size(); ++i) {
        VENKAL_JSON_TRY(definition,
            ContentActionDefinition::decode(customArray.at(i), customPath + QStringLiteral("[%1]").arg(i)));
        configuration.customActions << definition;
    }
    VENKAL_JSON_TRY(last, json::readOptional(object, QStringLiteral("lastUsedActionID"), path, json::readString));
    configuration.lastUsedActionID = last;
    VENKAL_JSON_TRY(recent, json::readOptional(object, QStringLiteral("recentActionIDs"), path, json::readStringArray));
    configuration.recentActionIDs = recent.value_or(QStringList {});
    VENKAL_JSON_TRY(defaults, json::readOptional(object, QStringLiteral("actionParameterDefaults"), path, readParameterMap));
    configuration.actionParameterDefaults = defaults.value_or(QMap<QString, ContentActionParameterValues> {});
    VENKAL_JSON_TRY(remembered,
        json::readOptional(object, QStringLiteral("rememberedActionParameters"), path, readParameterMap));
    configuration.rememberedActionParameters = remembered.value_or(QMap<QString, ContentActionParameterValues> {});
    VENKAL_JSON_TRY(languages, json::readOptional(object, QStringLiteral("recentTargetLanguages"), path, json::readArray));
    const QJsonArray languageArray = languages.value_or(QJsonArray {});
    for (qsizetype i = 0; i < languageArray.size(); ++i) {
        VENKAL_JSON_TRY(language, json::readRawValue<TranslationTargetLanguage>(languageArray.at(i),
                                      json::joinPath(path, QStringLiteral("recentTargetLanguages"))
                                          + QStringLiteral("[%1]").arg(i)));
        configuration.recentTargetLanguages << language;
    }
    return configuration;
}

QJsonObject ContentActionConfiguration::toJson() const
{
    QJsonArray custom;
    for (const ContentActionDefinition& definition : customActions)
        custom.append(definition.toJson());
    QStringList hidden(hiddenActionIDs.begin(), hiddenActionIDs.end());
    hidden.sort();
    QJsonArray languages;
    for (const TranslationTargetLanguage language : recentTargetLanguages)
        languages.append(rawValue(language));
    QJsonObject object {
        { QStringLiteral("schemaVersion"), schemaVersion },
        { QStringLiteral("orderedActionIDs"), QJsonArray::fromStringList(orderedActionIDs) },
        { QStringLiteral("hiddenActionIDs"), QJsonArray::fromStringList(hidden) },
        { QStringLiteral("pinnedActionIDs"), QJsonArray::fromStringList(pinnedActionIDs) },
        { QStringLiteral("customActions"), custom },
        { QStringLiteral("recentActionIDs"), QJsonArray::fromStringList(recentActionIDs) },
        { QStringLiteral("actionParameterDefaults"), writeParameterMap(actionParameterDefaults) },
        { QStringLiteral("rememberedActionParameters"), writeParameterMap(rememberedActionParameters) },
        { QStringLiteral("recentTargetLanguages"), languages },
    };
    if (lastUsedActionID)
        object.insert(QStringLiteral("lastUsedActionID"), *lastUsedActionID);
    return object;
}

ContentActionConfiguration ContentActionConfiguration::of(const ExpressionWorkspace& workspace)
{
    const QJsonValue stored = workspace.otherFields.value(configurationKey);
    if (stored.isUndefined() || stored.isNull())
        return defaultConfiguration().normalized();
    return decode(stored, configurationKey).valueOr(defaultConfiguration()).normalized();
}

ExpressionWorkspace ContentActionConfiguration::storedIn(const ExpressionWorkspace& workspace) const
{
    ExpressionWorkspace changed = workspace;
    changed.otherFields.insert(configurationKey, toJson());
    return changed;
}

ContentActionConfiguration ContentActionConfiguration::normalized() const
{
    ContentActionConfiguration result;
    // 1. Custom actions: cleaned, unique, the user's own at most 20 and with an instruction.
    QSet<QString> seen;
    int retainedOwn = 0;
    for (const ContentActionDefinition& stored : customActions) {
        const ContentActionDefinition definition = stored.normalized();
        if (definition.origin == ContentActionOrigin::builtIn || definition.id.isEmpty() || definition.title.isEmpty())
            continue;
        if (seen.contains(definition.id))
            continue;
        seen.insert(definition.id);
        if (definition.origin == ContentActionOrigin::official) {
            result.customActions << definition;
            continue;
        }
        if (retainedOwn < 20 && !definition.instruction.isEmpty()) {
            result.customActions << definition;
            ++retainedOwn;
        }
    }
    // 2. Known ids. Membership goes through sets: a long-used account lists a hundred actions
    // and more, and a refresh normalizes once per withdrawn one.
    QStringList known = builtInIDs();
    QSet<QString> knownSet(known.cbegin(), known.cend());
    QStringList customIDs;
    for (const ContentActionDefinition& definition : result.customActions)
        customIDs << definition.id;
    for (const QString& id : customIDs) {
        if (!knownSet.contains(id)) {
            known << id;
            knownSet.insert(id);
        }
    }
    // 3. Order.
    QStringList order;
    QSet<QString> ordered;
    const auto appendOnce = [](QStringList& list, QSet<QString>& listed, const QString& id) {
        if (!listed.contains(id)) {
            list << id;
            listed.insert(id);
        }
    };
    for (const QString& id : orderedActionIDs) {
        if (knownSet.contains(id))
            appendOnce(order, ordered, id);
    }
    for (const QString& id : builtInIDs())
        appendOnce(order, ordered, id);
    for (const QString& id : customIDs)
        appendOnce(order, ordered, id);
    // 4. A configuration from before the current layout puts its recent actions first, once.
    if (schemaVersion <= 1) {
        QStringList upgraded;
        QSet<QString> upgradedSet;
        for (const QString& id : recentActionIDs) {
            if (knownSet.contains(id))
                appendOnce(upgraded, upgradedSet, id);
        }
        for (const QString& id : order)
            appendOnce(upgraded, upgradedSet, id);
        order = upgraded;
    }
    result.orderedActionIDs = order;
    // 5. Hidden.
    for (const QString& id : hiddenActionIDs) {
        if (knownSet.contains(id))
            result.hiddenActionIDs.insert(id);
    }
    // 6. Pinned: known, shown, in list order, four at most.
    QStringList pinned;
    for (const QString& id : pinnedActionIDs) {
        if (knownSet.contains(id) && !result.hiddenActionIDs.contains(id) && !pinned.contains(id))
            pinned << id;
    }
    std::sort(pinned.begin(), pinned.end(),
        [&order](const QString& a, const QString& b) { return order.indexOf(a) < order.indexOf(b); });
    result.pinnedActionIDs = pinned.mid(0, 4);
    // 7.-9. The last use and the recents name panel actions only.
    QSet<QString> panelIDs;
    for (const ContentActionDefinition& definition : result.hudOrderedActions())
        panelIDs.insert(definition.id);
    if (lastUsedActionID && panelIDs.contains(*lastUsedActionID))
        result.lastUsedActionID = lastUsedActionID;
    for (const QString& id : recentActionIDs) {
        if (panelIDs.contains(id) && !result.recentActionIDs.contains(id))
            result.recentActionIDs << id;
    }
    // 10. Parameter maps reduced to their actions' kinds.
    const auto reduce = [&result, &knownSet](const QMap<QString, ContentActionParameterValues>& map) {
        QMap<QString, ContentActionParameterValues> reduced;
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!knownSet.contains(it.key()))
                continue;
            ContentActionKind kind = ContentActionKind::customText;
            if (const ContentActionDefinition* row = builtInRow(it.key())) {
                kind = row->kind;
            } else {
                for (const ContentActionDefinition& definition : result.customActions) {
                    if (definition.id == it.key()) {
                        kind = definition.kind;
                        break;
                    }
                }
            }
            const ContentActionParameterValues values = it.value().filtered(kind);
            if (!values.isEmpty())
                reduced.insert(it.key(), values);
        }
        return reduced;
    };
    result.actionParameterDefaults = reduce(actionParameterDefaults);
    result.rememberedActionParameters = reduce(rememberedActionParameters);
    // 11. Recent target languages.
    for (const TranslationTargetLanguage language : recentTargetLanguages) {
        if (!result.recentTargetLanguages.contains(language))
            result.recentTargetLanguages << language;
    }
    result.recentTargetLanguages = result.recentTargetLanguages.mid(0, 4);
    result.schemaVersion = 2;
    return result;
}

QList<ContentActionDefinition> ContentActionConfiguration::allActions() const
{
    // The first custom action of each id, as a scan from the front finds it.
    QHash<QString, qsizetype> customIndex;
    customIndex.reserve(customActions.size());
    for (qsizetype i = 0; i < customActions.size(); ++i) {
        if (!customIndex.contains(customActions.at(i).id))
            customIndex.insert(customActions.at(i).id, i);
    }
    QList<ContentActionDefinition> actions;
    actions.reserve(orderedActionIDs.size());
    for (const QString& id : orderedActionIDs) {
        if (const ContentActionDefinition* row = builtInRow(id)) {
            actions << *row;
            continue;
        }
        if (const auto found = customIndex.constFind(id); found != customIndex.constEnd())
            actions << customActions.at(*found);
    }
    return actions;
}

QList<ContentActionDefinition> ContentActionConfiguration::visibleActions() const
{
    QList<ContentActionDefinition> actions;
    for (const ContentActionDefinition& definition : allActions()) {
        if (!hiddenActionIDs.contains(definition.id))
            actions << definition;
    }
    return actions;
}

QList<ContentActionDefinition> ContentActionConfiguration::hudOrderedActions() const
{
    QList<ContentActionDefinition> actions;
    for (const ContentActionDefinition& definition : visibleActions()) {
        if (definition.isEnabled)
            actions << definition;
    }
    return actions;
}

QList<ContentActionDefinition> ContentActionConfiguration::hudOrderedActions(const DiscoverState& discover) const
{
    QList<ContentActionDefinition> actions;
    for (const ContentActionDefinition& definition : hudOrderedActions()) {
        if (definition.origin != ContentActionOrigin::official || isCurrentSmartActionsOfficialItem(discover, definition.id))
            actions << definition;
    }
    return actions;
}

std::optional<ContentActionDefinition> ContentActionConfiguration::preferredHUDAction(const DiscoverState& discover) const
{
    const QList<ContentActionDefinition> actions = hudOrderedActions(discover);
    for (const ContentActionDefinition& definition : actions) {
        if (lastUsedActionID && definition.id == *lastUsedActionID)
            return definition;
    }
    if (actions.isEmpty())
        return std::nullopt;
    return actions.first();
}

std::optional<ContentActionDefinition> ContentActionConfiguration::hudActionForSubmission(
    const QString& selectedID, const DiscoverState& discover) const
{
    for (const ContentActionDefinition& definition : hudOrderedActions(discover)) {
        if (definition.id == selectedID)
            return definition;
    }
    return std::nullopt;
}

int ContentActionConfiguration::userAuthoredActionCount() const
{
    return int(std::count_if(customActions.begin(), customActions.end(),
        [](const ContentActionDefinition& definition) { return definition.origin != ContentActionOrigin::official; }));
}

ContentActionParameterValues ContentActionConfiguration::effectiveParameters(
    const ContentActionDefinition& definition, TranslationTargetLanguage translationTargetLanguage) const
{
    const ContentActionParameterValues base
        = ContentActionParameterValues::defaults(definition.kind, translationTargetLanguage);
    const ContentActionParameterValues stored = actionParameterDefaults.value(definition.id).over(base);
    return rememberedActionParameters.value(definition.id).over(stored).filtered(definition.kind);
}

void ContentActionConfiguration::moveAction(const QString& id, int index)
{
    *this = normalized();
    if (!orderedActionIDs.contains(id))
        return;
    orderedActionIDs.removeAll(id);
    orderedActionIDs.insert(std::clamp(index, 0, int(orderedActionIDs.size())), id);
    *this = normalized();
}

void ContentActionConfiguration::setHidden(bool hidden, const QString& id)
{
    if (hidden) {
        hiddenActionIDs.insert(id);
        pinnedActionIDs.removeAll(id);
    } else {
        hiddenActionIDs.remove(id);
    }
    *this = normalized();
}

void ContentActionConfiguration::resetBuiltInActions()
{
    *this = normalized();
    const QStringList builtIns = builtInIDs();
    int next = 0;
    for (QString& id : orderedActionIDs) {
        if (builtIns.contains(id))
            id = builtIns.at(next++);
    }
    QStringList pinned = defaultConfiguration().pinnedActionIDs;
    for (const QString& id : builtIns) {
        hiddenActionIDs.remove(id);
        actionParameterDefaults.remove(id);
        rememberedActionParameters.remove(id);
    }
    for (const QString& id : pinnedActionIDs) {
        if (!builtIns.contains(id))
            pinned << id;
    }
    pinnedActionIDs = pinned;
    *this = normalized();
}

void ContentActionConfiguration::rememberUsedAction(const QString& id)
{
    *this = normalized();
    bool onPanel = false;
    for (const ContentActionDefinition& definition : hudOrderedActions())
        onPanel = onPanel || definition.id == id;
    if (!onPanel)
        return;
    lastUsedActionID = id;
    moveToFront(recentActionIDs, id, 20);
}

void ContentActionConfiguration::rememberExecutedParameters(
    const ContentActionParameterValues& values, const ContentActionDefinition& definition)
{
    const ContentActionParameterValues reduced = values.filtered(definition.kind);
    if (reduced.isEmpty()) {
        rememberedActionParameters.remove(definition.id);
        return;
    }
    rememberedActionParameters.insert(definition.id, reduced);
    if (reduced.targetLanguage)
        moveToFront(recentTargetLanguages, *reduced.targetLanguage, 4);
}

bool isCurrentSmartActionsOfficialItem(const DiscoverState& discover, const QString& id)
{
    const AddedOfficialItem* item = discover.addedItem(id);
    if (!item || item->needsReAdd || !item->isEnabled || !discover.cachedCatalog)
        return false;
    const OfficialCatalogEntry* entry = discover.cachedCatalog->entry(id);
    return entry && entry->host == QLatin1String("smart_actions");
}

void ContentActionConfiguration::upsertCustomAction(const ContentActionDefinition& definition)
{
    ContentActionDefinition stored = definition;
    if (stored.origin != ContentActionOrigin::connector)
        stored.origin = ContentActionOrigin::custom;
    bool replaced = false;
    for (ContentActionDefinition& existing : customActions) {
        if (existing.id == stored.id) {
            existing = stored;
            replaced = true;
        }
    }
    if (!replaced) {
        customActions << stored;
        if (!orderedActionIDs.contains(stored.id))
            orderedActionIDs << stored.id;
    }
    *this = normalized();
}

void ContentActionConfiguration::removeCustomAction(const QString& id)
{
    customActions.removeIf([&id](const ContentActionDefinition& definition) { return definition.id == id; });
    orderedActionIDs.removeAll(id);
    hiddenActionIDs.remove(id);
    pinnedActionIDs.removeAll(id);
    recentActionIDs.removeAll(id);
    if (lastUsedActionID == id)
        lastUsedActionID.reset();
    actionParameterDefaults.remove(id);
    rememberedActionParameters.remove(id);
    *this = normalized();
}

void ContentActionConfiguration::upsertOfficialAction(const QString& id, const QString& title, const QString& systemImageName)
{
    *this = normalized();
    ContentActionDefinition definition;
    definition.id = id;
    definition.version = 1;
    definition.origin = ContentActionOrigin::official;
    definition.kind = ContentActionKind::official;
    definition.title = title;
    definition.systemImageName = systemImageName;
    definition.outputMode = ContentActionOutputMode::text;
    definition.isEnabled = true;
    for (ContentActionDefinition& existing : customActions) {
        if (existing.id != id)
            continue;
        if (existing.origin != ContentActionOrigin::official)
            return;
        definition.isEnabled = existing.isEnabled;
        existing = definition;
        *this = normalized();
        return;
    }
    if (builtInIDs().contains(id))
        return;
    customActions << definition;
    orderedActionIDs << id;
    *this = normalized();
}

void ContentActionConfiguration::removeOfficialAction(const QString& id)
{
    const bool official = std::any_of(customActions.cbegin(), customActions.cend(),
        [&id](const ContentActionDefinition& definition) { return definition.id == id && definition.origin == ContentActionOrigin::official; });
    if (!official)
        return;
    customActions.removeIf([&id](const ContentActionDefinition& definition) { return definition.id == id; });
    orderedActionIDs.removeAll(id);
    pinnedActionIDs.removeAll(id);
    hiddenActionIDs.remove(id);
    *this = normalized();
}

} // namespace venkal
