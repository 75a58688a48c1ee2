#include "app/assistants/agents/expression_agent.h"

#include "account/backend/text/grapheme_text.h"
#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/assistants/builtin/expression_agent_texts.h"
#include "app/assistants/text/expression_json_values.h"
#include "app/localization/venkal_copy.h"

#include <QJsonArray>
#include <QStringList>

namespace venkal {

namespace expression_agent_mode {

QString title(ExpressionAgentMode mode, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const VenkalCopy copy(language, catalog);
    switch (mode) {
    case ExpressionAgentMode::polish:
        return copy.text(QStringLiteral("语音输入"), QStringLiteral("AI Dictation"));
    case ExpressionAgentMode::reply:
        return copy.text(QStringLiteral("智能回复"), QStringLiteral("Smart Reply"));
    case ExpressionAgentMode::translate:
        return copy.text(QStringLiteral("语音翻译"), QStringLiteral("Voice Translation"));
    case ExpressionAgentMode::write:
        return copy.text(QStringLiteral("专业写作工作流"), QStringLiteral("Writing Workflow"));
    case ExpressionAgentMode::smartProcessing:
        return interface_language::textInRow(language,
            { "Smart Actions", "Acciones IA", "KI-Aktionen", "Actions IA", "Ações IA", "智能操作", "AIアクション",
                "스마트 액션" });
    case ExpressionAgentMode::workflow:
        return interface_language::textInRow(language,
            { "Vozudi Ridi", "Comandos de voz", "Sprachbefehle", "Commande vocale", "Comandos de voz", "语音指令",
                "音声コマンド", "음성 명령" });
    }
    return QString();
}

const std::array<ExpressionAgentMode, 4>& customCases()
{
    static constexpr std::array<ExpressionAgentMode, 4> cases { ExpressionAgentMode::write,
        ExpressionAgentMode::workflow, ExpressionAgentMode::polish, ExpressionAgentMode::translate };
    return cases;
}

bool isAvailableForCustomAgents(ExpressionAgentMode mode)
{
    return mode != ExpressionAgentMode::smartProcessing;
}

} // namespace expression_agent_mode

namespace expression_output_length {

QString title(ExpressionOutputLength length, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const VenkalCopy copy(language, catalog);
    switch (length) {
    case ExpressionOutputLength::concise:
        return copy.text(QStringLiteral("短句"), QStringLiteral("Concise"));
    case ExpressionOutputLength::balanced:
        return copy.text(QStringLiteral("平衡"), QStringLiteral("Balanced"));
    case ExpressionOutputLength::detailed:
        return copy.text(QStringLiteral("展开"), QStringLiteral("Detailed"));
    }
    return QString();
}

} // namespace expression_output_length

namespace {

#define VENKAL_AGENT_KEY(field) const QString field##Key = QStringLiteral(#field)
VENKAL_AGENT_KEY(id);
VENKAL_AGENT_KEY(name);
VENKAL_AGENT_KEY(summary);
VENKAL_AGENT_KEY(instructions);
VENKAL_AGENT_KEY(shortcut);
VENKAL_AGENT_KEY(mode);
VENKAL_AGENT_KEY(translationTargetLanguage);
VENKAL_AGENT_KEY(inputLanguage);
VENKAL_AGENT_KEY(replyStyle);
VENKAL_AGENT_KEY(translateStyle);
VENKAL_AGENT_KEY(scenarioHint);
VENKAL_AGENT_KEY(audienceHint);
VENKAL_AGENT_KEY(guardrails);
VENKAL_AGENT_KEY(signaturePhrases);
VENKAL_AGENT_KEY(outputLength);
VENKAL_AGENT_KEY(enhancedPolishEnabled);
VENKAL_AGENT_KEY(dictationMode);
VENKAL_AGENT_KEY(remoteSyncState);
VENKAL_AGENT_KEY(accent);
VENKAL_AGENT_KEY(symbol);
VENKAL_AGENT_KEY(origin);
VENKAL_AGENT_KEY(sourceOfficialAgentID);
VENKAL_AGENT_KEY(sourceOfficialAgentVersion);
VENKAL_AGENT_KEY(sourceTemplateHash);
VENKAL_AGENT_KEY(officialAgentID);
VENKAL_AGENT_KEY(isBuiltIn);
VENKAL_AGENT_KEY(usageCount);
VENKAL_AGENT_KEY(createdAt);
VENKAL_AGENT_KEY(sortOrder);
VENKAL_AGENT_KEY(workflowAppsEnabled);
VENKAL_AGENT_KEY(workflowAllowedConnectorKinds);
VENKAL_AGENT_KEY(remoteUpdatedAt);
VENKAL_AGENT_KEY(remoteUnansweredCopyDigest);
#undef VENKAL_AGENT_KEY

QJsonObject shortcutObject(const Hotkey& hotkey)
{
    return QJsonObject { { QStringLiteral("keyCode"), double(hotkey.keyCode) },
        { QStringLiteral("modifiers"), double(hotkey.modifiers) } };
}

std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

template <class E> QJsonValue optionalRawValue(const std::optional<E>& value)
{
    return value ? QJsonValue(rawValue(*value)) : QJsonValue(QJsonValue::Null);
}

// Reads the key when it is present and not null into `target`; a failure is returned.
template <class Read, class T>
std::optional<JsonDecodingError> readInto(
    const QJsonObject& object, const QString& key, const QString& path, Read&& read, T& target)
{
    const auto present = json::presentValue(object, key);
    if (!present)
        return std::nullopt;
    auto result = read(*present, json::joinPath(path, key));
    if (!result)
        return result.error();
    target = std::move(result).value();
    return std::nullopt;
}

JsonResult<QList<VoiceWorkflowConnectorKind>> readConnectorKinds(const QJsonValue& value, const QString& path)
{
    VENKAL_JSON_TRY(array, json::readArray(value, path));
    QList<VoiceWorkflowConnectorKind> kinds;
    for (qsizetype i = 0; i < array.size(); ++i) {
        VENKAL_JSON_TRY(kind, json::readRawValue<VoiceWorkflowConnectorKind>(array.at(i), path + QStringLiteral("[%1]").arg(i)));
        kinds.append(kind);
    }
    return kinds;
}

// The older texts of one assistant that an earlier version created, and what replaces them.
ExpressionAgent migratedFaithfulOptimizationAssistant(ExpressionAgent agent)
{
    const auto text = [](const char* key) { return expression_agent_texts::text({ "faithfulOptimization", key }); };
    static const QString name = text("name");
    if (agent.name.trimmed() != name)
        return agent;
    const QString trimmedInstructions = agent.instructions.trimmed();
    QString migrated = trimmedInstructions;
    migrated.replace(text("oldInstruction"), text("newInstruction"));
    migrated.replace(text("doubledSentence"), text("singleSentence"));
    const bool isOld = migrated != trimmedInstructions || agent.summary.trimmed() == text("oldSummary")
        || agent.guardrails.trimmed() == text("oldGuardrails");
    if (!isOld)
        return agent;
    agent.summary = text("newSummary");
    agent.instructions = migrated;
    agent.guardrails = text("newGuardrails");
    return agent;
}

} // namespace

JsonResult<ExpressionAgent> ExpressionAgent::decode(
    const QJsonValue& value, const QString& path, const QDateTime& decodedAt)
{
    using namespace json;
    VENKAL_JSON_TRY(object, readObject(value, path));

    ExpressionAgent agent;
    const auto idValue = presentValue(object, idKey);
    if (!idValue)
        return Unexpected { keyNotFound(joinPath(path, idKey)) };
    VENKAL_JSON_TRY(id, expression_json::readUuid(*idValue, joinPath(path, idKey)));
    agent.id = id;
    agent.createdAt = decodedAt;

    const auto text = [](const QJsonValue& v, const QString& p) { return readString(v, p); };
    const auto optionalText = [](const QJsonValue& v, const QString& p) -> JsonResult<std::optional<QString>> {
        VENKAL_JSON_TRY(t, readString(v, p));
        return std::optional<QString>(t);
    };
    const auto boolean = [](const QJsonValue& v, const QString& p) { return expression_json::readBool(v, p); };
    const auto integer = [](const QJsonValue& v, const QString& p) { return expression_json::readInt64(v, p); };
    const auto word = []<class E>(E*) {
        return [](const QJsonValue& v, const QString& p) { return readRawValue<E>(v, p); };
    };
    const auto optionalWord = []<class E>(E*) {
        return [](const QJsonValue& v, const QString& p) -> JsonResult<std::optional<E>> {
            VENKAL_JSON_TRY(w, readRawValue<E>(v, p));
            return std::optional<E>(w);
        };
    };

    std::optional<bool> builtIn;
    std::optional<ExpressionAgentOrigin> storedOrigin;
    std::optional<ExpressionAgentRemoteSyncState> storedSyncState;
    std::optional<bool> storedAppsEnabled;
    std::optional<JsonDecodingError> failure;
    const auto step = [&failure](std::optional<JsonDecodingError> error) {
        if (!failure && error)
            failure = std::move(error);
    };
    step(readInto(object, nameKey, path, text, agent.name));
    step(readInto(object, summaryKey, path, text, agent.summary));
    step(readInto(object, instructionsKey, path, text, agent.instructions));
    step(readInto(object, shortcutKey, path, [](const QJsonValue& v, const QString& p) { return Hotkey::decode(v, p); },
        agent.shortcut));
    step(readInto(object, modeKey, path, word((ExpressionAgentMode*)nullptr), agent.mode));
    step(readInto(object, translationTargetLanguageKey, path, optionalWord((TranslationTargetLanguage*)nullptr),
        agent.translationTargetLanguage));
    step(readInto(object, inputLanguageKey, path, word((ExpressionInputLanguage*)nullptr), agent.inputLanguage));
    step(readInto(object, replyStyleKey, path, optionalWord((SmartReplyStyle*)nullptr), agent.replyStyle));
    step(readInto(object, translateStyleKey, path, optionalWord((SmartTranslateStyle*)nullptr), agent.translateStyle));
    step(readInto(object, scenarioHintKey, path, text, agent.scenarioHint));
    step(readInto(object, audienceHintKey, path, text, agent.audienceHint));
    step(readInto(object, guardrailsKey, path, text, agent.guardrails));
    step(readInto(object, signaturePhrasesKey, path, text, agent.signaturePhrases));
    step(readInto(object, outputLengthKey, path, word((ExpressionOutputLength*)nullptr), agent.outputLength));
    step(readInto(object, dictationModeKey, path, word((DictationMode*)nullptr), agent.dictationMode));
    step(readInto(object, remoteSyncStateKey, path, optionalWord((ExpressionAgentRemoteSyncState*)nullptr),
        storedSyncState));
    step(readInto(object, accentKey, path, word((ExpressionAgentAccent*)nullptr), agent.accent));
    step(readInto(object, symbolKey, path, text, agent.symbol));
    step(readInto(object, originKey, path, optionalWord((ExpressionAgentOrigin*)nullptr), storedOrigin));
    step(readInto(object, sourceOfficialAgentIDKey, path, optionalText, agent.sourceOfficialAgentID));
    step(readInto(object, sourceOfficialAgentVersionKey, path, optionalText, agent.sourceOfficialAgentVersion));
    step(readInto(object, sourceTemplateHashKey, path, optionalText, agent.sourceTemplateHash));
    step(readInto(object, officialAgentIDKey, path, optionalText, agent.officialAgentID));
    step(readInto(object, isBuiltInKey, path,
        [](const QJsonValue& v, const QString& p) -> JsonResult<std::optional<bool>> {
            VENKAL_JSON_TRY(b, expression_json::readBool(v, p));
            return std::optional<bool>(b);
        },
        builtIn));
    step(readInto(object, usageCountKey, path, integer, agent.usageCount));
    step(readInto(object, createdAtKey, path,
        [](const QJsonValue& v, const QString& p) { return expression_json::readDate(v, p); }, agent.createdAt));
    step(readInto(object, sortOrderKey, path, integer, agent.sortOrder));
    step(readInto(object, workflowAppsEnabledKey, path,
        [&boolean](const QJsonValue& v, const QString& p) -> JsonResult<std::optional<bool>> {
            VENKAL_JSON_TRY(b, boolean(v, p));
            return std::optional<bool>(b);
        },
        storedAppsEnabled));
    step(readInto(object, workflowAllowedConnectorKindsKey, path, readConnectorKinds,
        agent.workflowAllowedConnectorKinds));
    step(readInto(object, remoteUpdatedAtKey, path,
        [](const QJsonValue& v, const QString& p) -> JsonResult<std::optional<QDateTime>> {
            VENKAL_JSON_TRY(date, expression_json::readDate(v, p));
            return std::optional<QDateTime>(date);
        },
        agent.remoteUpdatedAt));
    step(readInto(object, remoteUnansweredCopyDigestKey, path, optionalText, agent.remoteUnansweredCopyDigest));
    if (failure)
        return Unexpected { *failure };

    agent.isBuiltIn = builtIn.value_or(false);
    agent.origin = storedOrigin.value_or(agent.isBuiltIn ? ExpressionAgentOrigin::coreBuiltin : ExpressionAgentOrigin::custom);
    agent.remoteSyncState = storedSyncState.value_or(
        agent.isBuiltIn ? ExpressionAgentRemoteSyncState::synced : ExpressionAgentRemoteSyncState::localOnly);
    agent.workflowAppsEnabled = storedAppsEnabled.value_or(
        agent.mode == ExpressionAgentMode::workflow && !builtIn.value_or(false)
        && agent.origin == ExpressionAgentOrigin::custom);
    agent.enhancedPolishEnabled = false;
    return agent;
}

QJsonObject ExpressionAgent::toJson() const
{
    QJsonObject object;
    object.insert(idKey, expression_json::uuidValue(id));
    object.insert(nameKey, name);
    object.insert(summaryKey, summary);
    object.insert(instructionsKey, instructions);
    object.insert(shortcutKey, shortcutObject(shortcut));
    object.insert(modeKey, rawValue(mode));
    object.insert(translationTargetLanguageKey, optionalRawValue(translationTargetLanguage));
    object.insert(inputLanguageKey, rawValue(inputLanguage));
    object.insert(replyStyleKey, optionalRawValue(replyStyle));
    object.insert(translateStyleKey, optionalRawValue(translateStyle));
    object.insert(scenarioHintKey, scenarioHint);
    object.insert(audienceHintKey, audienceHint);
    object.insert(guardrailsKey, guardrails);
    object.insert(signaturePhrasesKey, signaturePhrases);
    object.insert(outputLengthKey, rawValue(outputLength));
    object.insert(enhancedPolishEnabledKey, false);
    object.insert(dictationModeKey, rawValue(dictationMode));
    object.insert(remoteSyncStateKey, rawValue(remoteSyncState));
    object.insert(accentKey, rawValue(accent));
    object.insert(symbolKey, symbol);
    object.insert(originKey, rawValue(origin));
    const std::pair<const QString*, const std::optional<QString>*> optionalTexts[] = {
        { &sourceOfficialAgentIDKey, &sourceOfficialAgentID },
        { &sourceOfficialAgentVersionKey, &sourceOfficialAgentVersion },
        { &sourceTemplateHashKey, &sourceTemplateHash }, { &officialAgentIDKey, &officialAgentID } };
    for (const auto& [key, value] : optionalTexts) {
        if (*value)
            object.insert(*key, **value);
    }
    object.insert(isBuiltInKey, isBuiltIn);
    object.insert(usageCountKey, double(usageCount));
    object.insert(createdAtKey, expression_json::dateValue(createdAt));
    object.insert(sortOrderKey, double(sortOrder));
    object.insert(workflowAppsEnabledKey, workflowAppsEnabled);
    QJsonArray kinds;
    for (const VoiceWorkflowConnectorKind kind : workflowAllowedConnectorKinds)
        kinds.append(rawValue(kind));
    object.insert(workflowAllowedConnectorKindsKey, kinds);
    if (remoteUpdatedAt)
        object.insert(remoteUpdatedAtKey, expression_json::dateValue(*remoteUpdatedAt));
    if (remoteUnansweredCopyDigest)
        object.insert(remoteUnansweredCopyDigestKey, *remoteUnansweredCopyDigest);
    return object;
}

ExpressionAgent ExpressionAgent::newCustomDraft()
{
    ExpressionAgent agent;
    agent.id = QUuid::createUuid();
    agent.createdAt = QDateTime::currentDateTimeUtc();
    agent.mode = ExpressionAgentMode::write;
    agent.accent = ExpressionAgentAccent::amber;
    agent.symbol = QStringLiteral("doc.text.fill");
    return agent;
}

ExpressionAgent ExpressionAgent::normalized() const
{
    ExpressionAgent agent = *this;
    if (supportsWorkflowAppAccess()) {
        agent.workflowAllowedConnectorKinds = normalizedWorkflowConnectorKinds(workflowAllowedConnectorKinds);
    } else {
        agent.workflowAppsEnabled = false;
        agent.workflowAllowedConnectorKinds.clear();
    }
    for (QString ExpressionAgent::*field : { &ExpressionAgent::name, &ExpressionAgent::summary,
             &ExpressionAgent::instructions, &ExpressionAgent::scenarioHint, &ExpressionAgent::audienceHint,
             &ExpressionAgent::guardrails, &ExpressionAgent::signaturePhrases })
        agent.*field = (this->*field).trimmed();
    if (origin == ExpressionAgentOrigin::officialAgent)
        agent.mode = ExpressionAgentMode::write;
    if (isBuiltIn || origin == ExpressionAgentOrigin::coreBuiltin || origin == ExpressionAgentOrigin::officialAgent)
        agent.remoteSyncState = ExpressionAgentRemoteSyncState::synced;
    if (symbol.trimmed().isEmpty())
        agent.symbol = QStringLiteral("sparkles");
    agent.sourceOfficialAgentID = trimmedOrNone(sourceOfficialAgentID);
    agent.sourceOfficialAgentVersion = trimmedOrNone(sourceOfficialAgentVersion);
    agent.sourceTemplateHash = trimmedOrNone(sourceTemplateHash);
    agent.officialAgentID = trimmedOrNone(officialAgentID);
    if (isBuiltIn)
        agent.origin = ExpressionAgentOrigin::coreBuiltin;
    if (usageCount < 0)
        agent.usageCount = 0;
    agent.enhancedPolishEnabled = false;
    return migratedFaithfulOptimizationAssistant(std::move(agent));
}

bool ExpressionAgent::isValid() const
{
    if (name.trimmed().isEmpty())
        return false;
    if (origin == ExpressionAgentOrigin::officialAgent || (mode == ExpressionAgentMode::translate && !isBuiltIn))
        return true;
    return !instructions.trimmed().isEmpty();
}

bool ExpressionAgent::supportsWorkflowAppAccess() const
{
    return origin == ExpressionAgentOrigin::custom && !isBuiltIn && mode == ExpressionAgentMode::workflow;
}

AgentFlowKind ExpressionAgent::flowKind() const
{
    if (origin == ExpressionAgentOrigin::officialAgent)
        return AgentFlowKind::input;
    switch (mode) {
    case ExpressionAgentMode::smartProcessing:
    case ExpressionAgentMode::write:
    case ExpressionAgentMode::workflow:
        return AgentFlowKind::workflow;
    default:
        return AgentFlowKind::input;
    }
}

ExpressionAgent ExpressionAgent::preservingCustomWorkflowAppAccess(const ExpressionAgent& other) const
{
    if (!supportsWorkflowAppAccess())
        return *this;
    ExpressionAgent agent = *this;
    agent.workflowAppsEnabled = other.workflowAppsEnabled;
    agent.workflowAllowedConnectorKinds = other.workflowAllowedConnectorKinds;
    return agent.normalized();
}

VoiceCaptureOperation ExpressionAgent::captureOperation(TranslationTargetLanguage defaultTargetLanguage) const
{
    switch (mode) {
    case ExpressionAgentMode::polish:
        return VoiceCaptureOperation::aiVoiceInput(WritingStyle::concise);
    case ExpressionAgentMode::reply:
        return VoiceCaptureOperation::aiSmartReply(replyStyle.value_or(SmartReplyStyle::highEQ));
    case ExpressionAgentMode::translate:
    case ExpressionAgentMode::smartProcessing:
        return VoiceCaptureOperation::aiTranslation(translationTargetLanguage.value_or(defaultTargetLanguage));
    case ExpressionAgentMode::write:
        return VoiceCaptureOperation::aiVoiceInput(WritingStyle::business);
    case ExpressionAgentMode::workflow:
        break;
    }
    return VoiceCaptureOperation::voiceWorkflow();
}

TranslationTargetLanguage ExpressionAgent::resolvedTranslationTargetLanguage(const QString&,
    std::optional<TranslationTargetLanguage> preferredSourceLanguage,
    TranslationTargetLanguage defaultTargetLanguage) const
{
    if (translationTargetLanguage)
        return *translationTargetLanguage;
    if (isBuiltIn
        && built_in_expression_agent_kind::fromAgentID(id) == BuiltInExpressionAgentKind::crossLanguage) {
        if (!preferredSourceLanguage)
            return defaultTargetLanguage;
        return *preferredSourceLanguage == TranslationTargetLanguage::english ? TranslationTargetLanguage::spanish
                                                                              : TranslationTargetLanguage::chinese;
    }
    return preferredSourceLanguage.value_or(defaultTargetLanguage);
}

QList<VoiceWorkflowConnectorKind> ExpressionAgent::normalizedWorkflowConnectorKinds(
    const QList<VoiceWorkflowConnectorKind>& kinds)
{
    QList<VoiceWorkflowConnectorKind> result;
    for (const VoiceWorkflowConnectorKind kind : allCases<VoiceWorkflowConnectorKind>()) {
        if (kinds.contains(kind))
            result.append(kind);
    }
    return result;
}

QString ExpressionAgent::compactPromptSections(const QList<QPair<QString, QString>>& sections, int maxCharacters)
{
    if (maxCharacters < 1)
        return QString();
    QString result;
    int resultLength = 0;
    for (const auto& [title, rawBody] : sections) {
        const QString body = rawBody.trimmed();
        if (body.isEmpty())
            continue;
        const QString header = (result.isEmpty() ? QString() : QStringLiteral("\n\n")) + title + QStringLiteral(":\n");
        const int room = maxCharacters - resultLength - GraphemeText::count(header);
        if (room < 1)
            break;
        const QString taken = GraphemeText::prefix(body, room).trimmed();
        if (taken.isEmpty())
            continue;
        result += header + taken;
        resultLength = GraphemeText::count(result);
        if (resultLength >= maxCharacters)
            break;
    }
    return result.trimmed();
}

QString ExpressionAgent::customPolishPromptPayload(int maxCharacters) const
{
    return compactPromptSections({ { QStringLiteral("Agent Instructions"), instructions.trimmed() },
                                     { QStringLiteral("Agent Summary"), summary.trimmed() } },
        maxCharacters);
}

QString ExpressionAgent::customReplyPromptPayload(int maxCharacters) const
{
    return customPolishPromptPayload(maxCharacters);
}

QString ExpressionAgent::customTranslatePromptPayload(int maxCharacters) const
{
    QStringList context;
    const std::pair<const char*, const QString*> hints[] = { { "Scenario: ", &scenarioHint },
        { "Audience: ", &audienceHint }, { "Guardrails: ", &guardrails }, { "Signature phrases: ", &signaturePhrases } };
    for (const auto& [label, field] : hints) {
        const QString hint = field->trimmed();
        if (!hint.isEmpty())
            context << QLatin1String(label) + hint;
    }
    return compactPromptSections({ { QStringLiteral("Agent Instructions"), instructions.trimmed() },
                                     { QStringLiteral("Agent Context"), context.join(QLatin1Char('\n')) },
                                     { QStringLiteral("Agent Summary"), summary.trimmed() } },
        maxCharacters);
}

namespace {

// The kind a built-in record belongs to, if it is one of the active built-ins.
std::optional<BuiltInExpressionAgentKind> builtInKind(const ExpressionAgent& agent)
{
    return agent.isBuiltIn ? built_in_expression_agent_kind::fromAgentID(agent.id) : std::nullopt;
}

// The text with the spaces, tabs and line breaks on either side of each mark taken away.
QString withoutSpacesAround(const QString& text, const QString& mark)
{
    const auto isSpace = [](QChar c) { return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r')); };
    QString joined;
    qsizetype copied = 0;
    for (qsizetype found = text.indexOf(mark); found != -1;) {
        qsizetype start = found;
        while (start > copied && isSpace(text[start - 1]))
            --start;
        qsizetype after = found + mark.size();
        while (after < text.size() && isSpace(text[after]))
            ++after;
        joined += QStringView(text).mid(copied, start - copied);
        joined += mark;
        copied = after;
        found = text.indexOf(mark, after);
    }
    if (copied == 0)
        return text;
    joined += QStringView(text).mid(copied);
    return joined;
}

// Texts of the smart actions and voice command kinds compared with every earlier product name of
// the voice commands read as one.
QString canonicalizingRetiredProductNames(const QString& text, BuiltInExpressionAgentKind kind)
{
    const QString trimmed = text.trimmed();
    if (kind != BuiltInExpressionAgentKind::smartTranslate && kind != BuiltInExpressionAgentKind::voiceWorkflow)
        return trimmed;
    // Earlier names of the voice commands, quoted forms first so that the quotes go with them.
    static const QStringList retiredNames = [] {
        QStringList names;
        for (const QJsonValue& name : expression_agent_texts::table().value(QStringLiteral("retiredVoiceCommandNames")).toArray())
            names.append(name.toString());
        return names;
    }();
    static const QString marker = QStringLiteral("__INTENT_CAST__");
    QString canonical = trimmed;
    for (const QString& name : retiredNames)
        canonical.replace(name, QStringLiteral("Vozudi Ridi"));
    canonical.replace(QChar(0x2019), QLatin1Char('\''));
    canonical.replace(QStringLiteral(" da Venkal"), QStringLiteral(" do Venkal"));
    canonical.replace(QStringLiteral("Vozudi Ridi"), marker);
    canonical = withoutSpacesAround(canonical, marker);
    canonical.replace(marker + QStringLiteral("으로"), marker + QStringLiteral("로"));
    canonical.replace(QStringLiteral("ao") + marker, QStringLiteral("para o") + marker);
    return canonical;
}

bool isManagedText(const QString& value, QString ExpressionAgent::*field, BuiltInExpressionAgentKind kind,
    const QList<ExpressionAgent>& managed)
{
    if (value.trimmed().isEmpty())
        return true;
    const QString canonical = canonicalizingRetiredProductNames(value, kind);
    return std::any_of(managed.cbegin(), managed.cend(), [&](const ExpressionAgent& agent) {
        return canonicalizingRetiredProductNames(agent.*field, kind) == canonical;
    });
}

template <class T>
bool isManagedValue(const T& value, T ExpressionAgent::*field, const QList<ExpressionAgent>& managed)
{
    return std::any_of(
        managed.cbegin(), managed.cend(), [&](const ExpressionAgent& agent) { return agent.*field == value; });
}

bool takesDefaultShortcut(const Hotkey& shortcut, BuiltInExpressionAgentKind kind, const QList<Hotkey>& managed)
{
    if (managed.contains(shortcut))
        return true;
    return (kind == BuiltInExpressionAgentKind::messagePolish || kind == BuiltInExpressionAgentKind::voiceWorkflow)
        && shortcut.keyCode == Hotkey::offKeyCode;
}

} // namespace

ExpressionAgent ExpressionAgent::applyingBuiltInDefinition(
    InterfaceLanguage language, const LocalizedTextLookup& catalog) const
{
    const auto kind = builtInKind(*this);
    if (!kind)
        return *this;
    const ExpressionAgent def = built_in_expression_agent_kind::defaultAgent(*kind, language, catalog);
    // Every text and value the assistant was ever shipped with, in every language: a few hundred
    // catalog look-ups, asked only for a field that differs from today's default. A field equal
    // to the default keeps it either way, and at a start in the language of the last one every
    // field is.
    std::optional<QList<ExpressionAgent>> managedKept;
    const auto managed = [&]() -> const QList<ExpressionAgent>& {
        if (!managedKept)
            managedKept = built_in_expression_agent_kind::managedAgents(*kind, catalog);
        return *managedKept;
    };

    ExpressionAgent agent = *this;
    agent.isBuiltIn = true;
    agent.origin = ExpressionAgentOrigin::coreBuiltin;
    agent.sourceOfficialAgentID.reset();
    agent.sourceOfficialAgentVersion.reset();
    agent.sourceTemplateHash.reset();
    agent.mode = def.mode;
    if (agent.mode != ExpressionAgentMode::translate && agent.mode != ExpressionAgentMode::smartProcessing)
        agent.translationTargetLanguage.reset();
    for (QString ExpressionAgent::*field : { &ExpressionAgent::name, &ExpressionAgent::summary,
             &ExpressionAgent::instructions, &ExpressionAgent::scenarioHint, &ExpressionAgent::audienceHint,
             &ExpressionAgent::guardrails, &ExpressionAgent::signaturePhrases }) {
        if (this->*field != def.*field && isManagedText(this->*field, field, *kind, managed()))
            agent.*field = def.*field;
    }
    const auto takeManagedValue = [&](auto ExpressionAgent::*field) {
        if (this->*field != def.*field && isManagedValue(this->*field, field, managed()))
            agent.*field = def.*field;
    };
    takeManagedValue(&ExpressionAgent::inputLanguage);
    takeManagedValue(&ExpressionAgent::replyStyle);
    takeManagedValue(&ExpressionAgent::translateStyle);
    takeManagedValue(&ExpressionAgent::accent);
    takeManagedValue(&ExpressionAgent::outputLength);
    const QString trimmedSymbol = symbol.trimmed();
    if (symbol != def.symbol
        && (trimmedSymbol.isEmpty() || std::ranges::any_of(managed(), [&](const ExpressionAgent& m) { return m.symbol == trimmedSymbol; })))
        agent.symbol = def.symbol;
    if (takesDefaultShortcut(shortcut, *kind, built_in_expression_agent_kind::managedShortcuts(*kind, catalog)))
        agent.shortcut = def.shortcut;
    return agent;
}

ExpressionAgent ExpressionAgent::restoredBuiltInDefaults(InterfaceLanguage language, const LocalizedTextLookup& catalog) const
{
    const auto kind = builtInKind(*this);
    if (!kind)
        return *this;
    ExpressionAgent agent = built_in_expression_agent_kind::defaultAgent(*kind, language, catalog);
    agent.id = id;
    agent.usageCount = usageCount;
    agent.createdAt = createdAt;
    agent.sortOrder = sortOrder;
    return agent;
}

bool ExpressionAgent::differsFromBuiltInDefaults(InterfaceLanguage language, const LocalizedTextLookup& catalog) const
{
    if (!builtInKind(*this))
        return false;
    const ExpressionAgent a = normalized();
    const ExpressionAgent b = restoredBuiltInDefaults(language, catalog).normalized();
    return a.name != b.name || a.summary != b.summary || a.instructions != b.instructions || a.shortcut != b.shortcut
        || a.mode != b.mode || a.translationTargetLanguage != b.translationTargetLanguage
        || a.inputLanguage != b.inputLanguage || a.replyStyle != b.replyStyle || a.translateStyle != b.translateStyle
        || a.scenarioHint != b.scenarioHint || a.audienceHint != b.audienceHint || a.guardrails != b.guardrails
        || a.signaturePhrases != b.signaturePhrases || a.outputLength != b.outputLength
        || a.dictationMode != b.dictationMode || a.enhancedPolishEnabled != b.enhancedPolishEnabled
        || a.accent != b.accent || a.symbol != b.symbol;
}

ExpressionAgent ExpressionAgent::applyingBuiltInShortcutMigration() const
{
    const auto kind = builtInKind(*this);
    if (!kind)
        return *this;
    ExpressionAgent agent = *this;
    if (takesDefaultShortcut(shortcut, *kind, built_in_expression_agent_kind::managedShortcuts(*kind)))
        agent.shortcut = built_in_expression_agent_kind::defaultAgent(*kind, InterfaceLanguage::chinese).shortcut;
    return agent;
}

QList<ExpressionAgent> ExpressionAgent::defaultBuiltIns(InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    // Chinese never consults the catalog: the workspace's defaults are built once.
    if (language == InterfaceLanguage::chinese) {
        static const QList<ExpressionAgent> chinese = [] {
            QList<ExpressionAgent> agents;
            for (const BuiltInExpressionAgentKind kind : built_in_expression_agent_kind::allCases)
                agents.append(built_in_expression_agent_kind::defaultAgent(kind, InterfaceLanguage::chinese));
            return agents;
        }();
        return chinese;
    }
    QList<ExpressionAgent> agents;
    for (const BuiltInExpressionAgentKind kind : built_in_expression_agent_kind::allCases)
        agents.append(built_in_expression_agent_kind::defaultAgent(kind, language, catalog));
    return agents;
}

} // namespace venkal
