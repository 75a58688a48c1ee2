#include "assistants/common-texts/common_text_manager_sheet_model.h"

#include "app/analytics/analytics_service.h"
#include "app/assistants/workspace/expression_workspace.h"
#include "app/home/common_text_palette_presentation.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/runtime_status_model.h"
#include "app/shortcuts/hotkey.h"
#include "home/dashboard/home_dashboard_copy.h"

#include <algorithm>
#include <utility>

namespace venkal {

CommonTextManagerSheetModel::CommonTextManagerSheetModel(
    AppState& state, bool startsWithComposer, QString entrySource, std::function<void()> dismiss, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_startsWithComposer(startsWithComposer)
    , m_entrySource(std::move(entrySource))
    , m_dismiss(std::move(dismiss))
{
    connect(&state.userData(), &HubUserDataState::workspaceChanged, this, [this] {
        // A deleted snippet back in the list by any way has nothing left to take back.
        if (m_deleted) {
            const QList<CommonTextSnippet> listed = snippets();
            if (std::any_of(listed.cbegin(), listed.cend(), [&](const CommonTextSnippet& snippet) { return snippet.id == m_deleted->snippet.id; }))
                m_deleted.reset();
        }
        emit snippetsChanged();
    });
    connect(&state.settingsModel(), &SettingsModel::valueChanged, this, &CommonTextManagerSheetModel::snippetsChanged);
}

CommonTextManagerSheetModel::ComposerMode CommonTextManagerSheetModel::composerMode() const
{
    if (!m_isComposerVisible)
        return ComposerMode::hidden;
    return m_editingSnippetID ? ComposerMode::editing : ComposerMode::creating;
}

QList<CommonTextSnippet> CommonTextManagerSheetModel::snippets() const
{
    return m_state.userData().workspace().orderedCommonTexts();
}

InterfaceLanguage CommonTextManagerSheetModel::language() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

QString CommonTextManagerSheetModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(language()).text(chinese, english);
}

QString CommonTextManagerSheetModel::title() const
{
    return common_text_palette::title(language());
}

QString CommonTextManagerSheetModel::closeTitle() const
{
    return text(QStringLiteral("关闭"), QStringLiteral("Close"));
}

QString CommonTextManagerSheetModel::composerButtonTitle() const
{
    return m_isComposerVisible ? text(QStringLiteral("收起新增"), QStringLiteral("Hide composer"))
                               : text(QStringLiteral("新增文本"), QStringLiteral("Add text"));
}

QString CommonTextManagerSheetModel::composerButtonSymbol() const
{
    return m_isComposerVisible ? QStringLiteral("minus") : QStringLiteral("plus");
}

QString CommonTextManagerSheetModel::shortcutChip() const
{
    return Hotkey::symbols(Hotkey::option) + QStringLiteral("+C");
}

QString CommonTextManagerSheetModel::countChip() const
{
    const qint64 count = snippets().size();
    return QString::number(count) + QLatin1Char(' ')
        + home_dashboard_copy::title(HomeDashboardCopy::snippetCount, language(), count);
}

QString CommonTextManagerSheetModel::composerHeading() const
{
    return home_dashboard_copy::title(
        m_editingSnippetID ? HomeDashboardCopy::editSnippet : HomeDashboardCopy::addSnippet, language());
}

QString CommonTextManagerSheetModel::titleFieldLabel() const
{
    return text(QStringLiteral("标题"), QStringLiteral("Title"));
}

QString CommonTextManagerSheetModel::bodyFieldLabel() const
{
    return text(QStringLiteral("正文"), QStringLiteral("Body"));
}

QString CommonTextManagerSheetModel::cancelTitle() const
{
    return text(QStringLiteral("取消"), QStringLiteral("Cancel"));
}

QString CommonTextManagerSheetModel::primaryTitle() const
{
    return m_editingSnippetID ? text(QStringLiteral("保存"), QStringLiteral("Save"))
                              : text(QStringLiteral("新增"), QStringLiteral("Add"));
}

QString CommonTextManagerSheetModel::quickLaunchTitle() const
{
    return text(QStringLiteral("可快捷调起"), QStringLiteral("Quick launch"));
}

QString CommonTextManagerSheetModel::emptyTitle() const
{
    return text(QStringLiteral("还没有常用文本"), QStringLiteral("No snippets yet"));
}

QString CommonTextManagerSheetModel::emptyBody() const
{
    return text(QStringLiteral("新增常用文本"), QStringLiteral("Add snippet"));
}

void CommonTextManagerSheetModel::appeared()
{
    if (m_isComposerVisible != m_startsWithComposer) {
        m_isComposerVisible = m_startsWithComposer;
        m_composerChangeAnimates = false;
        emit composerChanged();
    }
    const QString name = QString::fromLatin1(surface);
    m_state.analytics().logScreenView(name, name, m_entrySource);
    m_state.analytics().logEvent(QStringLiteral("modal_opened"),
        { { QStringLiteral("surface"), AnalyticsValue(name) },
            { QStringLiteral("entry_source"), AnalyticsValue(m_entrySource) } });
}

void CommonTextManagerSheetModel::disappeared()
{
    m_state.analyticsTrackers().trackModalClosed(QString::fromLatin1(surface), QStringLiteral("dismiss"));
}

void CommonTextManagerSheetModel::setTitleText(const QString& text)
{
    m_titleText = text;
}

void CommonTextManagerSheetModel::setBodyText(const QString& text)
{
    m_bodyText = text;
}

void CommonTextManagerSheetModel::resetComposer(bool animated)
{
    m_isComposerVisible = false;
    m_composerChangeAnimates = animated;
    m_editingSnippetID.reset();
    m_titleText.clear();
    m_bodyText.clear();
    emit composerChanged();
}

void CommonTextManagerSheetModel::toggleComposer()
{
    if (m_isComposerVisible) {
        resetComposer(true);
        return;
    }
    // Every way of hiding the composer emptied it.
    m_isComposerVisible = true;
    m_composerChangeAnimates = true;
    emit composerChanged();
}

void CommonTextManagerSheetModel::cancelComposer()
{
    resetComposer(true);
}

void CommonTextManagerSheetModel::edit(const QUuid& id)
{
    for (const CommonTextSnippet& snippet : snippets()) {
        if (snippet.id != id)
            continue;
        m_titleText = snippet.title;
        m_bodyText = snippet.body;
        m_editingSnippetID = id;
        m_isComposerVisible = true;
        m_composerChangeAnimates = true;
        emit composerChanged();
        return;
    }
}

bool CommonTextManagerSheetModel::composerHoldsChanges() const
{
    if (!m_isComposerVisible)
        return false;
    if (!m_editingSnippetID)
        return !m_titleText.trimmed().isEmpty() || !m_bodyText.trimmed().isEmpty();
    for (const CommonTextSnippet& snippet : snippets()) {
        if (snippet.id == *m_editingSnippetID)
            return snippet.title != m_titleText || snippet.body != m_bodyText;
    }
    return true;
}

bool CommonTextManagerSheetModel::save()
{
    const QString name = QString::fromLatin1(surface);
    const quint64 mark = m_state.runtimeStatus().writeMark();
    // The hub trims and checks; the sheet hands the fields over as typed.
    const bool stored = m_editingSnippetID ? m_state.updateCommonTextSnippet(*m_editingSnippetID, m_titleText, m_bodyText, name)
                                           : m_state.addCommonTextSnippet(m_titleText, m_bodyText, name);
    if (stored)
        resetComposer(true);
    answer(mark, stored);
    return stored;
}

void CommonTextManagerSheetModel::deleteSnippet(const QUuid& id)
{
    const QList<CommonTextSnippet> listed = snippets();
    const auto found = std::find_if(listed.cbegin(), listed.cend(), [&](const CommonTextSnippet& snippet) { return snippet.id == id; });
    if (found == listed.cend())
        return;
    // Noted before the hub's change, which redraws the list with the way back in the row's place.
    m_deleted = DeletedSnippet { *found, found - listed.cbegin() };
    m_state.deleteCommonTextSnippet(id, QString::fromLatin1(surface));
    if (m_editingSnippetID == id)
        resetComposer(false);
}

void CommonTextManagerSheetModel::undoDelete()
{
    if (!m_deleted)
        return;
    const DeletedSnippet deleted = *std::exchange(m_deleted, std::nullopt);
    if (!m_state.restoreCommonTextSnippet(deleted.snippet, deleted.position, QString::fromLatin1(surface)))
        emit snippetsChanged();
}

QString CommonTextManagerSheetModel::deletedNoticeText() const
{
    return text(QStringLiteral("常用文本已删除。"), QStringLiteral("Snippet deleted."));
}

QString CommonTextManagerSheetModel::undoTitle() const
{
    return text(QStringLiteral("撤销"), QStringLiteral("Undo"));
}

void CommonTextManagerSheetModel::copySnippet(const QUuid& id)
{
    const quint64 mark = m_state.runtimeStatus().writeMark();
    m_state.copyCommonTextSnippet(id, QString::fromLatin1(surface));
    answer(mark, m_state.runtimeStatus().statusMessage() != common_text_palette::copyFailed(language()));
}

void CommonTextManagerSheetModel::answer(quint64 mark, bool succeeded)
{
    if (const std::optional<VenkalToastModel> shown
        = VenkalToastModel::statusAnswer(m_state.runtimeStatus(), mark, succeeded, language()))
        emit answered(*shown);
}

void CommonTextManagerSheetModel::close()
{
    if (m_dismiss)
        m_dismiss();
}

} // namespace venkal

#include "moc_common_text_manager_sheet_model.cpp"
