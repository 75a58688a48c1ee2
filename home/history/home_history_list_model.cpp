#include "home/history/home_history_list_model.h"

#include "account/backend/text/grapheme_text.h"
#include "app/home/home_workflow_activity_display.h"
#include "app/localization/fixed_texts.h"
#include "app/localization/venkal_copy.h"
#include "app/shell/tarvo_palette.h"
#include "app/assistants/history/expression_history_entry.h"
#include "home/history/home_history_entry_metrics.h"
#include "home/history/home_history_row_time.h"

#include <QSet>

#include <algorithm>

namespace venkal {

namespace {

QString inLanguage(InterfaceLanguage language, const std::array<const char*, 8>& row)
{
    return interface_language::textInRow(language, row);
}

} // namespace

QList<ExpressionHistoryEntry> HomeHistoryList::filtered(const QList<ExpressionHistoryEntry>& entries,
    HomeHistoryCategory category, HomeHistoryTranslationSubcategory translationSubcategory,
    const HomeHistoryAgentIDs& agentIDs, const HistoryLearningCardReader* cards)
{
    return home_history_category::filtered(entries, category, translationSubcategory, agentIDs, cards);
}

HomeHistoryListModel::HomeHistoryListModel(HomeHistoryList list, QObject* parent)
    : QObject(parent)
    , m_list(std::move(list))
{
}

void HomeHistoryListModel::setList(HomeHistoryList list)
{
    const QList<ExpressionHistoryEntry> retainedBefore = retainedInputEntries();
    const QList<HomeHistoryCategory> offeredBefore = availableCategories();
    const bool sameLines = list.language == m_list.language && list.showsInternalTestUI == m_list.showsInternalTestUI;
    m_list = std::move(list);
    if (sameLines) {
        // Lines of entries the list no longer holds are dropped; the others stay valid.
        QHash<QUuid, MetricsLine> kept;
        for (const QList<ExpressionHistoryEntry>* entries : { &m_list.inputEntries, &m_list.workflowEntries }) {
            for (const ExpressionHistoryEntry& entry : *entries) {
                if (const auto line = m_metricsLines.constFind(entry.id); line != m_metricsLines.cend())
                    kept.insert(entry.id, *line);
            }
        }
        m_metricsLines = std::move(kept);
    } else {
        m_metricsLines.clear();
    }
    const QList<ExpressionHistoryEntry> retained = retainedInputEntries();
    if (retained != retainedBefore)
        m_cardSelection.reconcile(retained, displayableTest());
    const QList<HomeHistoryCategory> offered = availableCategories();
    if (offered != offeredBefore && !offered.contains(m_category))
        m_category = HomeHistoryCategory::all;
    emit stateChanged();
}

void HomeHistoryListModel::setLearningSheetMaximumHeight(qreal value)
{
    // Read only when a learning sheet opens; an open sheet keeps the height it opened with.
    // No state the rows show changes, so no rebuild: the window's every resize (and a Home
    // period switch that changes the page's height) would otherwise make all rows again.
    m_learningSheetMaximumHeight = value;
}

bool HomeHistoryListModel::hasDisplayableCard(const ExpressionHistoryEntry& entry) const
{
    return hasDisplayableLearningCard(entry, m_list.learningCards);
}

HomeHistoryLearningCardSelection::DisplayableCard HomeHistoryListModel::displayableTest() const
{
    const HistoryLearningCardReader* cards = m_list.learningCards;
    return [cards](const ExpressionHistoryEntry& entry) { return hasDisplayableLearningCard(entry, cards); };
}

QList<ExpressionHistoryEntry> HomeHistoryListModel::retainedInputEntries() const
{
    QSet<QUuid> activityIDs;
    for (const HomeWorkflowActivity& activity : m_list.workflowActivity.recentActivities)
        activityIDs.insert(activity.id);
    QList<ExpressionHistoryEntry> retained = m_list.inputEntries;
    for (const ExpressionHistoryEntry& entry : m_list.workflowEntries) {
        if (!activityIDs.contains(entry.id))
            retained.append(entry);
    }
    return retained;
}

const ExpressionHistoryEntry* HomeHistoryListModel::retainedInputEntry(const QUuid& id) const
{
    for (const ExpressionHistoryEntry& entry : m_list.inputEntries) {
        if (entry.id == id)
            return &entry;
    }
    for (const HomeWorkflowActivity& activity : m_list.workflowActivity.recentActivities) {
        if (activity.id == id)
            return nullptr;
    }
    for (const ExpressionHistoryEntry& entry : m_list.workflowEntries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

QList<HomeHistoryCategory> HomeHistoryListModel::availableCategories() const
{
    QList<std::optional<QUuid>> agents;
    for (const ExpressionHistoryEntry& entry : retainedInputEntries())
        agents.append(entry.agentID);
    for (const HomeWorkflowActivity& activity : m_list.workflowActivity.recentActivities)
        agents.append(activity.agentID);
    return home_history_category::available(agents, m_list.agentIDs);
}

bool HomeHistoryListModel::showsSubcategories() const
{
    return m_category == HomeHistoryCategory::translation
        && home_history_translation_subcategory::isAvailable(
            retainedInputEntries(), m_list.agentIDs, m_list.learningCards);
}

HomeHistoryTranslationSubcategory HomeHistoryListModel::effectiveSubcategory() const
{
    return showsSubcategories() ? m_translationSubcategory : HomeHistoryTranslationSubcategory::all;
}

HomeHistoryCategory HomeHistoryListModel::rowCategory(const std::optional<QUuid>& agentID) const
{
    for (const HomeHistoryCategory category : home_history_category::allCases()) {
        if (category != HomeHistoryCategory::all && home_history_category::matches(category, agentID, m_list.agentIDs))
            return category;
    }
    return HomeHistoryCategory::other;
}

QString HomeHistoryListModel::rowTitle(const HistoryText& outputText)
{
    // Every character is at least one UTF-16 unit: a text no longer than the limit in units
    // is no longer in characters, and needs no walk over its clusters.
    if (outputText.size() <= titleCharacterLimit) {
        const QString title = outputText.trimmed();
        return title.isEmpty() ? QStringLiteral("—") : title;
    }
    // The cluster finder reads its whole text before it finds the first boundary: over a kept
    // History's 240 entries of a hundred thousand characters, opening the list took half a
    // second. Only a window a little longer than the title is read. A boundary before the
    // window's end is one the whole text has too (a cluster ends by what precedes it and the
    // one character after); the window grows until it holds the character after the title's.
    for (qsizetype window = qsizetype(titleCharacterLimit) * 4 + 16;; window *= 2) {
        const QString slice = outputText.left(window);
        const QString taken = GraphemeText::prefix(slice, titleCharacterLimit + 1);
        if (taken.size() < slice.size() || slice.size() == outputText.size()) {
            QString title = GraphemeText::prefix(taken, titleCharacterLimit).trimmed();
            if (GraphemeText::count(taken) > titleCharacterLimit)
                title += QStringLiteral("…");
            return title.isEmpty() ? QStringLiteral("—") : title;
        }
    }
}

QString HomeHistoryListModel::workflowSymbol(const std::optional<HomeWorkflowDestination>& destination)
{
    if (!destination)
        return QStringLiteral("checkmark.circle");
    switch (*destination) {
    case HomeWorkflowDestination::flomo: return QStringLiteral("text.badge.plus");
    case HomeWorkflowDestination::obsidian: return QStringLiteral("diamond.fill");
    case HomeWorkflowDestination::appleMail:
    case HomeWorkflowDestination::gmail: return QStringLiteral("envelope");
    case HomeWorkflowDestination::appleNotes:
    case HomeWorkflowDestination::notion: return QStringLiteral("note.text");
    case HomeWorkflowDestination::appleReminders:
    case HomeWorkflowDestination::things:
    case HomeWorkflowDestination::todoist: return QStringLiteral("checklist");
    case HomeWorkflowDestination::appleCalendar:
    case HomeWorkflowDestination::googleCalendar: return QStringLiteral("calendar");
    case HomeWorkflowDestination::remote: return QStringLiteral("app.dashed");
    }
    return QStringLiteral("checkmark.circle");
}

QString HomeHistoryListModel::readableLearningCardDiagnostic(const QString& diagnostic)
{
    static const QString failed = QStringLiteral("status:failed:");
    if (diagnostic.startsWith(failed) && diagnostic.size() > failed.size())
        return QStringLiteral("status (failed: ") + diagnostic.mid(failed.size()) + QLatin1Char(')');
    const qsizetype colon = diagnostic.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return diagnostic;
    const QString rest = diagnostic.mid(colon + 1);
    if (rest.isEmpty())
        return diagnostic.left(colon);
    return diagnostic.left(colon) + QStringLiteral(" (") + rest + QLatin1Char(')');
}

HomeDashboardActivity HomeHistoryListModel::inputRow(const ExpressionHistoryEntry& entry) const
{
    HomeDashboardActivity row;
    row.id = entry.id;
    row.kind = HomeDashboardActivity::Kind::input;
    row.occurredAt = entry.createdAt;
    row.title = rowTitle(entry.outputText);
    const HomeHistoryCategory category = rowCategory(entry.agentID);
    row.agentName = category == HomeHistoryCategory::other ? entry.agentName : categoryTitle(category);
    row.metrics = metricsLine(entry);
    row.symbol = QStringLiteral("mic.fill");
    row.accent = TarvoPalette::shared().current().textPrimary;
    const bool hasCard = hasDisplayableCard(entry);
    if (hasCard && m_list.learningCardViews)
        row.learningCard = m_list.learningCardViews->outcomeDetails(entry);
    if (hasCard || entry.translationTargetLanguage)
        row.deliveredTranslationContext = deliveredTranslationContext(entry, m_list.learningCardViews);
    if (m_list.showsLearningCardDiagnostic)
        row.learningCardDiagnostic = entry.learningCardDiagnostic;
    return row;
}

QString HomeHistoryListModel::metricsLine(const ExpressionHistoryEntry& entry) const
{
    auto line = m_metricsLines.find(entry.id);
    if (line != m_metricsLines.end() && line->isMadeFrom(entry))
        return line->text;
    QString text = homeHistoryInputMetrics(entry, m_list.language, m_list.showsInternalTestUI);
    m_metricsLines.insert(entry.id, MetricsLine { entry.characterCount, entry.expressionPolishQualityAttribution,
                                        entry.pipelineTiming, entry.audioProcessingDuration, text });
    return text;
}

HomeDashboardActivity HomeHistoryListModel::workflowRow(const HomeWorkflowActivity& activity) const
{
    HomeDashboardActivity row;
    row.id = activity.id;
    row.kind = HomeDashboardActivity::Kind::workflow;
    row.occurredAt = activity.completedAt;
    row.title = home_workflow_activity_display::displayTopic(activity, m_list.language);
    row.agentName = categoryTitle(rowCategory(activity.agentID));
    if (home_workflow_activity_display::topicPreview(activity))
        row.metrics = home_workflow_activity_display::displayMetadata(activity, m_list.language).value_or(QString());
    row.symbol = workflowSymbol(activity.destination);
    row.accent = TarvoPalette::shared().current().textPrimary;
    return row;
}

HomeDashboardActivity HomeHistoryListModel::keptRecordingRow(const HomeHistoryList::KeptRecording& recording) const
{
    HomeDashboardActivity row;
    row.id = recording.id;
    row.kind = HomeDashboardActivity::Kind::keptRecording;
    row.occurredAt = recording.recordedAt;
    // The words are not known yet: the row says what happened, as the fallback panel does.
    row.title = VenkalCopy(m_list.language, m_list.catalog)
                    .text(QStringLiteral("有一段录音尚未发送"), QStringLiteral("A recording wasn't sent"));
    // Where the person pressed Send again: the row says the take waits, as the status panel does.
    if (recording.waitsToBeSent)
        row.metrics = VenkalCopy(m_list.language, m_list.catalog).text(QStringLiteral("等待发送"), QStringLiteral("Waiting to send"));
    // Its menu offers Discard alone: the row says why, or the person is left to guess.
    else if (!recording.canBeSent)
        row.metrics = VenkalCopy(m_list.language, m_list.catalog)
                          .text(QStringLiteral("无法重新发送：未保留这段录音的用途"),
                              QStringLiteral("Can't be sent again: what it was for wasn't kept"));
    row.symbol = QStringLiteral("mic.fill");
    row.accent = TarvoPalette::shared().current().textPrimary;
    return row;
}

QList<HomeDashboardActivity> HomeHistoryListModel::rows() const
{
    const HomeHistoryTranslationSubcategory subcategory = effectiveSubcategory();
    const QList<ExpressionHistoryEntry> entries
        = HomeHistoryList::filtered(retainedInputEntries(), m_category, subcategory, m_list.agentIDs, m_list.learningCards);
    QList<const HomeWorkflowActivity*> activities;
    if (subcategory != HomeHistoryTranslationSubcategory::learningCards) {
        for (const HomeWorkflowActivity& activity : m_list.workflowActivity.recentActivities) {
            if (home_history_category::matches(m_category, activity.agentID, m_list.agentIDs))
                activities.append(&activity);
        }
    }

    // Which rows make the cut: newest first, entries before activities on equal dates.
    struct Candidate {
        QUuid id;
        QDateTime date;
    };
    QList<Candidate> candidates;
    candidates.reserve(entries.size() + activities.size());
    for (const ExpressionHistoryEntry& entry : entries)
        candidates.append({ entry.id, entry.createdAt });
    for (const HomeWorkflowActivity* activity : activities)
        candidates.append({ activity->id, activity->completedAt });
    // A kept recording belongs to no assistant's tab: it is listed with everything.
    const bool listsKeptRecordings = m_category == HomeHistoryCategory::all;
    if (listsKeptRecordings) {
        for (const HomeHistoryList::KeptRecording& recording : m_list.keptRecordings)
            candidates.append({ recording.id, recording.recordedAt });
    }
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.date > b.date; });
    const qsizetype kept = m_list.limit ? std::clamp<qsizetype>(*m_list.limit, 0, candidates.size()) : candidates.size();
    QSet<QUuid> keptIDs;
    for (qsizetype i = 0; i < kept; ++i)
        keptIDs.insert(candidates.at(i).id);

    QList<HomeDashboardActivity> rows;
    for (const ExpressionHistoryEntry& entry : entries) {
        if (keptIDs.contains(entry.id))
            rows.append(inputRow(entry));
    }
    for (const HomeWorkflowActivity* activity : activities) {
        if (keptIDs.contains(activity->id))
            rows.append(workflowRow(*activity));
    }
    for (const HomeHistoryList::KeptRecording& recording : m_list.keptRecordings) {
        if (listsKeptRecordings && keptIDs.contains(recording.id))
            rows.append(keptRecordingRow(recording));
    }
    std::stable_sort(rows.begin(), rows.end(),
        [](const HomeDashboardActivity& a, const HomeDashboardActivity& b) { return a.occurredAt > b.occurredAt; });
    // Newest first, rows of one minute stand together. The minute is counted from the epoch:
    // the zones the rows are shown in are whole minutes from it.
    const auto minuteOf = [](const HomeDashboardActivity& row) {
        const qint64 seconds = row.occurredAt.toSecsSinceEpoch();
        return seconds / 60 - (seconds % 60 < 0 ? 1 : 0);
    };
    for (qsizetype i = 1; i < rows.size(); ++i) {
        HomeDashboardActivity& earlier = rows[i];
        HomeDashboardActivity& later = rows[i - 1];
        if (earlier.occurredAt.isValid() && later.occurredAt.isValid() && minuteOf(earlier) == minuteOf(later))
            earlier.sharesItsMinute = later.sharesItsMinute = true;
    }
    return rows;
}

QString HomeHistoryListModel::headerTitle() const
{
    return inLanguage(m_list.language, { "History", "Historial", "Verlauf", "Historique", "Histórico", "历史记录", "履歴", "기록" });
}

QString HomeHistoryListModel::viewAllTitle() const
{
    return viewAllTitle(m_list.language);
}

QString HomeHistoryListModel::viewAllTitle(InterfaceLanguage language)
{
    return inLanguage(language, { "View all", "Ver todo", "Alle anzeigen", "Tout voir", "Ver tudo", "查看全部", "すべて表示", "모두 보기" });
}

QString HomeHistoryListModel::emptyText() const
{
    if (m_list.loading)
        return VenkalCopy(m_list.language, m_list.catalog).text(QStringLiteral("正在载入记录…"), QStringLiteral("Loading history…"));
    return inLanguage(m_list.language,
        { "No matching history", "No hay historial coincidente", "Kein passender Verlauf", "Aucun historique correspondant",
            "Nenhum histórico correspondente", "没有匹配的记录", "一致する履歴はありません", "일치하는 기록이 없습니다" });
}

QString HomeHistoryListModel::categoryTitle(HomeHistoryCategory category) const
{
    return home_history_category::title(category, m_list.language, m_list.catalog);
}

QString HomeHistoryListModel::subcategoryTitle(HomeHistoryTranslationSubcategory subcategory) const
{
    return home_history_translation_subcategory::title(subcategory, m_list.language, m_list.catalog);
}

QString HomeHistoryListModel::menuTitle(MenuItem item) const
{
    switch (item) {
    case MenuItem::copy:
        return inLanguage(m_list.language, { "Copy", "Copiar", "Kopieren", "Copier", "Copiar", "复制", "コピー", "복사" });
    case MenuItem::fixWord: return VenkalCopy(m_list.language, m_list.catalog).historyFixWordMenu();
    case MenuItem::remove:
        return inLanguage(m_list.language, { "Delete", "Eliminar", "Löschen", "Supprimer", "Excluir", "删除", "削除", "삭제" });
    case MenuItem::sendAgain:
        return VenkalCopy(m_list.language, m_list.catalog).text(QStringLiteral("重新发送"), QStringLiteral("Send again"));
    case MenuItem::cancelSending:
        return VenkalCopy(m_list.language, m_list.catalog).text(QStringLiteral("取消发送"), QStringLiteral("Cancel sending"));
    case MenuItem::discard:
        return VenkalCopy(m_list.language, m_list.catalog).text(QStringLiteral("丢弃"), QStringLiteral("Discard"));
    }
    return {};
}

QString HomeHistoryListModel::rowName(const HomeDashboardActivity& row) const
{
    // Short enough to be heard before the time that tells two alike rows apart; the whole title
    // is the row's own text.
    constexpr int heardCharacters = 60;
    QString name = GraphemeText::prefix(row.title, heardCharacters + 1);
    if (GraphemeText::count(name) > heardCharacters)
        name = GraphemeText::prefix(name, heardCharacters).trimmed() + QStringLiteral("…");
    const QString time = rowTime(row);
    return time.isEmpty() ? name : homeHistoryRowNameWithTime(name, time, m_list.language);
}

QString HomeHistoryListModel::actionsMenuName(const HomeDashboardActivity& row) const
{
    return fixed_texts::filled(QStringLiteral("history.moreActions"), m_list.language, { rowName(row) });
}

QString HomeHistoryListModel::timestamp(const QDateTime& date) const
{
    return homeHistoryRowTime(date, m_list.language);
}

QString HomeHistoryListModel::rowTime(const HomeDashboardActivity& row) const
{
    // Kept takes share their title, and two failures often fall in one minute; any two rows of
    // one minute (a take said twice) would be heard alike: to the second, in the row's name and
    // in the line the row shows alike.
    if (row.kind == HomeDashboardActivity::Kind::keptRecording || row.sharesItsMinute)
        return homeHistoryRowTimeToTheSecond(row.occurredAt, m_list.language);
    return timestamp(row.occurredAt);
}

QString HomeHistoryListModel::metaLine(const HomeDashboardActivity& row) const
{
    QStringList items;
    for (const QString& item : { row.agentName, row.metrics, rowTime(row) }) {
        if (!item.isEmpty())
            items.append(item);
    }
    return items.join(QStringLiteral(" · "));
}

std::optional<QString> HomeHistoryListModel::diagnosticLine(const HomeDashboardActivity& row) const
{
    if (!row.learningCardDiagnostic)
        return std::nullopt;
    return VenkalCopy(m_list.language, m_list.catalog)
        .templateText(QStringLiteral("学习卡片：{0}"), QStringLiteral("Learning card: {0}"),
            { readableLearningCardDiagnostic(*row.learningCardDiagnostic) });
}

QList<HomeHistoryListModel::MenuItem> HomeHistoryListModel::menuItems(const HomeDashboardActivity& row) const
{
    QList<MenuItem> items;
    if (row.kind == HomeDashboardActivity::Kind::keptRecording) {
        const auto kept = std::find_if(m_list.keptRecordings.begin(), m_list.keptRecordings.end(),
            [&](const HomeHistoryList::KeptRecording& recording) { return recording.id == row.id; });
        // A take that waits to be sent is sent already as far as the person is concerned: its
        // row offers the wait's way out, which the card of the take under way has no room for.
        if (kept != m_list.keptRecordings.end() && kept->waitsToBeSent && m_list.onCancelSending)
            items.append(MenuItem::cancelSending);
        else if (m_list.onSendAgain && (kept == m_list.keptRecordings.end() || kept->canBeSent))
            items.append(MenuItem::sendAgain);
        if (m_list.onDiscard)
            items.append(MenuItem::discard);
        return items;
    }
    if (row.kind == HomeDashboardActivity::Kind::input) {
        items.append(MenuItem::copy);
        if (m_list.onFixWord) {
            if (const ExpressionHistoryEntry* entry = retainedInputEntry(row.id)) {
                const std::optional<QUuid> agent = entry->agentID;
                const bool fixable = agent && (agent == m_list.agentIDs.dictation || agent == m_list.agentIDs.translation);
                if (fixable && !entry->outputText.isEmpty())
                    items.append(MenuItem::fixWord);
            }
        }
    }
    items.append(MenuItem::remove);
    return items;
}

QString HomeHistoryListModel::tipCopyCode(const HistoryLearningCardOutcomeDetails& outcome) const
{
    return outcome.explanationLanguageCode.value_or(historyLanguageCode(m_list.language));
}

QString HomeHistoryListModel::learningTipLabel(const HistoryLearningCardOutcomeDetails& outcome) const
{
    if (usesReadingLayout(outcome.cardFormat) && m_list.learningCardViews)
        return m_list.learningCardViews->selectiveCopyText(tipCopyCode(outcome), HistoryLearningCardViews::learningTipKey);
    return VenkalCopy(m_list.language, m_list.catalog).text(QStringLiteral("学习提示"), QStringLiteral("Learning tip"));
}

QString HomeHistoryListModel::learningTipAccessibilityLabel(const HistoryLearningCardOutcomeDetails& outcome) const
{
    if (usesReadingLayout(outcome.cardFormat))
        return learningTipLabel(outcome);
    return VenkalCopy(m_list.language, m_list.catalog).text(QStringLiteral("学习卡片"), QStringLiteral("Learning card"));
}

QString HomeHistoryListModel::learningTipAccessibilityValue(const HistoryLearningCardOutcomeDetails& outcome) const
{
    if (usesReadingLayout(outcome.cardFormat) && m_list.learningCardViews)
        return m_list.learningCardViews->selectiveCopyText(
            tipCopyCode(outcome), HistoryLearningCardViews::openLearningTipsKey);
    return VenkalCopy(m_list.language, m_list.catalog).text(QStringLiteral("查看详情"), QStringLiteral("Details"));
}

bool HomeHistoryListModel::showsSpeechButton(const HomeDashboardActivity& row) const
{
    return row.deliveredTranslationContext && row.deliveredTranslationContext->targetLanguage;
}

QString HomeHistoryListModel::speechCopyLanguageCode(const HistoryLearningCardContext& context) const
{
    return context.sourceLanguageCode.value_or(historyLanguageCode(m_list.language));
}

std::optional<ExpressionHistoryEntry> HomeHistoryListModel::learningCardSheetEntry() const
{
    return m_cardSelection.entry(retainedInputEntries(), displayableTest());
}

std::optional<ExpressionHistoryEntry> HomeHistoryListModel::fixWordEntry() const
{
    if (!m_fixWordEntryID)
        return std::nullopt;
    if (const ExpressionHistoryEntry* entry = retainedInputEntry(*m_fixWordEntryID))
        return *entry;
    return std::nullopt;
}

void HomeHistoryListModel::appeared()
{
    m_category = availableCategories().contains(m_list.initialCategory) ? m_list.initialCategory : HomeHistoryCategory::all;
    m_translationSubcategory = m_list.initialTranslationSubcategory;
    emit stateChanged();
}

void HomeHistoryListModel::disappeared()
{
    if (!m_cardSelection.entryID)
        return;
    m_cardSelection.entryID.reset();
    emit stateChanged();
}

void HomeHistoryListModel::viewAll()
{
    const HomeHistoryCategory selected = m_category;
    if (m_list.onInteraction)
        m_list.onInteraction(QStringLiteral("view_all"), selected);
    if (m_list.onViewAll)
        m_list.onViewAll(selected);
}

void HomeHistoryListModel::selectCategory(HomeHistoryCategory category)
{
    if (category == m_category)
        return;
    m_category = category;
    m_translationSubcategory = HomeHistoryTranslationSubcategory::all;
    if (m_list.onInteraction)
        m_list.onInteraction(QStringLiteral("category_selected"), category);
    emit stateChanged();
}

void HomeHistoryListModel::selectSubcategory(HomeHistoryTranslationSubcategory subcategory)
{
    if (subcategory == m_translationSubcategory)
        return;
    m_translationSubcategory = subcategory;
    if (m_list.onLearningCardInteraction)
        m_list.onLearningCardInteraction(QStringLiteral("category_selected"), m_category, subcategory, std::nullopt);
    emit stateChanged();
}

void HomeHistoryListModel::pressLearningTip(const HomeDashboardActivity& row)
{
    m_cardSelection.entryID = row.id;
    if (m_list.onLearningCardInteraction)
        m_list.onLearningCardInteraction(
            QStringLiteral("learning_card_expanded"), m_category, effectiveSubcategory(), row.learningCard);
    emit stateChanged();
}

void HomeHistoryListModel::choose(MenuItem item, const HomeDashboardActivity& row)
{
    const HomeHistoryCategory selected = m_category;
    switch (item) {
    case MenuItem::copy:
        if (m_list.onInteraction)
            m_list.onInteraction(QStringLiteral("copy_requested"), selected);
        if (m_list.onCopy)
            m_list.onCopy(row.id);
        return;
    case MenuItem::fixWord:
        if (m_list.onInteraction)
            m_list.onInteraction(QStringLiteral("fix_word_requested"), selected);
        m_fixWordEntryID = row.id;
        emit stateChanged();
        return;
    case MenuItem::sendAgain:
        if (m_list.onSendAgain)
            m_list.onSendAgain(row.id);
        return;
    case MenuItem::cancelSending:
        if (m_list.onCancelSending)
            m_list.onCancelSending(row.id);
        return;
    case MenuItem::discard:
        if (m_list.onDiscard)
            m_list.onDiscard(row.id);
        return;
    case MenuItem::remove:
        if (m_list.onInteraction)
            m_list.onInteraction(QStringLiteral("delete_requested"), selected);
        if (m_cardSelection.entryID == row.id) {
            m_cardSelection.entryID.reset();
            emit stateChanged();
        }
        if (m_list.onDelete)
            m_list.onDelete(row.kind, row.id);
        return;
    }
}

void HomeHistoryListModel::learningCardSheetDismissed()
{
    if (!m_cardSelection.entryID)
        return;
    m_cardSelection.entryID.reset();
    emit stateChanged();
}

void HomeHistoryListModel::fixWordSheetDismissed()
{
    if (!m_fixWordEntryID)
        return;
    m_fixWordEntryID.reset();
    emit stateChanged();
}

HistoryWordCorrectionResult HomeHistoryListModel::saveFixWord(const QString& observed, const QString& preferred) const
{
    if (!m_list.onFixWord || !m_fixWordEntryID)
        return { HistoryWordCorrectionResult::Kind::failed, {} };
    return m_list.onFixWord(*m_fixWordEntryID, observed, preferred);
}

} // namespace venkal

#include "moc_home_history_list_model.cpp"
