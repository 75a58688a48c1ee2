#include "learning/card-views/learning_card_hud_model.h"

#include "learning/cards/learning_card_inbox.h"

namespace venkal {

LearningCardHUDModel::LearningCardHUDModel(LearningCard card, qint64 chars, InterfaceLanguage language,
    std::optional<LearningCardContext> context, QObject* parent)
    : QObject(parent)
    , m_card(std::move(card))
    , m_chars(chars)
    , m_language(language)
    , m_context(std::move(context))
{
}

template <class T> void LearningCardHUDModel::assign(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

bool LearningCardHUDModel::allowsKeyboardInteraction() const
{
    if (m_isPendingEntry)
        return false;
    return usesReadingLayout(m_card.format()) || m_isExpanded;
}

void LearningCardHUDModel::setPanelWidth(qreal width)
{
    assign(m_panelWidth, width);
}

void LearningCardHUDModel::setPanelHeight(qreal height)
{
    assign(m_panelHeight, std::optional<qreal>(height));
}

void LearningCardHUDModel::setExpanded(bool expanded)
{
    assign(m_isExpanded, expanded);
}

void LearningCardHUDModel::setShowsOriginal(bool shows)
{
    assign(m_showsOriginal, shows);
}

void LearningCardHUDModel::setSelectedPoint(std::optional<int> point)
{
    assign(m_selectedPoint, point);
}

bool LearningCardHUDModel::update(const LearningCardInbox& inbox)
{
    const std::optional<qsizetype> index = inbox.currentIndex();
    const qsizetype count = inbox.entries.size();
    const qsizetype pending = inbox.pendingCount();
    const std::optional<qsizetype> position = index ? std::optional<qsizetype>(*index + 1) : std::nullopt;
    const bool layoutChanged = m_isPendingEntry != inbox.isPendingEntry || m_isExpanded != inbox.isExpanded
        || m_cardCount != count || m_currentPosition != position || m_pendingCount != pending;
    assign(m_isExpanded, inbox.isExpanded);
    assign(m_isPendingEntry, inbox.isPendingEntry);
    assign(m_pendingCount, pending);
    assign(m_canGoPrevious, index.has_value() && *index > 0);
    assign(m_canGoNext, index.has_value() && *index + 1 < count);
    assign(m_currentPosition, position);
    assign(m_cardCount, count);
    return layoutChanged;
}

} // namespace venkal

#include "moc_learning_card_hud_model.cpp"
