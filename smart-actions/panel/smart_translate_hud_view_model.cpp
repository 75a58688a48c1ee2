#include "smart-actions/panel/smart_translate_hud_view_model.h"

#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_color_token_set.h"
#include "app/design/venkal_color_tokens.h"
#include "app/localization/vocabulary_titles.h"
#include "app/shell/tarvo_palette.h"
#include "catalog/official_parameter_labels.h"
#include "content-actions/content_action_parameter_layout.h"
#include "smart-actions/panel/smart_translate_hud_result_text.h"
#include "ui-kit/surfaces/colour_contrast.h"

#include <algorithm>

namespace venkal {

namespace {

using Row = std::array<const char*, 8>;
using Presentation = SmartTranslateHUDPresentation;

QColor withViewAlpha(QColor colour, qreal opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

QString row(InterfaceLanguage language, const Row& texts)
{
    return interface_language::textInRow(language, texts);
}

QString filledViewRow(InterfaceLanguage language, const Row& texts, const QString& value)
{
    QString text = row(language, texts);
    text.replace(QStringLiteral("{0}"), value);
    return text;
}

} // namespace

SmartTranslateHUDViewModel::SmartTranslateHUDViewModel(const Presentation& presentation, TarvoAppearanceMode appearance)
    : m_presentation(presentation)
    , m_appearance(TarvoPalette::folded(appearance))
{
}

const TarvoPaletteValues& SmartTranslateHUDViewModel::palette() const
{
    return TarvoPalette::valuesFor(m_appearance);
}

const VenkalColorTokenSet& SmartTranslateHUDViewModel::tokens() const
{
    return VenkalColorTokens::forMode(m_appearance);
}

QColor SmartTranslateHUDViewModel::hudPrimaryText() const
{
    return palette().textPrimary;
}

QColor SmartTranslateHUDViewModel::hudSecondaryText() const
{
    return palette().textSecondary;
}

QColor SmartTranslateHUDViewModel::hudPlaceholderText() const
{
    if (m_appearance == TarvoAppearanceMode::creative)
        return QColor::fromRgbF(1, 1, 1, 0.7f);
    return (m_appearance == TarvoAppearanceMode::dark ? TarvoPalette::dark() : TarvoPalette::light()).textSecondary;
}

bool SmartTranslateHUDViewModel::usesLightContentActionPalette() const
{
    return isLightAppearance() && m_presentation.chromeStyle == Presentation::ChromeStyle::contentActions
        && m_presentation.mode == Presentation::Mode::result;
}

QColor SmartTranslateHUDViewModel::hudWarning() const
{
    return usesLightContentActionPalette() ? QColor(240, 154, 145) : palette().danger;
}

QColor SmartTranslateHUDViewModel::hudAccent() const
{
    return palette().brand;
}

QColor SmartTranslateHUDViewModel::shownOn(const QColor& fill) const
{
    const bool light = &VenkalColorTokens::forMode(m_appearance) == &VenkalColorTokens::light();
    QColor surface = (light ? VenkalColorTokens::light() : VenkalColorTokens::dark()).bgCanvas;
    surface.setAlpha(255);
    for (const QColor& layer : VenkalControlLook::hudSurfaceLayers())
        surface = colour_contrast::composedOver(layer, surface);
    return colour_contrast::composedOver(fill, surface);
}

QColor SmartTranslateHUDViewModel::selectedActionForeground() const
{
    return palette().textPrimary;
}

QColor SmartTranslateHUDViewModel::resultCardFill() const
{
    return tokens().fillSubtle;
}

QColor SmartTranslateHUDViewModel::resultCardStroke() const
{
    return tokens().borderDefault;
}

QColor SmartTranslateHUDViewModel::controlButtonStroke() const
{
    return tokens().borderDefault;
}

QColor SmartTranslateHUDViewModel::actionStripBackground() const
{
    return m_presentation.mode == Presentation::Mode::draft ? QColor(Qt::transparent) : tokens().fillSubtle;
}

QColor SmartTranslateHUDViewModel::actionStripOutline() const
{
    return m_presentation.mode == Presentation::Mode::draft ? QColor(Qt::transparent) : tokens().borderDefault;
}

QColor SmartTranslateHUDViewModel::actionFill(bool isSelected, bool isHovered) const
{
    if (isSelected)
        return withViewAlpha(palette().brand, 0.28);
    return isHovered ? tokens().fillDefault : tokens().fillSubtle;
}

QColor SmartTranslateHUDViewModel::actionStroke(bool isSelected, bool) const
{
    return isSelected ? palette().brand : tokens().borderDefault;
}

QColor SmartTranslateHUDViewModel::parameterOptionFill(bool isSelected) const
{
    return isSelected ? withViewAlpha(palette().brand, 0.28) : tokens().fillSubtle;
}

QColor SmartTranslateHUDViewModel::prominentFill() const
{
    if (usesLightContentActionPalette())
        return QColor(248, 247, 244);
    if (m_appearance == TarvoAppearanceMode::dark)
        return TarvoPalette::dark().neutralStrongFill;
    // The brand where its words read on it, else deepened until they do (the creative
    // appearance's lighter blue under white).
    return colour_contrast::legibleOn(palette().brand, selectedActionForeground());
}

QColor SmartTranslateHUDViewModel::prominentStroke() const
{
    if (usesLightContentActionPalette())
        return QColor::fromRgbF(1, 1, 1, 0.28f);
    return palette().brandStroke;
}

QString SmartTranslateHUDViewModel::closeLabel() const
{
    return row(m_presentation.interfaceLanguage,
        { "Close", "Cerrar", "Schließen", "Fermer", "Fechar", "关闭", "閉じる", "닫기" });
}

QString SmartTranslateHUDViewModel::voiceInstructionLabel() const
{
    return row(m_presentation.interfaceLanguage,
        { "Speak an action instruction", "Dictar una instrucción", "Aktionsanweisung sprechen",
            "Dicter une instruction", "Ditar uma instrução", "语音输入操作指令", "操作指示を音声入力",
            "작업 지시 음성 입력" });
}

QString SmartTranslateHUDViewModel::uploadLabel() const
{
    if (m_presentation.uploadButtonLabel)
        return *m_presentation.uploadButtonLabel;
    return row(m_presentation.interfaceLanguage,
        { "Import file", "Importar archivo", "Datei einlesen", "Lire un fichier", "Importar arquivo", "导入文件",
            "ファイルを読み込む", "파일 가져오기" });
}

QString SmartTranslateHUDViewModel::expandInputLabel() const
{
    return row(m_presentation.interfaceLanguage,
        { "Show full input", "Ver todo", "Alles anzeigen", "Afficher tout", "Ver tudo", "查看全部内容", "全文を表示",
            "전체 입력 보기" });
}

QString SmartTranslateHUDViewModel::moreActionsLabel() const
{
    return row(m_presentation.interfaceLanguage,
        { "More Smart Actions", "Más Acciones IA", "Weitere KI-Aktionen", "Plus d\u2019Actions IA", "Mais Ações IA",
            "更多智能操作", "その他のAIアクション", "더 많은 스마트 액션" });
}

QString SmartTranslateHUDViewModel::moreLanguagesTitle() const
{
    return row(m_presentation.interfaceLanguage,
        { "More", "Más", "Mehr", "Plus", "Mais", "更多", "その他", "더 보기" });
}

QString SmartTranslateHUDViewModel::moreLanguagesLabel() const
{
    return row(m_presentation.interfaceLanguage,
        { "More languages", "Más idiomas", "Weitere Sprachen", "Plus de langues", "Mais idiomas", "更多语言",
            "他の言語", "다른 언어" });
}

QString SmartTranslateHUDViewModel::keptForNextTimeText() const
{
    return row(m_presentation.interfaceLanguage,
        { "Kept for next time", "Se mantiene para la próxima vez", "Wird für das nächste Mal übernommen",
            "Conservé pour la prochaine fois", "Mantido para a próxima vez", "下次唤起时保留这次的选择",
            "次回も同じ設定を使用します", "다음에도 이 설정을 사용합니다" });
}

QString SmartTranslateHUDViewModel::expansionTitle(const ContentActionPresentationItem& item) const
{
    return filledViewRow(m_presentation.interfaceLanguage,
        { "{0} options", "Opciones de {0}", "Optionen für {0}", "Options de {0}", "Opções de {0}", "{0}选项",
            "{0}のオプション", "{0} 옵션" },
        item.title);
}

// Named by its action: the panel's options buttons all read alike otherwise.
QString SmartTranslateHUDViewModel::expansionLabel(const ContentActionPresentationItem& item, bool isExpanded) const
{
    if (isExpanded)
        return filledViewRow(m_presentation.interfaceLanguage,
            { "Hide options for {0}", "Ocultar opciones de {0}", "Optionen für {0} ausblenden", "Masquer les options de {0}",
                "Ocultar opções de {0}", "收起{0}选项", "{0}のオプションを閉じる", "{0} 옵션 숨기기" },
            item.title);
    return filledViewRow(m_presentation.interfaceLanguage,
        { "Show options for {0}", "Mostrar opciones de {0}", "Optionen für {0} anzeigen", "Afficher les options de {0}",
            "Mostrar opções de {0}", "展开{0}选项", "{0}のオプションを表示", "{0} 옵션 표시" },
        item.title);
}

QString SmartTranslateHUDViewModel::expansionHint(const ContentActionPresentationItem& item) const
{
    return filledViewRow(m_presentation.interfaceLanguage,
        { "Adjust options for {0}", "Ajustar opciones de {0}", "Optionen für {0} anpassen",
            "Ajuster les options de {0}", "Ajustar opções de {0}", "调整 {0} 的选项", "{0} のオプションを調整",
            "{0} 옵션 조정" },
        item.title);
}

QString SmartTranslateHUDViewModel::parameterGroupTitle(ContentActionParameterKind kind) const
{
    const InterfaceLanguage language = m_presentation.interfaceLanguage;
    switch (kind) {
    case ContentActionParameterKind::targetLanguage:
        return row(language, { "Target language", "Idioma de destino", "Zielsprache", "Langue cible",
                                 "Idioma de destino", "目标语言", "対象言語", "대상 언어" });
    case ContentActionParameterKind::outputLanguage:
        return row(language, { "Output language", "Idioma de salida", "Ausgabesprache", "Langue de sortie",
                                 "Idioma de saída", "输出语言", "出力言語", "출력 언어" });
    case ContentActionParameterKind::register_:
        return row(language, { "Register", "Registro", "Register", "Registre", "Registro", "语式", "文体", "말투" });
    case ContentActionParameterKind::length:
        return row(language, { "Length", "Longitud", "Länge", "Longueur", "Comprimento", "长度", "長さ", "길이" });
    default:
        return OfficialParameterLabels::keyLabel(parameterKey(kind), language);
    }
}

QString SmartTranslateHUDViewModel::defaultResultTitle() const
{
    return row(m_presentation.interfaceLanguage,
        { "Result", "Resultado", "Ergebnis", "Résultat", "Resultado", "处理结果", "結果", "결과" });
}

QString SmartTranslateHUDViewModel::copyText() const
{
    return row(m_presentation.interfaceLanguage,
        { "Copy", "Copiar", "Kopieren", "Copier", "Copiar", "复制", "コピー", "복사" });
}

QString SmartTranslateHUDViewModel::copiedText() const
{
    return row(m_presentation.interfaceLanguage,
        { "Copied", "Copiado", "Kopiert", "Copié", "Copiado", "已复制", "コピー済み", "복사됨" });
}

QString SmartTranslateHUDViewModel::expandResultText() const
{
    return row(m_presentation.interfaceLanguage,
        { "Expand result", "Expandir resultado", "Ergebnis erweitern", "Développer le résultat", "Expandir resultado",
            "展开结果", "結果を展開", "결과 펼치기" });
}

QString SmartTranslateHUDViewModel::collapseResultText() const
{
    return row(m_presentation.interfaceLanguage,
        { "Collapse result", "Contraer resultado", "Ergebnis einklappen", "Réduire le résultat",
            "Recolher resultado", "收起结果", "結果を折りたたむ", "결과 접기" });
}

QString SmartTranslateHUDViewModel::resultBadgeText() const
{
    return m_presentation.resultTitle.value_or(defaultResultTitle());
}

std::optional<QString> SmartTranslateHUDViewModel::visibleResultSubtitle() const
{
    if (!m_presentation.resultSubtitle)
        return std::nullopt;
    const QString trimmed = m_presentation.resultSubtitle->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool SmartTranslateHUDViewModel::isMessageBlank() const
{
    return m_presentation.messageText.trimmed().isEmpty();
}

QString SmartTranslateHUDViewModel::inputPreviewLabel() const
{
    if (m_presentation.attachmentLabel && !m_presentation.attachmentLabel->trimmed().isEmpty())
        return *m_presentation.attachmentLabel;
    return m_presentation.messagePreviewText.value_or(m_presentation.messageText);
}

bool SmartTranslateHUDViewModel::showsEditableField() const
{
    return !m_presentation.isMessagePreviewReadOnly && m_presentation.allowsTextEditing;
}

bool SmartTranslateHUDViewModel::showsExpandedInput() const
{
    return m_presentation.isInputExpanded && !isMessageBlank();
}

bool SmartTranslateHUDViewModel::isExpandInputEnabled() const
{
    return !isMessageBlank() && !m_presentation.isResolvingInput && !m_presentation.isRecordingCommand
        && m_presentation.commandPhase.isReady();
}

bool SmartTranslateHUDViewModel::isVoiceInstructionEnabled() const
{
    if (m_presentation.isRecordingCommand)
        return true;
    return !m_presentation.isResolvingInput && !m_presentation.hasAutomaticSelection;
}

qreal SmartTranslateHUDViewModel::voiceInstructionOpacity() const
{
    return m_presentation.hasAutomaticSelection && !m_presentation.isRecordingCommand ? 0.5 : 1.0;
}

bool SmartTranslateHUDViewModel::isUploadEnabled() const
{
    return !m_presentation.isResolvingInput && !m_presentation.isRecordingCommand
        && !m_presentation.hasAutomaticSelection && m_presentation.commandPhase.isReady();
}

bool SmartTranslateHUDViewModel::showsActionStrip() const
{
    return !m_presentation.actionOptions.empty() || !m_presentation.moreActionOptions.empty();
}

bool SmartTranslateHUDViewModel::isActionBlocked() const
{
    return m_presentation.isResolvingInput || m_presentation.isRecordingCommand;
}

bool SmartTranslateHUDViewModel::isMoreTriggerSelected() const
{
    return std::any_of(m_presentation.moreActionOptions.begin(), m_presentation.moreActionOptions.end(),
        [&](const ContentActionPresentationItem& item) { return item.definition.id == m_presentation.selectedActionID; });
}

std::optional<QString> SmartTranslateHUDViewModel::stripScrollTarget(const SmartTranslateHUDViewState& state) const
{
    if (!state.isActionStripMounted || m_presentation.selectedActionID.isEmpty())
        return std::nullopt;
    return m_presentation.selectedActionID;
}

const ContentActionPresentationItem* SmartTranslateHUDViewModel::expansionItem() const
{
    const ContentActionPresentationItem* item = m_presentation.expandedItem();
    return item && m_presentation.exposesExpansion(*item) ? item : nullptr;
}

std::optional<TranslationTargetLanguage> SmartTranslateHUDViewModel::languageInEffect() const
{
    const ContentActionParameterValues& values = m_presentation.expandedParameters;
    return values.targetLanguage ? values.targetLanguage : values.outputLanguage;
}

std::vector<TranslationTargetLanguage> SmartTranslateHUDViewModel::inlineLanguages() const
{
    const InterfaceLanguage language = m_presentation.interfaceLanguage;
    const ContentActionPresentationItem* item = m_presentation.expandedItem();
    const std::vector<ContentActionParameterKind> kinds
        = item ? parameterKinds(item->definition.kind) : std::vector<ContentActionParameterKind> {};

    std::vector<TranslationTargetLanguage> shortlist = m_presentation.languageShortlist;
    if (const std::optional<TranslationTargetLanguage> current = languageInEffect()) {
        shortlist.erase(std::remove(shortlist.begin(), shortlist.end(), *current), shortlist.end());
        shortlist.insert(shortlist.begin(), *current);
    }
    QStringList languageLabels;
    for (const TranslationTargetLanguage target : shortlist)
        languageLabels.append(title(target, language));
    QStringList siblingLabels;
    if (!m_presentation.stacksParameterGroups()) {
        for (const ContentActionParameterKind kind : kinds) {
            if (kind == ContentActionParameterKind::length) {
                for (const ExpressionOutputLength value : { ExpressionOutputLength::concise,
                         ExpressionOutputLength::balanced, ExpressionOutputLength::detailed })
                    siblingLabels.append(title(value, language));
            } else if (kind == ContentActionParameterKind::register_) {
                for (const ContentActionRegister value :
                    { ContentActionRegister::formal, ContentActionRegister::neutral, ContentActionRegister::casual })
                    siblingLabels.append(title(value, language));
            }
        }
    }
    int reserved = 24;
    if (std::find(kinds.begin(), kinds.end(), ContentActionParameterKind::outputLanguage) != kinds.end())
        reserved += ContentActionParameterLayout::optionWidth(m_presentation.defaultLanguageTitle()) + 8;
    const int capacity = ContentActionLanguageShortlist::inlineCapacity(languageLabels, siblingLabels, reserved);
    if (int(shortlist.size()) > capacity)
        shortlist.resize(size_t(capacity));
    return shortlist;
}

std::vector<TranslationTargetLanguage> SmartTranslateHUDViewModel::overflowLanguages() const
{
    const std::vector<TranslationTargetLanguage> shown = inlineLanguages();
    std::vector<TranslationTargetLanguage> rest;
    for (const TranslationTargetLanguage language : allCases<TranslationTargetLanguage>()) {
        if (std::find(shown.begin(), shown.end(), language) == shown.end())
            rest.push_back(language);
    }
    return rest;
}

ContentActionParameterValues SmartTranslateHUDViewModel::choosingLanguage(
    TranslationTargetLanguage language, ContentActionParameterKind group) const
{
    ContentActionParameterValues values = m_presentation.expandedParameters;
    if (group == ContentActionParameterKind::targetLanguage)
        values.targetLanguage = language;
    else
        values.outputLanguage = language;
    return values;
}

ContentActionParameterValues SmartTranslateHUDViewModel::choosingPickerLanguage(TranslationTargetLanguage language) const
{
    ContentActionParameterValues values = m_presentation.expandedParameters;
    if (values.targetLanguage)
        values.targetLanguage = language;
    else
        values.outputLanguage = language;
    return values;
}

bool SmartTranslateHUDViewModel::resultFitsCollapsed() const
{
    return !m_presentation.isLongResult();
}

bool SmartTranslateHUDViewModel::isResultExpanded(const SmartTranslateHUDViewState& state) const
{
    if (m_presentation.mode != Presentation::Mode::result || resultFitsCollapsed())
        return false;
    return state.expandedResultText == m_presentation.displayedResultText();
}

bool SmartTranslateHUDViewModel::showsSecondaryAction() const
{
    return m_presentation.secondaryActionLabel && m_presentation.onSecondaryAction;
}

bool SmartTranslateHUDViewModel::showsPrimaryAction() const
{
    return m_presentation.primaryActionLabel && m_presentation.onPrimaryAction;
}

bool SmartTranslateHUDViewModel::showsCopyButton() const
{
    return !showsPrimaryAction() && bool(m_presentation.onCopy);
}

QString SmartTranslateHUDViewModel::copyAccessibleLabel(const SmartTranslateHUDViewState& state) const
{
    if (state.isCopyAcknowledged)
        return copiedText();
    return m_presentation.copyLabelOverride.value_or(copyText());
}

std::optional<QString> SmartTranslateHUDViewModel::statusSymbol() const
{
    using Case = SmartProcessingHUDPhase::Case;
    switch (m_presentation.commandPhase.kind()) {
    case Case::transcribingCommand:
        return QStringLiteral("waveform");
    case Case::loadingApps:
        return QStringLiteral("square.grid.2x2");
    case Case::matchingApp:
        return QStringLiteral("arrow.triangle.branch");
    case Case::planningWorkflow:
    case Case::processingCommand:
        return QStringLiteral("sparkles");
    case Case::writingCommand:
        return QStringLiteral("square.and.pencil");
    case Case::commandSucceeded:
    case Case::workflowSucceeded:
        return QStringLiteral("checkmark");
    default:
        return std::nullopt;
    }
}

bool resetResultStateIfNeeded(SmartTranslateHUDViewState& state, const SmartTranslateHUDPresentation& presentation)
{
    if (state.currentResultPresentationID == presentation.resultPresentationID
        && state.currentTranslatedText == presentation.translatedText)
        return false;
    state.currentResultPresentationID = presentation.resultPresentationID;
    state.currentTranslatedText = presentation.translatedText;
    state.expandedResultText.reset();
    state.isCopyAcknowledged = false;
    return true;
}

} // namespace venkal
