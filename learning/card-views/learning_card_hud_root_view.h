#pragma once

#include "learning/card-views/learning_card_view_widget.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <tuple>

class QScrollArea;

namespace venkal {

class LearningCardHUDModel;
class LearningCardSpeech;

// What the card HUD's controls ask of the controller.
struct LearningCardHUDRootActions {
    std::function<void()> onClose;
    std::function<void()> onDetails;
    std::function<void()> onContentResize;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onOpen;
    LearningCardReadingReport onReading;
};

// The card HUD's content: a title and close button, the card (scrolling in the height the
// controller gives it) or, collapsed, one button that opens it again, then the details control
// or the source text and the inbox's navigation. It follows its model. GUI thread.
class LearningCardHUDRootView final : public QWidget {
public:
    LearningCardHUDRootView(LearningCardHUDModel& model, LearningCardHUDRootActions actions, QWidget* parent = nullptr,
        LearningCardSpeech* speech = nullptr);

    // The height the whole content takes at `width`, the card unscrolled.
    int naturalHeight(int width);
    // True when the card's format is read as a lesson (selective, contrastive).
    bool usesReadingLayout() const;
    // The copy table's code the reading layout's labels come from.
    QString copyLanguageCode() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    using LayoutKey = std::tuple<bool, bool, qsizetype, bool, bool, std::optional<qsizetype>, qsizetype>;
    LayoutKey layoutKey() const;
    void modelChanged();
    void rebuild();
    QWidget* buildFooter(QWidget* parent);

    LearningCardHUDModel& m_model;
    LearningCardHUDRootActions m_actions;
    LearningCardSpeech* m_speech;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_card;
    QPointer<QScrollArea> m_scroll;
    QPointer<QWidget> m_footerSource;
    LayoutKey m_builtFor;
    bool m_expandedBuilt = false;
};

} // namespace venkal
