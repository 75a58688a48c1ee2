#include "app/home/custom_assistant_save.h"

#include "app/analytics/analytics_values.h"
#include "app/assistants/agents/expression_agent.h"
#include "app/localization/venkal_copy.h"
#include "platform/system/files/plain_stored_text.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace venkal::custom_assistant_save {

namespace {

bool isAvailableForCustomAgents(ExpressionAgentMode mode)
{
    return mode != ExpressionAgentMode::smartProcessing;
}

// The name is required, and so are the instructions, except for an official agent (its
// instructions come from the catalog), a custom translation assistant (it only translates) and
// a built-in (its instructions belong to its kind's definition, not to the stored record).
bool isValid(const ExpressionAgent& agent)
{
    if (agent.name.trimmed().isEmpty())
        return false;
    const bool needsInstructions = agent.origin != ExpressionAgentOrigin::officialAgent && !agent.isBuiltIn
        && agent.mode != ExpressionAgentMode::translate;
    return !needsInstructions || !agent.instructions.trimmed().isEmpty();
}

// A text cut or pasted from elsewhere can carry them unseen: "name\u202eevil" shows as "namelive".
QString withoutHiddenFormatting(const QString& text)
{
    QList<uint> kept = text.toUcs4();
    kept.removeIf([](uint c) { return QChar::category(char32_t(c)) == QChar::Other_Format && c != 0x200C && c != 0x200D; });
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

} // namespace

QString cleanedLine(const QString& text)
{
    return withoutHiddenFormatting(PlainStoredText::cleanedLine(text));
}

QString cleanedText(const QString& text)
{
    return withoutHiddenFormatting(PlainStoredText::cleaned(text));
}

int keptLineCharacters(const QString& text)
{
    return int(analyticsCharacterCount(cleanedLine(text)));
}

int keptTextCharacters(const QString& text)
{
    return int(analyticsCharacterCount(cleanedText(text)));
}

QString keptTextPrefix(const QString& text, int limit)
{
    // The cleaning drops whole graphemes (format characters stand alone), so the count of a
    // text is the sum of its graphemes' counts.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype end = 0;
    int counted = 0;
    while ((end = graphemes.toNextBoundary()) != -1) {
        counted += keptTextCharacters(text.mid(start, end - start));
        if (counted > limit)
            return text.left(start);
        start = end;
    }
    return limit > 0 ? text : QString();
}

QString saveMode(bool hasPreviousVersion)
{
    return hasPreviousVersion ? QStringLiteral("update") : QStringLiteral("create");
}

ExpressionAgentRemoteSyncState remoteSyncStateAfterSave(
    const std::optional<ExpressionAgentRemoteSyncState>& previous, bool hasAccount, ExpressionAgentOrigin origin)
{
    using State = ExpressionAgentRemoteSyncState;
    if (origin == ExpressionAgentOrigin::coreBuiltin)
        return State::synced;
    const bool existsOnBackend = previous
        && (*previous == State::synced || *previous == State::pendingUpdate || *previous == State::failedUpdate);
    if (existsOnBackend)
        return State::pendingUpdate;
    return hasAccount ? State::pendingCreate : State::localOnly;
}

std::optional<QString> refusal(const ExpressionAgent& agent, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    const VenkalCopy copy(language, catalog);
    if (!agent.isBuiltIn && !isAvailableForCustomAgents(agent.mode))
        return copy.text(QStringLiteral("这个自定义助手类型已不再支持，请改用 Workflow 或 Input。"),
            QStringLiteral("This custom assistant type is no longer supported. Use Workflow or Input instead."));
    if (!isValid(agent))
        return copy.text(QStringLiteral("请先填写名称和助手需求。"),
            QStringLiteral("Add a name and describe what this assistant should do before saving."));
    if (!agent.isBuiltIn
        && analyticsCharacterCount(agent.instructions.trimmed()) > maximumInstructionCharacters)
        return copy.text(QStringLiteral("助手说明不能超过 1000 字，请删减后再保存。"),
            QStringLiteral("Assistant instructions must stay within 1000 characters. Shorten them before saving."));
    return std::nullopt;
}

QString savedAssistantMessage(const QString& name, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    return VenkalCopy(language, catalog)
        .templateText(QStringLiteral("助手已保存：{0}。"), QStringLiteral("Saved assistant: {0}."), { name });
}

QString savedLocallyMessage(const QString& name, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    return VenkalCopy(language, catalog)
        .templateText(QStringLiteral("助手已保存在本地：{0}。"), QStringLiteral("Saved assistant locally: {0}."), { name });
}

QString pendingSyncMessage(ExpressionAgentMode mode, ExpressionAgentRemoteSyncState state, InterfaceLanguage language,
    const LocalizedTextLookup& catalog)
{
    const VenkalCopy copy(language, catalog);
    if (mode == ExpressionAgentMode::write && state == ExpressionAgentRemoteSyncState::pendingCreate)
        return copy.text(QStringLiteral("助手已保存在本地，正在同步到 Firebase。专业写作工作流同步完成后才能使用。"),
            QStringLiteral("Saved locally and syncing to Firebase. The writing workflow will be available after sync "
                           "completes."));
    return copy.text(QStringLiteral("助手已保存在本地，正在后台同步到 Firebase。"),
        QStringLiteral("Saved locally and syncing to Firebase in the background."));
}

std::optional<QString> syncStateLabel(
    ExpressionAgentRemoteSyncState state, InterfaceLanguage language, const LocalizedTextLookup& catalog)
{
    using State = ExpressionAgentRemoteSyncState;
    const VenkalCopy copy(language, catalog);
    switch (state) {
    case State::pendingCreate:
    case State::pendingUpdate:
        return copy.text(QStringLiteral("正在同步到 Firebase"), QStringLiteral("Syncing to Firebase"));
    case State::failedCreate:
    case State::failedUpdate:
        return copy.text(QStringLiteral("尚未同步到 Firebase"), QStringLiteral("Not synced to Firebase yet"));
    case State::localOnly:
    case State::synced:
        break;
    }
    return std::nullopt;
}

QString removedMessage(ExpressionAgentMode mode, bool hasAccount, InterfaceLanguage language,
    const LocalizedTextLookup& catalog)
{
    const VenkalCopy copy(language, catalog);
    if (mode == ExpressionAgentMode::write) {
        if (hasAccount)
            return copy.text(QStringLiteral("已删除专业写作工作流，正在后台清理云端数据。"),
                QStringLiteral("Removed the writing workflow. Cleaning up cloud data in the background."));
        return copy.text(QStringLiteral("已删除专业写作工作流。云端数据会在下次同步时清理。"),
            QStringLiteral("Removed the writing workflow. Cloud cleanup will continue on the next sync."));
    }
    if (hasAccount)
        return copy.text(QStringLiteral("已删除自定义助手，正在后台同步删除。"),
            QStringLiteral("Removed the custom assistant. Deletion is syncing in the background."));
    return copy.text(QStringLiteral("已删除自定义助手。"), QStringLiteral("Custom assistant removed."));
}

} // namespace venkal::custom_assistant_save
