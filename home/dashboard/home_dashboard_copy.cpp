#include "home/dashboard/home_dashboard_copy.h"

#include <array>

namespace venkal::home_dashboard_copy {

namespace {

// Per interface language: English, Spanish, German, French, Portuguese, Chinese, Japanese,
// Korean.
using CopyTexts = std::array<const char*, 8>;

// Rows in the order of the keys.
const std::array<CopyTexts, 22>& copyRows()
{
    static const std::array<CopyTexts, 22> table { {
        { "Add snippet", "Añadir fragmento", "Textbaustein hinzufügen", "Ajouter un extrait", "Adicionar trecho",
            "新增常用文本", "定型文を追加", "텍스트 추가" },
        { "Edit snippet", "Editar fragmento", "Textbaustein bearbeiten", "Modifier l’extrait", "Editar trecho",
            "编辑常用文本", "定型文を編集", "텍스트 편집" },
        { "Estimate data unavailable", "Datos de estimación no disponibles", "Schätzdaten nicht verfügbar",
            "Données d’estimation indisponibles", "Dados de estimativa indisponíveis", "暂时无法读取估算数据",
            "推定データを取得できません", "추정 데이터를 사용할 수 없습니다" },
        // The plural forms of the count word; the singular ones are below.
        { "actions", "acciones", "Aktionen", "actions", "ações", "次内容处理", "件の処理", "회 콘텐츠 처리" },
        { "Target language", "Idioma de destino", "Zielsprache", "Langue cible", "Idioma de destino", "目标语言",
            "翻訳先の言語", "대상 언어" },
        { "Estimated time saved", "Tiempo ahorrado estimado", "Geschätzte Zeitersparnis", "Temps économisé estimé",
            "Tempo economizado estimado", "预计节省时间", "推定節約時間", "예상 절약 시간" },
        { "Not enough data to estimate yet", "Aún no hay datos suficientes para estimar",
            "Noch nicht genügend Daten für eine Schätzung", "Données insuffisantes pour estimer",
            "Ainda não há dados suficientes para estimar", "暂无足够数据估算", "推定に必要なデータが不足しています",
            "아직 추정할 데이터가 부족합니다" },
        { "History", "Historial", "Verlauf", "Historique", "Histórico", "历史记录", "履歴", "기록" },
        { "All", "Todo", "Alle", "Tout", "Tudo", "全部", "すべて", "전체" },
        { "Other", "Otros", "Andere", "Autres", "Outros", "其他", "その他", "기타" },
        { "No matching history", "No hay registros coincidentes", "Keine passenden Einträge", "Aucun résultat",
            "Nenhum registro correspondente", "没有匹配的记录", "一致する履歴がありません", "일치하는 기록이 없습니다" },
        { "words", "palabras", "Wörter", "mots", "palavras", "字", "文字", "글자" },
        { "Snippets", "Fragmentos", "Textbausteine", "Extraits", "Trechos", "常用文本", "定型文", "자주 쓰는 텍스트" },
        { "snippets", "fragmentos", "Textbausteine", "extraits", "trechos", "条", "件", "개" },
        { "Save and reuse your text.", "Guarda y reutiliza tus textos.", "Texte speichern und wiederverwenden.",
            "Enregistrez et réutilisez vos textes.", "Salve e reutilize seus textos.", "保存并复用常用文本。",
            "定型文を保存して再利用。", "텍스트를 저장하고 재사용하세요." },
        { "Add", "Añadir", "Hinzufügen", "Ajouter", "Adicionar", "新增", "追加", "추가" },
        { "Manage all", "Gestionar todo", "Alle verwalten", "Tout gérer", "Gerenciar tudo", "管理全部", "すべて管理",
            "전체 관리" },
        { "Copy", "Copiar", "Kopieren", "Copier", "Copiar", "复制", "コピー", "복사" },
        { "Last 7 days", "Últimos 7 días", "Letzte 7 Tage", "7 derniers jours", "Últimos 7 dias", "最近 7 天",
            "過去7日間", "최근 7일" },
        { "All time", "Todo el periodo", "Gesamter Zeitraum", "Depuis le début", "Todo o período", "全部时间", "全期間",
            "전체 기간" },
        { "No trend data yet", "Aún no hay datos de tendencia", "Noch keine Trenddaten", "Pas encore de tendance",
            "Ainda não há dados de tendência", "暂无趋势数据", "推移データはありません", "추세 데이터가 없습니다" },
        { "Your estimate comes back with your account", "Tu estimación volverá con tu cuenta",
            "Deine Schätzung kommt mit deinem Konto zurück", "Votre estimation reviendra avec votre compte",
            "Sua estimativa volta com sua conta", "估算数据将随你的账号恢复", "推定はアカウントと一緒に戻ります",
            "추정치는 계정과 함께 돌아옵니다" },
    } };
    return table;
}

// The singular count words of the five languages that have one; the counter words of Chinese,
// Japanese and Korean do not change.
const CopyTexts kContentActionSingular { "action", "acción", "Aktion", "action", "ação", "次内容处理", "件の処理",
    "회 콘텐츠 처리" };
const CopyTexts kSnippetSingular { "snippet", "fragmento", "Textbaustein", "extrait", "trecho", "条", "件", "개" };

} // namespace

QString title(HomeDashboardCopy key, InterfaceLanguage language, std::optional<qint64> count)
{
    const bool singular = count == 1;
    if (singular && key == HomeDashboardCopy::contentActionCount)
        return interface_language::textInRow(language, kContentActionSingular);
    if (singular && key == HomeDashboardCopy::snippetCount)
        return interface_language::textInRow(language, kSnippetSingular);
    return interface_language::textInRow(language, copyRows()[static_cast<std::size_t>(key)]);
}

} // namespace venkal::home_dashboard_copy
