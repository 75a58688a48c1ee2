#include "app/assistants/workspace/expression_workspace.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/text/expression_json_values.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>

namespace venkal {

namespace {

const QString profileKey = QStringLiteral("profile");
const QString hasCompletedOnboardingKey = QStringLiteral("hasCompletedOnboarding");
const QString hasDismissedOnboardingKey = QStringLiteral("hasDismissedOnboarding");
const QString onboardingProgressKey = QStringLiteral("onboardingProgress");
const QString inputPreferencesKey = QStringLiteral("inputPreferences");
const QString pendingRemoteDeletedAgentIDsKey = QStringLiteral("pendingRemoteDeletedAgentIDs");
const QString pendingRemoteDeleteBasesKey = QStringLiteral("pendingRemoteDeleteBases");
const QString agentsKey = QStringLiteral("agents");
const QString selectedAgentIDKey = QStringLiteral("selectedAgentID");
const QString discoverKey = QStringLiteral("discover");
const QString commonTextsKey = QStringLiteral("commonTexts");

const QString stepRawValueKey = QStringLiteral("stepRawValue");
const QString draftProfileKey = QStringLiteral("draftProfile");
const QString connectorFlagKey = QStringLiteral("shouldOpenVoiceWorkflowConnectorAfterOnboarding");

// Names compared as the user reads them: by the locale's collation, ignoring case.
class NameOrder {
public:
    NameOrder() { m_collator.setCaseSensitivity(Qt::CaseInsensitive); }
    int compare(const QString& a, const QString& b) const { return m_collator.compare(a, b); }

private:
    QCollator m_collator;
};

void sortByDisplayOrder(QList<ExpressionAgent>& agents)
{
    const NameOrder names;
    std::stable_sort(agents.begin(), agents.end(), [&](const ExpressionAgent& a, const ExpressionAgent& b) {
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return names.compare(a.name, b.name) < 0;
    });
}

// The order of lists stored before every assistant had a place: built-ins first in their
// default order, then the others by creation and name.
void sortByLegacyOrder(QList<ExpressionAgent>& agents)
{
    QList<QUuid> defaultOrder;
    for (const BuiltInExpressionAgentKind kind : built_in_expression_agent_kind::allCases)
        defaultOrder.append(built_in_expression_agent_kind::id(kind));
    const auto builtInPosition = [&](const QUuid& id) { return std::max<qsizetype>(defaultOrder.indexOf(id), 0); };

    const NameOrder names;
    std::stable_sort(agents.begin(), agents.end(), [&](const ExpressionAgent& a, const ExpressionAgent& b) {
        if (a.isBuiltIn != b.isBuiltIn)
            return a.isBuiltIn;
        if (a.isBuiltIn)
            return builtInPosition(a.id) < builtInPosition(b.id);
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        return names.compare(a.name, b.name) < 0;
    });
}

bool isOptionC(const Hotkey& hotkey)
{
    return hotkey.keyCode == 8 && hotkey.modifiers == Hotkey::option;
}

bool isMessagePolishBuiltIn(const ExpressionAgent& agent)
{
    return agent.isBuiltIn
        && built_in_expression_agent_kind::fromAgentID(agent.id) == BuiltInExpressionAgentKind::messagePolish;
}

// Walks the list in order, the built-in shortcut migration applied first: a shortcut that is invalid, Option+C, a double tap of Command on
// anything but the AI dictation assistant, or already taken by an earlier assistant is
// switched off.
void switchOffUnusableShortcuts(QList<ExpressionAgent>& agents)
{
    QSet<Hotkey> inUse;
    for (ExpressionAgent& agent : agents) {
        agent = agent.applyingBuiltInShortcutMigration();
        const Hotkey shortcut = agent.shortcut;
        if (shortcut.isOff())
            continue;
        const bool misplacedDoubleTapCommand = shortcut == Hotkey::doubleTapCommand() && !isMessagePolishBuiltIn(agent);
        if (shortcut.validationIssue() || isOptionC(shortcut) || misplacedDoubleTapCommand
            || inUse.contains(shortcut)) {
            agent.shortcut = Hotkey::off();
            continue;
        }
        inUse.insert(shortcut);
    }
}

// Trimmed, blank ones dropped, in listing order and numbered from 0.
QList<CommonTextSnippet> workspaceNormalizedSnippets(const QList<CommonTextSnippet>& snippets)
{
    QList<CommonTextSnippet> kept;
    kept.reserve(snippets.size());
    for (CommonTextSnippet snippet : snippets) {
        snippet.title = snippet.title.trimmed();
        snippet.body = snippet.body.trimmed();
        if (snippet.isValid())
            kept.append(std::move(snippet));
    }
    kept = CommonTextSnippet::ordered(std::move(kept));
    for (qsizetype i = 0; i < kept.size(); ++i)
        kept[i].sortOrder = i;
    return kept;
}

bool isBuiltInOrOfficialAgent(const ExpressionAgent& agent)
{
    return agent.isBuiltIn || agent.origin == ExpressionAgentOrigin::officialAgent;
}

} // namespace

JsonResult<ExpressionWorkspace::OnboardingProgress> ExpressionWorkspace::OnboardingProgress::decode(
    const QJsonValue& value, const QString& path)
{
    using namespace json;
    VENKAL_JSON_TRY(object, readObject(value, path));
    OnboardingProgress progress;

    const auto step = presentValue(object, stepRawValueKey);
    if (!step)
        return Unexpected { keyNotFound(joinPath(path, stepRawValueKey)) };
    VENKAL_JSON_TRY(stepRawValue, expression_json::readInt64(*step, joinPath(path, stepRawValueKey)));
    progress.stepRawValue = stepRawValue;

    const auto draft = presentValue(object, draftProfileKey);
    if (!draft)
        return Unexpected { keyNotFound(joinPath(path, draftProfileKey)) };
    VENKAL_JSON_TRY(draftProfile, ExpressionProfile::decode(*draft, joinPath(path, draftProfileKey)));
    progress.draftProfile = draftProfile;

    if (const auto flag = presentValue(object, connectorFlagKey)) {
        VENKAL_JSON_TRY(open, expression_json::readBool(*flag, joinPath(path, connectorFlagKey)));
        progress.shouldOpenVoiceWorkflowConnectorAfterOnboarding = open;
    }
    return progress;
}

QJsonObject ExpressionWorkspace::OnboardingProgress::toJson() const
{
    QJsonObject object { { stepRawValueKey, double(stepRawValue) }, { draftProfileKey, draftProfile.toJson() } };
    if (shouldOpenVoiceWorkflowConnectorAfterOnboarding)
        object.insert(connectorFlagKey, *shouldOpenVoiceWorkflowConnectorAfterOnboarding);
    return object;
}

ExpressionWorkspace ExpressionWorkspace::defaultWorkspace(InterfaceLanguage language)
{
    ExpressionWorkspace workspace;
    workspace.agents = ExpressionAgent::defaultBuiltIns(language);
    if (!workspace.agents.isEmpty())
        workspace.selectedAgentID = workspace.agents.first().id;
    return workspace;
}

JsonResult<ExpressionWorkspace> ExpressionWorkspace::decode(
    const QJsonValue& value, const QString& path, const QDateTime& decodedAt, QStringList* skippedAgents, QStringList* leftOut)
{
    using namespace json;
    VENKAL_JSON_TRY(object, readObject(value, path));
    ExpressionWorkspace workspace;

    if (const auto v = presentValue(object, profileKey)) {
        VENKAL_JSON_TRY(profile, ExpressionProfile::decode(*v, joinPath(path, profileKey)));
        workspace.profile = profile;
    }
    if (const auto v = presentValue(object, hasCompletedOnboardingKey)) {
        VENKAL_JSON_TRY(flag, expression_json::readBool(*v, joinPath(path, hasCompletedOnboardingKey)));
        workspace.hasCompletedOnboarding = flag;
    }
    if (const auto v = presentValue(object, hasDismissedOnboardingKey)) {
        VENKAL_JSON_TRY(flag, expression_json::readBool(*v, joinPath(path, hasDismissedOnboardingKey)));
        workspace.hasDismissedOnboarding = flag;
    }
    if (const auto v = presentValue(object, onboardingProgressKey)) {
        VENKAL_JSON_TRY(progress, OnboardingProgress::decode(*v, joinPath(path, onboardingProgressKey)));
        workspace.onboardingProgress = progress;
    }
    if (const auto v = presentValue(object, inputPreferencesKey)) {
        VENKAL_JSON_TRY(preferences, ExpressionInputPreferences::decode(*v, joinPath(path, inputPreferencesKey)));
        workspace.inputPreferences = preferences;
    }
    if (const auto v = presentValue(object, agentsKey)) {
        const QString agentsPath = joinPath(path, agentsKey);
        if (!v->isArray())
            return Unexpected { typeMismatch(agentsPath, "Array") };
        const QJsonArray array = v->toArray();
        // Each assistant stands on its own: one that does not decode is kept as stored, and
        // the user's other assistants are read as usual.
        for (qsizetype i = 0; i < array.size(); ++i) {
            JsonResult<ExpressionAgent> agent
                = ExpressionAgent::decode(array.at(i), agentsPath + QStringLiteral("[%1]").arg(i), decodedAt);
            if (agent) {
                workspace.agents.append(std::move(agent).value());
                continue;
            }
            workspace.unreadAgents.append(array.at(i));
            if (skippedAgents)
                skippedAgents->append(agent.error().description());
        }
    } else {
        workspace.agents = ExpressionAgent::defaultBuiltIns();
    }
    if (const auto v = presentValue(object, selectedAgentIDKey)) {
        VENKAL_JSON_TRY(selected, expression_json::readUuid(*v, joinPath(path, selectedAgentIDKey)));
        workspace.selectedAgentID = selected;
    }
    if (const auto v = presentValue(object, pendingRemoteDeletedAgentIDsKey)) {
        const QString idsPath = joinPath(path, pendingRemoteDeletedAgentIDsKey);
        if (!v->isArray())
            return Unexpected { typeMismatch(idsPath, "Array") };
        const QJsonArray array = v->toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            VENKAL_JSON_TRY(id, expression_json::readUuid(array.at(i), idsPath + QStringLiteral("[%1]").arg(i)));
            workspace.pendingRemoteDeletedAgentIDs.insert(id);
        }
    }
    if (const auto v = presentValue(object, pendingRemoteDeleteBasesKey); v && v->isObject()) {
        // A damaged entry only loses the comparison for its removal, never the workspace.
        const QJsonObject bases = v->toObject();
        for (auto it = bases.begin(); it != bases.end(); ++it) {
            const QUuid id(it.key());
            const QJsonObject entry = it.value().toObject();
            if (id.isNull() || !workspace.pendingRemoteDeletedAgentIDs.contains(id) || !entry.value(QStringLiteral("copyDigest")).isString())
                continue;
            PendingRemoteDeleteBasis basis;
            basis.copyDigest = entry.value(QStringLiteral("copyDigest")).toString();
            if (const QJsonValue time = entry.value(QStringLiteral("remoteUpdatedAt")); !time.isUndefined() && !time.isNull()) {
                if (JsonResult<QDateTime> read = expression_json::readDate(time, {}))
                    basis.remoteUpdatedAt = *read;
            }
            if (const QJsonValue sent = entry.value(QStringLiteral("unansweredCopyDigest")); sent.isString())
                basis.unansweredCopyDigest = sent.toString();
            if (const QJsonValue name = entry.value(QStringLiteral("name")); name.isString())
                basis.name = name.toString();
            workspace.pendingRemoteDeleteBases.insert(id, basis);
        }
    }
    if (const auto v = presentValue(object, discoverKey)) {
        VENKAL_JSON_TRY(discover, DiscoverState::decode(*v, joinPath(path, discoverKey), leftOut));
        workspace.discover = discover;
    }

    if (const auto v = presentValue(object, commonTextsKey)) {
        const QString snippetsPath = joinPath(path, commonTextsKey);
        if (!v->isArray())
            return Unexpected { typeMismatch(snippetsPath, "Array") };
        // Like the assistants, each snippet stands on its own; one that does not decode is
        // kept as it was stored.
        const QJsonArray array = v->toArray();
        QJsonArray unread;
        for (qsizetype i = 0; i < array.size(); ++i) {
            JsonResult<CommonTextSnippet> snippet
                = CommonTextSnippet::decode(array.at(i), snippetsPath + QStringLiteral("[%1]").arg(i));
            if (snippet)
                workspace.commonTexts.append(std::move(snippet).value());
            else
                unread.append(array.at(i));
        }
        workspace.unreadCommonTexts = unread;
    }

    for (const QString& key : { profileKey, hasCompletedOnboardingKey, hasDismissedOnboardingKey, onboardingProgressKey,
             inputPreferencesKey, agentsKey, selectedAgentIDKey, pendingRemoteDeletedAgentIDsKey,
             pendingRemoteDeleteBasesKey, discoverKey, commonTextsKey })
        object.remove(key);
    workspace.otherFields = object;
    return workspace;
}

JsonResult<ExpressionWorkspace> ExpressionWorkspace::decode(const QByteArray& document, QStringList* skippedAgents, QStringList* leftOut)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected { json::dataCorrupted(
            {}, QStringLiteral("The given data was not valid JSON. (%1)").arg(error.errorString())) };
    if (!parsed.isObject())
        return Unexpected { json::typeMismatch({}, "Dictionary") };
    return decode(QJsonValue(parsed.object()), {}, QDateTime::currentDateTimeUtc(), skippedAgents, leftOut);
}

QJsonObject ExpressionWorkspace::toJson() const
{
    QJsonObject object = otherFields;
    object.insert(profileKey, profile.toJson());
    object.insert(hasCompletedOnboardingKey, hasCompletedOnboarding);
    object.insert(hasDismissedOnboardingKey, hasDismissedOnboarding);
    if (onboardingProgress)
        object.insert(onboardingProgressKey, onboardingProgress->toJson());
    object.insert(inputPreferencesKey, inputPreferences.toJson());
    QJsonArray agentArray;
    for (const ExpressionAgent& agent : agents)
        agentArray.append(agent.toJson());
    for (const QJsonValue& unread : unreadAgents)
        agentArray.append(unread);
    object.insert(agentsKey, agentArray);
    object.insert(selectedAgentIDKey,
        selectedAgentID ? expression_json::uuidValue(*selectedAgentID) : QJsonValue(QJsonValue::Null));
    // Sorted so that equal sets always give the same document.
    QList<QUuid> pending(pendingRemoteDeletedAgentIDs.cbegin(), pendingRemoteDeletedAgentIDs.cend());
    std::sort(pending.begin(), pending.end());
    QJsonArray pendingArray;
    for (const QUuid& id : pending)
        pendingArray.append(expression_json::uuidValue(id));
    object.insert(pendingRemoteDeletedAgentIDsKey, pendingArray);
    QJsonObject bases;
    for (const QUuid& id : pending) {
        const auto basis = pendingRemoteDeleteBases.constFind(id);
        if (basis == pendingRemoteDeleteBases.constEnd())
            continue;
        QJsonObject entry { { QStringLiteral("copyDigest"), basis->copyDigest } };
        if (basis->remoteUpdatedAt)
            entry.insert(QStringLiteral("remoteUpdatedAt"), expression_json::dateValue(*basis->remoteUpdatedAt));
        if (basis->unansweredCopyDigest)
            entry.insert(QStringLiteral("unansweredCopyDigest"), *basis->unansweredCopyDigest);
        if (!basis->name.isEmpty())
            entry.insert(QStringLiteral("name"), basis->name);
        bases.insert(expression_json::uuidValue(id).toString(), entry);
    }
    if (!bases.isEmpty())
        object.insert(pendingRemoteDeleteBasesKey, bases);
    object.insert(discoverKey, discover.toJson());
    QJsonArray snippetArray;
    for (const CommonTextSnippet& snippet : commonTexts)
        snippetArray.append(snippet.toJson());
    for (const QJsonValue& unread : unreadCommonTexts)
        snippetArray.append(unread);
    object.insert(commonTextsKey, snippetArray);
    return object;
}

QList<CommonTextSnippet> ExpressionWorkspace::orderedCommonTexts() const
{
    return CommonTextSnippet::ordered(commonTexts);
}

QList<ExpressionAgent> ExpressionWorkspace::orderedAgents() const
{
    QList<ExpressionAgent> ordered = agents;
    sortByDisplayOrder(ordered);
    return ordered;
}

QList<ExpressionAgent> ExpressionWorkspace::userCustomAgents() const
{
    QList<ExpressionAgent> custom = orderedAgents();
    custom.removeIf(isBuiltInOrOfficialAgent);
    return custom;
}

ExpressionWorkspace ExpressionWorkspace::importingRemoteCustomAgents(const QList<ExpressionAgent>& remote) const
{
    ExpressionWorkspace workspace = *this;
    workspace.agents.removeIf([](const ExpressionAgent& agent) { return !isBuiltInOrOfficialAgent(agent); });
    for (qsizetype i = 0; i < remote.size(); ++i) {
        ExpressionAgent copy = remote[i];
        copy.sortOrder = i;
        workspace.agents.append(std::move(copy));
    }
    const bool selectionExists = selectedAgentID
        && std::any_of(workspace.agents.cbegin(), workspace.agents.cend(),
            [&](const ExpressionAgent& agent) { return agent.id == *selectedAgentID; });
    if (!selectionExists) {
        const QList<ExpressionAgent> ordered = workspace.orderedAgents();
        workspace.selectedAgentID = ordered.isEmpty() ? std::nullopt : std::optional<QUuid>(ordered.first().id);
    }
    return workspace;
}

bool ExpressionWorkspace::hotkeysChanged(const ExpressionWorkspace& other) const
{
    const QList<ExpressionAgent> mine = orderedAgents();
    const QList<ExpressionAgent> theirs = other.orderedAgents();
    if (mine.size() != theirs.size())
        return true;
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (mine[i].id != theirs[i].id)
            return true;
    }
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (mine[i].shortcut != theirs[i].shortcut)
            return true;
    }
    return false;
}

ExpressionWorkspace ExpressionWorkspace::normalized() const
{
    ExpressionWorkspace workspace = *this;

    QList<ExpressionAgent> list;
    const QSet<QUuid>& moved = built_in_expression_agent_kind::legacyOfficialMarketMovedIDs();
    for (const ExpressionAgent& agent : agents) {
        if (agent.isBuiltIn && moved.contains(agent.id))
            continue;
        list.append(agent.normalized());
    }

    const QList<ExpressionAgent> defaults = ExpressionAgent::defaultBuiltIns();
    for (auto it = defaults.crbegin(); it != defaults.crend(); ++it) {
        const QUuid id = it->id;
        if (std::none_of(list.cbegin(), list.cend(), [&](const ExpressionAgent& agent) { return agent.id == id; }))
            list.prepend(*it);
    }

    if (std::any_of(list.cbegin(), list.cend(), [](const ExpressionAgent& agent) { return agent.sortOrder < 0; }))
        sortByLegacyOrder(list);
    else
        sortByDisplayOrder(list);
    for (qsizetype i = 0; i < list.size(); ++i)
        list[i].sortOrder = i;

    switchOffUnusableShortcuts(list);

    const bool selectionExists = selectedAgentID
        && std::any_of(list.cbegin(), list.cend(), [&](const ExpressionAgent& a) { return a.id == *selectedAgentID; });
    if (!selectionExists)
        workspace.selectedAgentID = list.isEmpty() ? std::nullopt : std::optional<QUuid>(list.first().id);

    workspace.profile = profile.normalized();
    if (workspace.onboardingProgress) {
        workspace.onboardingProgress->draftProfile = workspace.onboardingProgress->draftProfile.normalized();
        if (workspace.onboardingProgress->shouldOpenVoiceWorkflowConnectorAfterOnboarding != true)
            workspace.onboardingProgress->shouldOpenVoiceWorkflowConnectorAfterOnboarding = std::nullopt;
    }
    workspace.commonTexts = workspaceNormalizedSnippets(commonTexts);

    workspace.agents = list;
    return workspace;
}

} // namespace venkal
