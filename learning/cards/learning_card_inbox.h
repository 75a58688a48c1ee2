#pragma once

#include "app/learning/cards/learning_card.h"
#include "app/learning/cards/learning_card_history.h"
#include "app/localization/interface_language.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace venkal {

// The cards waiting in the card HUD, in the order of their translations, with the current one,
// the ones already opened and the flags that decide how the HUD shows itself. A value held
// by the HUD's controller; nothing is saved (the outcomes stay on the history entries).
struct LearningCardInbox {
    struct Entry {
        QUuid entryID;
        QDateTime createdAt;
        LearningCard card;
        qint64 chars = 0;
        InterfaceLanguage language = InterfaceLanguage::english;
        std::optional<LearningCardContext> context;
        std::optional<QString> companionDeliveryID;

        bool operator==(const Entry&) const = default;
    };

    QList<Entry> entries;
    std::optional<QUuid> currentEntryID;
    bool isExpanded = false;
    bool isPendingEntry = false;
    bool isRecording = false;
    bool otherHUDVisible = false;
    QSet<QUuid> openedEntryIDs;

    // Adds a card not queued yet in time order; the first one becomes current and opened.
    void enqueue(const Entry& entry);
    // Removes these cards (none: all) and chooses the card that took the current one's place.
    void remove(const std::optional<QSet<QUuid>>& entryIDs);
    void previous();
    void next();

    std::optional<Entry> current() const;
    std::optional<qsizetype> currentIndex() const;
    // Cards not yet seen as the current one.
    qsizetype pendingCount() const;

    bool operator==(const LearningCardInbox&) const = default;

private:
    void makeCurrent(qsizetype index);
};

// The inbox's short texts, written out for the eight interface languages.
class LearningCardInboxCopy {
public:
    explicit LearningCardInboxCopy(InterfaceLanguage language) : m_language(language) { }

    QString open() const;
    QString previous() const;
    QString next() const;
    QString pending(qint64 count) const;
    QString position(qint64 current, qint64 total) const;

private:
    InterfaceLanguage m_language;
};

} // namespace venkal
