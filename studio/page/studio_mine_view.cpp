#include "studio/page/studio_mine_view.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/venkal_text_style.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/hub/venkal_runtime_features.h"
#include "app/settings/settings_model.h"
#include "app/shell/tarvo_palette.h"
#include "catalog/discover_presentation.h"
#include "catalog/official_parameter_selection.h"
#include "discover/discover_flow_host.h"
#include "platform/system/files/user_defaults.h"
#include "studio/page/studio_card_widgets.h"
#include "ui-kit/access/accessible_role.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/accessible_subtree.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/surfaces/symbol_glyph.h"
#include "ui-kit/text/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <list>
#include <optional>
#include <utility>

namespace venkal {

namespace studio_mine_copy {

QString gotIt(InterfaceLanguage language)
{
    return interface_language::textInRow(
        language, { "Got it", "Entendido", "Verstanden", "Compris", "Entendido", "知道了", "了解", "확인" });
}

QString disclosure(bool expanded, InterfaceLanguage language)
{
    return expanded ? interface_language::textInRow(language,
               { "Expanded", "Expandido", "Ausgeklappt", "Développé", "Expandido", "已展开", "展開済み", "펼쳐짐" })
                    : interface_language::textInRow(language,
                        { "Collapsed", "Contraído", "Eingeklappt", "Réduit", "Recolhido", "已折叠", "折りたたみ済み", "접힘" });
}

}  // namespace studio_mine_copy

namespace {

const TarvoPaletteValues& minePalette()
{
    return TarvoPalette::shared().current();
}

// The custom assistants' heading as a plain disclosure: a chevron in a 14-point column, pointing
// down while the block is open and right while it is closed, 8 points before the heading text.
// The whole label is the hit area.
class StudioCustomAgentsDisclosure : public QAbstractButton {
public:
    StudioCustomAgentsDisclosure(const QString& title, QWidget* parent) : QAbstractButton(parent)
    {
        setText(title);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setExpanded(bool expanded)
    {
        m_expanded = expanded;
        setProperty("studioChevron", chevron());
        update();
    }
    QString chevron() const { return m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"); }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(titleFont());
        return QSizeF(kChevronColumn + kSpacing + metrics.horizontalAdvance(text()) + 1, std::max<qreal>(metrics.height(), 16))
            .toSize();
    }

protected:
    static constexpr qreal kChevronColumn = 14;
    static constexpr qreal kSpacing = 8;

    QFont titleFont() const { return venkalFont(VenkalTextStyle::studioSectionTitle).trackedFont(); }

    void paintEvent(QPaintEvent*) override
    {
        const TarvoPaletteValues& palette = minePalette();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VenkalControlLook::Symbol symbol = VenkalControlLook::symbol(chevron(), 12);
        if (symbol.codepoint) {
            QFont bold = symbol.font;
            bold.setWeight(QFont::Bold);
            drawSymbolGlyph(painter, QRectF(0, 0, kChevronColumn, height()), bold, symbol.codepoint, palette.textSecondary);
        }
        painter.setFont(titleFont());
        painter.setPen(palette.textPrimary);
        painted_text::draw(painter, QRectF(kChevronColumn + kSpacing, 0, width() - kChevronColumn - kSpacing, height()),
            Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus()) {
            QPen ring(palette.brand, 2);
            painter.setPen(ring);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
    }

private:
    bool m_expanded = true;
};

}  // namespace

// ---- Model

StudioMineModel::StudioMineModel(AppState& state, DiscoverFlowHost& host, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_host(host)
{
}

InterfaceLanguage StudioMineModel::language() const
{
    return m_state.settingsModel().value().interfaceLanguage;
}

const DiscoverState& StudioMineModel::discover() const
{
    return m_state.userData().workspace().discover;
}

QString StudioMineModel::text(const char* chinese, const char* english) const
{
    return interface_language::localized(language(), QString::fromUtf8(chinese), QString::fromUtf8(english));
}

QList<MineSection> StudioMineModel::sections(const QList<ExpressionAgent>& customAgents) const
{
    QList<QUuid> ids;
    for (const ExpressionAgent& agent : customAgents)
        ids.append(agent.id);
    QList<ExpressionAgent> official;
    for (const ExpressionAgent& agent : m_state.userData().workspace().agents) {
        if (agent.origin == ExpressionAgentOrigin::officialAgent)
            official.append(agent);
    }
    return StudioMineViewModel::sections(ids, discover(), official, language());
}

const OfficialCatalogEntry* StudioMineModel::catalogEntry(const QString& officialID) const
{
    return discover().cachedCatalog ? discover().cachedCatalog->entry(officialID) : nullptr;
}

MineSheetRequest StudioMineModel::editorRequest(const MineRow& row) const
{
    const OfficialCatalogEntry* entry = catalogEntry(row.officialID());
    const std::optional<MineEditDestination> destination = StudioMineViewModel::editDestination(row, entry);
    if (!entry || !destination || *destination == MineEditDestination::removeOnly)
        return MineSheetRequest { MineSheetRequest::Kind::removeOnly, std::nullopt, row };
    const MineSheetRequest::Kind kind = *destination == MineEditDestination::agent ? MineSheetRequest::Kind::agentEdit
        : *destination == MineEditDestination::learningExtension                 ? MineSheetRequest::Kind::learningEdit
                                                                                 : MineSheetRequest::Kind::itemEdit;
    return MineSheetRequest { kind, *entry, std::nullopt };
}

std::optional<QString> StudioMineModel::feedbackMessage(const MineRow& row) const
{
    const auto found = m_reAddFeedback.constFind(row.officialID());
    if (found == m_reAddFeedback.constEnd())
        return std::nullopt;
    return discover_add_copy::failureMessage(*found, language());
}

void StudioMineModel::reAdd(const QString& officialID)
{
    if (m_reAddingIDs.contains(officialID))
        return;
    const OfficialCatalogEntry* found = catalogEntry(officialID);
    if (!found)
        return;
    const OfficialCatalogEntry entry = *found;
    std::optional<Hotkey> shortcut;
    if (entry.slotKind == QLatin1String("official_agent")) {
        const DiscoverFlowHost::OfficialAgentQuickAddDecision decision
            = m_host.officialAgentQuickAddDecision(entry.id, std::nullopt);
        if (!decision.addNowWith) {
            emit sheetRequested(MineSheetRequest { MineSheetRequest::Kind::detail, entry, std::nullopt });
            return;
        }
        shortcut = decision.addNowWith;
    }
    const AddedOfficialItem* added = discover().addedItem(officialID);
    const OfficialParameterSelectionMap parameters = discover_items::normalizeExplanationLanguage(
        OfficialParameterSelection::validated(entry, added ? added->parameters : OfficialParameterSelectionMap {}), entry.id);
    m_reAddingIDs.insert(officialID);
    m_reAddFeedback.remove(officialID);
    emit changed();
    QCoro::connect(runReAdd(entry, parameters, shortcut), this, [] {});
}

QCoro::Task<void> StudioMineModel::runReAdd(
    OfficialCatalogEntry entry, OfficialParameterSelectionMap parameters, std::optional<Hotkey> shortcut)
{
    QPointer<StudioMineModel> self(this);
    DiscoverFlowHost& host = m_host;
    QCoro::Task<DiscoverAddResult> adding = host.addOfficialItem(entry, parameters, shortcut, DiscoverAnalytics::Surface::studioMine);
    const DiscoverAddResult result = co_await adding;
    if (!self)
        co_return;
    self->m_reAddingIDs.remove(entry.id);
    if (result == DiscoverAddResult::added)
        self->m_reAddFeedback.remove(entry.id);
    else
        self->m_reAddFeedback.insert(entry.id, result);
    emit self->changed();
}

void StudioMineModel::dismissNotices()
{
    m_host.dismissRetiredOfficialItemNotices();
}

// ---- Custom assistants section

StudioCustomAgentsSection::StudioCustomAgentsSection(AppState& state, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_inputs(std::move(inputs))
{
    const TarvoPaletteValues& palette = minePalette();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    const QString title = interface_language::localized(
        m_inputs.language, QString::fromUtf8("自定义 Agents"), QStringLiteral("Custom Agents"));
    if (!m_inputs.agentIDs.isEmpty()) {
        auto* toggle = new StudioCustomAgentsDisclosure(title, this);
        toggle->setObjectName(QStringLiteral("studio-mine-custom-agents-toggle"));
        connect(toggle, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });
        m_toggle = toggle;
        header->addWidget(toggle);
    } else {
        header->addWidget(studio_parts::label(title, VenkalTextStyle::studioSectionTitle, palette.textPrimary, this, true));
    }
    header->addStretch(1);
    auto* create = new VenkalButtonWidget(VenkalButtonModel { interface_language::localized(m_inputs.language,
                                                                  QString::fromUtf8("创建 Agent"), QStringLiteral("Create agent")),
                                              QStringLiteral("plus"), VenkalButtonKind::filled, VenkalButtonSize::medium },
        this);
    create->setObjectName(QStringLiteral("studio.mine.createAgent"));
    connect(create, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.onCreate)
            m_inputs.onCreate();
    });
    header->addWidget(create);
    m_create = create;
    stack->addLayout(header);
    if (m_inputs.content)
        stack->addWidget(m_inputs.content);
    apply();
    // One turn later, as the page has been laid out in its scroll area.
    QTimer::singleShot(0, this, &StudioCustomAgentsSection::reveal);
}

bool StudioCustomAgentsSection::isExpanded() const
{
    const QVariant stored = m_state.standardDefaults()->object(m_inputs.preferenceKey);
    return stored.isValid() ? stored.toBool() : true;
}

void StudioCustomAgentsSection::setExpanded(bool expanded)
{
    m_state.standardDefaults()->set(m_inputs.preferenceKey, expanded);
    apply();
}

QString StudioCustomAgentsSection::disclosureValue() const
{
    return studio_mine_copy::disclosure(isExpanded(), m_inputs.language);
}

void StudioCustomAgentsSection::apply()
{
    const bool shown = m_inputs.agentIDs.isEmpty() || isExpanded();
    if (m_inputs.content)
        m_inputs.content->setVisible(shown);
    if (auto* toggle = static_cast<StudioCustomAgentsDisclosure*>(m_toggle)) {
        setPlainDescription(*toggle, disclosureValue());
        toggle->setExpanded(isExpanded());
        AccessibleRole::setExpanded(*toggle, isExpanded());
    }
}

void StudioCustomAgentsSection::reveal()
{
    // A section of content the page replaced (waiting for its deletion) reveals nothing.
    bool onPage = false;
    for (QWidget* up = parentWidget(); up && !onPage; up = up->parentWidget())
        onPage = up->parentWidget() && qobject_cast<StudioMineView*>(up->parentWidget());
    if (!m_inputs.revealAgentID || !onPage)
        return;
    const std::optional<QUuid> id = m_inputs.revealAgentID();
    if (!id || !m_inputs.agentIDs.contains(*id))
        return;
    setExpanded(true);
    QPointer<StudioCustomAgentsSection> self(this);
    const QUuid agent = *id;
    QTimer::singleShot(0, this, [self, agent] {
        if (!self)
            return;
        QWidget* card = self->m_inputs.cardOf ? self->m_inputs.cardOf(agent) : nullptr;
        QScrollArea* area = nullptr;
        for (QWidget* up = self->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea*>(up);
        if (card && area && area->widget()) {
            if (QLayout* layout = area->widget()->layout())
                layout->activate();
            const QPoint top = card->mapTo(area->widget(), QPoint(0, 0));
            const int centre = top.y() + card->height() / 2 - area->viewport()->height() / 2;
            area->verticalScrollBar()->setValue(std::max(0, centre));
        }
        // A newer request than the one this run served stays for its own run.
        if (self->m_inputs.clearReveal && self->m_inputs.revealAgentID() == agent)
            self->m_inputs.clearReveal();
    });
}

// ---- Page

QString StudioMineView::preferenceKey()
{
    return QStringLiteral("venkal.studio.customAgentsExpanded.")
        + (VenkalRuntimeFeatures::internalTestMode() ? QStringLiteral("test") : QStringLiteral("live"));
}

namespace {

// The cards made before the page is first drawn: as many as the tallest window on the page's
// screen shows, two columns of cards of their least height; the rest come a few milliseconds'
// worth at a time. A fixed count large enough for any screen made twice a screenful on most,
// and the page's first turn (made, laid out and painted at once) took them all.
int firstScreenful(const QWidget& page)
{
    const QScreen* screen = page.screen();
    const int height = screen ? screen->availableGeometry().height() : 1080;
    constexpr int rowHeight = StudioResourceCard::minimumHeight + 18;
    return 2 * (height / rowHeight + 1);
}
// A fill keeps the GUI thread busy from turn to turn, so each question a screen reader asks waits
// for the turn under way and the layout pass it leaves. A reader asks several in a row for each
// change it hears (its state, name, role and state again): at 12 ms a turn, a fill of 2,000 cards
// kept one such read waiting over 200 ms. Shorter turns make the fill a little longer in all.
constexpr qint64 fillBudgetMilliseconds = 6;

// What a card's keyboard starts on: the card itself when Tab stops on it, else its first control.
QWidget* firstTabStop(QWidget& card)
{
    const auto stops = [](const QWidget& widget) {
        return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget.isEnabled();
    };
    if (stops(card))
        return &card;
    for (QWidget* child : card.findChildren<QWidget*>()) {
        if (stops(*child) && child->isVisibleTo(&card))
            return child;
    }
    return nullptr;
}

}  // namespace

StudioMineView::StudioMineView(AppState& state, DiscoverFlowHost& host, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_model(new StudioMineModel(state, host, this))
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("studio.mine.page"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(m_model, &StudioMineModel::changed, this, &StudioMineView::rebuild);
    connect(m_model, &StudioMineModel::sheetRequested, this, [this](const MineSheetRequest& request) {
        if (m_inputs.openSheet)
            m_inputs.openSheet(request, window());
    });
    connect(&state.userData(), &HubUserDataState::workspaceChanged, this, &StudioMineView::rebuild);
    rebuild();
}

QList<ExpressionAgent> StudioMineView::customAgents() const
{
    return m_inputs.currentCustomAgents ? m_inputs.currentCustomAgents() : m_inputs.customAgents;
}

QString StudioMineView::frameLook(const QList<MineSection>& sections, const QList<ExpressionAgent>& agents) const
{
    // Everything the page is drawn from besides its cards: a change of it draws the page anew.
    QStringList parts { QString::number(int(m_model->language())), QString::number(int(TarvoPalette::shared().mode())) };
    for (const RetiredOfficialItemNotice& retired : m_model->discover().retiredItemNotices)
        parts << retired.name;
    parts << QStringLiteral("|");
    for (const MineSection& section : sections) {
        parts << QString::number(int(section.kind));
        if (section.kind == MineSection::Kind::customAgents)
            parts << QString::number(agents.isEmpty());
    }
    return parts.join(QChar(0x1e));
}

void StudioMineView::rebuild()
{
    const QList<ExpressionAgent> agents = customAgents();
    const QList<MineSection> sections = m_model->sections(agents);
    // Where the keyboard was: the control, and the card holding it by its place in its grid.
    Focused before;
    // The window's own focus: a sheet in front holds the keyboard, and gives it back to this.
    if (QWidget* focus = m_body ? m_body->window()->focusWidget() : nullptr; focus && m_body->isAncestorOf(focus)) {
        before.control = focus;
        for (int at = 0; at < m_grids.size() && before.grid < 0; ++at) {
            const Grid& grid = m_grids.at(at);
            for (int index = 0; index < grid.made.size(); ++index) {
                QWidget* card = grid.cards.value(grid.made.at(index));
                if (card && (card == focus || card->isAncestorOf(focus))) {
                    before.grid = at;
                    before.index = index;
                    break;
                }
            }
        }
    }
    // Drawn again while a sheet a card opened is in front: the control of the window's focus
    // (the card's Edit the sheet gives the keyboard back to) hands it to the same control of
    // the new drawing.
    const KeyboardFocus::HeldFocus held(m_body, &studio_parts::focusKey);
    bool parked = false;
    const QString look = frameLook(sections, agents);
    const bool fresh = !m_body || look != m_frameLook;
    // A new frame is told as the view's content changed, a change as each grid's cards changed.
    std::optional<AccessibleChildrenChangedWhole> frameTold;
    std::list<AccessibleChildrenChangedWhole> gridsTold;
    if (fresh)
        frameTold.emplace(*this);
    else {
        for (const Grid& grid : std::as_const(m_grids)) {
            if (grid.host)
                gridsTold.emplace_back(*grid.host);
        }
    }
    if (fresh) {
        held.parkOn(*this);
        parked = true;
        makeFrame(sections, agents);
        m_frameLook = look;
    }
    m_listedIDs.clear();
    int next = 0;
    for (const MineSection& section : sections) {
        if (section.kind == MineSection::Kind::customAgents) {
            if (!agents.isEmpty())
                setAgents(m_grids[next++], agents);
            if (m_custom)
                m_custom->setAgentIDs(section.agentIDs);
        } else {
            setRows(m_grids[next++], section.rows);
        }
    }
    // The cards that go: the keyboard waits outside them, then comes back to the same control of
    // a card drawn again, else to the card now in the place of the one that went.
    QList<QWidget*> dropped;
    for (Grid& grid : m_grids) {
        for (auto it = grid.cards.begin(); it != grid.cards.end();) {
            if (grid.looks.value(it.key()) == grid.madeLooks.value(it.key()) && grid.looks.contains(it.key())) {
                ++it;
                continue;
            }
            if (m_cards.value(it.key()) == it.value())
                m_cards.remove(it.key());
            grid.madeLooks.remove(it.key());
            grid.drawnAgents.remove(it.key());
            dropped << it.value();
            it = grid.cards.erase(it);
        }
    }
    for (QWidget* card : dropped) {
        if (!parked && before.control && (card == before.control || card->isAncestorOf(before.control))) {
            held.parkOn(*this);
            parked = true;
        }
    }
    for (QWidget* card : dropped)
        studio_parts::retire(card);
    // A new page shows its first screenful at once; a change makes the cards it touched. An
    // assistant to reveal is made now, wherever it stands.
    const bool revealing = m_inputs.revealCustomAgentID && m_inputs.revealCustomAgentID().has_value();
    if (revealing)
        fillCards(std::numeric_limits<int>::max(), -1);
    else if (fresh) {
        m_firstPicturePending = true;
        fillCards(firstScreenful(*this), -1);
        m_firstPicturePending = false;
    }
    else
        fillCards(0, fillBudgetMilliseconds);
    if (parked) {
        held.giveBack(m_body);
        placeFocus(before);
    }
    if (!fresh && m_custom)
        m_custom->reveal();
}

void StudioMineView::makeFrame(const QList<MineSection>& sections, const QList<ExpressionAgent>& agents)
{
    if (m_body)
        studio_parts::retire(m_body);
    m_cards.clear();
    m_grids.clear();
    m_custom = nullptr;
    const TarvoPaletteValues& palette = minePalette();
    const InterfaceLanguage language = m_model->language();
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(30);
    // Stands in the focus chain before each grid's cards, which are made later than what
    // follows them on the page: hidden, Tab never stops on it.
    const auto chainStart = [this] {
        auto* start = new QWidget(m_body);
        start->setFocusPolicy(Qt::TabFocus);
        start->hide();
        return start;
    };

    const DiscoverState& discover = m_model->discover();
    if (!discover.retiredItemNotices.isEmpty()) {
        auto* notice = new StudioFramedBox(minePalette().card, minePalette().outline, 12, m_body);
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        row->addWidget(new StudioSymbolView(QStringLiteral("info.circle"), 16, palette.textSecondary, QSize(18, 18), notice), 0, Qt::AlignTop);
        QStringList names;
        for (const RetiredOfficialItemNotice& retired : discover.retiredItemNotices)
            names.append(retired.name);
        QLabel* text = studio_parts::label(DiscoverRetirementCopy::notice(names, language), VenkalTextStyle::caption, palette.textPrimary, notice, true);
        text->setObjectName(QStringLiteral("studio.mine.retired.notice"));
        text->setAccessibleName(text->text());
        row->addWidget(text, 1);
        auto* dismiss = new VenkalButtonWidget(
            VenkalButtonModel { studio_mine_copy::gotIt(language), {}, VenkalButtonKind::gray, VenkalButtonSize::small }, notice);
        dismiss->setObjectName(QStringLiteral("studio.mine.retired.dismiss"));
        connect(dismiss, &QAbstractButton::clicked, m_model, &StudioMineModel::dismissNotices);
        row->addWidget(dismiss, 0, Qt::AlignTop);
        body->addWidget(notice);
    }

    for (const MineSection& section : sections) {
        if (section.kind == MineSection::Kind::customAgents) {
            QWidget* content = nullptr;
            if (agents.isEmpty()) {
                content = m_inputs.customEmptyState ? m_inputs.customEmptyState(m_body) : new QWidget(m_body);
            } else {
                // The cards follow the section's heading, made after this: its end leads them.
                Grid grid;
                content = new QWidget(m_body);
                grid.host = content;
                grid.layout = new StudioGridLayout(content);
                m_grids.append(grid);
            }
            const int gridIndex = agents.isEmpty() ? -1 : int(m_grids.size()) - 1;
            StudioCustomAgentsSection::Inputs sectionInputs { section.agentIDs, language, preferenceKey(),
                m_inputs.revealCustomAgentID, m_inputs.clearReveal, m_inputs.onCreateAgent, content,
                [this, gridIndex](const QUuid& id) -> QWidget* {
                    return gridIndex >= 0 && gridIndex < m_grids.size() ? m_grids.at(gridIndex).cards.value(id.toString()) : nullptr;
                } };
            m_custom = new StudioCustomAgentsSection(m_state, std::move(sectionInputs), m_body);
            if (gridIndex >= 0)
                m_grids[gridIndex].lead = m_custom->headingEnd();
            body->addWidget(m_custom);
            continue;
        }
        auto* block = new QVBoxLayout;
        block->setSpacing(14);
        QLabel* title = studio_parts::label(StudioMineViewModel::sectionTitle(section.kind, language), VenkalTextStyle::studioSectionTitle,
            palette.textPrimary, m_body, true);
        title->setObjectName(section.kind == MineSection::Kind::officialAgents ? QStringLiteral("studio.mine.section.officialAgents")
                                                                              : QStringLiteral("studio.mine.section.extensions"));
        // Read as a heading, as Discover's group titles are: a screen reader moves by them.
        AccessibleRole::set(*title, QAccessible::Heading);
        block->addWidget(title);
        Grid grid;
        grid.lead = chainStart();
        grid.host = new QWidget(m_body);
        grid.layout = new StudioGridLayout(grid.host);
        block->addWidget(grid.host);
        body->addLayout(block);
        m_grids.append(grid);
    }
    m_stack->addWidget(m_body);
    // Shown now, within the rebuild that tells the view's new content once, rather than on the
    // layout's later turn, which tells each widget of the first screenful as it shows.
    m_body->show();
}

QString StudioMineView::rowLook(const MineRow& row) const
{
    const std::optional<QString> feedback = m_model->feedbackMessage(row);
    return QStringList { row.id, row.title, row.systemImageName, QString::number(row.needsReAdd), row.shortcutText.value_or(QString()),
        row.parameterSummary.value_or(QString()), row.summary, QString::number(row.isAgent), row.footerItems.join(QChar(0x1f)),
        feedback.value_or(QString()), QString::number(feedback.has_value()), QString::number(m_model->isReAdding(row.id)),
        QString::number(m_listedIDs.contains(row.id)) }
        .join(QChar(0x1e));
}

void StudioMineView::setRows(Grid& grid, const QList<MineRow>& rows)
{
    // The catalog looks an id up entry by entry: its ids once, for every row's drawing.
    if (m_listedIDs.isEmpty()) {
        if (const auto& catalog = m_model->discover().cachedCatalog) {
            for (const OfficialCatalogEntry& entry : catalog->entries)
                m_listedIDs.insert(entry.id);
        }
    }
    grid.keys.clear();
    grid.looks.clear();
    grid.makers.clear();
    for (const MineRow& row : rows) {
        grid.keys << row.id;
        grid.looks.insert(row.id, rowLook(row));
        grid.makers.insert(row.id, [this, row](QWidget* parent) { return rowCard(row, parent); });
    }
}

void StudioMineView::setAgents(Grid& grid, const QList<ExpressionAgent>& agents)
{
    grid.keys.clear();
    grid.looks.clear();
    grid.makers.clear();
    const std::optional<QUuid> selected = m_state.userData().workspace().selectedAgentID;
    for (const ExpressionAgent& agent : agents) {
        const QString key = agent.id.toString();
        grid.keys << key;
        // The card is drawn from the assistant and whether it is the selected one.
        grid.looks.insert(key, QString::number(qHash(agent.id)) + QChar(0x1e) + QString::number(agent.id == selected));
        grid.makers.insert(key, [this, agent](QWidget* parent) {
            QWidget* card = m_inputs.agentCard ? m_inputs.agentCard(agent, parent) : new QWidget(parent);
            card->setProperty("studioAgentID", agent.id);
            return card;
        });
    }
    // An assistant changed in any way is drawn again: the look above names only its identity.
    // Its place in the order is not drawn on its card but is the grid's: a delete renumbers every
    // assistant after it, and each of those cards was made again (994 at a thousand, 0.6 s).
    const auto drawn = [](ExpressionAgent agent) {
        agent.sortOrder = {};
        return agent;
    };
    grid.wantedAgents.clear();
    for (const ExpressionAgent& agent : agents) {
        const QString key = agent.id.toString();
        grid.wantedAgents.insert(key, agent);
        if (grid.cards.contains(key) && drawn(grid.drawnAgents.value(key)) != drawn(agent))
            grid.madeLooks.remove(key);
    }
}

void StudioMineView::fillCards(int atMost, qint64 budgetMilliseconds)
{
    m_pace.begin();
    int made = 0;
    bool left = false;
    for (Grid& grid : m_grids) {
        const AccessibleChildrenChangedWhole told(*grid.host);
        QStringList order;
        QList<QWidget*> fresh;
        for (const QString& key : std::as_const(grid.keys)) {
            QWidget* card = grid.cards.value(key);
            if (!card) {
                const bool spent = left || (budgetMilliseconds < 0 ? made >= atMost : m_pace.spent(made, budgetMilliseconds));
                if (spent) {
                    left = true;
                    break;
                }
                card = grid.makers.value(key)(grid.host);
                grid.cards.insert(key, card);
                grid.madeLooks.insert(key, grid.looks.value(key));
                if (const auto agent = grid.wantedAgents.constFind(key); agent != grid.wantedAgents.cend())
                    grid.drawnAgents.insert(key, *agent);
                fresh << card;
                ++made;
                ++m_cardsMade;
            }
            order << key;
        }
        // Compared by widget, as the grid holds them: a card drawn again keeps its key but is a new
        // widget, which the grid must take in place of the old one (gone with its parent).
        QList<QWidget*> wanted;
        for (const QString& key : std::as_const(order))
            wanted << grid.cards.value(key);
        QList<QWidget*> placed;
        for (int index = 0; index < grid.layout->count(); ++index)
            placed << grid.layout->itemAt(index)->widget();
        if (wanted.size() > placed.size() && std::equal(placed.cbegin(), placed.cend(), wanted.cbegin())) {
            // A fill's batch after the cards made: only they join the grid, with a kept card that
            // waited out of it behind them (hidden then), shown again with the batch.
            for (qsizetype index = placed.size(); index < wanted.size(); ++index) {
                QWidget* card = wanted.at(index);
                grid.layout->addWidget(card);
                if (!fresh.contains(card) && card->isHidden())
                    fresh << card;
            }
        } else if (wanted != placed) {
            while (QLayoutItem* item = grid.layout->takeAt(0))
                delete item;
            // A kept card past the made ones waits out of the grid until they are made.
            for (auto it = grid.cards.cbegin(); it != grid.cards.cend(); ++it) {
                if (!order.contains(it.key()))
                    it.value()->hide();
            }
            for (const QString& key : std::as_const(order)) {
                QWidget* card = grid.cards.value(key);
                grid.layout->addWidget(card);
                if (!fresh.contains(card) && card->isHidden())
                    fresh << card;
            }
        }
        grid.made = order;
        // Each new card is read in its place, after the card before it or the grid's start. Qt
        // links one stop at a time and walks the window's chain for each: a fill's batch, made
        // in order at the chain's end, stays there, and what stood between the card before it
        // and the batch (the controls below the grid) moves after it instead, a few stops.
        const qsizetype firstFresh = order.size() - fresh.size();
        bool appended = firstFresh >= 0 && !fresh.isEmpty();
        for (qsizetype index = std::max<qsizetype>(firstFresh, 0); appended && index < order.size(); ++index)
            appended = grid.cards.value(order.at(index)) == fresh.at(index - firstFresh);
        const auto lastStopBefore = [&](qsizetype index) {
            if (index > 0) {
                const QList<QWidget*> before = studio_parts::tabStops(*grid.cards.value(order.at(index - 1)));
                if (!before.isEmpty())
                    return before.constLast();
            }
            return grid.lead;
        };
        if (appended) {
            QList<QWidget*> stops;
            for (QWidget* card : std::as_const(fresh))
                stops << studio_parts::tabStops(*card);
            QWidget* previous = lastStopBefore(firstFresh);
            if (!stops.isEmpty() && previous) {
                QList<QWidget*> between;
                QWidget* at = previous->nextInFocusChain();
                for (; at && at != stops.constFirst() && at != previous; at = at->nextInFocusChain()) {
                    if ((at->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
                        between << at;
                }
                // The batch not after them in the chain (made before them): linked one by one.
                if (at != stops.constFirst()) {
                    between.clear();
                    for (QWidget* stop : std::as_const(stops)) {
                        QWidget::setTabOrder(previous, stop);
                        previous = stop;
                    }
                }
                QWidget* last = stops.constLast();
                for (QWidget* stop : std::as_const(between)) {
                    QWidget::setTabOrder(last, stop);
                    last = stop;
                }
            }
        } else {
            for (QWidget* card : std::as_const(fresh)) {
                QWidget* previous = lastStopBefore(order.indexOf(grid.cards.key(card)));
                for (QWidget* stop : studio_parts::tabStops(*card)) {
                    QWidget::setTabOrder(previous, stop);
                    previous = stop;
                }
            }
        }
        m_pace.show(*grid.layout, fresh);
    }
    m_cardsInView.schedule();
    m_fillPending = left;
    if (left)
        scheduleFill();
}

void StudioMineView::scheduleFill()
{
    if (m_fillScheduled)
        return;
    m_fillScheduled = true;
    const auto fill = [this] {
        m_fillScheduled = false;
        if (m_fillPending)
            fillCards(0, fillBudgetMilliseconds);
    };
    // A new page is laid out and painted in the turn after it was made: its next cards wait for
    // the turn after that (Qt delivers what a turn posts in the next one), so the first picture
    // is not held up by them.
    if (std::exchange(m_firstPicturePending, false))
        QTimer::singleShot(0, this, [this, fill] { QTimer::singleShot(0, this, fill); });
    else
        QTimer::singleShot(0, this, fill);
}

void StudioMineView::placeFocus(const Focused& before)
{
    QWidget* now = window()->focusWidget();
    if (before.grid < 0 || (now && now != this && m_body->isAncestorOf(now)))
        return;
    // The card that went leaves the keyboard on the card now in its place, else the one before.
    if (before.grid < m_grids.size()) {
        const Grid& grid = m_grids.at(before.grid);
        if (!grid.made.isEmpty()) {
            QWidget* card = grid.cards.value(grid.made.at(std::min<qsizetype>(before.index, grid.made.size() - 1)));
            if (QWidget* stop = card ? firstTabStop(*card) : nullptr) {
                stop->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    // None left in that grid: the first control of the page.
    for (QWidget* widget = m_body->nextInFocusChain(); widget && widget != m_body; widget = widget->nextInFocusChain()) {
        if (!m_body->isAncestorOf(widget))
            continue;
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisible() && widget->isEnabled()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QWidget* StudioMineView::rowCard(const MineRow& row, QWidget* parent)
{
    const TarvoPaletteValues& palette = minePalette();
    const std::optional<QString> feedback = m_model->feedbackMessage(row);
    StudioResourceCard::Model values;
    values.title = row.title;
    values.summary = row.needsReAdd ? m_model->text("需要重新添加", "Needs to be added again") : row.summary;
    values.isAgent = row.isAgent;
    values.language = m_model->language();
    values.hasFooterMetadata = row.needsReAdd ? feedback.has_value() : (!row.footerItems.isEmpty() || feedback.has_value());
    values.isWarning = row.needsReAdd;
    values.symbol = row.systemImageName;
    auto* card = new StudioResourceCard(values, parent);
    card->setObjectName(QStringLiteral("studio.mine.card.") + row.id);
    // Asked at the press: a card kept across changes opens the sheet of the catalog as it is then.
    const auto open = [this, row] {
        if (m_inputs.openSheet)
            m_inputs.openSheet(m_model->editorRequest(row), window());
    };
    auto* edit = new StudioCardIconButton(QStringLiteral("pencil"), studio_parts::editItemLabel(row.title, m_model->language()),
        TarvoPalette::shared().mode() != TarvoAppearanceMode::dark && TarvoPalette::shared().mode() != TarvoAppearanceMode::creative,
        true, card);
    edit->setObjectName(QStringLiteral("studio.mine.edit.") + row.id);
    edit->onPress = open;
    card->setAccessory(edit);
    card->setActivation(row.title, open);

    QWidget* footer = nullptr;
    if (row.needsReAdd || feedback) {
        footer = new QWidget(card);
        auto* line = new QHBoxLayout(footer);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        if (feedback) {
            QLabel* text = studio_parts::label(*feedback, VenkalTextStyle::caption, palette.textSecondary, footer, true);
            text->setWordWrap(false);
            text->setObjectName(QStringLiteral("studio.mine.feedback.") + row.id);
            line->addWidget(text);
        }
        line->addStretch(1);
        if (row.needsReAdd) {
            const bool busy = m_model->isReAdding(row.id);
            auto* again = new VenkalButtonWidget(VenkalButtonModel { busy ? m_model->text("添加中…", "Adding…")
                                                                          : m_model->text("重新添加", "Add again"),
                                                     QStringLiteral("plus"), VenkalButtonKind::filled, VenkalButtonSize::small },
                footer);
            again->setObjectName(QStringLiteral("studio.mine.readd.") + row.id);
            again->setEnabled(!busy && m_model->catalogEntry(row.id));
            const QString id = row.id;
            connect(again, &QAbstractButton::clicked, m_model, [this, id] { m_model->reAdd(id); });
            line->addWidget(again);
        }
        footer->setMinimumHeight(28);
    } else {
        footer = studio_card_footer::row(row.footerItems, card);
    }
    card->setFooter(footer);
    m_cards.insert(row.id, card);
    return card;
}

}  // namespace venkal

#include "moc_studio_mine_view.cpp"
