#include "studio/page/studio_discover_view.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/venkal_text_style.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"
#include "catalog/discover_presentation.h"
#include "studio/page/studio_card_rules.h"
#include "studio/page/studio_card_widgets.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/access/accessible_subtree.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>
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

constexpr const char* groupNameProperty = "venkalDiscoverGroupName";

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
    , m_state(state)
    , m_model(new StudioDiscoverModel(state, host, this))
    , m_openEditor(std::move(openEditor))
{
    setObjectName(QStringLiteral("discover.page"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    connect(m_model, &StudioDiscoverModel::changed, this, &StudioDiscoverView::applyChanges);
    connect(m_model, &StudioDiscoverModel::editorRequested, this, [this] {
        if (m_model->editingEntry() && m_openEditor)
            m_openEditor(*m_model, *m_model->editingEntry(), window());
    });
    connect(&state.userData(), &HubUserDataState::workspaceChanged, this, &StudioDiscoverView::applyChanges);
    connect(&state.userData(), &HubUserDataState::discoverCatalogErrorChanged, this, &StudioDiscoverView::applyChanges);
    connect(&state.userData(), &HubUserDataState::discoverRuntimeChanged, this, &StudioDiscoverView::applyChanges);
    // Only the language and the colours draw every part again; any other setting changes no card.
    connect(&state.settingsModel(), &SettingsModel::valueChanged, this, [this] {
        if (pageLook() != m_look)
            rebuild();
        else
            applyChanges();
    });
    rebuild();
}

void StudioDiscoverView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_model->viewed();
}

// The person went elsewhere (not a window minimized): a catalog asked for by Retry is not theirs
// to see any more.
void StudioDiscoverView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_model->left();
}

StudioResourceCard* StudioDiscoverView::card(const QString& officialID) const
{
    StudioResourceCard* made = m_cards.value(officialID);
    if (!made)
        return nullptr;
    const auto block = m_blocks.constFind(m_cardGroup.value(officialID));
    return block != m_blocks.constEnd() && !block->box->isHidden() ? made : nullptr;
}

QString StudioDiscoverView::pageLook() const
{
    return QString::number(int(m_model->language())) + QLatin1Char('|')
        + QString::number(int(m_state.settingsModel().value().appearanceMode));
}

// Everything a card draws except its controls and the group it names in the category of all:
// a card whose look holds is kept.
QString StudioDiscoverView::cardLook(const OfficialCatalogEntry& entry) const
{
    const bool agent = m_model->isAgent(entry);
    return m_model->title(entry) + QLatin1Char('|') + m_model->summary(entry) + QLatin1Char('|')
        + (agent ? m_model->footerText(entry).value_or(QString()) : QString()) + QLatin1Char('|')
        + QString::number(entry.beta) + QString::number(agent);
}

// The whole page made again: only for a change of language or of the colours, which every part
// draws.
void StudioDiscoverView::rebuild()
{
    const KeyboardFocus::HeldFocus held(m_body, discoverControlName);
    held.parkOn(*this);
    // The old content may hold the button whose press led here: it goes once the press is over.
    if (m_body)
        studio_parts::retire(m_body);
    m_chips.clear();
    m_banner = nullptr;
    m_notice = nullptr;
    m_content = nullptr;
    m_contentKind = -1;
    m_blocks.clear();
    m_empty = nullptr;
    m_moreToCome = nullptr;
    m_cards.clear();
    m_cardGroup.clear();
    m_controls.clear();
    m_feedback.clear();
    m_drawn.clear();
    m_groupNames.clear();
    m_look = pageLook();
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(24);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const DiscoverCategory category : { DiscoverCategory::all, DiscoverCategory::smartActions, DiscoverCategory::voiceTranslation }) {
        auto* chip = new StudioFilterChip(
            StudioDiscoverViewModel::categoryTitle(category, m_model->language()), m_model->category() == category, m_body);
        chip->setObjectName(QStringLiteral("discover.category.") + rawValue(category));
        chip->onPress = [this, category] { m_model->setCategory(category); };
        chips->addWidget(chip);
        m_chips.insert(int(category), chip);
    }
    chips->addStretch(1);
    m_bodyLayout->addLayout(chips);
    m_stack->addWidget(m_body);
    applyChanges();
    // The catalog's sections arrive after the page below them (Resources) was made.
    KeyboardFocus::takeReadingPlaceInChain(*m_body);
    held.giveBack(m_body);
}

// One change of the model or of the workspace: the chips, banner and state follow it, each group
// shows or hides, and only the cards whose look changed are made again.
void StudioDiscoverView::applyChanges()
{
    if (!m_body)
        return;
    const KeyboardFocus::HeldFocus held(m_body, discoverControlName);
    held.parkOn(*this);
    for (auto chip = m_chips.cbegin(); chip != m_chips.cend(); ++chip)
        (*chip)->setSelected(chip.key() == int(m_model->category()));

    const std::optional<QString> paused = m_model->showsPausedBanner()
        ? std::optional(m_model->text("新的扩展暂不可添加。", "New extensions can't be added right now."))
        : std::nullopt;
    showBanner(m_banner, QStringLiteral("discover.paused"), QStringLiteral("pause.circle"), paused, 1);
    showBanner(m_notice, QStringLiteral("discover.refused"), QStringLiteral("exclamationmark.triangle"),
        m_model->refusedCatalogNotice(), m_banner ? 2 : 1);

    if (int(m_model->content()) != m_contentKind)
        makeContent();
    if (m_model->content() == StudioDiscoverModel::Content::sections) {
        const QList<DiscoverSection> sections = m_model->sections();
        QSet<int> shown;
        for (const DiscoverSection& section : sections) {
            shown.insert(int(section.group));
            syncBlock(section.group, section.entries);
        }
        QList<const QWidget*> boxes;
        for (const Block& block : std::as_const(m_blocks))
            boxes << block.box;
        const AccessibleSubtreeShownWhole toldWhole(boxes);
        for (auto block = m_blocks.begin(); block != m_blocks.end(); ++block)
            block->box->setVisible(shown.contains(block.key()));
        if (m_drawnCategory != int(m_model->category()))
            drawCategory();
        else
            nameShownGroups();
        m_empty->setVisible(sections.isEmpty());
        // What is on screen first: a screenful now, the rest a few at a time.
        fillCards(24, -1);
        refreshControls();
    }
    held.giveBack(m_body);
}

// A warning line under the chips at `index` while `text` holds, gone when it does not.
void StudioDiscoverView::showBanner(QWidget*& banner, const QString& name, const QString& symbol, const std::optional<QString>& text, int index)
{
    if (text && !banner) {
        const TarvoPaletteValues& palette = discoverPalette();
        auto* box = new StudioFramedBox(studio_parts::withAlpha(palette.warning, 0.1), studio_parts::withAlpha(palette.warning, 0.2), 12, m_body);
        box->setObjectName(name);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        row->addWidget(new StudioSymbolView(symbol, 16, palette.warning, QSize(18, 18), box));
        row->addWidget(studio_parts::label(*text, VenkalTextStyle::caption, palette.textSecondary, box, true), 1);
        m_bodyLayout->insertWidget(index, box);
        banner = box;
    } else if (!text && banner) {
        studio_parts::retire(banner);
        banner = nullptr;
    }
}

// The state's part of the page: the error, the loading row, or the groups (their cards follow).
void StudioDiscoverView::makeContent()
{
    for (const Block& block : std::as_const(m_blocks))
        for (const QString& id : block.made)
            forgetCard(id);
    m_blocks.clear();
    m_empty = nullptr;
    m_moreToCome = nullptr;
    m_drawnCategory = -1;
    const bool hadContent = m_content != nullptr;
    if (m_content)
        studio_parts::retire(m_content);
    m_contentKind = int(m_model->content());
    const TarvoPaletteValues& palette = discoverPalette();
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
        m_content = box;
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
        m_content = loading;
        break;
    }
    case StudioDiscoverModel::Content::sections: {
        m_content = new QWidget(m_body);
        auto* list = new QVBoxLayout(m_content);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(30);
        // Every group's part is made now, in reading order, so that the chain of the keyboard
        // holds them so whichever of them the cards fill first.
        for (const DiscoverGroup group : allCases<DiscoverGroup>()) {
            Block block;
            block.box = new QWidget(m_content);
            auto* column = new QVBoxLayout(block.box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(14);
            block.lead = new QWidget(block.box);
            auto* lead = new QVBoxLayout(block.lead);
            lead->setContentsMargins(0, 0, 0, 0);
            column->addWidget(block.lead);
            block.gridHost = new QWidget(block.box);
            block.grid = new StudioGridLayout(block.gridHost);
            column->addWidget(block.gridHost);
            block.box->setVisible(false);
            list->addWidget(block.box);
            m_blocks.insert(int(group), block);
        }
        QLabel* empty = studio_parts::label(m_model->text("暂时没有可用的扩展。", "No extensions are available right now."),
            VenkalTextStyle::body, palette.textSecondary, m_content, true);
        empty->setObjectName(QStringLiteral("discover.empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(100);
        list->addWidget(empty);
        m_empty = empty;
        QLabel* more = studio_parts::label(m_model->text("更多扩展，陆续上线", "More to come"), VenkalTextStyle::caption, palette.textSecondary, m_content, true);
        m_moreToCome = more;
        more->setObjectName(QStringLiteral("discover.moreToCome"));
        more->setAlignment(Qt::AlignHCenter);
        more->setContentsMargins(0, 2, 0, 12);
        list->addWidget(more);
        break;
    }
    }
    m_bodyLayout->addWidget(m_content);
    // A state that follows another is read where the page is, after the chips.
    if (hadContent)
        KeyboardFocus::takeReadingPlaceInChain(*m_content);
}

// What the category changes in the groups: the category of all heads each group with its title
// and names the group on its cards; a category of its own describes its group instead.
void StudioDiscoverView::drawCategory()
{
    m_drawnCategory = int(m_model->category());
    const bool all = m_model->category() == DiscoverCategory::all;
    const TarvoPaletteValues& palette = discoverPalette();
    for (auto block = m_blocks.begin(); block != m_blocks.end(); ++block) {
        const auto group = DiscoverGroup(block.key());
        for (QWidget* old : block->lead->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            studio_parts::retire(old);
        QLabel* lead = nullptr;
        if (all) {
            lead = studio_parts::label(StudioDiscoverViewModel::groupTitle(group, m_model->language()),
                VenkalTextStyle::studioSectionTitle, palette.textPrimary, block->lead, true);
            lead->setObjectName(QStringLiteral("discover.heading.") + rawValue(group));
            AccessibleRole::set(*lead, QAccessible::Heading);
        } else {
            lead = studio_parts::label(group == DiscoverGroup::smartActions
                    ? m_model->text("为选中或输入的内容添加更多处理方式。", "Add more ways to work with selected or typed content.")
                    : m_model->text("为语音翻译添加更多辅助能力。", "Add more capabilities to voice translation."),
                VenkalTextStyle::body, palette.textSecondary, block->lead, true);
            lead->setObjectName(QStringLiteral("discover.categoryDescription"));
        }
        block->lead->layout()->addWidget(lead);
    }
    nameShownGroups();
}

// The cards of the groups shown name their group as the category asks. A hidden group's wait:
// each card told costs a layout of its footer, a chip's one change at 1,000 entries.
void StudioDiscoverView::nameShownGroups()
{
    const bool all = m_model->category() == DiscoverCategory::all;
    for (auto block = m_blocks.begin(); block != m_blocks.end(); ++block) {
        if (block->box->isHidden() || block->namesGroup == all)
            continue;
        block->namesGroup = all;
        for (const QString& id : std::as_const(block->made)) {
            if (QWidget* meta = m_groupNames.value(id))
                nameGroup(*meta, all);
        }
    }
}

// The group a card names in the category of all, or nothing in a category of its own. Said by
// its text, not shown or hidden: a widget shown inside a shown page lays the whole page out at
// once, a thousand cards a thousand times. Its labels keep their size either way, so the card's
// layout holds.
void StudioDiscoverView::nameGroup(QWidget& meta, bool named)
{
    const auto labels = meta.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    if (labels.size() != 2)
        return;
    labels.at(0)->setText(named ? QString::fromUtf8("·") : QString());
    labels.at(1)->setText(named ? labels.at(1)->property(groupNameProperty).toString() : QString());
    AccessibleRole::setHidden(*labels.at(1), !named);
}

// A group's cards follow its entries: the same entries in the same order keep their cards (one
// whose look changed is made again in its place); any other list starts the grid again.
void StudioDiscoverView::syncBlock(DiscoverGroup group, const QList<OfficialCatalogEntry>& entries)
{
    Block& block = m_blocks[int(group)];
    const auto ids = [](const QList<OfficialCatalogEntry>& list) {
        QStringList made;
        made.reserve(list.size());
        for (const OfficialCatalogEntry& entry : list)
            made.append(entry.id);
        return made;
    };
    if (ids(entries) != ids(block.entries)) {
        for (const QString& id : std::as_const(block.made))
            forgetCard(id);
        const bool shown = !block.gridHost->isHidden();
        studio_parts::retire(block.gridHost);
        block.gridHost = new QWidget(block.box);
        block.grid = new StudioGridLayout(block.gridHost);
        block.gridHost->setVisible(shown);
        static_cast<QVBoxLayout*>(block.box->layout())->addWidget(block.gridHost);
        block.made.clear();
        block.looks.clear();
        block.entries = entries;
        return;
    }
    block.entries = entries;
    QList<int> changed;
    for (int index = 0; index < block.made.size(); ++index)
        if (block.looks.value(block.made.at(index)) != cardLook(entries.at(index)))
            changed.append(index);
    if (changed.isEmpty())
        return;
    // The grid's items in their order again (they stand in the order made), the changed cards new
    // in their places.
    QList<QLayoutItem*> items;
    while (QLayoutItem* item = block.grid->takeAt(0))
        items.append(item);
    for (int index = 0; index < items.size(); ++index) {
        QWidget* widget = items.at(index)->widget();
        delete items.at(index);
        if (!changed.contains(index)) {
            block.grid->addWidget(widget);
            continue;
        }
        const OfficialCatalogEntry& entry = entries.at(index);
        forgetCard(entry.id);
        studio_parts::retire(widget);
        StudioResourceCard* card = makeCard(entry, block.gridHost);
        m_cardGroup.insert(entry.id, int(group));
        block.looks.insert(entry.id, cardLook(entry));
        block.grid->addWidget(card);
        QWidget* previous = index > 0 ? m_cards.value(block.made.at(index - 1)) : controlBefore(group);
        KeyboardFocus::takeChainPlaceAfter(*card, *previous);
    }
}

// Makes the shown groups' next cards, in reading order: at most `atMost` of them, or (with a
// budget) as many as that time holds, at least one. The rest wait for the program's next turn.
void StudioDiscoverView::fillCards(int atMost, qint64 budgetMilliseconds)
{
    m_pace.begin();
    int made = 0;
    bool left = false;
    for (const DiscoverGroup group : allCases<DiscoverGroup>()) {
        const auto found = m_blocks.find(int(group));
        if (found == m_blocks.end() || found->box->isHidden())
            continue;
        Block& block = *found;
        const AccessibleChildrenChangedWhole told(*block.gridHost);
        int before = int(block.made.size());
        const bool shown = block.gridHost->isVisible();
        QList<QWidget*> batch;
        QList<QWidget*> fresh;
        while (block.made.size() < block.entries.size()) {
            const bool spent = budgetMilliseconds < 0 ? made >= atMost : m_pace.spent(made, budgetMilliseconds);
            if (spent) {
                left = true;
                break;
            }
            const OfficialCatalogEntry& entry = block.entries.at(block.made.size());
            StudioResourceCard* card = makeCard(entry, block.gridHost);
            m_cardGroup.insert(entry.id, int(group));
            block.looks.insert(entry.id, cardLook(entry));
            if (shown) {
                card->hide();
                batch.append(card);
            }
            block.grid->addWidget(card);
            block.made.append(entry.id);
            fresh.append(card);
            ++made;
        }
        m_pace.show(*block.grid, batch);
        // Made after the page below, the new cards are read where their grid is: the first batch
        // takes the grid's place after the control before it, a later one follows the card made
        // before it. Moving the whole grid again each batch took every stop made so far through
        // Qt's chain one at a time: a turn of 215 ms at a thousand cards.
        if (before == 0 && !fresh.isEmpty())
            KeyboardFocus::takeChainPlaceAfter(*block.gridHost, *controlBefore(group));
        else if (!fresh.isEmpty()) {
            const QList<QWidget*> stops = studio_parts::tabStops(*m_cards.value(block.made.at(before - 1)));
            studio_parts::linkAfter(stops.isEmpty() ? controlBefore(group) : stops.constLast(), fresh);
        }
        if (left)
            break;
    }
    m_cardsInView.schedule();
    m_fillPending = left;
    if (left)
        scheduleFill();
}

// What Tab reaches just before a group's cards: the last card made of a group above it, else the
// last chip.
QWidget* StudioDiscoverView::controlBefore(DiscoverGroup group) const
{
    for (int above = int(group) - 1; above >= 0; --above) {
        const auto block = m_blocks.constFind(above);
        if (block != m_blocks.constEnd() && !block->made.isEmpty())
            return m_cards.value(block->made.constLast());
    }
    return m_chips.value(int(DiscoverCategory::voiceTranslation));
}

void StudioDiscoverView::scheduleFill()
{
    if (m_fillScheduled)
        return;
    m_fillScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_fillScheduled = false;
        if (!m_fillPending)
            return;
        const KeyboardFocus::HeldFocus held(m_body, discoverControlName);
        fillCards(0, 12);
        held.giveBack(m_body);
    });
}

void StudioDiscoverView::forgetCard(const QString& officialID)
{
    m_cards.remove(officialID);
    m_cardGroup.remove(officialID);
    m_controls.remove(officialID);
    m_feedback.remove(officialID);
    m_drawn.remove(officialID);
    m_groupNames.remove(officialID);
}

StudioResourceCard* StudioDiscoverView::makeCard(const OfficialCatalogEntry& entry, QWidget* parent)
{
    ++m_cardsMade;
    StudioResourceCard::Model values;
    values.title = m_model->title(entry);
    values.summary = m_model->summary(entry);
    values.isAgent = m_model->isAgent(entry);
    values.language = m_model->language();
    // The group a card names in the category of all is shown or hidden with the category, so a
    // chip makes no card: the card draws only what stays.
    values.hasFooterMetadata = values.isAgent;
    values.symbol = OfficialItemIcon::systemImageName(entry.id);
    auto* card = new StudioResourceCard(values, parent);
    // A card made into a shown grid waits hidden in its place until its batch shows.
    QSizePolicy policy = card->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    card->setSizePolicy(policy);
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
    const QColor secondary = discoverPalette().textSecondary;
    if (values.isAgent) {
        if (const std::optional<QString> text = m_model->footerText(entry))
            row->addWidget(studio_parts::label(*text, VenkalTextStyle::caption, secondary, footer, true));
    } else if (const std::optional<DiscoverGroup> group = discoverGroup(entry.host)) {
        auto* meta = new QWidget(footer);
        meta->setObjectName(QStringLiteral("discover.group.") + entry.id);
        auto* line = new QHBoxLayout(meta);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        QLabel* dot = studio_card_footer::separator(meta);
        line->addWidget(dot);
        const QString name = StudioDiscoverViewModel::groupTitle(*group, m_model->language());
        QLabel* named = studio_parts::label(name, VenkalTextStyle::caption, secondary, meta, true);
        named->setProperty(groupNameProperty, name);
        line->addWidget(named);
        // Each keeps the size of its words when it says nothing: a label of a fixed size that
        // changes its text asks no layout above it again, so a chip lays no card out.
        dot->setFixedSize(dot->sizeHint());
        named->setFixedSize(named->sizeHint());
        nameGroup(*meta, m_model->category() == DiscoverCategory::all);
        row->addWidget(meta);
        m_groupNames.insert(entry.id, meta);
    }
    row->addStretch(1);
    auto* controlsSlot = new QWidget(footer);
    auto* controlsLayout = new QHBoxLayout(controlsSlot);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(controlsSlot);
    card->setFooter(footer);
    m_controls.insert(entry.id, controlsSlot);
    m_cards.insert(entry.id, card);
    // A new card's controls are made with it, in its order: its place in the chain is given once
    // for the batch, not walked for each card.
    drawControls(entry, false);
    return card;
}

StudioDiscoverView::ControlsDrawing StudioDiscoverView::controlsDrawing(const OfficialCatalogEntry& entry) const
{
    return ControlsDrawing { entry, m_model->isAdding(entry.id), int(m_model->cardButton(entry)), m_model->feedbackMessage(entry.id) };
}

// The card's controls and feedback made again into their slots, the old ones retired.
void StudioDiscoverView::drawControls(const OfficialCatalogEntry& entry, bool placeInChain)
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
    if (placeInChain)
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
    for (const Block& block : std::as_const(m_blocks)) {
        for (int index = 0; index < block.made.size(); ++index) {
            const OfficialCatalogEntry& entry = block.entries.at(index);
            const auto drawn = m_drawn.constFind(entry.id);
            if (drawn == m_drawn.constEnd() || *drawn != controlsDrawing(entry))
                drawControls(entry, true);
        }
    }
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

#include "moc_studio_discover_view.cpp"
