#include "studio/page/studio_agents_page.h"

#include "app/assistants/workspace/expression_workspace.h"
#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/images/venkal_profile_avatar_widget.h"
#include "app/design/venkal_text_style.h"
#include "app/design/venkal_typography.h"
#include "app/hub/app_state.h"
#include "app/hub/hub_panel_state.h"
#include "app/hub/hub_user_data_state.h"
#include "app/localization/studio_copy.h"
#include "app/localization/venkal_copy.h"
#include "app/settings/settings_model.h"
#include "app/shell/chrome/tarvo_design_icon_glyph.h"
#include "app/shell/root/tarvo_root_view_model.h"
#include "app/shell/tarvo_palette.h"
#include "discover/discover_flow_host.h"
#include "studio/page/studio_agent_card_values.h"
#include "studio/page/studio_card_widgets.h"
#include "studio/page/studio_overview_widgets.h"
#include "app/shell/venkal_sheet_window.h"
#include "studio/sheets/learning_extension_settings_view_widget.h"
#include "ui-kit/access/accessible_subtree.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/access/parts_in_view.h"
#include "studio/sheets/official_agent_edit_sheet_widget.h"
#include "studio/sheets/official_item_detail_sheet_widget.h"
#include "studio/sheets/official_item_edit_sheet_widget.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/text/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace venkal {

namespace {

// The glyph in the text colour with a 4-point rounded outline around the widget.
void pageGlyphTile(QWidget& widget, const TarvoDesignIconGlyph& glyph)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    glyph.paint(painter, QRectF(widget.rect()), palette.textPrimary);
    painter.setPen(QPen(palette.outline, 1));
    painter.drawPath(continuousRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4));
}

// A glyph of the design assets (else its symbol) in a 44 or 32 point outlined tile.
class PageGlyphTile : public QWidget {
public:
    PageGlyphTile(TarvoDesignIconGlyph glyph, int frame, QWidget* parent)
        : QWidget(parent)
        , m_glyph(std::move(glyph))
    {
        setFixedSize(frame, frame);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        pageGlyphTile(*this, m_glyph);
    }

private:
    TarvoDesignIconGlyph m_glyph;
};

// The resource card's open button: the pen drawing (else its symbol) in an outlined square.
class PageGlyphButton : public StudioButtonBase {
public:
    PageGlyphButton(TarvoDesignIconGlyph glyph, QWidget* parent)
        : StudioButtonBase(parent)
        , m_glyph(std::move(glyph))
    {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        pageGlyphTile(*this, m_glyph);
        // Reached by Tab, the tile shows where the keyboard is, as every control does.
        if (KeyboardFocus::showsRing(*this)) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            KeyboardFocus::paintRing(painter, continuousRoundedRect(QRectF(rect()), 4), VenkalControlLook::focusRing());
        }
    }

private:
    TarvoDesignIconGlyph m_glyph;
};

}  // namespace

QString StudioAgentsPage::resourcesTitle(InterfaceLanguage language)
{
    return interface_language::textInRow(
        language, { "Resources", "Recursos", "Ressourcen", "Ressources", "Recursos", "资源", "リソース", "리소스" });
}

QString StudioAgentsPage::viewAllLabel(InterfaceLanguage language)
{
    return interface_language::textInRow(
        language, { "View all", "Ver todo", "Alle ansehen", "Tout voir", "Ver tudo", "查看全部", "すべて見る", "모두 보기" });
}

QString StudioAgentsPage::profileHeadline(const QString& displayName, InterfaceLanguage language)
{
    const QString name = displayName.trimmed();
    return name.isEmpty() ? StudioCopy::text(StudioCopy::Key::myProfile, language) : name;
}

std::optional<QString> StudioAgentsPage::profileSecondaryLine(const QString& identity)
{
    const QString line = identity.trimmed();
    return line.isEmpty() ? std::nullopt : std::optional(line);
}

std::optional<QString> StudioAgentsPage::configuredLine(int count, InterfaceLanguage language)
{
    if (count < 1)
        return std::nullopt;
    return StudioCopy::text(StudioCopy::Key::configured, language) + QStringLiteral(": ") + QString::number(count);
}

StudioAgentsPage::StudioAgentsPage(TarvoRootViewModel& root, StudioAgentsPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_root(root)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("studio.page"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    connect(&root, &TarvoRootViewModel::stateChanged, this, [this] {
        if (int(m_root.agentsSection()) != m_shownSection)
            rebuild();
    });
    // The hero follows the profile and the connected apps in either section; Discover and Mine
    // draw their own changes, card by card.
    connect(&root.state().userData(), &HubUserDataState::workspaceChanged, this, &StudioAgentsPage::refreshHero);
    connect(&root.state().panels(), &HubPanelState::voiceWorkflowConnectorsChanged, this, &StudioAgentsPage::refreshHero);
    // The dictionary card's count follows the dictionary (the manager is a sheet over the page).
    connect(&root.state().userData(), &HubUserDataState::personalDictionaryEntriesChanged, this, [this] {
        if (m_dictionaryCount && m_dictionaryCount->text() != dictionaryCountText())
            m_dictionaryCount->setText(dictionaryCountText());
    });
    rebuild();
    // The page's refresh lives as long as the page: leaving it cancels the fetch.
    if (m_services.host)
        QCoro::connect(m_services.host->refreshDiscoverCatalog(m_refreshCancellation), this, [](bool) {});
}

StudioAgentsPage::~StudioAgentsPage()
{
    m_refreshCancellation.cancel();
}

void StudioAgentsPage::rebuild()
{
    // The control that chose the section (a tab, by Space) holds the keyboard in the new page,
    // and so does a card's control (an Edit whose editor saved and so changed the page).
    const KeyboardFocus::HeldFocus held(m_body, &studio_parts::focusKey);
    held.parkOn(*this);
    // The section that goes and the one that comes are told once, as the page's content changed.
    const AccessibleChildrenChangedWhole told(*this);
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_shownSection = int(m_root.agentsSection());
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(30);
    m_hero = heroPanel(m_body);
    column->addWidget(m_hero);
    column->addWidget(toolbar(m_body));
    QWidget* content = nullptr;
    AppState& state = m_root.state();
    if (!m_services.host) {
        content = new QWidget(m_body);
    } else if (m_root.agentsSection() == AgentsSection::discover) {
        m_discover = new StudioDiscoverView(state, *m_services.host, m_services.discoverEditor);
        content = m_discover;
    } else {
        StudioMineView::Inputs inputs;
        inputs.currentCustomAgents = [page = QPointer<StudioAgentsPage>(this)] {
            return page ? page->m_root.customAgents() : QList<ExpressionAgent> {};
        };
        inputs.onCreateAgent = [this] { m_root.beginCustomAgentCreation(); };
        // Asked on a later turn: a content this page replaced, or one that outlived the page on
        // its way out, asks nothing of a page that is gone.
        inputs.revealCustomAgentID = [page = QPointer<StudioAgentsPage>(this)]() -> std::optional<QUuid> {
            return page ? page->m_root.revealCustomAgentID() : std::nullopt;
        };
        inputs.clearReveal = [page = QPointer<StudioAgentsPage>(this)] {
            if (page)
                page->m_root.setRevealCustomAgentID(std::nullopt);
        };
        inputs.agentCard = [this](const ExpressionAgent& agent, QWidget* parent) { return agentCard(agent, parent); };
        inputs.customEmptyState = [this](QWidget* parent) { return customEmptyState(parent); };
        inputs.openSheet = m_services.mineSheet;
        m_mine = new StudioMineView(state, *m_services.host, std::move(inputs));
        content = m_mine;
    }
    auto* panel = new StudioContentPanel(state.settingsModel().value().appearanceMode, content, m_body);
    column->addWidget(panel);
    column->addWidget(resources(m_body));
    // Under a thousand cards the resources sit a hundred thousand pixels down, and the hero above
    // them when the cards are scrolled through: read as showing there, a screen reader offered
    // them as on screen. The section's own cards are read by the section. The hero's two cards
    // and the resources' title and card are parts each, not the row or block that holds them.
    new PartsInView(*m_body, [body = m_body, panel] {
        QList<QWidget*> parts;
        for (QWidget* child : body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child == panel)
                continue;
            if (child->objectName() == QLatin1String("studio.overview")) {
                // A card's title and button, its content and the content's lines are parts too:
                // scrolled up, the card's foot stays in view with its title line a row above it.
                for (QWidget* card : child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    parts << card;
                    for (QWidget* inner : card->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                        parts << inner << inner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
                }
            } else if (child->objectName() == QLatin1String("studio.resources")) {
                parts << child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            } else {
                parts << child;
            }
        }
        return parts;
    });
    layout()->addWidget(m_body);
    m_body->show();
    held.giveBack(m_body);
}

void StudioAgentsPage::refreshHero()
{
    if (!m_hero || !m_body)
        return;
    const KeyboardFocus::HeldFocus held(m_hero, &studio_parts::focusKey);
    held.parkOn(*this);
    QWidget* hero = heroPanel(m_body);
    delete m_body->layout()->replaceWidget(m_hero, hero);
    studio_parts::retire(m_hero);
    m_hero = hero;
    // Made after the rest of the page, its cards would join the window's Tab chain after the
    // Resources at the page's foot. It is drawn first: first among the body's children (lowered;
    // it lies over no sibling), it takes its place at the head of the page's chain.
    hero->lower();
    KeyboardFocus::takeReadingPlaceInChain(*hero);
    held.giveBack(m_hero);
}

QWidget* StudioAgentsPage::heroPanel(QWidget* parent)
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    const InterfaceLanguage language = m_root.language();
    const ExpressionProfile& profile = m_root.state().userData().workspace().profile;

    auto* profileContent = new QWidget;
    auto* profileRow = new QHBoxLayout(profileContent);
    profileRow->setContentsMargins(0, 0, 0, 0);
    profileRow->setSpacing(12);
    profileRow->addWidget(new VenkalProfileAvatarWidget(
        VenkalProfileAvatarModel { m_root.avatarStyle(), m_root.displayName(), 56 }, profileContent));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    const QString headline = profileHeadline(profile.displayName, language);
    QLabel* head = studio_parts::label(headline, VenkalTextStyle::cardTitle, palette.textPrimary, profileContent);
    head->setObjectName(QStringLiteral("studio.profile.headline"));
    setPlainToolTip(*head, headline);
    lines->addWidget(head);
    if (const std::optional<QString> secondary = profileSecondaryLine(profile.identity)) {
        QLabel* line = studio_parts::label(*secondary, VenkalTextStyle::body, palette.textSecondary, profileContent);
        setPlainToolTip(*line, *secondary);
        line->setWordWrap(true);
        line->setMaximumHeight(int(QFontMetricsF(line->font()).lineSpacing() * 2 + 1));
        lines->addWidget(line);
    }
    profileRow->addLayout(lines, 1);
    profileContent->setMinimumHeight(56);
    auto* profileCard = new StudioOverviewCard(StudioCopy::text(StudioCopy::Key::myProfile, language),
        StudioCopy::text(StudioCopy::Key::edit, language), [this] { m_root.setStarterPackRegenerationPresented(true); },
        profileContent);
    profileCard->setObjectName(QStringLiteral("studio.overview.profile"));

    auto* connectionsContent = new QWidget;
    auto* connectionsColumn = new QVBoxLayout(connectionsContent);
    connectionsColumn->setContentsMargins(0, 0, 0, 0);
    connectionsColumn->setSpacing(8);
    connectionsColumn->addWidget(new StudioConnectedAppIcons(
        m_root.agentHeroConnectors(), StudioCopy::text(StudioCopy::Key::connectFirstApp, language), language,
        connectionsContent));
    const int configured = m_services.configuredConnections
        ? m_services.configuredConnections(m_root.state().panels().voiceWorkflowConnectors())
        : 0;
    if (const std::optional<QString> line = configuredLine(configured, language)) {
        QLabel* count = studio_parts::label(*line, VenkalTextStyle::meta, palette.textSecondary, connectionsContent);
        count->setObjectName(QStringLiteral("studio.overview.configured"));
        connectionsColumn->addWidget(count);
    }
    connectionsColumn->addStretch(1);
    connectionsContent->setFixedHeight(56);
    auto* connectionsCard = new StudioOverviewCard(StudioCopy::text(StudioCopy::Key::appConnections, language),
        StudioCopy::text(StudioCopy::Key::manage, language), [this] { m_root.setStudioAppConnectionsPresented(true); },
        connectionsContent);
    connectionsCard->setObjectName(QStringLiteral("studio.overview.connections"));
    return makeStudioOverviewLayout(profileCard, connectionsCard, parent);
}

QWidget* StudioAgentsPage::toolbar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(24);
    for (const AgentsSection section : { AgentsSection::discover, AgentsSection::mine }) {
        auto* tab = new StudioPrimaryTab(agents_section::title(section, m_root.language()), m_root.agentsSection() == section, bar);
        tab->setObjectName(QStringLiteral("studio.tab.") + rawValue(section));
        tab->onPress = [this, section] { m_root.setAgentsSection(section); };
        row->addWidget(tab);
    }
    row->addStretch(1);
    return bar;
}

QWidget* StudioAgentsPage::resources(QWidget* parent)
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    const InterfaceLanguage language = m_root.language();
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("studio.resources"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(30);
    column->addWidget(studio_parts::label(resourcesTitle(language), VenkalTextStyle::studioSectionTitle, palette.textPrimary, block));

    auto* card = new StudioFramedBox(TarvoPalette::shared().current().card, TarvoPalette::shared().current().outline, 12, block);
    card->setObjectName(QStringLiteral("studio.resources.dictionary"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(0);
    row->addWidget(new PageGlyphTile(
        TarvoDesignIconGlyph::make(QStringLiteral("ic_dictionary"), QStringLiteral("book.closed"), 28, 28), 44, card));
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(12, 0, 0, 0);
    lines->setSpacing(4);
    lines->addWidget(studio_parts::label(m_root.text(QString::fromUtf8("个性化词典"), QStringLiteral("Personal Dictionary")),
        VenkalTextStyle::studioAgentTitle, palette.textPrimary, card));
    QLabel* subtitle = studio_parts::label(dictionaryCountText(), VenkalTextStyle::body, palette.textSecondary, card);
    m_dictionaryCount = subtitle;
    subtitle->setFont(VenkalTypography::sans(16, QFont::Normal));
    subtitle->setObjectName(QStringLiteral("studio.resources.dictionary.count"));
    lines->addWidget(subtitle);
    row->addLayout(lines, 1);
    row->addSpacing(8);
    auto* open = new PageGlyphButton(
        TarvoDesignIconGlyph::make(QStringLiteral("ic_pen_line"), QStringLiteral("pencil.line"), 16, 16), card);
    open->setObjectName(QStringLiteral("studio.resources.dictionary.open"));
    open->setAccessibleName(viewAllLabel(language));
    setPlainToolTip(*open, viewAllLabel(language));
    open->onPress = [this] {
        m_root.setDictionaryManagerEntryPoint(TarvoRootViewModel::DictionaryManagerEntryPoint::browse);
        m_root.setDictionaryManagerPresented(true);
    };
    row->addWidget(open);
    card->setMinimumHeight(52 + 32);
    column->addWidget(card);
    return block;
}

QString StudioAgentsPage::dictionaryCountText() const
{
    return VenkalCopy(m_root.language()).dictionaryEntryCount(int(m_root.state().userData().personalDictionaryEntries().size()));
}

QWidget* StudioAgentsPage::agentCard(const ExpressionAgent& agent, QWidget* parent)
{
    AppState& state = m_root.state();
    const bool selected = state.userData().workspace().selectedAgentID == agent.id;
    const StudioAgentCardValues values
        = studio_agent_cards::values(agent, selected, m_root.language(), state.settingsModel().value().appearanceMode);
    StudioResourceCard::Model model;
    model.title = values.title;
    model.summary = values.summary;
    model.wholeSummary = values.wholeSummary;
    model.isAgent = true;
    model.language = m_root.language();
    model.hasFooterMetadata = true;
    model.selectionAccent = values.selectionAccent;
    model.symbol = values.symbol;
    auto* card = new StudioResourceCard(model, parent);
    card->setObjectName(QStringLiteral("studio.mine.agent.") + agent.id.toString(QUuid::WithoutBraces));
    auto* edit = new StudioCardIconButton(QStringLiteral("pencil"), values.editLabel, m_root.isLightMode(), true, card);
    edit->onPress = [this, agent] { m_root.openAgentEditor(agent); };
    card->setAccessory(edit);
    auto* footer = new QWidget(card);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (qsizetype i = 0; i < values.footerItems.size(); ++i) {
        if (i > 0)
            row->addWidget(studio_card_footer::separator(footer));
        row->addWidget(new StudioCardFooterMetadata(std::nullopt, values.footerItems[i], footer));
    }
    if (values.appsItem) {
        row->addWidget(studio_card_footer::separator(footer));
        row->addWidget(new StudioCardFooterMetadata(QString::fromLatin1(StudioAgentCardValues::appsItemSymbol), *values.appsItem, footer));
    }
    row->addStretch(1);
    footer->setMinimumHeight(28);
    card->setFooter(footer);
    return card;
}

QWidget* StudioAgentsPage::customEmptyState(QWidget* parent)
{
    const TarvoPaletteValues& palette = TarvoPalette::shared().current();
    auto* empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("studio.mine.customEmpty"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(6);
    column->addWidget(studio_parts::label(studio_agent_cards::emptyStateTitle(m_root.language()), VenkalTextStyle::bodyStrong, palette.textPrimary, empty));
    column->addWidget(studio_parts::label(studio_agent_cards::emptyStateBody(m_root.language()), VenkalTextStyle::body, palette.textSecondary, empty));
    return empty;
}

namespace studio_agents_page {

void addOfficialSheets(StudioAgentsPageServices& services, AppState& hub)
{
    DiscoverFlowHost* host = services.host;
    if (!host)
        return;
    const OfficialSheetServices sheets { &hub, host, nullptr };
    services.discoverEditor = [sheets](StudioDiscoverModel& model, const OfficialCatalogEntry& entry, QWidget* window) {
        QPointer<StudioDiscoverModel> page(&model);
        QWidget* sheet = nullptr;
        switch (model.editor(entry)) {
        case StudioDiscoverModel::Editor::agentEdit:
            sheet = OfficialAgentEditSheetWidget::present(window, entry, sheets);
            break;
        case StudioDiscoverModel::Editor::learningEdit:
            sheet = LearningExtensionEditSheetWidget::present(window, sheets);
            break;
        case StudioDiscoverModel::Editor::itemEdit:
            sheet = OfficialItemEditSheetWidget::present(window, entry, sheets);
            break;
        case StudioDiscoverModel::Editor::detail: {
            OfficialItemDetailSheetModel::Inputs inputs;
            inputs.entry = entry;
            inputs.services = sheets;
            inputs.draft = model.draft(entry);
            const QString id = entry.id;
            inputs.onSaveDraft = [page, id](const OfficialItemDraft& draft) {
                if (page)
                    page->saveDraft(id, draft);
            };
            sheet = OfficialItemDetailSheetWidget::present(window, std::move(inputs));
            break;
        }
        }
        if (sheet)
            QObject::connect(sheet, &QObject::destroyed, &model, [page] {
                if (page)
                    page->editorDismissed();
            });
        else
            model.editorDismissed();
    };
    services.mineSheet = [sheets](const MineSheetRequest& request, QWidget* window) {
        switch (request.kind) {
        case MineSheetRequest::Kind::agentEdit:
            if (request.entry)
                OfficialAgentEditSheetWidget::present(window, *request.entry, sheets);
            break;
        case MineSheetRequest::Kind::learningEdit:
            LearningExtensionEditSheetWidget::present(window, sheets);
            break;
        case MineSheetRequest::Kind::itemEdit:
            if (request.entry)
                OfficialItemEditSheetWidget::present(window, *request.entry, sheets);
            break;
        case MineSheetRequest::Kind::detail:
            if (request.entry) {
                OfficialItemDetailSheetModel::Inputs inputs;
                inputs.entry = *request.entry;
                inputs.services = sheets;
                OfficialItemDetailSheetWidget::present(window, std::move(inputs));
            }
            break;
        case MineSheetRequest::Kind::removeOnly:
            if (request.row)
                OfficialItemRemoveOnlySheetWidget::present(
                    window, { request.row->id, request.row->title, request.row->systemImageName }, sheets);
            break;
        }
    };
}

std::function<QWidget*(TarvoRootViewModel& root, QWidget* parent)> pageMaker(StudioAgentsPageServices services)
{
    return [services](TarvoRootViewModel& root, QWidget* parent) -> QWidget* {
        return new StudioAgentsPage(root, services, parent);
    };
}

}  // namespace studio_agents_page

}  // namespace venkal

#include "moc_studio_agents_page.cpp"
