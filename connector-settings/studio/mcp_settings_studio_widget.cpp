#include "connector-settings/studio/mcp_settings_studio_widget.h"

#include "app/design/controls/buttons/venkal_button_widget.h"
#include "app/design/controls/chrome/venkal_choice_dialog_widget.h"
#include "app/design/controls/surfaces/venkal_control_look.h"
#include "app/design/controls/surfaces/venkal_divider_widget.h"
#include "app/design/controls/chrome/venkal_menu_chrome_widget.h"
#include "app/design/controls/text/venkal_text_field_widget.h"
#include "app/design/venkal_color_tokens.h"
#include "app/design/venkal_typography.h"
#include "app/shell/tarvo_palette.h"
#include "connector-settings/forms/mcp_settings_connector_editor_widget.h"
#include "connector-settings/studio/mcp_settings_studio_operations.h"
#include "connector-settings/studio/studio_intent_preferences_model.h"
#include "connector-settings/studio/studio_intent_preferences_widget.h"
#include "connector-settings/view/mcp_settings_app_card_widget.h"
#include "connector-settings/view/starter_pack_settings_save_coordinator.h"
#include "studio/page/studio_overview_widgets.h"
#include "connector-settings/view/mcp_settings_view_model.h"
#include "ui-kit/surfaces/behind_glass.h"
#include "ui-kit/surfaces/colour_contrast.h"
#include "ui-kit/surfaces/continuous_rounded_rect.h"
#include "ui-kit/access/keyboard_focus.h"
#include "ui-kit/access/parts_in_view.h"
#include "ui-kit/text/painted_text.h"
#include "ui-kit/text/plain_text.h"
#include "ui-kit/surfaces/rounded_surface_widget.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace venkal {

namespace {

using StudioKey = StudioConnectionCopy::Key;

constexpr std::array<StudioAppCategory, 6> studioWidgetCategories { StudioAppCategory::all, StudioAppCategory::notes,
    StudioAppCategory::tasks, StudioAppCategory::calendar, StudioAppCategory::drafts, StudioAppCategory::advanced };

StudioKey studioCategoryKey(StudioAppCategory category)
{
    switch (category) {
    case StudioAppCategory::all:
        return StudioKey::all;
    case StudioAppCategory::notes:
        return StudioKey::notes;
    case StudioAppCategory::tasks:
        return StudioKey::tasks;
    case StudioAppCategory::calendar:
        return StudioKey::calendar;
    case StudioAppCategory::drafts:
        return StudioKey::drafts;
    case StudioAppCategory::advanced:
        return StudioKey::advanced;
    }
    return StudioKey::all;
}

StudioKey studioHealthKey(StudioConnectionHealth health)
{
    switch (health) {
    case StudioConnectionHealth::notConnected:
        return StudioKey::notConnected;
    case StudioConnectionHealth::configured:
        return StudioKey::configured;
    case StudioConnectionHealth::tested:
        return StudioKey::tested;
    case StudioConnectionHealth::disabled:
        return StudioKey::disabled;
    case StudioConnectionHealth::needsAttention:
        return StudioKey::needsAttention;
    }
    return StudioKey::notConnected;
}

QLabel* studioLabel(VenkalTextStyle style, const QString& name, QWidget* parent)
{
    auto* label = new PlainLabel(parent);
    label->setObjectName(name);
    label->setFont(VenkalTypography::font(style));
    return label;
}

} // namespace

// One app of the list: its logo, its title over its health word; the chosen one on the strong
// neutral fill. Checked is chosen.
// The app list's column around its rows: its margins and the room its scroll bar may take.
constexpr int studioColumnChrome = 2 * 16 + 12;

class StudioAppRowButton final : public QAbstractButton {
public:
    static constexpr int padding = 10;
    static constexpr int logoSide = 30;
    static constexpr int spacing = 10;
    static constexpr int lineSpacing = 3;
    // Where the title starts in the row, and the room kept after it.
    static constexpr int titleInset = padding + logoSide + spacing + padding;

    StudioAppRowButton(MCPSettingsConnectorPreset preset, QWidget* parent)
        : QAbstractButton(parent)
        , m_preset(preset)
    {
        setCheckable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        KeyboardFocus::enable(*this);
    }

    void setContent(const QString& title, const QString& health)
    {
        if (title == text() && health == m_health)
            return;
        setText(title);
        m_health = health;
        setPlainToolTip(*this, title);
        // Read as it shows: the title, then the health word on its own line.
        setAccessibleName(title + QLatin1Char('\n') + health);
        update();
    }
    const QString& health() const { return m_health; }

    QSize sizeHint() const override
    {
        const int lines = QFontMetrics(VenkalTypography::font(VenkalTextStyle::body)).height() + lineSpacing
            + QFontMetrics(VenkalTypography::font(VenkalTextStyle::meta)).height();
        return QSize(160, 2 * padding + std::max(logoSide, lines));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        const TarvoPaletteValues& colours = TarvoPalette::shared().current();
        // The strong neutral fill as a token over the card: the palette's own opaque value is
        // the dark card's colour itself.
        const QColor chosenFill = VenkalColorTokens::current().fillStrong;
        if (isChecked())
            paintRoundedSurface(painter, frame, 4, chosenFill, QColor());
        const QRectF logo(padding, (height() - logoSide) / 2.0, logoSide, logoSide);
        MCPSettingsAppCardWidget::paintPresetLogo(painter, logo, m_preset, text());
        const QFont titleFont = VenkalTypography::font(VenkalTextStyle::body);
        const QFont metaFont = VenkalTypography::font(VenkalTextStyle::meta);
        const qreal titleHeight = QFontMetricsF(titleFont).height();
        const qreal metaHeight = QFontMetricsF(metaFont).height();
        const qreal left = logo.right() + spacing;
        const qreal room = std::max<qreal>(0, width() - padding - left);
        const qreal top = (height() - titleHeight - lineSpacing - metaHeight) / 2.0;
        painter.setFont(titleFont);
        painter.setPen(colours.textPrimary);
        painted_text::draw(painter, QRectF(left, top, room, titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(),
            Qt::ElideRight);
        painter.setFont(metaFont);
        // The chosen row's fill is lighter than the card in the creative look, and the bare grey
        // falls just under the floor on it. The card is see-through there, so the grey is chosen
        // over the lightest screen that may show behind it.
        const QColor ground = colour_contrast::composedOver(
            chosenFill, colour_contrast::composedOver(colours.card, behind_glass::veiledWallpaper()));
        painter.setPen(isChecked() ? colour_contrast::legibleOn(colours.textSecondary, ground) : colours.textSecondary);
        painted_text::draw(painter, QRectF(left, top + titleHeight + lineSpacing, room, metaHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_health, Qt::ElideRight);
        if (KeyboardFocus::showsRing(*this))
            KeyboardFocus::paintRing(painter, continuousRoundedRect(frame, 4), VenkalControlLook::focusRing());
    }

private:
    const MCPSettingsConnectorPreset m_preset;
    QString m_health;
};

MCPSettingsStudioWidget::MCPSettingsStudioWidget(MCPSettingsViewModel& view, MCPSettingsStudioOperations& studio,
    StudioIntentPreferencesOperations* preferences, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_studio(studio)
    , m_preferenceOperations(preferences)
{
    setObjectName(QStringLiteral("studio-app-connections"));
    const InterfaceLanguage language = m_view.language();
    const auto text = [language](StudioKey key) { return StudioConnectionCopy::text(key, language); };
    // The connector form and every text without a style of its own take the body face.
    setFont(VenkalTypography::font(VenkalTextStyle::body));
    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(20);
    m_pickerSlot = new QVBoxLayout;
    m_pickerSlot->setContentsMargins(0, 0, 0, 0);
    content->addLayout(m_pickerSlot);
    // The apps card: the palette's card colour in a rounded rectangle with a hairline.
    m_apps = new RoundedSurfaceWidget(
        { &VenkalControlLook::card, &VenkalControlLook::outline, 12, 1, QMarginsF(0.5, 0.5, 0.5, 0.5) }, this);
    m_apps->setObjectName(QStringLiteral("studio-apps-card"));
    content->addWidget(m_apps, 1);
    auto* card = new QHBoxLayout(m_apps);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    m_column = new QWidget(m_apps);
    // As wide as the list's longest app name needs in this language, whole (Spanish and
    // Portuguese name the mail drafts at length), at least the design's 220.
    qreal longestTitle = 0;
    const QFontMetricsF titleMetrics(VenkalTypography::font(VenkalTextStyle::body));
    for (const MCPSettingsConnectorPreset preset : mcp_settings_preset::allCases())
        longestTitle = std::max(longestTitle, titleMetrics.horizontalAdvance(mcp_settings_preset::title(preset, language)));
    m_column->setFixedWidth(std::max(220, int(std::ceil(longestTitle)) + StudioAppRowButton::titleInset + studioColumnChrome));
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    m_search = new VenkalTextFieldWidget(m_column);
    m_search->setFont(VenkalTypography::font(VenkalTextStyle::body));
    m_search->setObjectName(QStringLiteral("studio-search"));
    m_search->setPlaceholderText(text(StudioKey::search));
    m_search->setAccessibleName(text(StudioKey::search));
    m_search->setFixedHeight(40);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& typed) {
        m_view.mutableState().studioSearch = typed;
        m_view.stateChanged();
    });
    column->addWidget(m_search);
    m_category = new VenkalMenuChromeWidget(VenkalButtonSize::medium, m_column);
    m_category->setObjectName(QStringLiteral("studio-category"));
    // Its own name: the "Apps" tab above it is named so already.
    m_category->setAccessibleName(m_view.localized(QStringLiteral("分类"), QStringLiteral("Category")));
    m_category->setLabelStyle(VenkalTypography::font(VenkalTextStyle::body), [] { return VenkalControlLook::textPrimary(); });
    m_category->setRows([this] {
        QList<MenuRowEntry> rows;
        for (const StudioAppCategory category : studioWidgetCategories) {
            rows.append(MenuRowEntry { StudioConnectionCopy::text(studioCategoryKey(category), m_view.language()),
                category == m_view.state().studioCategory, [this, category] {
                    m_view.mutableState().studioCategory = category;
                    m_view.stateChanged();
                } });
        }
        return rows;
    });
    column->addWidget(m_category);
    auto* scroll = new QScrollArea(m_column);
    // Neither scroll area is a Tab stop: Tab passes to the controls inside, each scrolled into
    // view as it takes the focus; a click still gives an area the arrow keys.
    scroll->setFocusPolicy(Qt::ClickFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    m_noResults = studioLabel(VenkalTextStyle::meta, QStringLiteral("studio-no-results"), list);
    m_noResults->setText(text(StudioKey::noResults));
    m_noResults->setAlignment(Qt::AlignCenter);
    m_noResults->setContentsMargins(0, 20, 0, 20);
    m_rows->addWidget(m_noResults);
    m_rows->addStretch(1);
    scroll->setWidget(list);
    // The list of apps is longer than its view in a small sheet: each row reads as showing only
    // while some of it is in the view, as a screen reader would otherwise read every app at once.
    new PartsInView(*list, [this] { return QList<QWidget*>(m_rowButtons.cbegin(), m_rowButtons.cend()); });
    // A scroll area fills its content with the toolkit's light window colour: the sheet's own
    // background shows through instead, under texts coloured for the appearance.
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    VenkalControlLook::followAppearanceScrollBar(*scroll->verticalScrollBar());
    VenkalControlLook::followAppearanceScrollBar(*scroll->horizontalScrollBar());
    column->addWidget(scroll, 1);
    card->addWidget(m_column);

    card->addWidget(new VenkalDividerWidget(Qt::Vertical, m_apps));

    auto* paneScroll = new QScrollArea(m_apps);
    paneScroll->setFocusPolicy(Qt::ClickFocus);
    paneScroll->setWidgetResizable(true);
    paneScroll->setFrameShape(QFrame::NoFrame);
    auto* pane = new QWidget(paneScroll);
    auto* editor = new QVBoxLayout(pane);
    editor->setContentsMargins(24, 24, 24, 24);
    editor->setSpacing(22);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    m_logo = new QWidget(pane);
    m_logo->setObjectName(QStringLiteral("studio-logo"));
    m_logo->setFixedSize(42, 42);
    m_logo->installEventFilter(this);
    header->addWidget(m_logo);
    m_title = studioLabel(VenkalTextStyle::detailTitle, QStringLiteral("studio-title"), pane);
    m_method = studioLabel(VenkalTextStyle::meta, QStringLiteral("studio-method"), pane);
    names->addWidget(m_title);
    names->addWidget(m_method);
    header->addLayout(names);
    header->addStretch(1);
    m_statusWord = studioLabel(VenkalTextStyle::meta, QStringLiteral("studio-status-word"), pane);
    header->addWidget(m_statusWord);
    editor->addLayout(header);
    editor->addWidget(new VenkalDividerWidget(Qt::Horizontal, pane));
    m_editor = new MCPSettingsConnectorEditorWidget(m_view, pane);
    editor->addWidget(m_editor);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    const auto actionButton = [pane](VenkalButtonKind kind, const QString& name) {
        auto* button = new VenkalButtonWidget(VenkalButtonModel { QString(), {}, kind, VenkalButtonSize::medium }, pane);
        button->setObjectName(name);
        return button;
    };
    m_primary = actionButton(VenkalButtonKind::filled, QStringLiteral("studio-primary"));
    connect(m_primary, &QAbstractButton::clicked, this, [this] { QCoro::connect(m_studio.commitStudioConnection(), this, [](bool) {}); });
    m_test = actionButton(VenkalButtonKind::outline, QStringLiteral("studio-test"));
    connect(m_test, &QAbstractButton::clicked, this, [this] {
        if (m_view.state().isTestingConnector)
            m_studio.cancelStudioTest();
        else
            QCoro::connect(m_studio.testStudioConnection(), this, [] {});
    });
    m_disconnect = actionButton(VenkalButtonKind::outline, QStringLiteral("studio-disconnect"));
    m_disconnect->setTitle(text(StudioKey::disconnect));
    connect(m_disconnect, &QAbstractButton::clicked, this, [this] { askToDisconnect(); });
    actions->addWidget(m_primary);
    actions->addWidget(m_test);
    actions->addWidget(m_disconnect);
    actions->addStretch(1);
    editor->addLayout(actions);
    m_status = studioLabel(VenkalTextStyle::meta, QStringLiteral("studio-status"), pane);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setWordWrap(true);
    editor->addWidget(m_status);
    editor->addStretch(1);
    paneScroll->setWidget(pane);
    pane->setAutoFillBackground(false);
    paneScroll->viewport()->setAutoFillBackground(false);
    VenkalControlLook::followAppearanceScrollBar(*paneScroll->verticalScrollBar());
    VenkalControlLook::followAppearanceScrollBar(*paneScroll->horizontalScrollBar());
    card->addWidget(paneScroll, 1);

    connect(&m_view, &MCPSettingsViewModel::changed, this, &MCPSettingsStudioWidget::sync);
    connect(&TarvoPalette::shared(), &TarvoPalette::appearanceModeDidChange, this, &MCPSettingsStudioWidget::sync);
    sync();
}

void MCPSettingsStudioWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    window()->installEventFilter(this);
}

bool MCPSettingsStudioWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_logo && event->type() == QEvent::Paint) {
        QPainter painter(m_logo);
        painter.setRenderHint(QPainter::Antialiasing);
        const Preset preset = m_view.state().selectedPreset;
        MCPSettingsAppCardWidget::paintPresetLogo(painter, QRectF(m_logo->rect()), preset, mcp_settings_preset::title(preset, m_view.language()));
        return true;
    }
    if (watched == window() && event->type() == QEvent::WindowActivate)
        QCoro::connect(m_view.refreshUnreadStoredSecret(), this, [] {});
    return QWidget::eventFilter(watched, event);
}

QString MCPSettingsStudioWidget::healthWord(Preset preset) const
{
    const MCPSettingsViewState& state = m_view.state();
    if (state.isTestingConnector && preset == state.selectedPreset)
        return StudioConnectionCopy::text(StudioKey::checking, m_view.language());
    return StudioConnectionCopy::text(studioHealthKey(m_studio.health(preset)), m_view.language());
}

bool MCPSettingsStudioWidget::primaryEnabled() const
{
    const MCPSettingsViewState& state = m_view.state();
    const bool saved = m_view.persistedConnector(state.selectedPreset).has_value();
    return !state.isSaving && !state.isTestingConnector && m_view.editorHoldsCurrentKey() && m_view.canSaveSelectedConnector()
        && (!saved || m_view.studioHasChanges());
}

bool MCPSettingsStudioWidget::testEnabled() const
{
    const MCPSettingsViewState& state = m_view.state();
    const std::optional<VoiceWorkflowConnectorConfig> saved = m_view.persistedConnector(state.selectedPreset);
    return !state.isSaving && saved && saved->isEnabled && !m_view.studioHasChanges();
}

void MCPSettingsStudioWidget::selectPreset(Preset preset)
{
    MCPSettingsViewState& state = m_view.mutableState();
    if (preset == state.selectedPreset)
        return;
    state.studioStatus.reset();
    if (!m_view.studioHasChanges()) {
        QCoro::connect(m_view.applyPreset(preset, false), this, [] {});
        m_view.stateChanged();
        return;
    }
    state.studioPendingPreset = preset;
    state.studioConfirmsSwitch = true;
    m_view.stateChanged();
    askToSwitch();
}

void MCPSettingsStudioWidget::closeDialog()
{
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
}

void MCPSettingsStudioWidget::askToSwitch()
{
    using Choice = VenkalChoiceDialogWidget::Choice;
    using Role = VenkalChoiceDialogWidget::Role;
    const InterfaceLanguage language = m_view.language();
    const auto text = [language](StudioKey key) { return StudioConnectionCopy::text(key, language); };
    const auto finish = [this] {
        m_view.mutableState().studioConfirmsSwitch = false;
        closeDialog();
    };
    const QList<Choice> choices {
        Choice { text(StudioKey::save), Role::primary,
            [this, finish] {
                finish();
                QCoro::connect(
                    [](QPointer<MCPSettingsStudioWidget> self) -> QCoro::Task<void> {
                        auto committing = self->m_studio.commitStudioConnection();
                        const bool saved = co_await std::move(committing);
                        if (!self)
                            co_return;
                        const std::optional<Preset> pending = self->m_view.state().studioPendingPreset;
                        if (saved && pending) {
                            auto applying = self->m_view.applyPreset(*pending, false);
                            co_await std::move(applying);
                        }
                        if (self) {
                            self->m_view.mutableState().studioPendingPreset.reset();
                            self->m_view.stateChanged();
                        }
                    }(QPointer(this)),
                    this, [] {});
            },
            QStringLiteral("studio-switch-save") },
        Choice { text(StudioKey::discard), Role::secondary,
            [this, finish] {
                finish();
                MCPSettingsViewState& state = m_view.mutableState();
                const MCPSettingsConnectorEditorKey key = m_view.currentEditorKey();
                if (const auto baseline = state.baselineDrafts.constFind(key); baseline != state.baselineDrafts.cend()) {
                    const MCPSettingsConnectorDraft draft = *baseline;
                    state.stagedDrafts.insert(key, draft);
                    m_view.applyUnifiedEditorDraft(draft, key);
                }
                if (const std::optional<Preset> pending = std::exchange(state.studioPendingPreset, std::nullopt))
                    QCoro::connect(m_view.applyPreset(*pending, false), this, [] {});
                m_view.stateChanged();
            },
            QStringLiteral("studio-switch-discard") },
        Choice { text(StudioKey::cancel), Role::cancel,
            [this, finish] {
                finish();
                m_view.mutableState().studioPendingPreset.reset();
                m_view.stateChanged();
            },
            QStringLiteral("studio-switch-cancel") },
    };
    closeDialog();
    m_dialog = new VenkalChoiceDialogWidget(text(StudioKey::unsaved), QString(), choices, window());
    m_dialog->setObjectName(QStringLiteral("studio-unsaved-dialog"));
    m_dialog->present();
}

void MCPSettingsStudioWidget::askToDisconnect()
{
    using Choice = VenkalChoiceDialogWidget::Choice;
    using Role = VenkalChoiceDialogWidget::Role;
    const InterfaceLanguage language = m_view.language();
    const auto text = [language](StudioKey key) { return StudioConnectionCopy::text(key, language); };
    m_view.mutableState().studioConfirmsDisconnect = true;
    const QList<Choice> choices {
        Choice { text(StudioKey::disconnect), Role::primary,
            [this] {
                m_view.mutableState().studioConfirmsDisconnect = false;
                closeDialog();
                QCoro::connect(m_studio.disconnectStudioConnection(), this, [] {});
            },
            QStringLiteral("studio-disconnect-confirm") },
        Choice { text(StudioKey::cancel), Role::cancel,
            [this] {
                m_view.mutableState().studioConfirmsDisconnect = false;
                closeDialog();
            },
            QStringLiteral("studio-disconnect-cancel") },
    };
    closeDialog();
    m_dialog = new VenkalChoiceDialogWidget(text(StudioKey::disconnect), text(StudioKey::disconnectMessage), choices, window());
    m_dialog->setObjectName(QStringLiteral("studio-disconnect-dialog"));
    m_dialog->present();
}

void MCPSettingsStudioWidget::rebuildRows()
{
    const QList<Preset> listed = m_studio.studioPresets();
    if (listed != m_listed || m_rowButtons.isEmpty() != listed.isEmpty()) {
        m_listed = listed;
        qDeleteAll(m_rowButtons);
        m_rowButtons.clear();
        for (qsizetype index = 0; index < listed.size(); ++index) {
            const Preset preset = listed.at(index);
            auto* row = new StudioAppRowButton(preset, m_noResults->parentWidget());
            row->setObjectName(QStringLiteral("studio-row-") + mcp_settings_preset::id(preset));
            // Checked is chosen, whoever checks it: a click, or a screen reader's toggle (which
            // clicks nothing). The chosen row stays checked.
            connect(row, &QAbstractButton::toggled, this, [this, row, preset](bool on) {
                if (on)
                    selectPreset(preset);
                else if (preset == m_view.state().selectedPreset)
                    row->setChecked(true);
            });
            m_rows->insertWidget(int(index), row);
            m_rowButtons.append(row);
        }
    }
    m_noResults->setVisible(listed.isEmpty());
    for (qsizetype index = 0; index < m_listed.size(); ++index) {
        const Preset preset = m_listed.at(index);
        StudioAppRowButton* row = m_rowButtons.at(index);
        row->setContent(mcp_settings_preset::title(preset, m_view.language()), healthWord(preset));
        row->setChecked(preset == m_view.state().selectedPreset);
        row->update();
    }
}

StudioIntentPreferencesWidget* MCPSettingsStudioWidget::preferences() const { return m_preferences; }

void MCPSettingsStudioWidget::showPreferences(bool shown)
{
    if (m_view.state().studioShowsPreferences == shown)
        return;
    m_view.mutableState().studioShowsPreferences = shown;
    m_view.stateChanged();
}

void MCPSettingsStudioWidget::rebuildPicker()
{
    const MCPSettingsViewState& state = m_view.state();
    const bool enabled = !state.isSaving && !state.isTestingConnector;
    if (m_picker && m_pickerShows == state.studioShowsPreferences && m_pickerEnabled == enabled)
        return;
    if (m_picker) {
        m_picker->hide();
        m_picker->deleteLater();
    }
    const InterfaceLanguage language = m_view.language();
    auto* picker = new StudioSectionPicker({ StudioConnectionCopy::text(StudioKey::apps, language),
                                               StudioConnectionCopy::text(StudioKey::preferences, language) },
        state.studioShowsPreferences ? 1 : 0, [this](int index) { showPreferences(index == 1); }, this);
    picker->setObjectName(QStringLiteral("studio-section-picker"));
    picker->setAccessibleName(StudioConnectionCopy::text(StudioKey::title, language));
    picker->setEnabled(enabled);
    m_picker = picker;
    m_pickerShows = state.studioShowsPreferences;
    m_pickerEnabled = enabled;
    m_pickerSlot->addWidget(picker);
    // Made after the list and the editor, its tabs would join the Tab chain after them (and
    // after whatever the sheet shows below): they go back right after the last control before the
    // search field (the sheet's header). With none, the chain runs round from the tabs to the
    // search field already.
    const QList<QAbstractButton*> tabs = picker->findChildren<QAbstractButton*>();
    QWidget* before = m_search->previousInFocusChain();
    // A control of a picker this one replaces is hidden already, and goes with it.
    while (before && before != m_search && !tabs.contains(before)
        && (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisibleTo(window()) || picker->isAncestorOf(before)))
        before = before->previousInFocusChain();
    if (!before || before == m_search || tabs.contains(before))
        return;
    for (QAbstractButton* tab : tabs) {
        QWidget::setTabOrder(before, tab);
        before = tab;
    }
}

void MCPSettingsStudioWidget::applyAppearanceColours()
{
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? VenkalControlLook::textTertiary() : VenkalControlLook::textPrimary();
        colours.setColor(group, QPalette::WindowText, text);
        colours.setColor(group, QPalette::Text, text);
        colours.setColor(group, QPalette::ButtonText, text);
        colours.setColor(group, QPalette::PlaceholderText, VenkalControlLook::textTertiary());
        colours.setColor(group, QPalette::Base, VenkalControlLook::inputSurface());
        colours.setColor(group, QPalette::Button, VenkalControlLook::subtleSurface());
    }
    if (colours != palette())
        setPalette(colours);
    for (QLabel* secondary : { m_noResults, m_method, m_statusWord, m_status }) {
        QPalette words = secondary->palette();
        if (words.color(QPalette::WindowText) == VenkalControlLook::textSecondary())
            continue;
        words.setColor(QPalette::WindowText, VenkalControlLook::textSecondary());
        secondary->setPalette(words);
    }
    for (VenkalButtonWidget* button : { m_primary, m_test, m_disconnect })
        button->chrome()->rebuild();
}

void MCPSettingsStudioWidget::sync()
{
    applyAppearanceColours();
    const MCPSettingsViewState& state = m_view.state();
    const InterfaceLanguage language = m_view.language();
    const auto text = [language](StudioKey key) { return StudioConnectionCopy::text(key, language); };
    const bool busy = state.isSaving || state.isTestingConnector;
    rebuildPicker();
    // The preferences over the apps card, made when shown and dropped when left; the apps card
    // keeps its search, category, selection and drafts meanwhile.
    const bool preferencesShown = state.studioShowsPreferences && m_preferenceOperations;
    if (preferencesShown && !m_preferences) {
        QPointer<StarterPackSettingsSaveCoordinator> coordinator = m_view.inputs().saveCoordinator;
        auto* model = new StudioIntentPreferencesModel(*m_preferenceOperations, [coordinator](bool saving) {
            if (coordinator)
                coordinator->setBusy(saving);
        });
        m_preferences = new StudioIntentPreferencesWidget(*model, this);
        // The model goes with its widget, after it.
        model->setParent(m_preferences);
        layout()->addWidget(m_preferences);
    } else if (!preferencesShown && m_preferences) {
        m_preferences->hide();
        m_preferences->deleteLater();
        m_preferences = nullptr;
    }
    m_apps->setVisible(!preferencesShown);
    if (preferencesShown) {
        m_preferences->show();
        static_cast<QBoxLayout*>(layout())->setStretchFactor(m_preferences, 1);
    }
    m_column->setEnabled(!busy);
    m_category->setText(text(studioCategoryKey(state.studioCategory)));
    rebuildRows();

    const Preset preset = state.selectedPreset;
    m_title->setText(mcp_settings_preset::title(preset, language));
    setPlainToolTip(*m_title, m_title->text());
    m_logo->update();
    m_method->setText(mcp_settings_preset::connectionMethodLabel(preset, language));
    m_statusWord->setText(healthWord(preset));
    m_editor->setEnabled(!busy && m_view.editorHoldsCurrentKey());
    const bool saved = m_view.persistedConnector(preset).has_value();
    m_primary->setTitle(text(saved ? StudioKey::saveConnection : StudioKey::connect));
    m_primary->setEnabled(primaryEnabled());
    m_test->setTitle(text(state.isTestingConnector ? StudioKey::cancel : StudioKey::test));
    m_test->setEnabled(testEnabled());
    m_disconnect->setVisible(saved);
    m_disconnect->setEnabled(!busy);
    const QString status = state.isTestingConnector ? text(StudioKey::checking) : state.studioStatus.value_or(QString());
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

} // namespace venkal

#include "moc_mcp_settings_studio_widget.cpp"
