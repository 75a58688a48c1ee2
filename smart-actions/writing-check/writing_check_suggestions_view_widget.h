#pragma once

#include "app/actions/writing_check_states.h"
#include "app/localization/interface_language.h"
#include "smart-actions/writing-check/writing_check_suggestions_view_model.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace venkal {

class TrackedTextLabel;

// The body of the Smart Actions panel for a writing check's result: the toolbar (undo, replace
// all), the scrolled list (where changes go, the messages, one card a suggestion, the
// highlighted preview) and the footer (preview, copy the revised text); or the empty state.
// Everything it shows follows the delivery's published state; every control calls the
// delivery. No control takes the keyboard focus: the field the text came from must keep it for
// every proof, so the controls work by pointer and by their accessible action. Invalidates
// the delivery when it goes. GUI thread.
class WritingCheckSuggestionsViewWidget final : public QWidget {
    Q_OBJECT
public:
    struct Style {
        QColor primaryText;
        QColor secondaryText;
        QColor accent;
        QColor rowFill;
        QColor rowStroke;
        QColor controlFill;
        QColor controlStroke;
        QColor prominentFill;
        QColor prominentStroke;
        QColor prominentForeground;
    };
    // The presenter's copy: the text and a callback told whether it was written.
    using CopyCallback = std::function<void(const QString& text, std::function<void(bool copied)> done)>;

    WritingCheckSuggestionsViewWidget(WritingCheckResult content, InterfaceLanguage language, Style style, int listHeight,
        std::shared_ptr<WritingCheckDelivery> delivery, CopyCallback onCopy, QWidget* parent = nullptr);
    ~WritingCheckSuggestionsViewWidget() override;

    // Whether every suggestion has its card, drawn as the delivery stands: past the first ones they
    // are made, and after a change of many drawn again, a few at a turn.
    bool cardsComplete() const
    {
        return !m_list || (m_cards.size() >= std::size_t(m_delivery->content().suggestions.size()) && m_cardsRefreshedFrom < 0);
    }

    // How far the cards stand: those made, and during a redraw the next to draw again. It grows
    // with every turn that does some of the work, so a long result can be told to be moving.
    qsizetype cardsProgress() const { return qsizetype(m_cards.size()) + std::max(m_cardsRefreshedFrom, 0); }

    bool showsPreview() const { return m_showsPreview; }
    const std::shared_ptr<WritingCheckDelivery>& delivery() const { return m_delivery; }

private:
    struct CardView {
        QWidget* box = nullptr;
        QWidget* actions = nullptr;
        // The change line and the detail: what an ignored card dims.
        QList<QWidget*> content;
        std::optional<WritingCheckSuggestionsView::Card> shown;
    };

    void buildEmptyState(QVBoxLayout* column);
    void buildPanel(QVBoxLayout* column);
    // The next suggestions' cards, in order, below those made: at most `atMost`, or as many as
    // `budgetMilliseconds` holds (at least one). The rest wait for the program's next turn.
    void makeCards(int atMost, qint64 budgetMilliseconds);
    void makeCard(const WritingSuggestion& suggestion, QWidget& batch, QVBoxLayout& column);
    // Brings every part in line with the delivery; a part whose look did not change is left.
    void refresh();
    void refreshToolbar();
    void refreshMessages();
    void refreshCardsFrom(int start);
    // Whether the card's look changed and it was drawn again.
    bool refreshCard(int index);
    void refreshFooter();
    void refreshPreview();
    QWidget* control(QWidget* parent, const QString& name, const WritingCheckSuggestionsView::Control& control,
        std::function<void()> action);
    void run(QCoro::Task<> task);
    WritingCheckDelivery::CopyWriter writer() const;

    WritingCheckResult m_content;
    InterfaceLanguage m_language;
    Style m_style;
    int m_listHeight;
    std::shared_ptr<WritingCheckDelivery> m_delivery;
    CopyCallback m_onCopy;
    bool m_showsPreview = false;

    QWidget* m_toolbar = nullptr;
    std::optional<WritingCheckSuggestionsView::Toolbar> m_shownToolbar;
    TrackedTextLabel* m_hint = nullptr;
    QWidget* m_messages = nullptr;
    QStringList m_shownMessages;
    QVBoxLayout* m_listColumn = nullptr;
    std::vector<CardView> m_cards;
    QWidget* m_list = nullptr;
    int m_batches = 0;
    int m_cardsRefreshedFrom = -1;  // where the cards' redraw goes on next turn; -1 when it is done
    QLabel* m_preview = nullptr;
    QWidget* m_footer = nullptr;
    std::optional<WritingCheckSuggestionsView::Footer> m_shownFooter;
};

} // namespace venkal
