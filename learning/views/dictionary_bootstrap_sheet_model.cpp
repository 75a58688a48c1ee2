#include "learning/views/dictionary_bootstrap_sheet_model.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/localization/venkal_copy.h"
#include "app/localization/vocabulary_titles.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"

#include <QPointer>

#include <array>

namespace venkal {

namespace {

constexpr std::array<const char*, 8> kBootstrapContextPlaceholders {
    "Example: I work on AI products and often mention Slack, Gmail, WhatsApp, Notion, OpenAI, GitHub, Claude, and Cursor.",
    "Ejemplo: trabajo en productos de IA y menciono a menudo WhatsApp, Slack, Gmail, Notion, OpenAI, GitHub, Claude y Cursor.",
    "Beispiel: Ich arbeite an KI-Produkten und erwähne oft WhatsApp, Slack, Gmail, Notion, OpenAI, GitHub, Claude und Cursor.",
    "Exemple : je travaille sur des produits IA et je parle souvent de WhatsApp, Slack, Gmail, Notion, OpenAI, GitHub, Claude et Cursor.",
    "Exemplo: trabalho com produtos de IA e menciono com frequência WhatsApp, Slack, Gmail, Notion, OpenAI, GitHub, Claude e Cursor.",
    "例如：我做 AI 产品，经常在微信、飞书、邮箱和 Notion 里聊 OpenAI、GitHub、Claude、Cursor。",
    "例：AI プロダクトの仕事をしていて、LINE や Slack、Gmail、Notion で OpenAI、GitHub、Claude、Cursor の話をよくします。",
    "예: 저는 AI 제품 일을 하고, KakaoTalk, Slack, Gmail, Notion에서 OpenAI, GitHub, Claude, Cursor를 자주 언급합니다.",
};

} // namespace

DictionaryBootstrapSheetModel::DictionaryBootstrapSheetModel(
    AppState& state, DictionaryBootstrapActions actions, std::function<void()> dismiss, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_actions(std::move(actions))
    , m_dismiss(std::move(dismiss))
{
}

DictionaryBootstrapSheetModel::~DictionaryBootstrapSheetModel() = default;

InterfaceLanguage DictionaryBootstrapSheetModel::language() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

QString DictionaryBootstrapSheetModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(language()).text(chinese, english);
}

void DictionaryBootstrapSheetModel::setContextDescription(const QString& value)
{
    m_contextDescription = value;
    emit stateChanged();
}

void DictionaryBootstrapSheetModel::setNamedTerms(const QString& value)
{
    m_namedTerms = value;
    emit stateChanged();
}

void DictionaryBootstrapSheetModel::setSampleText(const QString& value)
{
    m_sampleText = value;
    emit stateChanged();
}

bool DictionaryBootstrapSheetModel::hasAnyInput() const
{
    return !m_contextDescription.trimmed().isEmpty() || !m_namedTerms.trimmed().isEmpty()
        || !m_sampleText.trimmed().isEmpty();
}

int DictionaryBootstrapSheetModel::selectedSuggestionCount() const
{
    return static_cast<int>(std::count_if(m_suggestions.cbegin(), m_suggestions.cend(),
        [](const SuggestedDictionaryEntry& suggestion) { return suggestion.isSelected; }));
}

DictionaryBootstrapSheetModel::Section DictionaryBootstrapSheetModel::section() const
{
    if (m_isGenerating)
        return Section::generating;
    if (!m_generationError.isEmpty())
        return Section::failed;
    if (!m_suggestions.isEmpty())
        return Section::review;
    return m_didGenerate ? Section::noNewTerms : Section::empty;
}

SuggestedDictionaryEntry* DictionaryBootstrapSheetModel::suggestion(const QUuid& id)
{
    for (SuggestedDictionaryEntry& each : m_suggestions) {
        if (each.id == id)
            return &each;
    }
    return nullptr;
}

void DictionaryBootstrapSheetModel::setSelected(const QUuid& id, bool selected)
{
    if (SuggestedDictionaryEntry* row = suggestion(id)) {
        row->isSelected = selected;
        emit stateChanged();
    }
}

void DictionaryBootstrapSheetModel::setPreferred(const QUuid& id, const QString& preferred)
{
    if (SuggestedDictionaryEntry* row = suggestion(id))
        row->preferred = preferred;
}

void DictionaryBootstrapSheetModel::setAliasesText(const QUuid& id, const QString& text)
{
    if (SuggestedDictionaryEntry* row = suggestion(id))
        row->aliases = parseAliases(text);
}

void DictionaryBootstrapSheetModel::setDomain(const QUuid& id, const QString& domain)
{
    if (SuggestedDictionaryEntry* row = suggestion(id))
        row->domain = domain;
}

QStringList DictionaryBootstrapSheetModel::parseAliases(const QString& text)
{
    QStringList pieces;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        pieces.append(piece.trimmed());
    return PersonalDictionaryEntry::normalizeAliases(pieces);
}

QString DictionaryBootstrapSheetModel::aliasesText(const SuggestedDictionaryEntry& suggestion)
{
    return suggestion.aliases.join(QStringLiteral(", "));
}

QString DictionaryBootstrapSheetModel::title() const { return text(QStringLiteral("智能建词库"), QStringLiteral("Build Glossary with AI")); }
QString DictionaryBootstrapSheetModel::closeLabel() const { return text(QStringLiteral("关闭"), QStringLiteral("Close")); }
QString DictionaryBootstrapSheetModel::contextSectionTitle() const
{
    return text(QStringLiteral("1. 描述你的场景"), QStringLiteral("1. Add your context"));
}
QString DictionaryBootstrapSheetModel::contextFieldTitle() const { return text(QStringLiteral("你的场景"), QStringLiteral("Your context")); }
QString DictionaryBootstrapSheetModel::contextPlaceholder() const
{
    return interface_language::textInRow(language(), kBootstrapContextPlaceholders);
}
QString DictionaryBootstrapSheetModel::namesFieldTitle() const
{
    return text(QStringLiteral("优先名称（可选）"), QStringLiteral("Priority names (optional)"));
}
QString DictionaryBootstrapSheetModel::namesPrompt() const
{
    return text(QStringLiteral("例如：公司名、项目名、人名、产品名。"),
        QStringLiteral("For example: company names, project names, people, or product names."));
}
QString DictionaryBootstrapSheetModel::sampleFieldTitle() const
{
    return text(QStringLiteral("示例文本（可选）"), QStringLiteral("Sample text (optional)"));
}
QString DictionaryBootstrapSheetModel::samplePlaceholder() const
{
    return text(QStringLiteral("贴一小段你平时常写或常说的话。"),
        QStringLiteral("Paste a short sample of how you usually write or speak."));
}
QString DictionaryBootstrapSheetModel::hint() const
{
    return text(QStringLiteral("先写清你的工作、场景和常用平台，再生成高相关、易混淆的候选词，不会塞普通常见词。"),
        QStringLiteral("Describe your work, contexts, and platforms first. Venkal will generate high-relevance, "
                       "easy-to-mix-up terms instead of generic words."));
}
QString DictionaryBootstrapSheetModel::reviewSectionTitle() const
{
    return text(QStringLiteral("2. 检查候选词"), QStringLiteral("2. Review terms"));
}
QString DictionaryBootstrapSheetModel::progressText() const { return text(QStringLiteral("生成中..."), QStringLiteral("Generating...")); }
QString DictionaryBootstrapSheetModel::emptyText() const
{
    if (m_didGenerate)
        return text(QStringLiteral("没有新的候选词。补充更具体的场景、名称或示例后再试。"),
            QStringLiteral("No new terms were generated. Add more specific context, names, or sample text and try again."));
    return text(QStringLiteral("还没有候选词。先填场景，再点生成。"),
        QStringLiteral("No terms yet. Add your context, then generate suggestions."));
}
QString DictionaryBootstrapSheetModel::selectedCountText() const
{
    return VenkalCopy(language()).aiDictionarySelectedCount(selectedSuggestionCount());
}
QString DictionaryBootstrapSheetModel::preferredPrompt() const { return text(QStringLiteral("标准词"), QStringLiteral("Preferred Term")); }
QString DictionaryBootstrapSheetModel::aliasesPrompt() const
{
    return text(QStringLiteral("别名（逗号分隔）"), QStringLiteral("Aliases (comma-separated)"));
}
QString DictionaryBootstrapSheetModel::domainPrompt() const { return text(QStringLiteral("领域（可选）"), QStringLiteral("Domain (optional)")); }
QString DictionaryBootstrapSheetModel::reasonLabel() const { return text(QStringLiteral("推荐原因"), QStringLiteral("Why it fits")); }
QString DictionaryBootstrapSheetModel::generateTitle() const
{
    return m_didGenerate ? text(QStringLiteral("重新生成"), QStringLiteral("Regenerate"))
                         : text(QStringLiteral("生成建议"), QStringLiteral("Generate suggestions"));
}
QString DictionaryBootstrapSheetModel::importTitle() const { return text(QStringLiteral("导入选中项"), QStringLiteral("Import selected")); }
QString DictionaryBootstrapSheetModel::modeTitle(PersonalDictionaryApplicationMode mode) const
{
    return venkal::title(mode, language());
}

void DictionaryBootstrapSheetModel::appeared()
{
    const QString sheet = QString::fromLatin1(surface);
    m_state.analytics().logScreenView(sheet, sheet, QStringLiteral("sheet"));
    m_state.analyticsTrackers().trackModalOpened(sheet, QStringLiteral("sheet"));
}

void DictionaryBootstrapSheetModel::disappeared()
{
    m_state.analyticsTrackers().trackModalClosed(QString::fromLatin1(surface), QStringLiteral("dismiss"));
}

void DictionaryBootstrapSheetModel::generateSuggestions()
{
    if (m_isGenerating || !hasAnyInput())
        return;
    m_isGenerating = true;
    m_generationError.clear();
    emit stateChanged();
    QPointer<DictionaryBootstrapSheetModel> weak(this);
    AppState* state = &m_state;
    auto done = [weak, state](DictionaryBootstrapActions::Result result) {
        if (const QString* error = std::get_if<QString>(&result)) {
            // The failure is logged whether or not the sheet is still there.
            state->analyticsTrackers().trackDictionaryBootstrapCompleted(0, QStringLiteral("failed"),
                QStringLiteral("generation_failed"));
            if (!weak)
                return;
            weak->m_generationError = *error;
            weak->m_suggestions.clear();
        } else {
            if (!weak)
                return;
            weak->m_suggestions = std::get<QList<SuggestedDictionaryEntry>>(result);
        }
        weak->m_didGenerate = true;
        weak->m_isGenerating = false;
        emit weak->suggestionsReplaced();
        emit weak->stateChanged();
    };
    if (!m_actions.generate) {
        done(QList<SuggestedDictionaryEntry> {});
        return;
    }
    m_actions.generate(m_contextDescription, m_namedTerms, m_sampleText, std::move(done));
}

void DictionaryBootstrapSheetModel::importSelectedSuggestions()
{
    const qint64 imported
        = m_actions.importSuggestions ? m_actions.importSuggestions(m_suggestions, QString::fromLatin1(surface)) : 0;
    if (imported < 1)
        return;
    m_state.runtimeStatus().setStatusMessage(VenkalCopy(language()).aiDictionaryImportedCount(static_cast<int>(imported)));
    close();
}

void DictionaryBootstrapSheetModel::close()
{
    if (m_dismiss) {
        const std::function<void()> dismiss = m_dismiss;
        dismiss();
    }
}

} // namespace venkal

#include "moc_dictionary_bootstrap_sheet_model.cpp"
