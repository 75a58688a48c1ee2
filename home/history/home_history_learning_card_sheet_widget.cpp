#include "home/history/home_history_learning_card_sheet_widget.h"

#include "app/design/controls/chrome/venkal_modal_close_button_widget.h"
#include "app/shell/tarvo_palette_values.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/text/tracked_text.h"

#include <QBoxLayout>
#include <QPointer>
#include <QScrollArea>

namespace venkal {

HomeHistoryLearningCardSheetWidget::HomeHistoryLearningCardSheetWidget(
    std::unique_ptr<HomeHistoryLearningCardSheetModel> model, HistoryLearningCardViews* views,
    std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_views(views)
{
    using Model = HomeHistoryLearningCardSheetModel;
    setObjectName(QStringLiteral("history-learning-card-sheet"));
    setFixedWidth(int(Model::width));
    setMaximumHeight(int(m_model->maximumHeight()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(Model::padding), int(Model::padding), int(Model::padding), int(Model::padding));
    column->setSpacing(int(Model::spacing));
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_header = new QWidget(this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(dictionary_view::text(m_header, QStringLiteral("history-learning-card-title"), m_model->title(),
        VenkalTextStyle::detailTitle, &TarvoPaletteValues::textPrimary, 1));
    row->addStretch(1);
    m_close = new VenkalModalCloseButtonWidget(Model::closeButtonSize, m_header);
    m_close->setObjectName(QStringLiteral("history-learning-card-close"));
    m_close->setAccessibleName(m_model->closeLabel());
    m_close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(m_close, &QAbstractButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss)
            dismiss();
    });
    row->addWidget(m_close);
    column->addWidget(m_header);

    if (m_model->showsCard() && m_views) {
        m_card = m_views->makeCardView(
            m_model->entry(), m_model->language(), m_model->context(), m_model->bindings(), nullptr);
        if (m_card) {
            m_card->setObjectName(QStringLiteral("history-learning-card-view"));
            m_scroll = dictionary_view::scrollArea(this, QStringLiteral("history-learning-card-scroll"));
            m_scroll->setWidget(m_card);
            column->addWidget(m_scroll, 1);
        }
    }
    if (m_model->showsSourceFooter() && m_views) {
        QPointer<HomeHistoryLearningCardSheetModel> shown(m_model.get());
        m_footer = m_views->makeSourceFooter(*m_model->context(), m_model->footerCopyLanguageCode(),
            m_model->footerHighlights(), m_model->bindings(),
            [shown](int index) {
                if (shown)
                    shown->selectFooterHighlight(index);
            },
            this);
        if (m_footer) {
            m_footer->setObjectName(QStringLiteral("history-learning-card-footer"));
            column->addWidget(m_footer);
        }
    }
    fitCard();
}

HomeHistoryLearningCardSheetWidget::~HomeHistoryLearningCardSheetWidget() = default;

void HomeHistoryLearningCardSheetWidget::fitCard()
{
    if (!m_scroll || !m_card)
        return;
    using Model = HomeHistoryLearningCardSheetModel;
    // The card keeps its natural height while it fits under the cap; beyond it, it scrolls
    // with a visible indicator and the footer stays in view.
    const int inner = int(Model::width - 2 * Model::padding);
    const int natural = m_card->hasHeightForWidth() ? m_card->heightForWidth(inner) : m_card->sizeHint().height();
    const int others = int(2 * Model::padding) + m_header->sizeHint().height() + int(Model::spacing)
        + (m_footer ? m_footer->sizeHint().height() + int(Model::spacing) : 0);
    const int available = std::max(0, int(m_model->maximumHeight()) - others);
    const bool fits = natural <= available;
    m_scroll->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    m_scroll->setFixedHeight(std::min(natural, available));
}

void HomeHistoryLearningCardSheetWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitCard();
}

void HomeHistoryLearningCardSheetWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A card read aloud stops with its sheet.
    if (m_views)
        m_views->stopSpeech();
}

} // namespace venkal

#include "moc_home_history_learning_card_sheet_widget.cpp"
