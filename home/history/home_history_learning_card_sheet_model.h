#pragma once

#include "app/assistants/history/expression_history_entry.h"
#include "app/learning/learning_card_reading.h"
#include "app/localization/interface_language.h"
#include "home/history/history_learning_card_views.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace venkal {

// The learning card of one History entry in a sheet: its title and close label, which parts
// it shows, the state its card view and source footer share, and the reading analytics it
// forwards. One model per presentation, so every opening starts afresh. GUI thread.
class HomeHistoryLearningCardSheetModel : public QObject {
    Q_OBJECT
public:
    // Receives each reading event: its name and its parameters (absent ones left out).
    using Reading = std::function<void(const QString& name, const QVariantMap& parameters)>;

    static constexpr qreal width = 560.0;
    static constexpr qreal padding = 24.0;
    static constexpr qreal spacing = 12.0;
    static constexpr qreal closeButtonSize = 30.0;
    static constexpr const char* readingEvent = "translation_learning_card_interaction";

    HomeHistoryLearningCardSheetModel(ExpressionHistoryEntry entry, InterfaceLanguage language, qreal maximumHeight,
        Reading onReading, const HistoryLearningCardViews* views, LocalizedTextLookup catalog = {},
        QObject* parent = nullptr);

    const ExpressionHistoryEntry& entry() const { return m_entry; }
    InterfaceLanguage language() const { return m_language; }
    qreal maximumHeight() const { return m_maximumHeight; }
    const std::optional<HistoryLearningCardOutcomeDetails>& outcome() const { return m_outcome; }
    const std::optional<HistoryLearningCardContext>& context() const { return m_context; }

    // The selective and contrastive formats.
    bool usesReadingLayout() const;
    QString title() const;
    QString closeLabel() const;
    // A card area: the outcome carries a card.
    bool showsCard() const { return m_outcome && m_outcome->card; }
    // The source footer: the reading layout with a learning-card context.
    bool showsSourceFooter() const { return usesReadingLayout() && m_context; }
    // The footer's copy is in the context's source language, else the interface language.
    QString footerCopyLanguageCode() const;
    // The source texts of a contrastive card's items; nothing for other cards.
    QStringList footerHighlights() const;

    // ---- View state
    bool showsOriginal() const { return m_showsOriginal; }
    void setShowsOriginal(bool value);
    std::optional<int> selectedPoint() const { return m_selectedPoint; }
    void setSelectedPoint(std::optional<int> value);
    const LearningCardReadingLog& readingLog() const { return m_readingLog; }

    // A highlight chosen in the source footer.
    void selectFooterHighlight(int index);
    // Sends one reading event, unless there is no card or the card's anchor was already reported.
    void reportReading(DiscoverAnalytics::LearningCardAction action,
        std::optional<DiscoverAnalytics::LearningCardAnchorSource> anchorSource = std::nullopt);
    // The state and reporter handed to the card view and the footer.
    HistoryLearningCardBindings bindings();

signals:
    void stateChanged();

private:
    QString readingCopyCode() const;

    ExpressionHistoryEntry m_entry;
    InterfaceLanguage m_language;
    qreal m_maximumHeight;
    Reading m_onReading;
    const HistoryLearningCardViews* m_views;
    LocalizedTextLookup m_catalog;
    std::optional<HistoryLearningCardOutcomeDetails> m_outcome;
    std::optional<HistoryLearningCardContext> m_context;
    bool m_showsOriginal = false;
    std::optional<int> m_selectedPoint;
    LearningCardReadingLog m_readingLog;
};

} // namespace venkal
