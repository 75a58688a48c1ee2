#include "studio/page/studio_discover_view.h"

#include "app/design/controls/venkal_button_widget.h"
#include "app/design/venkal_text_style.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"
#include "catalog/discover_presentation.h"
#include "studio/page/studio_card_rules.h"
#include "studio/page/studio_card_widgets.h"
#include "ui-kit/accessible_role.h"
#include "ui-kit/continuous_rounded_rect.h"
#include "ui-kit/keyboard_focus.h"
#include "ui-kit/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace venkal {

namespace {

const TarvoPaletteValues& discoverPalette()
{
    return TarvoPalette::shared().current();
}

// A card's controls are made again when what they show changes: the one that held the focus is
// found again by its name (the Edit whose sheet is open gives the focus back to it on closing).
QString discoverControlName(const QWidget&, const QWidget& control)
{
    return control.objectName();
}

// The "Beta" capsule.
class DiscoverBetaPill : public PlainLabel {
public:
    explicit DiscoverBetaPill(QWidget* parent)
        : PlainLabel(QStringLiteral("Beta"), parent)
    {
        setFont(venkalFont(VenkalTextStyle::chip).trackedFont());
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, discoverPalette().textSecondary);
        setPalette(palette);
        setContentsMargins(8, 3, 8, 3);
        setObjectName(QStringLiteral("discover.beta"));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), height() / 2.0), discoverPalette().neutralFill);
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

StudioDiscoverView::StudioDiscoverView(AppState& state, DiscoverFlowHost& host, EditorMaker openEditor, QWidget* parent)
    : QWidget(parent)
    , m_model(new StudioDiscoverModel(state, host, this))
    , m_openEditor(std::move(openEditor))
{
    setObjectName(QStringLiteral("discover.page"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    connect(m_model, &StudioDiscoverModel::changed, this, [this] {
        if (shownShape() == m_shape)
            refreshControls();
        else
            rebuild();
    });
    connect(m_model, &StudioDiscoverModel::editorRequested, this, [this] {
        if (m_model->editingEntry() && m_openEditor)
            m_openEditor(*m_model, *m_model->editingEntry(), window());
    });
    const auto changedState = [this] {
        if (shownShape() == m_shape)
            refreshControls();
        else
            rebuild();
    };
    connect(&state.userData(), &HubUserDataState::workspaceChanged, this, changedState);
    connect(&state.userData(), &HubUserDataState::discoverCatalogErrorChanged, this, changedState);
    connect(&state.settingsModel(), &SettingsModel::valueChanged, this, [this] { rebuild(); });
    rebuild();
}

void StudioDiscoverView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_model->viewed();
}

// What the page shows, as the cards' order and everything a card draws except its controls:
// when it holds, a change only redraws the controls.
QStringList StudioDiscoverView::shownShape() const
{
    QStringList shape { QString::number(int(m_model->content())), QString::number(int(m_model->category())),
        QString::number(m_model->showsPausedBanner()), QString::number(int(m_model->language())) };
    for (const DiscoverSection& section : m_model->sections()) {
        shape.append(rawValue(section.group));
        for (const OfficialCatalogEntry& entry : section.entries)
            shape.append(entry.id + QLatin1Char('|') + m_model->title(entry) + QLatin1Char('|') + m_model->summary(entry)
                + QLatin1Char('|') + m_model->footerText(entry).value_or(QString()) + QLatin1Char('|')
                + QString::number(entry.beta));
    }
    return shape;
}

void StudioDiscoverView::rebuild()
{
    const KeyboardFocus::HeldFocus held(m_body, discoverControlName);
    held.parkOn(*this);
    // The old content may hold the button whose press led here: it goes once the press is over.
    if (m_body)
        studio_parts::retire(m_body);
    m_cards.clear();
    m_controls.clear();
    m_feedback.clear();
    m_drawn.clear();
    m_shape = shownShape();
    const TarvoPaletteValues& palette = discoverPalette();
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(24);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const DiscoverCategory category : { DiscoverCategory::all, DiscoverCategory::smartActions, DiscoverCategory::voiceTranslation }) {
        auto* chip = new StudioFilterChip(
            StudioDiscoverViewModel::categoryTitle(category, m_model->language()), m_model->category() == category, m_body);
        chip->setObjectName(QStringLiteral("discover.category.") + rawValue(category));
        chip->onPress = [this, category] { m_model->setCategory(category); };
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    body->addLayout(chips);

    if (m_model->showsPausedBanner()) {
        auto* banner = new StudioFramedBox(studio_parts::withAlpha(palette.warning, 0.1), studio_parts::withAlpha(palette.warning, 0.2), 12, m_body);
        banner->setObjectName(QStringLiteral("discover.paused"));
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        row->addWidget(new StudioSymbolView(QStringLiteral("pause.circle"), 16, palette.warning, QSize(18, 18), banner));
        row->addWidget(studio_parts::label(m_model->text("新的扩展暂不可添加。", "New extensions can't be added right now."),
                           VenkalTextStyle::caption, palette.textSecondary, banner, true),
            1);
        body->addWidget(banner);
    }

    switch (m_model->content()) {
    case StudioDiscoverModel::Content::error: {
        auto* box = new StudioFramedBox(StudioSurfaceStyle(TarvoPalette::shared().mode()).card(), studio_parts::withAlpha(palette.textPrimary, studio_parts::isLightPalette() ? 0.14 : 0.12), 12, m_body);
        box->setObjectName(QStringLiteral("discover.error"));
        box->setMinimumHeight(240);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(14);
        column->addStretch(1);
        column->addWidget(new StudioSymbolView(QStringLiteral("wifi.exclamationmark"), 24, palette.textSecondary, QSize(28, 28), box), 0, Qt::AlignHCenter);
        QLabel* title = studio_parts::label(m_model->text("目录暂时无法加载", "Couldn't load the catalog"), VenkalTextStyle::body, palette.textPrimary, box, true);
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        auto* retry = new VenkalButtonWidget(
            VenkalButtonModel { m_model->text("重试", "Retry"), {}, VenkalButtonKind::outline, VenkalButtonSize::medium }, box);
        retry->setObjectName(QStringLiteral("discover.retry"));
        connect(retry, &QAbstractButton::clicked, m_model, &StudioDiscoverModel::retry);
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        body->addWidget(box);
        break;
    }
    case StudioDiscoverModel::Content::loading: {
        auto* loading = new QWidget(m_body);
        loading->setObjectName(QStringLiteral("discover.loading"));
        loading->setMinimumHeight(160);
        auto* row = new QHBoxLayout(loading);
        row->setSpacing(10);
        row->addStretch(1);
        row->addWidget(new StudioSpinner(loading));
        row->addWidget(studio_parts::label(m_model->text("加载中…", "Loading…"), VenkalTextStyle::caption, palette.textSecondary, loading, true));
        row->addStretch(1);
        body->addWidget(loading);
        break;
    }
    case StudioDiscoverModel::Content::sections: {
        auto* list = new QVBoxLayout;
        list->setSpacing(30);
        const QList<DiscoverSection> sections = m_model->sections();
        for (const DiscoverSection& section : sections) {
            auto* block = new QVBoxLayout;
            block->setSpacing(14);
            if (m_model->category() == DiscoverCategory::all) {
                QLabel* heading = studio_parts::label(StudioDiscoverViewModel::groupTitle(section.group, m_model->language()),
                    VenkalTextStyle::studioSectionTitle, palette.textPrimary, m_body, true);
                heading->setObjectName(QStringLiteral("discover.heading.") + rawValue(section.group));
                AccessibleRole::set(*heading, QAccessible::Heading);
                block->addWidget(heading);
            } else {
                QLabel* description = studio_parts::label(section.group == DiscoverGroup::smartActions
                        ? m_model->text("为选中或输入的内容添加更多处理方式。", "Add more ways to work with selected or typed content.")
                        : m_model->text("为语音翻译添加更多辅助能力。", "Add more capabilities to voice translation."),
                    VenkalTextStyle::body, palette.textSecondary, m_body, true);
                description->setObjectName(QStringLiteral("discover.categoryDescription"));
                block->addWidget(description);
            }
            auto* gridHost = new QWidget(m_body);
            auto* grid = new StudioGridLayout(gridHost);
            for (const OfficialCatalogEntry& entry : section.entries)
                grid->addWidget(makeCard(entry, gridHost));
            block->addWidget(gridHost);
            list->addLayout(block);
        }
        if (sections.isEmpty()) {
            QLabel* none = studio_parts::label(m_model->text("暂时没有可用的扩展。", "No extensions are available right now."),
                VenkalTextStyle::body, palette.textSecondary, m_body, true);
            none->setObjectName(QStringLiteral("discover.empty"));
            none->setAlignment(Qt::AlignCenter);
            none->setMinimumHeight(100);
            list->addWidget(none);
        }
        QLabel* more = studio_parts::label(m_model->text("更多扩展，陆续上线", "More to come"), VenkalTextStyle::caption, palette.textSecondary, m_body, true);
        more->setObjectName(QStringLiteral("discover.moreToCome"));
        more->setAlignment(Qt::AlignHCenter);
        more->setContentsMargins(0, 2, 0, 12);
        list->addWidget(more);
        body->addLayout(list);
        break;
    }
    }
    m_stack->addWidget(m_body);
    // The catalog's sections arrive after the page below them (Resources) was made.
    KeyboardFocus::takeReadingPlaceInChain(*m_body);
    held.giveBack(m_body);
}

QWidget* StudioDiscoverView::makeCard(const OfficialCatalogEntry& entry, QWidget* parent)
{
    StudioResourceCard::Model values;
    values.title = m_model->title(entry);
    values.summary = m_model->summary(entry);
    values.isAgent = m_model->isAgent(entry);
    values.language = m_model->language();
    values.hasFooterMetadata = m_model->hasFooterMetadata(entry);
    values.symbol = OfficialItemIcon::systemImageName(entry.id);
    auto* card = new StudioResourceCard(values, parent);
    card->setObjectName(QStringLiteral("discover.card.") + entry.id);
    card->setAccessibleName(values.title);
    if (entry.beta)
        card->setAccessory(new DiscoverBetaPill(card));
    auto* feedbackSlot = new QWidget(card);
    auto* feedbackLayout = new QVBoxLayout(feedbackSlot);
    feedbackLayout->setContentsMargins(0, 0, 0, 0);
    card->setFeedback(feedbackSlot);
    m_feedback.insert(entry.id, feedbackSlot);

    auto* footer = new QWidget(card);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (const std::optional<QString> text = m_model->footerText(entry))
        row->addWidget(studio_parts::label(*text, VenkalTextStyle::caption, discoverPalette().textSecondary, footer, true));
    row->addStretch(1);
    auto* controlsSlot = new QWidget(footer);
    auto* controlsLayout = new QHBoxLayout(controlsSlot);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(controlsSlot);
    card->setFooter(footer);
    m_controls.insert(entry.id, controlsSlot);
    m_cards.insert(entry.id, card);
    drawControls(entry);
    return card;
}

StudioDiscoverView::ControlsDrawing StudioDiscoverView::controlsDrawing(const OfficialCatalogEntry& entry) const
{
    return ControlsDrawing { entry, m_model->isAdding(entry.id), int(m_model->cardButton(entry)), m_model->feedbackMessage(entry.id) };
}

// The card's controls and feedback made again into their slots, the old ones retired.
void StudioDiscoverView::drawControls(const OfficialCatalogEntry& entry)
{
    QWidget* slot = m_controls.value(entry.id);
    QWidget* feedback = m_feedback.value(entry.id);
    if (!slot || !feedback)
        return;
    ControlsDrawing drawing = controlsDrawing(entry);
    for (QWidget* old : slot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        studio_parts::retire(old);
    QWidget* controls = cardControls(entry, slot);
    slot->layout()->addWidget(controls);
    // Made again into a page that is shown, the buttons are read where the card is.
    KeyboardFocus::takeReadingPlaceInChain(*controls);
    for (QWidget* old : feedback->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        studio_parts::retire(old);
    if (drawing.feedback) {
        QLabel* label = studio_parts::label(*drawing.feedback, VenkalTextStyle::caption, discoverPalette().textSecondary, feedback, true);
        label->setObjectName(QStringLiteral("discover.feedback.") + entry.id);
        feedback->layout()->addWidget(label);
    }
    m_drawn.insert(entry.id, std::move(drawing));
}

QWidget* StudioDiscoverView::cardControls(const OfficialCatalogEntry& entry, QWidget* parent)
{
    auto* controls = new QWidget(parent);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const bool adding = m_model->isAdding(entry.id);
    const bool light = studio_parts::isLightPalette();
    const QString item = m_model->title(entry);
    auto* edit = new StudioCardIconButton(
        QStringLiteral("pencil"), studio_parts::editItemLabel(item, m_model->language()), light, !adding, controls);
    edit->setObjectName(QStringLiteral("discover.edit.") + entry.id);
    edit->onPress = [this, entry] { m_model->edit(entry); };
    row->addWidget(edit);
    switch (m_model->cardButton(entry)) {
    case StudioDiscoverModel::CardButton::added: {
        const QString added = m_model->text("已添加", "Added");
        auto* mark = new StudioSymbolView(QStringLiteral("checkmark"), 14, discoverPalette().textSecondary, QSize(32, 32), controls);
        AccessibleRole::setHidden(*mark, false);
        mark->setObjectName(QStringLiteral("discover.added.") + entry.id);
        mark->setAccessibleName(added);
        setPlainToolTip(*mark, added);
        row->addWidget(mark);
        break;
    }
    case StudioDiscoverModel::CardButton::spinner: {
        auto* spinner = new StudioSpinner(controls);
        spinner->setObjectName(QStringLiteral("discover.adding.") + entry.id);
        spinner->setAccessibleName(m_model->text("添加中…", "Adding…"));
        setPlainToolTip(*spinner, spinner->accessibleName());
        row->addWidget(spinner);
        break;
    }
    case StudioDiscoverModel::CardButton::add: {
        auto* add = new StudioCardIconButton(QStringLiteral("plus"),
            adding ? m_model->text("添加中…", "Adding…") : studio_parts::addItemLabel(item, m_model->language()), light, !adding,
            controls);
        add->setObjectName(QStringLiteral("discover.add.") + entry.id);
        add->onPress = [this, entry] { m_model->add(entry); };
        row->addWidget(add);
        break;
    }
    }
    return controls;
}

void StudioDiscoverView::refreshControls()
{
    const KeyboardFocus::HeldFocus held(m_body, discoverControlName);
    held.parkOn(*this);
    for (const DiscoverSection& section : m_model->sections()) {
        for (const OfficialCatalogEntry& entry : section.entries) {
            const auto drawn = m_drawn.constFind(entry.id);
            if (drawn == m_drawn.constEnd() || *drawn != controlsDrawing(entry))
                drawControls(entry);
        }
    }
    held.giveBack(m_body);
}

StudioSpinner::StudioSpinner(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(32, 32);
}

void StudioSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(discoverPalette().textSecondary, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(9, 9, 14, 14), -m_angle * 16, 270 * 16);
}

void StudioSpinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    m_angle = (m_angle + 30) % 360;
    update();
}

void StudioSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_timer)
        m_timer = startTimer(80);
}

void StudioSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
}

}  // namespace venkal
