#include "home/history/home_activity_detail_sheet_model.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"

namespace venkal {

HomeActivityDetailSheetModel::HomeActivityDetailSheetModel(AppState& state, HomeHistoryCategory initialTab,
    HomeHistoryTranslationSubcategory initialTranslationSubcategory, LocalizedTextLookup catalog, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_initialTab(initialTab)
    , m_initialTranslationSubcategory(initialTranslationSubcategory)
    , m_catalog(std::move(catalog))
{
}

InterfaceLanguage HomeActivityDetailSheetModel::language() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

home_history_hub_list::Options HomeActivityDetailSheetModel::listOptions() const
{
    home_history_hub_list::Options options;
    options.surface = QString::fromLatin1(surface);
    options.initialCategory = m_initialTab;
    options.initialTranslationSubcategory = m_initialTranslationSubcategory;
    return options;
}

QString HomeActivityDetailSheetModel::title() const
{
    return interface_language::textInRow(
        language(), { "History", "Historia", "Verlauf", "Historique", "Histórico", "历史记录", "履歴", "기록" });
}

QString HomeActivityDetailSheetModel::clearAllTitle() const
{
    return interface_language::textInRow(language(),
        { "Clear all history", "Borrar todo el historial", "Gesamten Verlauf löschen", "Effacer tout l’historique",
            "Limpar todo o histórico", "清空全部历史", "すべての履歴を削除", "모든 기록 삭제" });
}

QString HomeActivityDetailSheetModel::confirmationMessage() const
{
    return interface_language::textInRow(language(),
        { "This permanently deletes local history in all categories. This cannot be undone.",
            "Se eliminará permanentemente el historial local de todas las categorías. Esta acción no se puede deshacer.",
            "Der lokale Verlauf aller Kategorien wird dauerhaft gelöscht. Dies kann nicht rückgängig gemacht werden.",
            "L’historique local de toutes les catégories sera supprimé définitivement. Cette action est irréversible.",
            "O histórico local de todas as categorias será excluído permanentemente. Esta ação não pode ser desfeita.",
            "这将永久删除本机所有分类的历史，无法撤销。",
            "すべてのカテゴリのローカル履歴を完全に削除します。この操作は取り消せません。",
            "모든 카테고리의 로컬 기록이 영구적으로 삭제됩니다. 되돌릴 수 없습니다." });
}

QString HomeActivityDetailSheetModel::closeLabel() const
{
    return VenkalCopy(language(), m_catalog).text(QStringLiteral("关闭"), QStringLiteral("Close"));
}

QString HomeActivityDetailSheetModel::cancelLabel() const
{
    return VenkalCopy(language(), m_catalog).text(QStringLiteral("取消"), QStringLiteral("Cancel"));
}

void HomeActivityDetailSheetModel::appeared()
{
    const QString name = QString::fromLatin1(surface);
    m_state.analytics().logScreenView(name, name, QStringLiteral("home_dashboard"));
    m_state.analytics().logEvent(QStringLiteral("modal_opened"),
        { { QStringLiteral("surface"), AnalyticsValue(name) },
            { QStringLiteral("entry_source"), AnalyticsValue(QStringLiteral("home_dashboard")) } });
}

void HomeActivityDetailSheetModel::disappeared()
{
    m_state.analyticsTrackers().trackModalClosed(QString::fromLatin1(surface), QStringLiteral("dismiss"));
}

void HomeActivityDetailSheetModel::requestClear()
{
    if (m_confirmsClear)
        return;
    m_confirmsClear = true;
    emit stateChanged();
}

void HomeActivityDetailSheetModel::confirmClear()
{
    m_confirmsClear = false;
    m_state.analyticsTrackers().trackHistoryInteraction(
        QStringLiteral("clear_confirmed"), HomeHistoryCategory::all, QString::fromLatin1(surface));
    m_state.clearHomeInputHistory();
    m_state.clearHomeWorkflowHistory();
    emit stateChanged();
}

void HomeActivityDetailSheetModel::cancelClear()
{
    if (!m_confirmsClear)
        return;
    m_confirmsClear = false;
    emit stateChanged();
}

} // namespace venkal

#include "moc_home_activity_detail_sheet_model.cpp"
