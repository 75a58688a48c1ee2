#include "home/dashboard/home_dashboard_view.h"

#include "app/assistants/agents/built_in_expression_agent_kind.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/dictation_mode_texts.h"

#include <algorithm>
#include <array>

namespace venkal {

namespace {

// Per interface language: English, Spanish, German, French, Portuguese, Chinese, Japanese,
// Korean.
using CardTexts = std::array<const char*, 8>;

QString cardText(InterfaceLanguage language, const CardTexts& row)
{
    return interface_language::textInRow(language, row);
}

const CardTexts kDashboardTitle { "Dashboard", "Panel", "Übersicht", "Tableau de bord", "Painel", "数据概览", "ダッシュボード",
    "대시보드" };

const CardTexts kQuickCommandTitle { "Vozudi Ridi", "Comandos de voz", "Sprachbefehle", "Commande vocale",
    "Comandos de voz", "语音指令", "音声コマンド", "음성 명령" };
const CardTexts kQuickCommandDescription { "Say the task. Create the outcome.", "Di la tarea. Crea el resultado.",
    "Aufgabe sagen. Ergebnis erstellen.", "Dictez la tâche. Créez le résultat.", "Diga a tarefa. Crie o resultado.",
    "说出任务，直接得到结果。", "タスクを話すだけで、結果を作成します。", "할 일을 말하면 결과를 만듭니다." };

const CardTexts kContentActionsTitle { "Smart Actions", "Acciones IA", "KI-Aktionen", "Actions IA", "Ações IA",
    "智能操作", "AIアクション", "스마트 액션" };
const CardTexts kContentActionsDescription { "Act on selected, typed, or imported content.",
    "Actúa sobre contenido seleccionado, escrito o importado.",
    "Ausgewählte, eingegebene oder importierte Inhalte bearbeiten.",
    "Agissez sur du contenu sélectionné, saisi ou importé.", "Aja sobre conteúdo selecionado, digitado ou importado.",
    "对选中、输入或导入的内容执行操作。", "選択、入力、読み込みした内容を操作します。",
    "선택하거나 입력하거나 가져온 콘텐츠를 처리합니다." };
const CardTexts kContentActionsTrend { "Smart Actions trend", "Tendencia de Acciones IA", "Trend bei KI-Aktionen",
    "Tendance des Actions IA", "Tendência de Ações IA", "智能操作趋势", "AIアクションの推移", "스마트 액션 추세" };

const CardTexts kInputTitle { "AI Dictation", "Dictado IA", "KI-Diktat", "Dictée IA", "Ditado IA", "语音输入", "音声入力",
    "음성 입력" };
const CardTexts kCrossLanguageTitle { "Voice Translation", "Traducción por voz", "Sprachübersetzung", "Traduction vocale",
    "Tradução por voz", "语音翻译", "音声翻訳", "음성 번역" };
const CardTexts kCrossLanguageDescription { "Speak naturally across languages.", "Exprésate con naturalidad entre idiomas.",
    "Natürlich über Sprachgrenzen hinweg sprechen.", "Exprimez-vous naturellement entre les langues.",
    "Expresse-se naturalmente entre idiomas.", "用熟悉的语言，自然表达给不同的人。", "使い慣れた言語で、自然に伝えます。",
    "익숙한 언어로 자연스럽게 소통하세요." };

const CardTexts kInputTrend { "Input trend", "Tendencia de entradas", "Eingabetrend", "Tendance des saisies",
    "Tendência de entradas", "输入趋势", "入力傾向", "입력 추세" };
const CardTexts kWorkflowTrend { "Workflow trend", "Tendencia de flujos de trabajo", "Workflow-Trend",
    "Tendance des workflows", "Tendência dos fluxos de trabalho", "工作流趋势", "ワークフローの傾向", "워크플로 추세" };
const CardTexts kRunSingular { "run", "ejecución", "Ausführung", "exécution", "execução", "次", "件", "회" };
const CardTexts kRunPlural { "runs", "ejecuciones", "Ausführungen", "exécutions", "execuções", "次", "件", "회" };

const CardTexts kCardShortcut { "Shortcut", "Atajo", "Tastenkürzel", "Raccourci", "Atalho", "快捷键", "ショートカット", "단축키" };
const CardTexts kCardNotSet { "Not set", "Sin configurar", "Nicht festgelegt", "Non défini", "Não configurado", "未设置",
    "未設定", "미설정" };

} // namespace

QString HomeDashboardView::text(HomeDashboardCopy key, std::optional<qint64> count) const
{
    return home_dashboard_copy::title(key, language, count);
}

QString HomeDashboardView::pageTitle() const { return cardText(language, kDashboardTitle); }

QString HomeDashboardView::statisticsPeriodLabel() const
{
    return interface_language::localized(language, QStringLiteral("统计时间范围"), QStringLiteral("Statistics period"));
}

QString HomeDashboardView::periodFeature(TarvoTrendWindow window)
{
    switch (window) {
    case TarvoTrendWindow::today:
        return QStringLiteral("today");
    case TarvoTrendWindow::sevenDays:
        return QStringLiteral("seven_days");
    case TarvoTrendWindow::all:
        break;
    }
    return QStringLiteral("all");
}

QString HomeDashboardView::quickCommandTitle() const { return cardText(language, kQuickCommandTitle); }
QString HomeDashboardView::quickCommandDescription() const { return cardText(language, kQuickCommandDescription); }
QString HomeDashboardView::contentActionsTitle() const { return cardText(language, kContentActionsTitle); }
QString HomeDashboardView::contentActionsDescription() const { return cardText(language, kContentActionsDescription); }
QString HomeDashboardView::contentActionsTrendTitle() const { return cardText(language, kContentActionsTrend); }
QString HomeDashboardView::inputTitle() const { return cardText(language, kInputTitle); }
QString HomeDashboardView::crossLanguageTitle() const { return cardText(language, kCrossLanguageTitle); }
QString HomeDashboardView::crossLanguageDescription() const { return cardText(language, kCrossLanguageDescription); }
QString HomeDashboardView::inputTrendTitle() const { return cardText(language, kInputTrend); }
QString HomeDashboardView::workflowTrendTitle() const { return cardText(language, kWorkflowTrend); }

QString HomeDashboardView::editAccessibleName(const QString& featureTitle) const
{
    return VenkalCopy(language).templateText(QStringLiteral("编辑{0}"), QStringLiteral("Edit {0}"), { featureTitle });
}

QString HomeDashboardView::editTooltip(bool opensSettings) const
{
    const VenkalCopy copy(language);
    return opensSettings ? copy.text(QStringLiteral("在助手编辑器中打开"), QStringLiteral("Opens the assistant editor"))
                         : copy.text(QStringLiteral("此版本中该功能还没有设置"),
                             QStringLiteral("This feature has no settings in this build yet"));
}

QString HomeDashboardView::workflowMetricUnit() const
{
    return cardText(language, workflowRunCount(0) == 1 ? kRunSingular : kRunPlural);
}

QString HomeDashboardView::trendCaption() const
{
    return text(metricWindow == TarvoTrendWindow::all ? HomeDashboardCopy::allTimeWindow : HomeDashboardCopy::sevenDayWindow);
}

bool HomeDashboardView::isShortcutConfigured(const std::optional<Hotkey>& shortcut)
{
    return shortcut && !shortcut->isOff();
}

QString HomeDashboardView::keycapText(const std::optional<Hotkey>& shortcut)
{
    return isShortcutConfigured(shortcut) ? shortcut->displayString() : QStringLiteral("\u2014");
}

double HomeDashboardView::keycapWidth(const QString& text)
{
    return std::max(9.0 * double(text.size()), 52.0);
}

QString HomeDashboardView::shortcutAccessibilityLabel(const QString& value, bool isConfigured) const
{
    return cardText(language, kCardShortcut) + QStringLiteral(": ") + (isConfigured ? value : cardText(language, kCardNotSet));
}

QString HomeDashboardView::featureName(HomeTimeSavingsFeature feature) const
{
    switch (feature) {
    case HomeTimeSavingsFeature::aiDictation:
        return built_in_expression_agent_kind::defaultName(BuiltInExpressionAgentKind::messagePolish, language);
    case HomeTimeSavingsFeature::vozudiRidi:
        return built_in_expression_agent_kind::defaultName(BuiltInExpressionAgentKind::voiceWorkflow, language);
    case HomeTimeSavingsFeature::voiceTranslation:
        return built_in_expression_agent_kind::defaultName(BuiltInExpressionAgentKind::crossLanguage, language);
    case HomeTimeSavingsFeature::smartActions:
        break;
    }
    return built_in_expression_agent_kind::defaultName(BuiltInExpressionAgentKind::smartTranslate, language);
}

double HomeDashboardView::featureOpacity(HomeTimeSavingsFeature feature)
{
    switch (feature) {
    case HomeTimeSavingsFeature::aiDictation:
        return 0.9;
    case HomeTimeSavingsFeature::vozudiRidi:
        return 0.65;
    case HomeTimeSavingsFeature::voiceTranslation:
        return 0.45;
    case HomeTimeSavingsFeature::smartActions:
        break;
    }
    return 0.3;
}

QString HomeDashboardView::dictationModeAccessibilityLabel() const
{
    return dictation_mode::enhancementTitle(language) + QStringLiteral(": ") + dictation_mode::title(dictationMode, language);
}

} // namespace venkal
