#include "learning/views/personal_dictionary_manager_model.h"

#include "app/analytics/analytics_service.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_analytics_trackers.h"
#include "app/hub/hub_user_data_state.h"
#include "app/learning/dictionary_usage_matcher.h"
#include "app/localization/venkal_copy.h"
#include "app/localization/vocabulary_titles.h"
#include "app/settings/settings_model.h"
#include "learning/correction/correction_learning_policy_gate.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <utility>

namespace venkal {

namespace {

// Written out per interface language by the manager itself.
constexpr std::array<const char*, 8> kManagerEmptyDescriptions {
    "Add common terms, names, and signature phrases so Venkal can recognize them more accurately.",
    "Añade términos, nombres y expresiones frecuentes para que Venkal los reconozca con mayor precisión.",
    "Füge häufige Begriffe, Namen und feste Formulierungen hinzu, damit Venkal sie genauer erkennt.",
    "Ajoutez vos termes, noms et expressions fréquents pour améliorer leur reconnaissance par Venkal.",
    "Adicione termos, nomes e expressões frequentes para que o Venkal os reconheça com mais precisão.",
    "新增你的高频术语、称呼和固定表达，让 Venkal 更准确地识别它们。",
    "よく使う用語、名前、決まった表現を追加して、Venkal の認識精度を高めましょう。",
    "자주 쓰는 용어, 이름, 고정 표현을 추가해 Venkal의 인식 정확도를 높이세요.",
};
constexpr std::array<const char*, 8> kManagerPendingLabels { "To review", "Por revisar", "Zu prüfen", "À vérifier",
    "Para rever", "待确认", "確認待ち", "확인 대기" };
constexpr std::array<const char*, 8> kManagerRememberAllTitles { "Remember all", "Recordar todo", "Alle merken",
    "Tout retenir", "Lembrar tudo", "全部记住", "すべて記憶", "모두 기억" };
constexpr std::array<const char*, 8> kManagerRemoveTitles { "Remove", "Quitar", "Entfernen", "Retirer", "Remover",
    "移除", "削除", "제거" };
constexpr std::array<const char*, 8> kManagerRememberTitles { "Remember", "Recordar", "Merken", "Mémoriser",
    "Memorizar", "记住", "記憶する", "기억하기" };

int managerCharacterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

PersonalDictionaryManagerModel::PersonalDictionaryManagerModel(AppState& state,
    PersonalDictionaryManagerEntryPoint entryPoint, std::function<void()> onClose,
    PersonalDictionaryManagerActions actions, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_entryPoint(entryPoint)
    , m_onClose(std::move(onClose))
    , m_actions(std::move(actions))
    , m_isComposerVisible(entryPoint == PersonalDictionaryManagerEntryPoint::addManually)
    , m_composerEntrySource(entryPoint == PersonalDictionaryManagerEntryPoint::addManually
              ? QStringLiteral("resource_card_add_manually")
              : QStringLiteral("resource_card_view_all"))
{
    HubUserDataState* data = &state.userData();
    connect(data, &HubUserDataState::personalDictionaryEntriesChanged, this, &PersonalDictionaryManagerModel::entriesChanged);
    connect(data, &HubUserDataState::dictionaryLearningChanged, this, &PersonalDictionaryManagerModel::stateChanged);
    connect(data, &HubUserDataState::correctionLearningSnapshotChanged, this, &PersonalDictionaryManagerModel::stateChanged);
    connect(data, &HubUserDataState::correctionLearningMutationOutcomeUnknownChanged, this,
        &PersonalDictionaryManagerModel::stateChanged);
    connect(&state.settingsModel(), &SettingsModel::valueChanged, this, &PersonalDictionaryManagerModel::stateChanged);
}

PersonalDictionaryManagerModel::~PersonalDictionaryManagerModel() = default;

InterfaceLanguage PersonalDictionaryManagerModel::language() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

QString PersonalDictionaryManagerModel::text(const QString& chinese, const QString& english) const
{
    return VenkalCopy(language()).text(chinese, english);
}

const QList<PersonalDictionaryEntry>& PersonalDictionaryManagerModel::storedEntries() const
{
    return m_state.userData().personalDictionaryEntries();
}

QList<PersonalDictionaryEntry> PersonalDictionaryManagerModel::displayedEntries() const
{
    return DictionaryUsageMatcher::applying(m_state.userData().dictionaryLearning().usageByTermKey, storedEntries());
}

QList<DictionaryLearningPendingItem> PersonalDictionaryManagerModel::visiblePending() const
{
    return m_state.userData().dictionaryLearning().visiblePending(m_state.currentTime());
}

int PersonalDictionaryManagerModel::entryCount() const
{
    return static_cast<int>(storedEntries().size());
}

QSet<QUuid> PersonalDictionaryManagerModel::allEntryIDs() const
{
    QSet<QUuid> ids;
    for (const PersonalDictionaryEntry& entry : storedEntries())
        ids.insert(entry.id);
    return ids;
}

bool PersonalDictionaryManagerModel::hasEvidence() const
{
    return !m_state.userData().correctionLearningSnapshot().records.isEmpty();
}

bool PersonalDictionaryManagerModel::isOutcomeUnknown() const
{
    return m_state.userData().correctionLearningMutationOutcomeUnknown();
}

bool PersonalDictionaryManagerModel::showsList() const
{
    // The last entry deleted: the list stays with the way back in its place.
    return entryCount() > 0 || !visiblePending().isEmpty() || m_deleted.has_value();
}

void PersonalDictionaryManagerModel::setPreferred(const QString& value)
{
    m_preferred = value;
}

void PersonalDictionaryManagerModel::setAliases(const QString& value)
{
    m_aliases = value;
}

void PersonalDictionaryManagerModel::setDomain(const QString& value)
{
    m_domain = value;
}

void PersonalDictionaryManagerModel::setPreferredFieldFocused(bool value)
{
    m_isPreferredFieldFocused = value;
}

QString PersonalDictionaryManagerModel::title() const
{
    return text(QStringLiteral("全部词条"), QStringLiteral("All entries"));
}

QString PersonalDictionaryManagerModel::subtitle() const
{
    return VenkalCopy(language()).dictionaryEntryCount(int(entryCount()));
}

QString PersonalDictionaryManagerModel::closeLabel() const
{
    return text(QStringLiteral("关闭"), QStringLiteral("Close"));
}

QString PersonalDictionaryManagerModel::composerToggleTitle() const
{
    return m_isComposerVisible ? doneTitle() : composerTitle();
}

QString PersonalDictionaryManagerModel::composerToggleSymbol() const
{
    return m_isComposerVisible ? QStringLiteral("minus") : QStringLiteral("plus");
}

QString PersonalDictionaryManagerModel::selectTitle() const
{
    return text(QStringLiteral("选择"), QStringLiteral("Select"));
}

QString PersonalDictionaryManagerModel::selectAllTitle() const
{
    if (entryCount() >= 1 && m_selectedEntryIDs == allEntryIDs())
        return text(QStringLiteral("取消全选"), QStringLiteral("Clear all"));
    return text(QStringLiteral("全选"), QStringLiteral("Select all"));
}

QString PersonalDictionaryManagerModel::deleteSelectedTitle() const
{
    if (m_selectedEntryIDs.isEmpty())
        return text(QStringLiteral("删除所选"), QStringLiteral("Delete selected"));
    return VenkalCopy(language()).templateText(QStringLiteral("删除所选（{0}）"), QStringLiteral("Delete selected ({0})"),
        { QString::number(m_selectedEntryIDs.size()) });
}

QString PersonalDictionaryManagerModel::doneTitle() const
{
    return text(QStringLiteral("完成"), QStringLiteral("Done"));
}

QString PersonalDictionaryManagerModel::composerTitle() const
{
    return text(QStringLiteral("手动新增"), QStringLiteral("Add manually"));
}

QString PersonalDictionaryManagerModel::preferredFieldTitle() const
{
    return text(QStringLiteral("标准词"), QStringLiteral("Preferred term"));
}

QString PersonalDictionaryManagerModel::aliasesFieldTitle() const
{
    return text(QStringLiteral("别名（逗号分隔）"), QStringLiteral("Aliases (comma-separated)"));
}

QString PersonalDictionaryManagerModel::domainFieldTitle() const
{
    return text(QStringLiteral("领域（可选）"), QStringLiteral("Domain (optional)"));
}

QString PersonalDictionaryManagerModel::cancelTitle() const
{
    return text(QStringLiteral("取消"), QStringLiteral("Cancel"));
}

QString PersonalDictionaryManagerModel::addTitle() const
{
    return text(QStringLiteral("新增"), QStringLiteral("Add"));
}

QString PersonalDictionaryManagerModel::emptyTitle() const
{
    return text(QStringLiteral("还没有词典词条"), QStringLiteral("No dictionary entries yet"));
}

QString PersonalDictionaryManagerModel::emptyDescription() const
{
    return interface_language::textInRow(language(), kManagerEmptyDescriptions);
}

QString PersonalDictionaryManagerModel::resetTitle() const
{
    return VenkalCopy(language()).correctionLearningResetEvidence();
}

QString PersonalDictionaryManagerModel::resetHint() const
{
    return VenkalCopy(language()).correctionLearningResetEvidenceHint();
}

QString PersonalDictionaryManagerModel::outcomeNotice() const
{
    return VenkalCopy(language()).correctionLearningOutcomeUnknown();
}

QString PersonalDictionaryManagerModel::pendingAccessibilityLabel() const
{
    return interface_language::textInRow(language(), kManagerPendingLabels);
}

QString PersonalDictionaryManagerModel::pendingSectionTitle() const
{
    return VenkalCopy(language()).dictionaryPendingSectionTitle(static_cast<int>(visiblePending().size()));
}

QString PersonalDictionaryManagerModel::rememberAllTitle() const
{
    return interface_language::textInRow(language(), kManagerRememberAllTitles);
}

QString PersonalDictionaryManagerModel::removePendingTitle() const
{
    return interface_language::textInRow(language(), kManagerRemoveTitles);
}

QString PersonalDictionaryManagerModel::rememberPendingTitle() const
{
    return interface_language::textInRow(language(), kManagerRememberTitles);
}

QString PersonalDictionaryManagerModel::pendingLine(const DictionaryLearningPendingItem& item)
{
    return item.observed + QStringLiteral(" \u2192 ") + item.preferred;
}

QString PersonalDictionaryManagerModel::pendingAccessibilityLine(const DictionaryLearningPendingItem& item)
{
    return item.observed + QStringLiteral(", ") + item.preferred;
}

QString PersonalDictionaryManagerModel::aliasesDescription(const PersonalDictionaryEntry& entry) const
{
    const QString preferredKey = PersonalDictionaryEntry::termKey(entry.preferred);
    QStringList kept;
    for (const QString& alias : entry.aliases) {
        if (PersonalDictionaryEntry::termKey(alias) != preferredKey)
            kept.append(alias);
    }
    if (kept.isEmpty())
        return text(QStringLiteral("没有额外别名"), QStringLiteral("No extra aliases"));
    return kept.join(QStringLiteral(" / "));
}

bool PersonalDictionaryManagerModel::isEnhancedOnly(const PersonalDictionaryEntry& entry)
{
    if (managerCharacterCount(entry.preferred) > 50)
        return true;
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return entry.preferred.split(whitespace, Qt::SkipEmptyParts).size() > 5;
}

int PersonalDictionaryManagerModel::confirmationCount(const QUuid& entryID) const
{
    if (m_actions.confirmationCount)
        return m_actions.confirmationCount(entryID);
    const QList<PersonalDictionaryEntry>& entries = storedEntries();
    const auto stored = std::find_if(
        entries.cbegin(), entries.cend(), [&](const PersonalDictionaryEntry& entry) { return entry.id == entryID; });
    if (stored == entries.cend())
        return 0;
    qint64 total = 0;
    for (const CorrectionLearningRecord& record : m_state.userData().correctionLearningSnapshot().records) {
        if (record.confirmationCount > 0 && CorrectionLearningEvidenceCompatibility::isCompatible(record, *stored))
            total += record.confirmationCount;
    }
    return static_cast<int>(std::min<qint64>(total, std::numeric_limits<int>::max()));
}

QList<PersonalDictionaryManagerModel::Chip> PersonalDictionaryManagerModel::chips(const PersonalDictionaryEntry& entry) const
{
    const InterfaceLanguage shown = language();
    QList<Chip> all;
    if (!entry.domain.isEmpty())
        all.append({ ChipKind::domain, entry.domain });
    all.append({ ChipKind::applicationMode, venkal::title(entry.applicationMode, shown) });
    all.append({ ChipKind::source, venkal::title(entry.source, shown) });
    if (isEnhancedOnly(entry))
        all.append({ ChipKind::enhancedOnly, VenkalCopy(shown).dictionaryEnhancedOnlyChip() });
    if (entry.usageCount >= 1) {
        all.append({ ChipKind::usage, VenkalCopy(shown).templateText(QStringLiteral("{0} 次替换"),
                                          QStringLiteral("{0} uses"), { QString::number(entry.usageCount) }) });
    }
    if (const int confirmations = confirmationCount(entry.id); confirmations >= 1)
        all.append({ ChipKind::confirmations, VenkalCopy(shown).correctionLearningConfirmedCount(confirmations) });
    return all;
}

QString PersonalDictionaryManagerModel::selectionAccessibilityLabel(const PersonalDictionaryEntry& entry) const
{
    const VenkalCopy copy(language());
    if (isSelected(entry.id))
        return copy.templateText(QStringLiteral("取消选择 {0}"), QStringLiteral("Deselect {0}"), { entry.preferred });
    return copy.templateText(QStringLiteral("选择 {0}"), QStringLiteral("Select {0}"), { entry.preferred });
}

QString PersonalDictionaryManagerModel::editAccessibilityLabel(const PersonalDictionaryEntry& entry) const
{
    return VenkalCopy(language()).templateText(
        QStringLiteral("编辑“{0}”"), QStringLiteral("Edit \u201C{0}\u201D"), { entry.preferred });
}

QString PersonalDictionaryManagerModel::deleteAccessibilityLabel(const PersonalDictionaryEntry& entry) const
{
    return VenkalCopy(language()).templateText(
        QStringLiteral("删除“{0}”"), QStringLiteral("Delete \u201C{0}\u201D"), { entry.preferred });
}

void PersonalDictionaryManagerModel::appeared()
{
    const QString entrySource = m_entryPoint == PersonalDictionaryManagerEntryPoint::addManually
        ? QStringLiteral("resource_card_add_manually")
        : QStringLiteral("resource_card_view_all");
    const QString sheet = QString::fromLatin1(surface);
    m_state.analytics().logScreenView(sheet, sheet, entrySource);
    m_state.analyticsTrackers().trackModalOpened(sheet, entrySource);
    if (m_entryPoint == PersonalDictionaryManagerEntryPoint::addManually)
        m_state.analyticsTrackers().trackDictionaryManualAddStarted(QStringLiteral("resource_card_add_manually"), sheet);
    if (m_isComposerVisible) {
        m_isPreferredFieldFocused = true;
        emit composerFocusRequested();
    }
}

void PersonalDictionaryManagerModel::disappeared()
{
    m_deleted.reset();
    m_state.analyticsTrackers().trackModalClosed(QString::fromLatin1(surface), QStringLiteral("dismiss"));
}

void PersonalDictionaryManagerModel::close()
{
    if (m_onClose) {
        const std::function<void()> onClose = m_onClose;
        onClose();
    }
}

void PersonalDictionaryManagerModel::showComposer(const QString& source)
{
    m_selectedEntryIDs.clear();
    m_isSelecting = false;
    m_composerEntrySource = source;
    m_state.analyticsTrackers().trackDictionaryManualAddStarted(source, QString::fromLatin1(surface));
    m_isComposerVisible = true;
    m_isPreferredFieldFocused = true;
    emit stateChanged();
    emit composerFocusRequested();
}

void PersonalDictionaryManagerModel::hideComposer()
{
    m_isPreferredFieldFocused = false;
    m_preferred.clear();
    m_aliases.clear();
    m_domain.clear();
    m_isComposerVisible = false;
    emit stateChanged();
}

void PersonalDictionaryManagerModel::toggleComposer()
{
    if (m_isComposerVisible)
        hideComposer();
    else
        showComposer(QStringLiteral("manager_header"));
}

void PersonalDictionaryManagerModel::add()
{
    const bool added = m_actions.addEntry
        && m_actions.addEntry(m_preferred, m_aliases, m_domain, QString::fromLatin1(surface), m_composerEntrySource);
    if (added)
        hideComposer();
}

void PersonalDictionaryManagerModel::beginSelecting()
{
    m_isSelecting = true;
    emit stateChanged();
}

void PersonalDictionaryManagerModel::endSelecting()
{
    m_selectedEntryIDs.clear();
    m_isSelecting = false;
    emit stateChanged();
}

void PersonalDictionaryManagerModel::toggleSelectAll()
{
    const QSet<QUuid> all = allEntryIDs();
    if (entryCount() >= 1 && m_selectedEntryIDs == all)
        m_selectedEntryIDs.clear();
    else
        m_selectedEntryIDs = all;
    emit stateChanged();
}

void PersonalDictionaryManagerModel::deleteSelectedEntries()
{
    const QSet<QUuid> selected = m_selectedEntryIDs;
    if (m_actions.removeEntries)
        deleteShown(selected, [&] { m_actions.removeEntries(selected, QString::fromLatin1(surface)); });
    m_selectedEntryIDs.clear();
    m_isSelecting = false;
    emit stateChanged();
}

void PersonalDictionaryManagerModel::toggleSelection(const QUuid& entryID)
{
    if (m_selectedEntryIDs.contains(entryID))
        m_selectedEntryIDs.remove(entryID);
    else
        m_selectedEntryIDs.insert(entryID);
    emit stateChanged();
}

void PersonalDictionaryManagerModel::resetEvidence()
{
    if (m_actions.resetEvidence)
        m_actions.resetEvidence();
}

void PersonalDictionaryManagerModel::rememberAllPending()
{
    if (m_actions.rememberAllPending)
        m_actions.rememberAllPending();
}

void PersonalDictionaryManagerModel::rememberPending(const QUuid& itemID)
{
    if (m_actions.rememberPending)
        m_actions.rememberPending(itemID);
}

void PersonalDictionaryManagerModel::removePending(const QUuid& itemID)
{
    if (m_actions.removePending)
        m_actions.removePending(itemID);
}

void PersonalDictionaryManagerModel::editEntry(const PersonalDictionaryEntry& row)
{
    const QList<PersonalDictionaryEntry>& entries = storedEntries();
    const auto stored = std::find_if(
        entries.cbegin(), entries.cend(), [&](const PersonalDictionaryEntry& entry) { return entry.id == row.id; });
    m_editingEntry = stored != entries.cend() ? *stored : row;
    emit editingEntryChanged();
}

void PersonalDictionaryManagerModel::editorClosed()
{
    if (!m_editingEntry)
        return;
    m_editingEntry.reset();
    emit editingEntryChanged();
}

void PersonalDictionaryManagerModel::deleteEntry(const QUuid& entryID)
{
    if (!m_actions.removeEntry)
        return;
    deleteShown({ entryID }, [&] { m_actions.removeEntry(entryID, QString::fromLatin1(surface)); });
    emit stateChanged();
}

void PersonalDictionaryManagerModel::deleteShown(const QSet<QUuid>& ids, const std::function<void()>& remove)
{
    // What Undo needs is noted before the hub's change, which redraws the list.
    DeletedEntry deleted;
    const QList<PersonalDictionaryEntry> shown = displayedEntries();
    QHash<QUuid, qsizetype> shownAt;
    for (qsizetype at = 0; at < shown.size(); ++at) {
        if (ids.contains(shown.at(at).id))
            shownAt.insert(shown.at(at).id, at);
    }
    if (shownAt.isEmpty())
        return;
    // Back as stored, not with the usage the list folds in.
    QList<std::pair<qsizetype, PersonalDictionaryEntry>> found;
    for (const PersonalDictionaryEntry& stored : storedEntries()) {
        if (const auto at = shownAt.constFind(stored.id); at != shownAt.cend())
            found.append({ *at, stored });
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (found.isEmpty())
        return;
    deleted.position = found.first().first;
    deleted.entries.reserve(found.size());
    for (auto& [at, entry] : found)
        deleted.entries.append(std::move(entry));
    for (const CorrectionLearningRecord& record : m_state.userData().correctionLearningSnapshot().records) {
        if (shownAt.contains(record.entryID))
            deleted.evidence.append(record);
    }
    std::optional<DeletedEntry> before = std::exchange(m_deleted, std::move(deleted));
    remove();
    // What the hub refused to delete stays listed: nothing to take back of it.
    const QSet<QUuid> existing = allEntryIDs();
    m_deleted->entries.removeIf([&](const PersonalDictionaryEntry& entry) { return existing.contains(entry.id); });
    if (m_deleted->entries.isEmpty()) {
        const bool beforeStillGone = before
            && std::none_of(before->entries.cbegin(), before->entries.cend(),
                [&](const PersonalDictionaryEntry& entry) { return existing.contains(entry.id); });
        m_deleted = beforeStillGone ? std::move(before) : std::nullopt;
    }
}

void PersonalDictionaryManagerModel::undoDelete()
{
    if (!m_deleted || !m_actions.restoreEntries)
        return;
    const DeletedEntry deleted = *std::exchange(m_deleted, std::nullopt);
    if (!m_actions.restoreEntries(deleted.entries, deleted.evidence, QString::fromLatin1(surface)))
        m_deleted = deleted;
    emit stateChanged();
}

QString PersonalDictionaryManagerModel::deletedNoticeText() const
{
    if (m_deleted && m_deleted->entries.size() > 1)
        return VenkalCopy(language()).templateText(QStringLiteral("已删除 {0} 个个性化词典词条。"),
            QStringLiteral("Removed {0} personal dictionary entries."), { QString::number(m_deleted->entries.size()) });
    return text(QStringLiteral("词典词条已删除。"), QStringLiteral("Dictionary entry deleted."));
}

QString PersonalDictionaryManagerModel::undoTitle() const
{
    return text(QStringLiteral("撤销"), QStringLiteral("Undo"));
}

void PersonalDictionaryManagerModel::entriesChanged()
{
    const QSet<QUuid> existing = allEntryIDs();
    // A deleted entry back in the list by any way has nothing left to take back.
    if (m_deleted) {
        m_deleted->entries.removeIf([&](const PersonalDictionaryEntry& entry) { return existing.contains(entry.id); });
        if (m_deleted->entries.isEmpty())
            m_deleted.reset();
    }
    m_selectedEntryIDs.intersect(existing);
    if (existing.isEmpty())
        m_isSelecting = false;
    emit stateChanged();
}

} // namespace venkal

#include "moc_personal_dictionary_manager_model.cpp"
