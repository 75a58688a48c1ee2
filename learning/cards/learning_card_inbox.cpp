#include "learning/cards/learning_card_inbox.h"

#include <algorithm>

namespace venkal {

namespace {

// Ties in time go by the identifier's upper-case text, character by character.
bool inboxOrder(const LearningCardInbox::Entry& first, const LearningCardInbox::Entry& second)
{
    if (first.createdAt != second.createdAt)
        return first.createdAt < second.createdAt;
    return first.entryID.toString(QUuid::WithoutBraces).toUpper() < second.entryID.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

void LearningCardInbox::enqueue(const Entry& entry)
{
    if (std::any_of(entries.cbegin(), entries.cend(), [&](const Entry& queued) { return queued.entryID == entry.entryID; }))
        return;
    entries.append(entry);
    std::stable_sort(entries.begin(), entries.end(), inboxOrder);
    if (!currentEntryID) {
        currentEntryID = entry.entryID;
        openedEntryIDs.insert(entry.entryID);
    }
}

void LearningCardInbox::remove(const std::optional<QSet<QUuid>>& entryIDs)
{
    const std::optional<qsizetype> noted = currentIndex();
    if (!entryIDs) {
        entries.clear();
        openedEntryIDs.clear();
    } else {
        entries.removeIf([&](const Entry& entry) { return entryIDs->contains(entry.entryID); });
        openedEntryIDs.subtract(*entryIDs);
    }
    if (currentIndex())
        return;
    if (entries.isEmpty()) {
        currentEntryID.reset();
    } else {
        currentEntryID = entries.at(std::min(entries.size() - 1, noted.value_or(0))).entryID;
        if (!isPendingEntry)
            openedEntryIDs.insert(*currentEntryID);
    }
    isExpanded = false;
    if (entries.isEmpty())
        isPendingEntry = false;
}

void LearningCardInbox::previous()
{
    const std::optional<qsizetype> index = currentIndex();
    if (index && *index > 0)
        makeCurrent(*index - 1);
}

void LearningCardInbox::next()
{
    const std::optional<qsizetype> index = currentIndex();
    if (index && *index + 1 < entries.size())
        makeCurrent(*index + 1);
}

void LearningCardInbox::makeCurrent(qsizetype index)
{
    currentEntryID = entries.at(index).entryID;
    isExpanded = false;
    isPendingEntry = false;
    openedEntryIDs.insert(*currentEntryID);
}

std::optional<LearningCardInbox::Entry> LearningCardInbox::current() const
{
    if (const std::optional<qsizetype> index = currentIndex())
        return entries.at(*index);
    return std::nullopt;
}

std::optional<qsizetype> LearningCardInbox::currentIndex() const
{
    if (!currentEntryID)
        return std::nullopt;
    const auto found = std::find_if(
        entries.cbegin(), entries.cend(), [&](const Entry& entry) { return entry.entryID == *currentEntryID; });
    if (found == entries.cend())
        return std::nullopt;
    return found - entries.cbegin();
}

qsizetype LearningCardInbox::pendingCount() const
{
    return std::count_if(
        entries.cbegin(), entries.cend(), [&](const Entry& entry) { return !openedEntryIDs.contains(entry.entryID); });
}

QString LearningCardInboxCopy::open() const
{
    return interface_language::textInRow(m_language, { "Open learning tips", "Abrir consejos", "Lerntipps öffnen",
        "Ouvrir les conseils", "Abrir dicas", "查看学习卡片", "学習ヒントを開く", "학습 팁 열기" });
}

QString LearningCardInboxCopy::previous() const
{
    return interface_language::textInRow(m_language, { "Previous learning tip", "Consejo anterior",
        "Vorheriger Lerntipp", "Conseil précédent", "Dica anterior", "上一张学习卡片", "前の学習ヒント", "이전 학습 팁" });
}

QString LearningCardInboxCopy::next() const
{
    return interface_language::textInRow(m_language, { "Next learning tip", "Consejo siguiente", "Nächster Lerntipp",
        "Conseil suivant", "Próxima dica", "下一张学习卡片", "次の学習ヒント", "다음 학습 팁" });
}

QString LearningCardInboxCopy::pending(qint64 count) const
{
    // Plain decimal digits, never grouped.
    return interface_language::textInRow(m_language, { "%1 unread", "%1 sin leer", "%1 ungelesen", "%1 non lus",
                                                         "%1 por ler", "%1 条待看", "未読 %1 件", "읽지 않음 %1개" })
        .arg(QString::number(count));
}

QString LearningCardInboxCopy::position(qint64 current, qint64 total) const
{
    return interface_language::textInRow(m_language, { "%1 of %2", "%1 de %2", "%1 von %2", "%1 sur %2", "%1 de %2",
                                                         "第 %1 张，共 %2 张", "%2 件中 %1 件目", "%2개 중 %1번째" })
        .arg(QString::number(current), QString::number(total));
}

} // namespace venkal
