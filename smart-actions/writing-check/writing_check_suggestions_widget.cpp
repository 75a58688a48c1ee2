#include "smart-actions/writing-check/writing_check_suggestions_widget.h"

#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_symbol_catalog.h"
#include "smart-actions/panel/hud_view_pieces.h"
#include "smart-actions/panel/smart_translate_hud_controls.h"
#include "smart-actions/writing-check/writing_check_suggestions_layout.h"
#include "ui-kit/tracked_text.h"

#include <QFuture>
#include <QHBoxLayout>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

namespace venkal {

WritingCheckSuggestionsWidget::WritingCheckSuggestionsWidget(WritingCheckResult content, InterfaceLanguage language,
    Style style, int listHeight, std::shared_ptr<WritingCheckDelivery> delivery, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_language(language)
    , m_delivery(std::move(delivery))
{
    setObjectName(QStringLiteral("writing-check-suggestions"));
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QStringList rows = WritingCheckSuggestionsLayout::rowTexts(m_content);
    if (rows.isEmpty()) {
        TrackedTextLabel* empty = HUDViewPieces::textLabel(this,
            WritingCheckSuggestionsLayout::emptyStateText(m_content.droppedCount, language),
            HUDPaint::figtree(HUDPaint::Face::medium, 14), style.primaryText, 0);
        empty->setObjectName(QStringLiteral("writing-check-empty"));
        column->addWidget(empty);
        column->addStretch();
        return;
    }
    auto list = new QWidget;
    auto listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(WritingCheckSuggestionsLayout::rowSpacing);
    for (int index = 0; index < rows.size(); ++index) {
        auto row = new HUDViewPieces::RoundedBox(list, style.rowFill, style.rowStroke);
        row->setObjectName(QStringLiteral("writing-check-row"));
        auto layout = new QHBoxLayout(row);
        layout->setSpacing(8);
        layout->setContentsMargins(WritingCheckSuggestionsLayout::rowHorizontalPadding,
            WritingCheckSuggestionsLayout::rowVerticalPadding, WritingCheckSuggestionsLayout::rowHorizontalPadding,
            WritingCheckSuggestionsLayout::rowVerticalPadding);
        layout->addWidget(
            HUDViewPieces::textLabel(row, rows[index], HUDPaint::figtree(HUDPaint::Face::medium, 13), style.primaryText, 0),
            1);
        HUDTileButton::Look copy;
        copy.size = QSize(WritingCheckSuggestionsLayout::rowCopySide, WritingCheckSuggestionsLayout::rowCopySide);
        copy.stroke = style.controlStroke;
        copy.symbol = "doc.on.doc"_symbol;
        copy.symbolSize = 13;
        copy.glyphColour = style.primaryText;
        auto button = new HUDTileButton(copy, row);
        button->setObjectName(QStringLiteral("writing-check-copy-") + QString::number(index));
        connect(button, &QAbstractButton::clicked, this, [this, index] { copyRow(index); });
        layout->addWidget(button);
        listColumn->addWidget(row);
    }
    listColumn->addStretch();
    QScrollArea* area = HUDViewPieces::scrollArea(this, list, Qt::Vertical);
    area->setFixedHeight(std::max(listHeight, 1));
    column->addWidget(area);
    if (m_content.droppedCount > 0)
        column->addWidget(HUDViewPieces::textLabel(this, WritingCheckSuggestionsLayout::incompleteNotice(language),
            HUDPaint::figtree(HUDPaint::Face::medium, 12), style.secondaryText, 0));
    column->addStretch();
}

namespace {

// The presenter's copy callback as the delivery's writer. A callback dropped unanswered counts as
// a failed copy, so the delivery never waits for good.
QCoro::Task<bool> copiedThrough(
    std::function<void(const QString&, std::function<void(bool)>)> onCopy, QString text)
{
    struct Answer {
        QPromise<bool> promise;
        bool given = false;
        void give(bool copied)
        {
            if (std::exchange(given, true))
                return;
            promise.addResult(copied);
            promise.finish();
        }
        ~Answer() { give(false); }
    };
    QFuture<bool> future;
    {
        auto answer = std::make_shared<Answer>();
        future = answer->promise.future();
        answer->promise.start();
        onCopy(text, [answer](bool copied) { answer->give(copied); });
    }
    co_return co_await future;
}

} // namespace

void WritingCheckSuggestionsWidget::copyRow(int index)
{
    if (!onCopy || index < 0 || index >= m_content.suggestions.size() || m_delivery->isInvalidated())
        return;
    const WritingSuggestion suggestion = m_content.suggestions[index];
    QPointer<WritingCheckSuggestionsWidget> view(this);
    const std::shared_ptr<WritingCheckDelivery> delivery = m_delivery;
    const auto copy = onCopy;
    QCoro::connect(delivery->copy(suggestion, [copy](QString text) { return copiedThrough(copy, std::move(text)); }),
        this, [view, delivery, suggestion, index] {
            const WritingCheckDelivery::ItemState state = delivery->itemState(suggestion);
            if (!view || delivery->isInvalidated()
                || (state != WritingCheckDelivery::ItemState::copied && state != WritingCheckDelivery::ItemState::replaced))
                return;
            if (QWidget* button = view->findChild<QWidget*>(QStringLiteral("writing-check-copy-") + QString::number(index)))
                button->setEnabled(false);
        });
}

} // namespace venkal
