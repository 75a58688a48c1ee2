#include "home/history/home_history_list_widget.h"

#include "app/assistants/history/expression_history_entry.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_card_surface_widget.h"
#include "app/design/venkal_symbol_catalog.h"
#include "app/design/venkal_typography.h"
#include "app/shell/chrome/venkal_design_chip_widget.h"
#include "app/shell/tarvo_palette.h"
#include "app/shell/venkal_sheet_window.h"
#include "home/history/history_sheet_window_size.h"
#include "home/history/history_word_correction_sheet_widget.h"
#include "home/history/home_history_learning_card_sheet_widget.h"
#include "learning/views/dictionary_view_parts.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/accessible_subtree.h"
#include "ui-kit/access/parts_in_view.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

// A symbol of the catalog in a fixed frame, drawn in a palette colour read at paint time.
class SymbolView final : public QWidget {
public:
    SymbolView(QString symbol, qreal side, qreal pixelSize, dictionary_view::PaletteColour colour, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_pixelSize(pixelSize)
        , m_colour(colour)
    {
        setFixedSize(int(side), int(side));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QString& symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VenkalSymbolCatalog::shared().paint(
            painter, QRectF(rect()), m_symbol, TarvoPalette::shared().current().*m_colour, m_pixelSize);
    }

private:
    QString m_symbol;
    qreal m_pixelSize;
    dictionary_view::PaletteColour m_colour;
};

// The "more" button of a row: an ellipsis and a small chevron, 36 × 28, opening the menu
// below it. The menu pops up rather than runs its own loop, so that a press by assistive
// technology returns at once and the menu is then driven like any other.
class ActionsMenuButton final : public QAbstractButton {
public:
    explicit ActionsMenuButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(36, 28);
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab alone, as a tool button is.
        setFocusPolicy(Qt::TabFocus);
        AccessibleRole::opensMenu(*this);
        // Painted whole by paintEvent, a button of the kit's as the row's others are: nothing of
        // the platform's tool button is drawn.
        connect(this, &QAbstractButton::clicked, this, [this] {
            // The menu is made when it is first opened: a long history has a button on every
            // row, and a menu per row made with the list was a good part of its first paint.
            if (!m_menu && !m_items.isEmpty()) {
                m_menu = new QMenu(this);
                m_menu->setObjectName(QStringLiteral("history-row-menu"));
                m_menu->addActions(m_items);
                AccessibleRole::anchorMenu(*this, *m_menu);
            }
            if (!m_menu)
                return;
            // A row out of view (pressed by assistive technology, or reached by the keyboard in
            // a list scrolled away) is brought into view first, so the menu opens by its row.
            for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(ancestor); scroll && scroll->widget()
                    && scroll->widget()->isAncestorOf(this))
                    scroll->ensureWidgetVisible(this, 0, 0);
            }
            m_menu->popup(mapToGlobal(QPoint(0, height())));
        });
    }
    // The row's items, owned by the button (not added to it, so that they are offered only in
    // the menu it opens).
    QAction* addItem(const QString& title)
    {
        auto* action = new QAction(plainMenuText(title), this);
        m_items.append(action);
        return action;
    }

protected:
    // Return and Enter open the menu as Space does: a button read as opening a menu answers
    // the keys a person presses on a button, and the context-menu keys pressed on a row.
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool opens = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Menu
            || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
        if (opens && !event->isAutoRepeat()) {
            click();
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = TarvoPalette::shared().current().textSecondary;
        const VenkalSymbolCatalog& catalog = VenkalSymbolCatalog::shared();
        const qreal gap = 3;
        const qreal ellipsis = 14;
        const qreal chevron = 8;
        const qreal left = (width() - (ellipsis + gap + chevron)) / 2;
        catalog.paint(painter, QRectF(left, 0, ellipsis, height()), QStringLiteral("ellipsis"), colour, ellipsis);
        catalog.paint(
            painter, QRectF(left + ellipsis + gap, 0, chevron, height()), QStringLiteral("chevron.down"), colour, chevron);
    }

private:
    QList<QAction*> m_items;
    QMenu* m_menu = nullptr;
};

// The learning tip of a row: a capsule with the label and an arrow, the whole capsule pressable.
class LearningTipButton final : public QAbstractButton {
public:
    LearningTipButton(const QString& label, QWidget* parent) : QAbstractButton(parent)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        m_font = VenkalTypography::font(VenkalTextStyle::caption);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        return QSizeF(8 + metrics.horizontalAdvance(text()) + 4 + 9 + 8, metrics.height() + 6).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& palette = TarvoPalette::shared().current();
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(palette.outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        painter.setFont(m_font);
        painter.setPen(palette.textPrimary);
        const QFontMetricsF metrics(m_font);
        const qreal textWidth = metrics.horizontalAdvance(text());
        painted_text::draw(painter, QRectF(8, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        VenkalSymbolCatalog::shared().paint(
            painter, QRectF(8 + textWidth + 4, 0, 9, height()), QStringLiteral("arrow.up.right"), palette.textPrimary, 9);
    }

private:
    QFont m_font;
};

QString menuItemName(HomeHistoryListModel::MenuItem item)
{
    switch (item) {
    case HomeHistoryListModel::MenuItem::copy: return QStringLiteral("history-action-copy");
    case HomeHistoryListModel::MenuItem::fixWord: return QStringLiteral("history-action-fix-word");
    case HomeHistoryListModel::MenuItem::remove: return QStringLiteral("history-action-delete");
    case HomeHistoryListModel::MenuItem::sendAgain: return QStringLiteral("history-action-send-again");
    case HomeHistoryListModel::MenuItem::cancelSending: return QStringLiteral("history-action-cancel-sending");
    case HomeHistoryListModel::MenuItem::discard: return QStringLiteral("history-action-discard");
    }
    return {};
}

} // namespace

HomeHistoryListWidget::WordFixSheetMaker HomeHistoryListWidget::correctionSheetMaker(LocalizedTextLookup catalog)
{
    return [catalog](const QString& outputText, InterfaceLanguage language,
               std::function<HistoryWordCorrectionResult(const QString&, const QString&)> save,
               std::function<void()> dismiss) -> QWidget* {
        return new HistoryWordCorrectionSheetWidget(std::make_unique<HistoryWordCorrectionSheetModel>(
            outputText, language, std::move(save), std::move(dismiss), catalog));
    };
}

HomeHistoryListWidget::HomeHistoryListWidget(HomeHistoryList list, QWidget* parent)
    : QWidget(parent)
    , m_model(std::make_unique<HomeHistoryListModel>(std::move(list)))
{
    setObjectName(QStringLiteral("history-list"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    m_windowSize = new HistorySheetWindowSize(
        this, [model = m_model.get()](qreal height) { model->setLearningSheetMaximumHeight(height); });
    // The state on screen from the first drawing on: the owner's tab, if it is offered.
    m_model->appeared();
    m_hasAppeared = true;
    connect(m_model.get(), &HomeHistoryListModel::stateChanged, this, &HomeHistoryListWidget::scheduleRebuild);
    // The whole History, hundreds of rows of a dozen objects: read as showing wherever it was
    // scrolled, a screen reader offered every row as on screen and paid for each. A list cut to a
    // few rows (the Dashboard's) lies below the page's cards at a window's height, and reads as
    // the page's other parts do: showing while in view.
    m_rowsInView = new PartsInView(*this, [this] {
        QList<QWidget*> parts;
        parts.reserve(m_shownRows.size() + 4);
        // What stands above the rows (the header, the tabs' chips) scrolls out with them.
        if (m_content) {
            for (QWidget* part : m_content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (part->objectName() != QStringLiteral("history-card"))
                    parts.append(part);
            }
        }
        // A list with no rows says so in the card, where a row would be.
        if (m_rowsHolder) {
            if (auto* empty = m_rowsHolder->findChild<QWidget*>(QStringLiteral("history-empty"), Qt::FindDirectChildrenOnly))
                parts.append(empty);
        }
        for (const ShownRow& shown : std::as_const(m_shownRows))
            parts.append(shown.widget);
        return parts;
    });
    rebuild();
}

HomeHistoryListWidget::~HomeHistoryListWidget()
{
    m_windowSize->detach();
    if (m_learningSheet)
        m_learningSheet->close();
    if (m_wordFixSheet)
        m_wordFixSheet->close();
}

void HomeHistoryListWidget::scheduleRebuild()
{
    // On the next turn: a menu item that deleted its own row returns before the row goes.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            rebuild();
    });
}

void HomeHistoryListWidget::rebuild()
{
    m_rebuildQueued = false;
    const QList<HomeDashboardActivity> rows = m_model->rows();
    FrameLook frame = frameLook(rows);
    // The rows are told to assistive technology as the list's children changed, once, not each
    // label made, named and shown: 240 long entries were 3,400 messages the GUI thread wrote on
    // the accessibility bus, a screen reader's questions waiting behind them.
    if (m_content && m_frame == frame) {
        const AccessibleChildrenChangedWhole told(*m_rowsHolder);
        placeRows(rows);
        orderRowsForTab();
        syncSheets();
        if (m_rowsInView)
            m_rowsInView->schedule();
        return;
    }
    const AccessibleChildrenChangedWhole told(*this);
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_frame = std::move(frame);
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(HomeHistoryListModel::stackSpacing));
    if (m_model->showsHeader())
        column->addWidget(buildHeader());
    column->addWidget(buildChips());
    if (m_model->showsSubcategories())
        column->addWidget(buildSubchips());
    column->addWidget(buildCard(rows));
    m_stack->addWidget(m_content);
    // Shown now, not on the layout's next turn: the old content is already hidden. Before the
    // list is first shown the content simply comes with it.
    if (isVisible())
        m_content->show();
    syncSheets();
    if (m_rowsInView)
        m_rowsInView->schedule();
}

void HomeHistoryListWidget::orderRowsForTab()
{
    // Tab follows the order widgets were made in: a row made after the ones kept would be
    // reached last though it is drawn first. The rows' controls follow the last control before
    // the card (a chip), in the rows' order.
    const auto takesTab = [](const QWidget* widget) { return bool(widget->focusPolicy() & Qt::TabFocus); };
    QWidget* previous = nullptr;
    for (QWidget* widget : m_content->findChildren<QWidget*>()) {
        if (widget != m_rowsHolder && !m_rowsHolder->isAncestorOf(widget) && takesTab(widget))
            previous = widget;
    }
    for (const ShownRow& shown : m_shownRows) {
        for (QWidget* widget : shown.widget->findChildren<QWidget*>()) {
            if (!takesTab(widget))
                continue;
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
}

HomeHistoryListWidget::FrameLook HomeHistoryListWidget::frameLook(const QList<HomeDashboardActivity>& rows) const
{
    FrameLook look;
    look.showsHeader = m_model->showsHeader();
    if (look.showsHeader) {
        look.headerTitle = m_model->headerTitle();
        look.viewAllTitle = m_model->viewAllTitle();
    }
    look.categories = m_model->availableCategories();
    for (const HomeHistoryCategory category : look.categories)
        look.categoryTitles.append(m_model->categoryTitle(category));
    look.category = m_model->category();
    look.showsSubcategories = m_model->showsSubcategories();
    if (look.showsSubcategories) {
        for (const HomeHistoryTranslationSubcategory subcategory : home_history_translation_subcategory::allCases())
            look.subcategoryTitles.append(m_model->subcategoryTitle(subcategory));
        look.subcategory = m_model->translationSubcategory();
    }
    look.empty = rows.isEmpty();
    if (look.empty)
        look.emptyText = m_model->emptyText();
    look.card = TarvoPalette::shared().current().card;
    look.outline = TarvoPalette::shared().current().outline;
    return look;
}

HomeHistoryListWidget::RowLook HomeHistoryListWidget::rowLook(const HomeDashboardActivity& row) const
{
    RowLook look;
    look.row = row;
    look.metaLine = m_model->metaLine(row);
    look.diagnosticLine = m_model->diagnosticLine(row);
    look.menuItems = m_model->menuItems(row);
    if (row.learningCard && row.learningCard->card) {
        look.tipTexts = { m_model->learningTipLabel(*row.learningCard),
            m_model->learningTipAccessibilityLabel(*row.learningCard),
            m_model->learningTipAccessibilityValue(*row.learningCard) };
    }
    look.views = m_model->list().learningCardViews;
    look.showsSpeech = m_model->showsSpeechButton(row) && look.views;
    if (look.showsSpeech)
        look.speechLanguage = m_model->speechCopyLanguageCode(*row.deliveredTranslationContext);
    return look;
}

void HomeHistoryListWidget::placeRows(const QList<HomeDashboardActivity>& rows)
{
    QList<ShownRow> earlier = std::exchange(m_shownRows, {});
    // The keyboard in a row that goes: hidden, Qt would hand it to the next control of the
    // window's chain, which after the list's last row is far from it (the sheet's Close, the
    // sidebar).
    struct Focused {
        qsizetype index = -1;
        QUuid id;
        QWidget* rowWidget = nullptr;
        QString controlName;
    } focused;
    if (QWidget* focus = QApplication::focusWidget()) {
        for (qsizetype i = 0; i < earlier.size(); ++i) {
            if (earlier[i].widget == focus || earlier[i].widget->isAncestorOf(focus)) {
                focused = { i, earlier[i].look.row.id, earlier[i].widget, focus->objectName() };
                break;
            }
        }
    }
    for (const HomeDashboardActivity& row : rows) {
        RowLook look = rowLook(row);
        const auto kept
            = std::find_if(earlier.begin(), earlier.end(), [&look](const ShownRow& shown) { return shown.look == look; });
        QWidget* widget = nullptr;
        if (kept != earlier.end()) {
            widget = kept->widget;
            earlier.erase(kept);
        } else {
            widget = buildRow(row, m_rowsHolder);
        }
        m_shownRows.append({ std::move(look), widget });
    }
    for (const ShownRow& gone : earlier)
        m_rowsColumn->removeWidget(gone.widget);
    // In the rows' order: the kept ones move where their rows now are.
    for (const ShownRow& shown : m_shownRows)
        m_rowsColumn->removeWidget(shown.widget);
    for (const ShownRow& shown : m_shownRows) {
        m_rowsColumn->addWidget(shown.widget);
        if (m_rowsHolder->isVisible())
            shown.widget->show();
    }
    const bool focusedRowGoes = focused.rowWidget
        && std::any_of(earlier.cbegin(), earlier.cend(), [&](const ShownRow& gone) { return gone.widget == focused.rowWidget; });
    if (focusedRowGoes && !m_shownRows.isEmpty()) {
        // The same row made anew, else the row now in its place, else the one before it.
        const auto same = std::find_if(m_shownRows.cbegin(), m_shownRows.cend(),
            [&](const ShownRow& shown) { return shown.look.row.id == focused.id; });
        const ShownRow& target = same != m_shownRows.cend() ? *same : m_shownRows.at(std::min(focused.index, m_shownRows.size() - 1));
        QWidget* control = nullptr;
        for (QWidget* widget : target.widget->findChildren<QWidget*>()) {
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(target.widget))
                continue;
            if (widget->objectName() == focused.controlName) {
                control = widget;
                break;
            }
            if (!control)
                control = widget;
        }
        if (control)
            control->setFocus(Qt::OtherFocusReason);
    }
    for (const ShownRow& gone : earlier) {
        gone.widget->hide();
        gone.widget->deleteLater();
    }
}

QWidget* HomeHistoryListWidget::buildHeader()
{
    auto* header = new QWidget(m_content);
    header->setObjectName(QStringLiteral("history-header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(dictionary_view::text(header, QStringLiteral("history-title"), m_model->headerTitle(),
                       VenkalTextStyle::homeSectionTitle, &TarvoPaletteValues::textPrimary, 1),
        0, Qt::AlignVCenter);
    row->addStretch(1);
    VenkalButtonModel button;
    button.title = m_model->viewAllTitle();
    button.kind = VenkalButtonKind::outline;
    button.size = VenkalButtonSize::medium;
    auto* viewAll = new VenkalButtonWidget(button, header);
    viewAll->setObjectName(QStringLiteral("history-view-all"));
    connect(viewAll, &QAbstractButton::clicked, this, [model = m_model.get()] { model->viewAll(); });
    row->addWidget(viewAll, 0, Qt::AlignVCenter);
    return header;
}

QWidget* HomeHistoryListWidget::buildChips()
{
    auto* scroll = new QScrollArea(m_content);
    scroll->setObjectName(QStringLiteral("history-categories"));
    // The chips take the keyboard, the strip does not: Tab goes from chip to chip, each scrolled
    // into view, with no stop on the strip itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(HomeHistoryListModel::chipSpacing));
    for (const HomeHistoryCategory category : m_model->availableCategories()) {
        auto* chip = new VenkalDesignChipWidget(m_model->categoryTitle(category), category == m_model->category(),
            HomeHistoryListModel::categoryChipHeight, VenkalTextStyle::filterControl, strip);
        chip->setObjectName(QStringLiteral("history-category-") + rawValue(category));
        connect(chip, &QAbstractButton::clicked, this,
            [model = m_model.get(), category] { model->selectCategory(category); });
        row->addWidget(chip, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    strip->setAutoFillBackground(false);
    scroll->setFixedHeight(int(HomeHistoryListModel::categoryChipHeight) + 2);
    return scroll;
}

QWidget* HomeHistoryListWidget::buildSubchips()
{
    auto* strip = new QWidget(m_content);
    strip->setObjectName(QStringLiteral("history-subcategories"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(HomeHistoryListModel::chipSpacing));
    for (const HomeHistoryTranslationSubcategory subcategory : home_history_translation_subcategory::allCases()) {
        auto* chip = new VenkalDesignChipWidget(m_model->subcategoryTitle(subcategory),
            subcategory == m_model->translationSubcategory(), HomeHistoryListModel::subcategoryChipHeight,
            VenkalTextStyle::filterControl, strip);
        chip->setObjectName(QStringLiteral("history-subcategory-") + rawValue(subcategory));
        connect(chip, &QAbstractButton::clicked, this,
            [model = m_model.get(), subcategory] { model->selectSubcategory(subcategory); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    return strip;
}

QWidget* HomeHistoryListWidget::buildCard(const QList<HomeDashboardActivity>& list)
{
    auto* rowsHolder = new QWidget;
    rowsHolder->setObjectName(QStringLiteral("history-rows"));
    auto* rows = new QVBoxLayout(rowsHolder);
    const int inset = int(HomeHistoryListModel::cardInset);
    rows->setContentsMargins(inset, inset, inset, inset);
    rows->setSpacing(int(HomeHistoryListModel::stackSpacing));
    m_rowsHolder = rowsHolder;
    m_rowsColumn = rows;
    m_shownRows.clear();
    {
        // The holder is in no window yet, so the list's own telling does not reach its rows, nor
        // the text an empty list shows (named by its text, then again by its name).
        const AccessibleChildrenChangedWhole told(*rowsHolder);
        if (list.isEmpty()) {
            rows->addWidget(dictionary_view::text(rowsHolder, QStringLiteral("history-empty"), m_model->emptyText(),
                VenkalTextStyle::body, &TarvoPaletteValues::textSecondary));
        }
        placeRows(list);
    }
    VenkalCardSurfaceModel surface;
    surface.fill = TarvoPalette::shared().current().card;
    surface.stroke = TarvoPalette::shared().current().outline;
    auto* card = new VenkalCardSurfaceWidget(surface, rowsHolder, m_content);
    card->setObjectName(QStringLiteral("history-card"));
    return card;
}

QWidget* HomeHistoryListWidget::buildRow(const HomeDashboardActivity& row, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("history-row-") + row.id.toString(QUuid::WithoutBraces));
    // Found by its name while it reads as hidden, scrolled out of the list's view.
    widget->setAccessibleName(m_model->rowName(row));
    widget->setProperty("rowKind", row.kind == HomeDashboardActivity::Kind::input ? "input"
            : row.kind == HomeDashboardActivity::Kind::workflow                   ? "workflow"
                                                                                   : "keptRecording");
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(int(HomeHistoryListModel::rowSpacing));
    auto* icon = new SymbolView(row.symbol, HomeHistoryListModel::iconSide, 20, &TarvoPaletteValues::textPrimary, widget);
    icon->setObjectName(QStringLiteral("history-row-icon"));
    icon->setProperty("symbol", row.symbol);
    line->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QWidget(widget);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(HomeHistoryListModel::rowTextSpacing));
    column->addWidget(dictionary_view::text(texts, QStringLiteral("history-row-title"), row.title,
        VenkalTextStyle::activityTitle, &TarvoPaletteValues::textPrimary, 2));
    column->addWidget(dictionary_view::text(texts, QStringLiteral("history-row-meta"), m_model->metaLine(row),
        VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
    if (const auto diagnostic = m_model->diagnosticLine(row)) {
        column->addWidget(dictionary_view::text(texts, QStringLiteral("history-learning-card-diagnostic"), *diagnostic,
            VenkalTextStyle::caption, &TarvoPaletteValues::textSecondary));
    }
    const bool showsTip = row.learningCard && row.learningCard->card;
    HistoryLearningCardViews* views = m_model->list().learningCardViews;
    const bool showsSpeech = m_model->showsSpeechButton(row) && views;
    if (showsTip || showsSpeech) {
        auto* controls = new QWidget(texts);
        auto* controlsRow = new QHBoxLayout(controls);
        controlsRow->setContentsMargins(0, 0, 0, 0);
        controlsRow->setSpacing(8);
        if (showsTip) {
            auto* tip = new LearningTipButton(m_model->learningTipLabel(*row.learningCard), controls);
            tip->setObjectName(QStringLiteral("history-learning-tip"));
            tip->setAccessibleName(m_model->learningTipAccessibilityLabel(*row.learningCard));
            setPlainDescription(*tip, m_model->learningTipAccessibilityValue(*row.learningCard));
            connect(tip, &QAbstractButton::clicked, this, [model = m_model.get(), row] { model->pressLearningTip(row); });
            controlsRow->addWidget(tip, 0, Qt::AlignVCenter);
        }
        if (showsSpeech) {
            const HistoryLearningCardContext& context = *row.deliveredTranslationContext;
            if (QWidget* speech = views->makeSpeechButton(
                    context.translation, context.targetLanguage, m_model->speechCopyLanguageCode(context), controls)) {
                speech->setObjectName(QStringLiteral("history-read-aloud"));
                controlsRow->addWidget(speech, 0, Qt::AlignVCenter);
            }
        }
        controlsRow->addStretch(1);
        column->addWidget(controls);
    }
    line->addWidget(texts, 1);
    line->addWidget(buildActionsMenu(row, widget), 0, Qt::AlignTop);
    return widget;
}

QWidget* HomeHistoryListWidget::buildActionsMenu(const HomeDashboardActivity& row, QWidget* parent)
{
    auto* button = new ActionsMenuButton(parent);
    button->setObjectName(QStringLiteral("history-row-actions"));
    for (const HomeHistoryListModel::MenuItem item : m_model->menuItems(row)) {
        QAction* action = button->addItem(m_model->menuTitle(item));
        action->setObjectName(menuItemName(item));
        connect(action, &QAction::triggered, this, [model = m_model.get(), item, row] { model->choose(item, row); });
    }
    // Every row has one: each is named by what it opens and by its row, the row's whole title
    // left to its description.
    button->setAccessibleName(m_model->actionsMenuName(row));
    setPlainDescription(*button, row.title);
    return button;
}

void HomeHistoryListWidget::syncSheets()
{
    QWidget* over = window();
    // The learning card of the selected entry.
    const std::optional<ExpressionHistoryEntry> cardEntry = m_model->learningCardSheetEntry();
    const std::optional<QUuid> cardID = cardEntry ? std::optional<QUuid>(cardEntry->id) : std::nullopt;
    if (m_learningSheet && m_learningSheetEntry != cardID) {
        VenkalSheetWindow* sheet = m_learningSheet;
        m_learningSheet = nullptr;
        sheet->close();
    }
    if (cardEntry && !m_learningSheet) {
        const HomeHistoryList& list = m_model->list();
        auto sheetModel = std::make_unique<HomeHistoryLearningCardSheetModel>(*cardEntry, list.language,
            m_model->learningSheetMaximumHeight(), list.onLearningCardReading, list.learningCardViews, list.catalog);
        auto holder = std::make_shared<QPointer<VenkalSheetWindow>>();
        auto* content = new HomeHistoryLearningCardSheetWidget(
            std::move(sheetModel), list.learningCardViews, [holder] {
                if (*holder)
                    (*holder)->closeLater();
            });
        QPointer<HomeHistoryListWidget> self(this);
        auto* sheet = new VenkalSheetWindow(over, content, HomeHistoryLearningCardSheetModel::width, 0, std::nullopt,
            [self, holder] {
                if (self && self->m_learningSheet == holder->data()) {
                    self->m_learningSheet = nullptr;
                    self->m_model->learningCardSheetDismissed();
                }
            });
        sheet->setObjectName(QStringLiteral("history-learning-card-window"));
        *holder = sheet;
        m_learningSheet = sheet;
        m_learningSheetEntry = cardID;
        sheet->open();
    }

    // The word fix of the chosen entry.
    const std::optional<ExpressionHistoryEntry> fixEntry = m_model->fixWordEntry();
    const std::optional<QUuid> fixID = fixEntry ? std::optional<QUuid>(fixEntry->id) : std::nullopt;
    if (m_wordFixSheet && m_wordFixSheetEntry != fixID) {
        VenkalSheetWindow* sheet = m_wordFixSheet;
        m_wordFixSheet = nullptr;
        sheet->close();
    }
    if (fixEntry && !m_wordFixSheet && m_wordFixSheetMaker) {
        auto holder = std::make_shared<QPointer<VenkalSheetWindow>>();
        QPointer<HomeHistoryListModel> model(m_model.get());
        QWidget* content = m_wordFixSheetMaker(fixEntry->outputText, m_model->list().language,
            [model](const QString& observed, const QString& preferred) {
                return model ? model->saveFixWord(observed, preferred)
                             : HistoryWordCorrectionResult { HistoryWordCorrectionResult::Kind::failed, {} };
            },
            [holder] {
                if (*holder)
                    (*holder)->closeLater();
            });
        if (content) {
            QPointer<HomeHistoryListWidget> self(this);
            const qreal width = HistoryWordCorrectionSheetModel::width;
            auto* sheet = new VenkalSheetWindow(over, content, width, 0, std::nullopt, [self, holder] {
                if (self && self->m_wordFixSheet == holder->data()) {
                    self->m_wordFixSheet = nullptr;
                    self->m_model->fixWordSheetDismissed();
                }
            });
            sheet->setObjectName(QStringLiteral("history-word-fix-window"));
            *holder = sheet;
            m_wordFixSheet = sheet;
            m_wordFixSheetEntry = fixID;
            sheet->open();
        }
    }
}

void HomeHistoryListWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_hasAppeared) {
        m_hasAppeared = true;
        m_model->appeared();
    }
}

void HomeHistoryListWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_hasAppeared) {
        m_hasAppeared = false;
        m_model->disappeared();
    }
}

} // namespace venkal

#include "moc_home_history_list_widget.cpp"
