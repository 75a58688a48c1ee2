#include "content-action-flows/settings/content_action_settings_card_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/controls/buttons/venkal_switch_widget.h"
#include "app/design/hud/hud_paint.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "content-action-flows/settings/content_action_settings_label.h"
#include "ui-kit/surfaces/cached_card_painter.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/surfaces/rounded_surface_widget.h"
#include "ui-kit/text/tracked_text.h"
#include "ui-kit/text/plain_text.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace venkal {

namespace {

QFont settingsFigtree(QFont::Weight weight, qreal size)
{
    return VenkalTypography::sans(size, weight);
}

TrackedTextLabel* settingsLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
    QColor TarvoPaletteValues::*colour, int maxLines = 1)
{
    return contentActionSettingsLabel(parent, name, text, font, colour, maxLines);
}

// A borderless button that shows one symbol of the catalog.
class SettingsSymbolButton final : public QAbstractButton {
public:
    SettingsSymbolButton(const QString& symbol, const QString& label, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setAccessibleName(label);
        setPlainToolTip(*this, label);
        setFixedSize(19, 24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = TarvoPalette::shared().current().textSecondary;
        if (!isEnabled())
            colour = HUDPaint::withOpacity(colour, 0.35);
        HUDPaint::symbol(painter, QRectF(rect()), m_symbol, 13, QFont::DemiBold, colour);
    }

private:
    QString m_symbol;
};

// A horizontal rule at an opacity of the outline colour.
class SettingsDivider final : public QWidget {
public:
    SettingsDivider(qreal opacity, QWidget* parent)
        : QWidget(parent)
        , m_opacity(opacity)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), HUDPaint::withOpacity(TarvoPalette::shared().outline(), m_opacity));
    }

private:
    qreal m_opacity;
};

// The column header's strip: the neutral fill at 0.42 under the titles.
class SettingsColumnHeader final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), HUDPaint::withOpacity(TarvoPalette::shared().current().neutralFill, 0.42));
    }
};

// The badge of a row's source: a capsule of the neutral fill.
class SettingsBadge final : public QWidget {
public:
    SettingsBadge(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        setObjectName(QStringLiteral("badge"));
        setAccessibleName(text);
        const QFontMetricsF metrics(settingsFigtree(QFont::DemiBold, 10));
        setFixedSize(qCeil(metrics.horizontalAdvance(text)) + 12, qCeil(metrics.height()) + 4);
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& values = TarvoPalette::shared().current();
        painter.setPen(Qt::NoPen);
        painter.setBrush(values.neutralFill);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setFont(settingsFigtree(QFont::DemiBold, 10));
        painter.setPen(values.textSecondary);
        painted_text::draw(painter, rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The row's symbol, on the warning colour for an action that creates an item, else the brand.
class SettingsRowIcon final : public QWidget {
public:
    SettingsRowIcon(const QString& symbol, bool createsItem, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_createsItem(createsItem)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TarvoPaletteValues& values = TarvoPalette::shared().current();
        HUDPaint::symbol(painter, QRectF(rect()), m_symbol, 16, QFont::DemiBold, m_createsItem ? values.warning : values.brand);
    }

private:
    QString m_symbol;
    bool m_createsItem;
};

// The information cell: the whole of it is one tap.
class SettingsInformationCell final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override { }
};

} // namespace

ContentActionSettingsCardWidget::ContentActionSettingsCardWidget(
    std::unique_ptr<ContentActionSettingsListModel> model, SheetMakers makers, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_makers(std::move(makers))
{
    setObjectName(QStringLiteral("content-action-settings"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(18, 18, 18, 18);
    m_layout->setSpacing(14);
    m_layout->addWidget(buildHeading());
    m_list = buildListCard();
    placeRows();
    m_layout->addWidget(m_list);
    connect(m_model.get(), &ContentActionSettingsListModel::presentationChanged, this, &ContentActionSettingsCardWidget::syncSheets);
    // The palette's fonts and colours reach every row.
    VenkalControlLook::onAppearanceChange(this, [this] { rebuildList(); });
}

ContentActionSettingsCardWidget::~ContentActionSettingsCardWidget()
{
    for (QWidget* sheet : { m_editorSheet.data(), m_catalogPicker.data(), m_parameterSheet.data() })
        delete sheet;
}

QWidget* ContentActionSettingsCardWidget::buildHeading()
{
    ContentActionSettingsListModel* model = m_model.get();
    auto* heading = new QWidget(this);
    heading->setObjectName(QStringLiteral("heading"));
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    const QFont titleFont = TarvoPalette::shared().mode() == TarvoAppearanceMode::creative
        ? settingsFigtree(QFont::Bold, 14)
        : VenkalTypography::font(VenkalTextStyle::sectionTitle);
    column->addWidget(settingsLabel(heading, QStringLiteral("title"), model->title(), titleFont, &TarvoPaletteValues::textPrimary));
    column->addWidget(settingsLabel(heading, QStringLiteral("explanation"), model->explanation(),
        settingsFigtree(QFont::Medium, 12), &TarvoPaletteValues::textSecondary, 0));
    row->addLayout(column, 1);
    VenkalButtonModel reset;
    reset.title = model->resetTitle();
    reset.kind = VenkalButtonKind::outline;
    reset.size = VenkalButtonSize::medium;
    auto* resetButton = new VenkalButtonWidget(reset, heading);
    resetButton->setObjectName(QStringLiteral("reset"));
    resetButton->setAccessibleName(reset.title);
    connect(resetButton, &QAbstractButton::clicked, model, &ContentActionSettingsListModel::reset);
    row->addWidget(resetButton, 0, Qt::AlignTop);
    m_addMenu = new VenkalMenuChromeWidget(VenkalButtonSize::medium, heading);
    m_addMenu->setObjectName(QStringLiteral("add-menu"));
    m_addMenu->setText(model->addMenuTitle());
    m_addMenu->setAccessibleName(model->addMenuTitle());
    // In the face of the Reset button beside it (the medium size's): side by side, one label was
    // drawn larger than the other.
    m_addMenu->setLabelStyle(VenkalControlLook::figtree(VenkalControlLook::Weight::regular,
                                 VenkalButtonMetrics::of(VenkalButtonSize::medium).labelPixelSize),
        [] { return TarvoPalette::shared().current().textPrimary; });
    // The kit's rows, as the page's other menus: the platform's menu stood out, white, in the
    // dark and creative looks. Asked as it opens, so the rows follow the configuration and the
    // catalog.
    m_addMenu->setRows([model] {
        QList<MenuRowEntry> rows;
        if (model->offersAddFromCatalog())
            rows.append(MenuRowEntry { model->addFromCatalogTitle(), false, [model] { model->addFromCatalog(); } });
        MenuRowEntry own { model->createOwnTitle(), false, [model] { model->createOwn(); } };
        own.isEnabled = model->canCreateOwn();
        rows.append(own);
        return rows;
    });
    row->addWidget(m_addMenu, 0, Qt::AlignTop);
    return heading;
}

QWidget* ContentActionSettingsCardWidget::buildListCard()
{
    ContentActionSettingsListModel* model = m_model.get();
    // The rounded list card behind the rows.
    auto* card = new RoundedSurfaceWidget(
        { [] { return HUDPaint::withOpacity(TarvoPalette::shared().current().neutralFill, 0.68); },
            [] { return TarvoPalette::shared().outline(); }, 12, 1, QMarginsF(0.5, 0.5, 0.5, 0.5) },
        this);
    card->setObjectName(QStringLiteral("list"));
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* header = new SettingsColumnHeader(card);
    header->setFixedHeight(ContentActionSettingsListModel::columnHeaderHeight);
    auto* columns = new QHBoxLayout(header);
    columns->setContentsMargins(14, 0, 14, 0);
    columns->setSpacing(0);
    const QFont columnFont = settingsFigtree(QFont::DemiBold, 10);
    columns->addWidget(settingsLabel(header, QStringLiteral("column-action"), model->columnActionTitle(), columnFont,
                           &TarvoPaletteValues::textSecondary),
        1);
    columns->addSpacing(ContentActionSettingsListModel::moveCellWidth);
    auto* show = settingsLabel(header, QStringLiteral("column-show"), model->columnShowTitle(), columnFont, &TarvoPaletteValues::textSecondary);
    TrackedTextStyle centred = show->textStyle();
    centred.alignment = Qt::AlignCenter;
    show->setTextStyle(centred);
    show->setFixedWidth(ContentActionSettingsListModel::showCellWidth);
    columns->addWidget(show);
    columns->addSpacing(ContentActionSettingsListModel::actionsCellWidth);
    stack->addWidget(header);
    stack->addWidget(new SettingsDivider(0.7, card));
    m_rowStack = stack;
    m_shownRows.clear();
    m_rowDividers.clear();
    m_rowLabels = rowLabels();
    return card;
}

QStringList ContentActionSettingsCardWidget::rowLabels() const
{
    return { m_model->moveUpLabel(), m_model->moveDownLabel(), m_model->columnShowTitle(), m_model->editLabel(),
        m_model->deleteLabel(), m_model->duplicateLabel(), m_model->editParametersLabel() };
}

void ContentActionSettingsCardWidget::placeRows()
{
    using Row = ContentActionSettingsListModel::Row;
    const QList<Row> rows = m_model->rows();
    QHash<QString, qsizetype> previous;
    for (qsizetype i = 0; i < m_shownRows.size(); ++i) {
        previous.insert(m_shownRows[i].row.definition.id, i);
        m_rowStack->removeWidget(m_shownRows[i].widget);
    }
    for (QWidget* divider : std::as_const(m_rowDividers))
        m_rowStack->removeWidget(divider);
    QList<bool> kept(m_shownRows.size(), false);
    QList<ShownRow> placed;
    placed.reserve(rows.size());
    for (const Row& row : rows) {
        QWidget* widget = nullptr;
        const auto found = previous.constFind(row.definition.id);
        if (found != previous.cend() && !kept[*found] && m_shownRows[*found].row.drawsLike(row)) {
            widget = m_shownRows[*found].widget;
            kept[*found] = true;
        } else {
            widget = buildRow(row);
        }
        widget->setObjectName(QStringLiteral("row-%1").arg(row.index));
        placed.append({ row, widget });
    }
    // A row's own click may still be on the stack: the replaced rows go with the next loop turn.
    for (qsizetype i = 0; i < m_shownRows.size(); ++i) {
        if (kept[i])
            continue;
        QWidget* gone = m_shownRows[i].widget;
        gone->setObjectName(QString());
        gone->hide();
        gone->deleteLater();
    }
    const qsizetype dividers = std::max<qsizetype>(rows.size() - 1, 0);
    while (m_rowDividers.size() < dividers)
        m_rowDividers.append(new SettingsDivider(0.55, m_list));
    while (m_rowDividers.size() > dividers)
        delete m_rowDividers.takeLast();
    for (qsizetype i = 0; i < placed.size(); ++i) {
        m_rowStack->addWidget(placed[i].widget);
        if (i < dividers)
            m_rowStack->addWidget(m_rowDividers[i]);
    }
    // The layout would show the new ones a turn later: the card is whole at once.
    if (m_list->isVisible()) {
        for (const ShownRow& shown : std::as_const(placed))
            shown.widget->setVisible(true);
        for (QWidget* divider : std::as_const(m_rowDividers))
            divider->setVisible(true);
    }
    m_shownRows = std::move(placed);
}

QWidget* ContentActionSettingsCardWidget::buildRow(const ContentActionSettingsListModel::Row& row)
{
    ContentActionSettingsListModel* model = m_model.get();
    const QString id = row.definition.id;
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("row-%1").arg(row.index));
    widget->setMinimumHeight(ContentActionSettingsListModel::rowMinimumHeight);
    if (row.isHidden) {
        auto* dimmed = new QGraphicsOpacityEffect(widget);
        dimmed->setOpacity(row.opacity);
        widget->setGraphicsEffect(dimmed);
    }
    auto* cells = new QHBoxLayout(widget);
    cells->setContentsMargins(14, 0, 14, 0);
    cells->setSpacing(0);

    auto* information = new SettingsInformationCell(widget);
    information->setObjectName(QStringLiteral("information"));
    information->setAccessibleName(row.title);
    setPlainDescription(*information, row.detail);
    if (row.model.canEditParameters) {
        setPlainToolTip(*information, model->editParametersLabel());
        information->setCursor(Qt::PointingHandCursor);
    }
    auto* info = new QHBoxLayout(information);
    info->setContentsMargins(0, 8, 0, 8);
    info->setSpacing(12);
    info->addWidget(new SettingsRowIcon(row.definition.systemImageName, row.createsItem, information));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(7);
    titleLine->addWidget(settingsLabel(information, QStringLiteral("row-title"), row.title, settingsFigtree(QFont::DemiBold, 13),
        &TarvoPaletteValues::textPrimary));
    titleLine->addWidget(new SettingsBadge(row.badge, information));
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    texts->addWidget(settingsLabel(information, QStringLiteral("row-detail"), row.detail, settingsFigtree(QFont::Medium, 11),
        &TarvoPaletteValues::textSecondary));
    info->addLayout(texts, 1);
    connect(information, &QAbstractButton::clicked, model, [model, id] { model->tapInformation(id); });
    cells->addWidget(information, 1);

    auto* move = new QWidget(widget);
    move->setFixedWidth(ContentActionSettingsListModel::moveCellWidth);
    auto* arrows = new QHBoxLayout(move);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(12);
    auto* up = new SettingsSymbolButton(QStringLiteral("chevron.up"), model->moveUpLabel(), move);
    up->setObjectName(QStringLiteral("move-up"));
    up->setEnabled(row.canMoveUp);
    auto* down = new SettingsSymbolButton(QStringLiteral("chevron.down"), model->moveDownLabel(), move);
    down->setObjectName(QStringLiteral("move-down"));
    down->setEnabled(row.canMoveDown);
    // The rows are built again by the change: the arrow's own click returns first.
    connect(up, &QAbstractButton::clicked, model, [model, id] { QTimer::singleShot(0, model, [model, id] { model->moveUp(id); }); });
    connect(down, &QAbstractButton::clicked, model, [model, id] { QTimer::singleShot(0, model, [model, id] { model->moveDown(id); }); });
    arrows->addWidget(up);
    arrows->addWidget(down);
    cells->addWidget(move);

    auto* showCell = new QWidget(widget);
    showCell->setFixedWidth(ContentActionSettingsListModel::showCellWidth);
    auto* showLayout = new QHBoxLayout(showCell);
    showLayout->setContentsMargins(0, 0, 0, 0);
    auto* toggle = new VenkalSwitchWidget(showCell);
    toggle->setObjectName(QStringLiteral("show"));
    toggle->setAccessibleName(model->columnShowTitle());
    setPlainToolTip(*toggle, model->columnShowTitle());
    toggle->setChecked(!row.isHidden);
    connect(toggle, &QAbstractButton::toggled, model,
        [model, id](bool shown) { QTimer::singleShot(0, model, [model, id, shown] { model->setShown(id, shown); }); });
    showLayout->addWidget(toggle, 0, Qt::AlignCenter);
    cells->addWidget(showCell);

    auto* actions = new QWidget(widget);
    actions->setFixedWidth(ContentActionSettingsListModel::actionsCellWidth);
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    if (row.showsEdit) {
        auto* edit = new SettingsSymbolButton(QStringLiteral("pencil"), model->editLabel(), actions);
        edit->setObjectName(QStringLiteral("edit"));
        connect(edit, &QAbstractButton::clicked, model, [model, id] { model->edit(id); });
        buttons->addWidget(edit);
    }
    if (row.showsDelete) {
        auto* remove = new SettingsSymbolButton(QStringLiteral("trash"), model->deleteLabel(), actions);
        remove->setObjectName(QStringLiteral("delete"));
        connect(remove, &QAbstractButton::clicked, model, [model, id] { QTimer::singleShot(0, model, [model, id] { model->remove(id); }); });
        buttons->addWidget(remove);
    }
    if (row.showsDuplicate) {
        auto* copy = new SettingsSymbolButton(QStringLiteral("square.on.square"), model->duplicateLabel(), actions);
        copy->setObjectName(QStringLiteral("duplicate"));
        connect(copy, &QAbstractButton::clicked, model, [model, id] { QTimer::singleShot(0, model, [model, id] { model->duplicate(id); }); });
        buttons->addWidget(copy);
    }
    buttons->addStretch(1);
    cells->addWidget(actions);
    return widget;
}

void ContentActionSettingsCardWidget::refresh()
{
    if (rowLabels() != m_rowLabels)
        rebuildList();
    else
        placeRows();
}

void ContentActionSettingsCardWidget::rebuildList()
{
    QWidget* replaced = m_list;
    m_list = buildListCard();
    placeRows();
    delete m_layout->replaceWidget(replaced, m_list);
    replaced->hide();
    replaced->deleteLater();
}

void ContentActionSettingsCardWidget::syncSheets()
{
    ContentActionSettingsListModel* model = m_model.get();
    QPointer<ContentActionSettingsListModel> weak(model);
    const std::optional<ContentActionEditorRequest>& request = model->editorRequest();
    // A request for another action replaces the sheet.
    if (m_editorSheet && (!request || request->identity() != m_editorIdentity)) {
        QWidget* sheet = m_editorSheet;
        m_editorSheet = nullptr;
        sheet->close();
    }
    if (request && !m_editorSheet && m_makers.editor) {
        m_editorIdentity = request->identity();
        const QString identity = m_editorIdentity;
        m_editorSheet = m_makers.editor(*request, window(), [this, weak, identity] {
            if (weak && weak->editorRequest() && weak->editorRequest()->identity() == identity && m_editorIdentity == identity)
                weak->editorDismissed();
        });
    }
    if (m_catalogPicker && !model->showsCatalogPicker()) {
        QWidget* sheet = m_catalogPicker;
        m_catalogPicker = nullptr;
        sheet->close();
    }
    if (model->showsCatalogPicker() && !m_catalogPicker && m_makers.catalogPicker) {
        m_catalogPicker = m_makers.catalogPicker(window(), [weak] {
            if (weak)
                weak->catalogPickerDismissed();
        });
    }
    const std::optional<OfficialCatalogEntry>& entry = model->parameterEditEntry();
    if (m_parameterSheet && (!entry || entry->id != m_parameterEntryID)) {
        QWidget* sheet = m_parameterSheet;
        m_parameterSheet = nullptr;
        sheet->close();
    }
    if (entry && !m_parameterSheet && m_makers.parameters) {
        m_parameterEntryID = entry->id;
        m_parameterSheet = m_makers.parameters(*entry, window(), [weak] {
            if (weak)
                weak->parameterSheetDismissed();
        });
    }
}

void ContentActionSettingsCardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCachedCard(painter, QRectF(rect()),
        CachedCardLook { 12, TarvoPalette::shared().current().panel, TarvoPalette::shared().outline(), 1,
            CardCornerShape::continuous, QMarginsF(0.5, 0.5, 0.5, 0.5) });
}

} // namespace venkal

#include "moc_content_action_settings_card_widget.cpp"
