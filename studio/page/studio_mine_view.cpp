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
#include "ui-kit/surfaces/continuous_rounded_rect.h"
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
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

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

void StudioMineView::rebuild()
{
    // Drawn again on every change of the workspace, often while a sheet a card opened is in
    // front: the control of the window's focus (the card's Edit the sheet gives the keyboard
    // back to) hands it to the same control of the new drawing.
    const KeyboardFocus::HeldFocus held(m_body, &studio_parts::focusKey);
    held.parkOn(*this);
    if (m_body)
        studio_parts::retire(m_body);
    m_cards.clear();
    const TarvoPaletteValues& palette = minePalette();
    const InterfaceLanguage language = m_model->language();
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(30);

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

    for (const MineSection& section : m_model->sections(m_inputs.customAgents)) {
        if (section.kind == MineSection::Kind::customAgents) {
            QWidget* content = nullptr;
            QHash<QUuid, QWidget*> cards;
            if (m_inputs.customAgents.isEmpty()) {
                content = m_inputs.customEmptyState ? m_inputs.customEmptyState(m_body) : new QWidget(m_body);
            } else {
                content = new QWidget(m_body);
                auto* grid = new StudioGridLayout(content);
                for (const ExpressionAgent& agent : m_inputs.customAgents) {
                    QWidget* card = m_inputs.agentCard ? m_inputs.agentCard(agent, content) : new QWidget(content);
                    card->setProperty("studioAgentID", agent.id);
                    cards.insert(agent.id, card);
                    grid->addWidget(card);
                }
            }
            StudioCustomAgentsSection::Inputs sectionInputs { section.agentIDs, language, preferenceKey(),
                m_inputs.revealCustomAgentID, m_inputs.clearReveal, m_inputs.onCreateAgent, content,
                [cards](const QUuid& id) { return cards.value(id); } };
            m_custom = new StudioCustomAgentsSection(m_state, std::move(sectionInputs), m_body);
            body->addWidget(m_custom);
            continue;
        }
        auto* block = new QVBoxLayout;
        block->setSpacing(14);
        QLabel* title = studio_parts::label(StudioMineViewModel::sectionTitle(section.kind, language), VenkalTextStyle::studioSectionTitle,
            palette.textPrimary, m_body, true);
        title->setObjectName(section.kind == MineSection::Kind::officialAgents ? QStringLiteral("studio.mine.section.officialAgents")
                                                                              : QStringLiteral("studio.mine.section.extensions"));
        block->addWidget(title);
        auto* gridHost = new QWidget(m_body);
        auto* grid = new StudioGridLayout(gridHost);
        for (const MineRow& row : section.rows)
            grid->addWidget(rowCard(row, gridHost));
        block->addWidget(gridHost);
        body->addLayout(block);
    }
    m_stack->addWidget(m_body);
    held.giveBack(m_body);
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
    const MineSheetRequest request = m_model->editorRequest(row);
    const auto open = [this, request] {
        if (m_inputs.openSheet)
            m_inputs.openSheet(request, window());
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
