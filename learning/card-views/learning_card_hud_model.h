#pragma once

#include "app/learning/cards/learning_card.h"
#include "app/learning/cards/learning_card_history.h"
#include "app/localization/interface_language.h"

#include <QObject>

#include <optional>

namespace venkal {

struct LearningCardInbox;

// What the card HUD shows of one presentation: the card, the inbox's navigation state and a
// little view state. The controller makes one per presentation, which its view follows. Every
// property is set only when it changes, so a quiet inbox publishes nothing. GUI thread.
class LearningCardHUDModel final : public QObject {
    Q_OBJECT
public:
    static constexpr qreal defaultPanelWidth = 376;

    LearningCardHUDModel(LearningCard card, qint64 chars, InterfaceLanguage language,
        std::optional<LearningCardContext> context, QObject* parent = nullptr);

    const LearningCard& card() const { return m_card; }
    qint64 chars() const { return m_chars; }
    InterfaceLanguage language() const { return m_language; }
    const std::optional<LearningCardContext>& context() const { return m_context; }
    std::optional<qreal> panelHeight() const { return m_panelHeight; }
    qreal panelWidth() const { return m_panelWidth; }
    bool isExpanded() const { return m_isExpanded; }
    bool showsOriginal() const { return m_showsOriginal; }
    std::optional<int> selectedPoint() const { return m_selectedPoint; }
    bool isPendingEntry() const { return m_isPendingEntry; }
    qsizetype pendingCount() const { return m_pendingCount; }
    bool canGoPrevious() const { return m_canGoPrevious; }
    bool canGoNext() const { return m_canGoNext; }
    std::optional<qsizetype> currentPosition() const { return m_currentPosition; }
    qsizetype cardCount() const { return m_cardCount; }

    // Two cards or more, and one of them current.
    bool showsNavigation() const { return m_cardCount >= 2 && m_currentPosition.has_value(); }
    // Never while pending; always for the reading-layout formats; else while expanded.
    bool allowsKeyboardInteraction() const;

    void setPanelWidth(qreal width);
    // Publishes only a height that is new (the first one always).
    void setPanelHeight(qreal height);
    void setExpanded(bool expanded);
    void setShowsOriginal(bool shows);
    void setSelectedPoint(std::optional<int> point);

    // Mirrors the inbox; true when anything that shapes the layout changed (pending, expanded,
    // the count, the position, the pending count).
    bool update(const LearningCardInbox& inbox);

signals:
    // Any property changed.
    void changed();

private:
    template <class T> void assign(T& field, const T& value);

    LearningCard m_card;
    qint64 m_chars = 0;
    InterfaceLanguage m_language = InterfaceLanguage::english;
    std::optional<LearningCardContext> m_context;
    std::optional<qreal> m_panelHeight;
    qreal m_panelWidth = defaultPanelWidth;
    bool m_isExpanded = false;
    bool m_showsOriginal = false;
    std::optional<int> m_selectedPoint;
    bool m_isPendingEntry = false;
    qsizetype m_pendingCount = 0;
    bool m_canGoPrevious = false;
    bool m_canGoNext = false;
    std::optional<qsizetype> m_currentPosition;
    qsizetype m_cardCount = 0;
};

} // namespace venkal
