#include "smart-actions/writing-check/writing_check_suggestions_view_widget.h"

#include "app/design/hud/hud_paint.h"
#include "smart-actions/panel/hud_view_pieces.h"
#include "smart-actions/panel/smart_translate_hud_controls.h"
#include "smart-actions/writing-check/writing_check_card_column.h"
#include "smart-actions/writing-check/writing_check_copy.h"
#include "smart-actions/writing-check/writing_check_layout.h"
#include "ui-kit/layout/overlay_scroll_bar.h"
#include "ui-kit/text/plain_label.h"
#include "ui-kit/text/tracked_text.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QFuture>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <utility>

namespace venkal {

namespace {

using namespace WritingCheckSuggestionsView;

// The dynamic property that carries the preview control's accessible value.
constexpr const char* kWritingCheckPreviewValue = "accessibleValue";

// The presenter's copy callback as the delivery's writer. A callback dropped unanswered counts as
// a failed copy, so the delivery never waits for good.
QCoro::Task<bool> copiedThrough(WritingCheckSuggestionsViewWidget::CopyCallback onCopy, QString text)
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

// Rich text folds runs of white space into one: each piece keeps its own (the change line's
// two spaces around its arrow, a preview's spacing).
QString html(const QString& text, const QColor& colour, const char* style = "")
{
    return QStringLiteral("<span style=\"white-space:pre-wrap;color:%1;%2\">%3</span>")
        .arg(colour.name(QColor::HexArgb), QLatin1String(style), text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

QLabel* richLabel(QWidget* parent, const QString& name, const QFont& font, PlainLabel* made = nullptr)
{
    PlainLabel* label = made ? made : new PlainLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

// A card's change line: its text is made once, so its height at a width is measured once. A card
// whose action row changes is measured again, and a rich text's layout is most of that: 1,300
// cards replaced at once would lay out 1,300 documents again for lines that did not change.
class WritingCheckChangeLine final : public PlainLabel {
public:
    using PlainLabel::PlainLabel;
    int heightForWidth(int width) const override
    {
        if (m_measuredText != text() || m_measuredFont != font()) {
            m_heights.clear();
            m_measuredText = text();
            m_measuredFont = font();
        }
        if (const auto known = m_heights.constFind(width); known != m_heights.constEnd())
            return *known;
        const int height = PlainLabel::heightForWidth(width);
        m_heights.insert(width, height);
        return height;
    }

private:
    mutable QHash<int, int> m_heights;
    mutable QString m_measuredText;
    mutable QFont m_measuredFont;
};

// Nothing in the panel may take the keyboard from the field the check writes into.
void neverFocused(QWidget* widget)
{
    widget->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);
}

// The preview control as a screen reader reads it: a button whose value says whether the
// preview is shown ("1") or hidden ("0"), with the press every button has.
class WritingCheckPreviewToggleAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit WritingCheckPreviewToggleAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Button)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return shownValue();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return shownValue().toInt(); }
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return 1; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction() && widget()->isEnabled())
            static_cast<QAbstractButton*>(widget())->click();
    }

private:
    QString shownValue() const { return widget()->property(kWritingCheckPreviewValue).toString(); }
};

QAccessibleInterface* writingCheckPreviewToggleFactory(const QString& className, QObject* object)
{
    // Asked once for the object's own class; its base classes keep their own interfaces.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className())
        || !qobject_cast<QAbstractButton*>(object) || !object->property(kWritingCheckPreviewValue).isValid())
        return nullptr;
    return new WritingCheckPreviewToggleAccessible(static_cast<QWidget*>(object));
}

} // namespace

WritingCheckSuggestionsViewWidget::WritingCheckSuggestionsViewWidget(WritingCheckResult content, InterfaceLanguage language,
    Style style, int listHeight, std::shared_ptr<WritingCheckDelivery> delivery, CopyCallback onCopy, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_language(language)
    , m_style(style)
    , m_listHeight(listHeight)
    , m_delivery(delivery ? std::move(delivery) : std::make_shared<WritingCheckDelivery>(m_content, nullptr))
    , m_onCopy(std::move(onCopy))
{
    setObjectName(QStringLiteral("writing-check-suggestions"));
    auto column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (m_delivery->content().suggestions.isEmpty())
        buildEmptyState(column);
    else
        buildPanel(column);
    neverFocused(this);
    connect(m_delivery.get(), &WritingCheckDelivery::changed, this, [this] { refresh(); });
}

WritingCheckSuggestionsViewWidget::~WritingCheckSuggestionsViewWidget()
{
    // Gone from the screen: nothing still running may act on what it showed. The view is half
    // gone already: it hears nothing more of the delivery first.
    disconnect(m_delivery.get(), nullptr, this, nullptr);
    m_delivery->invalidate();
}

void WritingCheckSuggestionsViewWidget::buildEmptyState(QVBoxLayout* column)
{
    const int dropped = m_delivery->content().droppedCount;
    auto box = new HUDViewPieces::RoundedBox(this, m_style.rowFill, m_style.rowStroke);
    box->setObjectName(QStringLiteral("writing-check-empty"));
    box->setMinimumHeight(56);
    auto row = new QHBoxLayout(box);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    HUDTileButton::Look icon;
    icon.size = QSize(18, 18);
    icon.symbol = emptySymbol(dropped);
    icon.symbolSize = 16;
    icon.glyphColour = m_style.accent;
    auto symbol = new HUDTileButton(icon, box);
    symbol->setObjectName(QStringLiteral("writing-check-empty-symbol"));
    symbol->setProperty("symbol", emptySymbol(dropped));
    symbol->setEnabled(false);
    row->addWidget(symbol);
    TrackedTextLabel* text = HUDViewPieces::textLabel(
        box, emptyText(dropped, m_language), HUDPaint::figtree(HUDPaint::Face::medium, 14), m_style.primaryText, 0);
    text->setObjectName(QStringLiteral("writing-check-empty-text"));
    row->addWidget(text, 1);
    // One element for a screen reader: the text says it all.
    box->setAccessibleName(emptyText(dropped, m_language));
    column->addWidget(box);
    column->addStretch();
}

void WritingCheckSuggestionsViewWidget::buildPanel(QVBoxLayout* column)
{
    m_toolbar = new QWidget(this);
    HUDViewPieces::fixedRow(m_toolbar, QStringLiteral("writing-check-toolbar"), 30, 8);
    column->addWidget(m_toolbar);

    auto list = new QWidget;
    m_listColumn = new QVBoxLayout(list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(6);
    m_hint = HUDViewPieces::textLabel(list, QString(), HUDPaint::figtree(HUDPaint::Face::regular, 12), m_style.secondaryText, 0);
    m_hint->setObjectName(QStringLiteral("writing-check.mode-hint"));
    m_listColumn->addWidget(m_hint);
    m_messages = new QWidget(list);
    m_messages->setObjectName(QStringLiteral("writing-check-messages"));
    auto messages = new QVBoxLayout(m_messages);
    messages->setContentsMargins(0, 0, 0, 0);
    messages->setSpacing(6);
    m_listColumn->addWidget(m_messages);
    m_preview = richLabel(list, QStringLiteral("writing-check-preview"), HUDPaint::figtree(HUDPaint::Face::regular, 14));
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_preview->setContentsMargins(12, 12, 12, 12);
    m_preview->setAutoFillBackground(false);
    m_preview->setStyleSheet(QStringLiteral("QLabel#writing-check-preview { background:%1; border:1px solid %2; border-radius:4px; }")
                                 .arg(m_style.rowFill.name(QColor::HexArgb), m_style.rowStroke.name(QColor::HexArgb)));
    m_preview->hide();
    m_listColumn->addWidget(m_preview);
    m_listColumn->addStretch();
    QScrollArea* area = HUDViewPieces::scrollArea(this, list, Qt::Vertical);
    area->setObjectName(QStringLiteral("writing-check-list"));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A list longer than the panel scrolls with a bar in the panel's colours, not the desktop
    // style's trough with arrows.
    OverlayScrollBar::apply(*area->verticalScrollBar(), HUDPaint::withOpacity(m_style.primaryText, 0.32));
    area->setFixedHeight(std::max(m_listHeight, 1));
    column->addWidget(area);
    m_list = list;

    m_footer = new QWidget(this);
    HUDViewPieces::fixedRow(m_footer, QStringLiteral("writing-check-footer"), 34, 8);
    column->addWidget(m_footer);
    // What the list shows first now; a long result's other cards follow a few at a turn, so that
    // showing a thousand suggestions never holds the window for long.
    makeCards(40, -1);
    refresh();
}

void WritingCheckSuggestionsViewWidget::makeCards(int atMost, qint64 budgetMilliseconds)
{
    const QList<WritingSuggestion>& suggestions = m_delivery->content().suggestions;
    if (m_cards.size() >= std::size_t(suggestions.size()))
        return;
    QElapsedTimer clock;
    clock.start();
    // The batch is made in a column of its own, out of the list, which takes it whole: shown one
    // by one in a shown list, each card would lay the whole list out at once.
    auto* batch = new QWidget;
    batch->setObjectName(QStringLiteral("writing-check-cards"));
    auto* column = new QVBoxLayout(batch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m_listColumn->spacing());
    const std::size_t first = m_cards.size();
    int made = 0;
    while (m_cards.size() < std::size_t(suggestions.size())) {
        if (budgetMilliseconds < 0 ? made >= atMost : made > 0 && clock.elapsed() >= budgetMilliseconds)
            break;
        makeCard(suggestions[qsizetype(m_cards.size())], *batch, *column);
        ++made;
    }
    neverFocused(batch);
    // Below the hint, the messages and the batches made before it.
    m_listColumn->insertWidget(2 + m_batches++, batch);
    for (std::size_t index = first; index < m_cards.size(); ++index)
        refreshCard(int(index));
    if (m_cards.size() < std::size_t(suggestions.size()))
        QTimer::singleShot(0, this, [this] { makeCards(0, 12); });
}

void WritingCheckSuggestionsViewWidget::makeCard(const WritingSuggestion& suggestion, QWidget& batch, QVBoxLayout& column)
{
    auto box = new HUDViewPieces::RoundedBox(&batch, m_style.rowFill, m_style.rowStroke);
    box->setObjectName(QStringLiteral("writing-check-card"));
    box->setProperty("offset", suggestion.offset);
    auto layout = new WritingCheckCardColumn(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    QLabel* change = richLabel(box, QStringLiteral("writing-check-change"), HUDPaint::figtree(HUDPaint::Face::medium, 14),
        new WritingCheckChangeLine(box));
    change->setText(html(WritingCheckLayout::shownSide(suggestion.original), m_style.secondaryText, "text-decoration:line-through")
        + html(QStringLiteral("  \u2192  "), m_style.secondaryText)
        + html(WritingCheckLayout::shownSide(suggestion.replacement), m_style.primaryText, "font-weight:700"));
    layout->addWidget(change);
    const Card shown = card(*m_delivery, suggestion, m_language);
    QList<QWidget*> content { change };
    if (!shown.detail.isEmpty()) {
        TrackedTextLabel* detail = HUDViewPieces::textLabel(
            box, shown.detail, HUDPaint::figtree(HUDPaint::Face::medium, 12), m_style.secondaryText, 0);
        detail->setObjectName(QStringLiteral("writing-check-detail"));
        layout->addWidget(detail);
        content.append(detail);
    }
    column.addWidget(box);
    m_cards.push_back(CardView { box, nullptr, content, std::nullopt });
}

QWidget* WritingCheckSuggestionsViewWidget::control(
    QWidget* parent, const QString& name, const Control& control, std::function<void()> action)
{
    HUDChipButton::Look look;
    look.title = control.title;
    look.font = HUDPaint::figtree(HUDPaint::Face::semibold, 12);
    look.textColour = m_style.primaryText;
    look.fill = m_style.controlFill;
    look.stroke = m_style.controlStroke;
    look.height = 28;
    look.horizontalPadding = 10;
    look.trailingSymbol = control.symbol;
    look.trailingSymbolSize = 12;
    auto button = new HUDChipButton(look, parent);
    button->setObjectName(name);
    button->setProperty("symbol", control.symbol);
    button->setAccessibleName(control.title);
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(control.enabled);
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    return button;
}

void WritingCheckSuggestionsViewWidget::run(QCoro::Task<> task)
{
    // Not kept and never awaited: the delivery refuses what no longer fits and keeps itself
    // alive while it runs.
    QCoro::connect(std::move(task), this, [] { });
}

WritingCheckDelivery::CopyWriter WritingCheckSuggestionsViewWidget::writer() const
{
    const CopyCallback copy = m_onCopy;
    return [copy](QString text) -> QCoro::Task<bool> {
        if (!copy)
            co_return false;
        auto copying = copiedThrough(copy, std::move(text));
        co_return co_await std::move(copying);
    };
}

void WritingCheckSuggestionsViewWidget::refresh()
{
    if (!m_toolbar)
        return;
    refreshToolbar();
    m_hint->setText(modeHint(*m_delivery, m_language));
    refreshMessages();
    refreshCardsFrom(0);
    refreshFooter();
    refreshPreview();
}

void WritingCheckSuggestionsViewWidget::refreshToolbar()
{
    const Toolbar shown = toolbar(*m_delivery, m_language);
    if (m_shownToolbar == shown)
        return;
    m_shownToolbar = shown;
    QLayout* row = m_toolbar->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const std::shared_ptr<WritingCheckDelivery> delivery = m_delivery;
    if (shown.undo)
        row->addWidget(control(m_toolbar, QStringLiteral("writing-check-undo"), *shown.undo, [this, delivery] { run(delivery->undo()); }));
    static_cast<QHBoxLayout*>(row)->addStretch();
    if (shown.replaceAll)
        row->addWidget(control(m_toolbar, QStringLiteral("writing-check-replace-all"), *shown.replaceAll,
            [this, delivery] { run(delivery->replaceAll()); }));
}

void WritingCheckSuggestionsViewWidget::refreshMessages()
{
    const QStringList shown = messages(*m_delivery, m_language);
    if (shown == m_shownMessages)
        return;
    m_shownMessages = shown;
    QLayout* column = m_messages->layout();
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const QString& line : shown) {
        TrackedTextLabel* label
            = HUDViewPieces::textLabel(m_messages, line, HUDPaint::figtree(HUDPaint::Face::medium, 12), m_style.secondaryText, 0);
        label->setObjectName(QStringLiteral("writing-check-message"));
        column->addWidget(label);
    }
    m_messages->setVisible(!shown.isEmpty());
}

// The cards from `start` on brought in line with the delivery, from the top: a change of many at
// once (Replace all over a long text) is drawn about 12 ms a turn, the rest on the next turn with
// the states as they are then.
void WritingCheckSuggestionsViewWidget::refreshCardsFrom(int start)
{
    m_cardsRefreshedFrom = -1;
    const QList<WritingSuggestion>& suggestions = m_delivery->content().suggestions;
    int changing = 0;
    for (int index = start; index < int(m_cards.size()) && changing <= 8; ++index)
        changing += m_cards[std::size_t(index)].shown == card(*m_delivery, suggestions[index], m_language) ? 0 : 1;
    if (changing == 0)
        return;
    // Each action row shown in a shown card lays out every layout above it at once; the list's own
    // (1,300 cards) waits while many change and is laid out once after them.
    const bool hold = changing > 8 && m_listColumn->isEnabled();
    if (hold)
        m_listColumn->setEnabled(false);
    QElapsedTimer clock;
    clock.start();
    int index = start;
    int remade = 0;
    for (; index < int(m_cards.size()); ++index) {
        if (remade > 0 && clock.elapsed() >= 12)
            break;
        remade += refreshCard(index) ? 1 : 0;
    }
    if (hold) {
        m_listColumn->setEnabled(true);
        m_listColumn->invalidate();
    }
    if (index >= int(m_cards.size()))
        return;
    m_cardsRefreshedFrom = index;
    QTimer::singleShot(0, this, [this, index] {
        if (m_cardsRefreshedFrom == index)
            refreshCardsFrom(index);
    });
}

bool WritingCheckSuggestionsViewWidget::refreshCard(int index)
{
    CardView& view = m_cards[std::size_t(index)];
    const WritingSuggestion suggestion = m_delivery->content().suggestions[index];
    const Card shown = card(*m_delivery, suggestion, m_language);
    if (view.shown == shown)
        return false;
    view.shown = shown;
    if (view.actions) {
        // Out of the card at once, not when it is deleted: the card measures itself again now.
        view.box->layout()->removeWidget(view.actions);
        view.actions->hide();
        view.actions->deleteLater();
    }
    view.actions = new QWidget(view.box);
    view.actions->setObjectName(QStringLiteral("writing-check-actions"));
    view.actions->setMinimumHeight(28);
    auto row = new QHBoxLayout(view.actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (shown.activity) {
        auto busy = new QProgressBar(view.actions);
        busy->setObjectName(QStringLiteral("writing-check-activity"));
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(32, 6);
        busy->setAccessibleName(*shown.activity);
        row->addWidget(busy);
    }
    if (shown.status) {
        TrackedTextLabel* status = HUDViewPieces::textLabel(
            view.actions, *shown.status, HUDPaint::figtree(HUDPaint::Face::medium, 12), m_style.secondaryText, 0);
        status->setObjectName(QStringLiteral("writing-check-status"));
        row->addWidget(status, 1);
    } else {
        row->addStretch();
    }
    const std::shared_ptr<WritingCheckDelivery> delivery = m_delivery;
    if (shown.ignoreControl) {
        row->addWidget(control(view.actions,
            shown.ignore == Card::Ignore::restore ? QStringLiteral("writing-check-restore") : QStringLiteral("writing-check-ignore"),
            *shown.ignoreControl, [delivery, suggestion] { delivery->toggleIgnore(suggestion); }));
    }
    if (shown.lastControl) {
        if (shown.last == Card::Last::replace) {
            row->addWidget(control(view.actions, QStringLiteral("writing-check-replace"), *shown.lastControl,
                [this, delivery, suggestion] { run(delivery->replace(suggestion)); }));
        } else {
            row->addWidget(control(view.actions,
                shown.last == Card::Last::copied ? QStringLiteral("writing-check-copied") : QStringLiteral("writing-check-copy"),
                *shown.lastControl, [this, delivery, suggestion] { run(delivery->copy(suggestion, writer())); }));
        }
    }
    neverFocused(view.actions);
    view.box->layout()->addWidget(view.actions);
    // Shown now, with its card, rather than on the next turn one row at a time.
    if (view.box->isVisible())
        view.actions->show();
    // An ignored card's words fade; its Restore stays at full strength, the one thing on it a
    // person still has to read and press.
    for (QWidget* part : view.content) {
        if (shown.opacity < 1.0) {
            auto* effect = new QGraphicsOpacityEffect(part);
            effect->setOpacity(shown.opacity);
            part->setGraphicsEffect(effect);
        } else {
            part->setGraphicsEffect(nullptr);
        }
    }
    return true;
}

void WritingCheckSuggestionsViewWidget::refreshFooter()
{
    const Footer shown = footer(*m_delivery, m_showsPreview, m_language);
    if (m_shownFooter == shown)
        return;
    m_shownFooter = shown;
    QLayout* row = m_footer->layout();
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    QWidget* preview = control(m_footer, QStringLiteral("writing-check-preview-toggle"), shown.preview, [this] {
        m_showsPreview = !m_showsPreview;
        refreshFooter();
        refreshPreview();
    });
    static const bool readable = [] {
        QAccessible::installFactory(writingCheckPreviewToggleFactory);
        return true;
    }();
    Q_UNUSED(readable);
    preview->setProperty(kWritingCheckPreviewValue, shown.previewValue);
    // Its name made Qt's own interface already: that one goes, so the next query makes ours.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(preview);
        made && !dynamic_cast<WritingCheckPreviewToggleAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    row->addWidget(preview);
    static_cast<QHBoxLayout*>(row)->addStretch();
    const std::shared_ptr<WritingCheckDelivery> delivery = m_delivery;
    row->addWidget(control(m_footer, QStringLiteral("writing-check-copy-revised"), shown.copyRevised,
        [this, delivery] { run(delivery->copyRevised(writer())); }));
}

void WritingCheckSuggestionsViewWidget::refreshPreview()
{
    if (!m_preview)
        return;
    m_preview->setVisible(m_showsPreview);
    if (!m_showsPreview)
        return;
    QString text;
    for (const PreviewPiece& piece : preview(*m_delivery))
        text += piece.highlighted ? html(piece.text, m_style.accent, "font-weight:700") : html(piece.text, m_style.primaryText);
    m_preview->setText(text);
    m_preview->setAccessibleName(WritingCheckCopy::delivery(WritingCheckCopy::DeliveryLabel::preview, m_language));
}

} // namespace venkal

#include "moc_writing_check_suggestions_view_widget.cpp"
